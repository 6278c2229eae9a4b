#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// Starting the application at login: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/
// layout-vantrel.desktop, made from the application's own desktop entry so that it starts this
// very program. The entry on disk is the state; the panel's switch and the end of onboarding
// write it.
class Autostart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // `folder` holds the autostart entries; `templateFile` is the application's desktop entry;
    // `program` is the absolute path of the executable the entry starts.
    Autostart(QString folder, QString templateFile, QString program, QObject* parent = nullptr);

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultFolder();

    QString entryPath() const;
    QString program() const { return program_; }

    // The entry exists and is not marked Hidden (how a desktop's session settings turn an entry
    // off without deleting it).
    bool isEnabled() const;
    // Writes or removes the entry; false when that failed (the state is then unchanged).
    bool setEnabled(bool enabled);

signals:
    void enabledChanged();

private:
    QString folder_;
    QString templateFile_;
    QString program_;
};

} // namespace vantrel::app
