/*
 * Exposes core::UpdateSettings to QML as a thin wrapper that forwards every read, write and check
 * to the referenced settings and keeps no state of its own. One signal, automaticChecksChanged,
 * notifies both automaticChecks and canCheckNow and is raised from the settings' onChange
 * callback; hasUpdateSource is read as constant.
 */
#pragma once

#include "core/updates/UpdateSettings.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantrel::app {

// The update settings of the panel as the update section binds them.
class UpdateSettingsObject final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application model")
    Q_PROPERTY(bool automaticChecks READ automaticChecks WRITE setAutomaticChecks NOTIFY automaticChecksChanged)
    Q_PROPERTY(bool canCheckNow READ canCheckNow NOTIFY automaticChecksChanged)
    Q_PROPERTY(bool hasUpdateSource READ hasUpdateSource CONSTANT)

public:
    explicit UpdateSettingsObject(core::UpdateSettings& settings, QObject* parent = nullptr);

    bool automaticChecks() const { return settings_.automaticChecks(); }
    void setAutomaticChecks(bool enabled) { settings_.setAutomaticChecks(enabled); }
    bool canCheckNow() const { return settings_.canCheckNow(); }
    bool hasUpdateSource() const { return settings_.hasUpdateSource(); }
    Q_INVOKABLE void checkNow() { settings_.checkNow(); }

signals:
    void automaticChecksChanged();

private:
    // Referenced, not owned: the settings must outlive this object for its getters to be valid.
    core::UpdateSettings& settings_;
};

} // namespace vantrel::app
