#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// The core's text rules for the views.
class TextRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Word joiners inside every Japanese word, so that lines break only between words.
    Q_INVOKABLE QString wordSafe(const QString& text) const;
    // Without white space and line breaks at both ends.
    Q_INVOKABLE QString trimmed(const QString& text) const;
};

} // namespace vantrel::app
