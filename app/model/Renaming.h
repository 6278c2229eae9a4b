#pragma once

#include "app/model/OpenPanel.h"

#include <QString>

#include <string>

namespace vantrel::app {

// The rename field under a row. It stays open while the new name is taken, so that it can be
// changed; the shortcut editor and the rename field exclude each other.
class Renaming : public OpenPanel {
    Q_OBJECT

public:
    explicit Renaming(AppModel& model, QObject* parent = nullptr);

    Q_INVOKABLE void begin(const QString& name);
    void rename(const core::Workspace& workspace, const std::string& newName);
    Q_INVOKABLE void rename(const QString& name, const QString& newName);
};

} // namespace vantrel::app
