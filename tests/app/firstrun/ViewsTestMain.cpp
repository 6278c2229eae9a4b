// Qt Quick Test of the onboarding pages, the tutorial overlay and the update section. The QML
// tests build their views on sessions made here, over a fake application model.
#include "FirstRunTestSupport.h"

#include "app/firstrun/FirstRunQml.h"
#include "app/firstrun/OnboardingSession.h"
#include "app/firstrun/UpdaterBridge.h"
#include "app/model/UpdateSettingsObject.h"
#include "core/onboarding/OnboardingFlow.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <map>
#include <memory>

using namespace vantrel;
using namespace vantrel::app;

namespace {

// Keeps one session's defaults, flow, host and session together at a single heap address, so the
// references the flow and session hold stay valid once the struct is moved into the bench's map.
// Members are built in declaration order, which puts the defaults before the flow built over them;
// the session is declared last, so it is destroyed first.
struct SessionParts {
    testing::MemoryDefaults defaults;
    core::OnboardingFlow flow{defaults};
    testing::FakeOnboardingHost host;
    std::unique_ptr<OnboardingSession> session;
};

} // namespace

// Update settings as the update section sees them, recording the order of what is called.
class FakeUpdateSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticChecks READ automaticChecks WRITE setAutomaticChecks NOTIFY automaticChecksChanged)
    Q_PROPERTY(QStringList calls MEMBER calls NOTIFY callsChanged)

public:
    // Read and written by the update section through the automaticChecks property; each write
    // emits the change signal, even when the value is unchanged.
    bool automaticChecks() const { return automaticChecks_; }
    void setAutomaticChecks(bool on)
    {
        automaticChecks_ = on;
        emit automaticChecksChanged();
    }
    // Only logs "check", so a QML test can assert that the section asked for a check and where
    // that falls among the other recorded calls.
    Q_INVOKABLE void checkNow() { record("check"); }
    Q_INVOKABLE void record(const QString& call)
    {
        // Calls accumulate for the object's whole life; the signal lets bindings on the calls
        // property re-read the full list after each entry.
        calls << call;
        emit callsChanged();
    }

    QStringList calls;

signals:
    void automaticChecksChanged();
    void callsChanged();

private:
    bool automaticChecks_ = false;
};

// Published to QML as the context property "bench". Everything it creates is either parented to it
// or held in its containers, so it all lives until the engine deletes the bench.
class Bench : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A session on a fresh flow; the permission is granted or missing.
    Q_INVOKABLE QObject* createSession(bool ready)
    {
        auto parts = std::make_unique<SessionParts>();
        // The permission is set on the host before the session is constructed over it.
        parts->host.state = ready ? core::PermissionState::ready : core::PermissionState::needsAccessibility;
        parts->session = std::make_unique<OnboardingSession>(parts->host, parts->flow);
        QObject* session = parts->session.get();
        // A pointer returned to JavaScript could otherwise be collected by the engine; the map
        // entry below is the only owner.
        QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
        // Keyed by the session pointer, so the queries below can find the host and flow behind a
        // session handed back from QML; each call adds a new entry.
        sessions_[session] = std::move(parts);
        return session;
    }
    Q_INVOKABLE void setReady(QObject* session, bool ready)
    {
        // After creation the permission goes through the host's setter, not by writing the state
        // field as createSession does.
        parts(session).host.setPermission(ready ? core::PermissionState::ready
                                                : core::PermissionState::needsAccessibility);
    }
    Q_INVOKABLE int permissionRequests(QObject* session) { return parts(session).host.permissionRequests; }
    Q_INVOKABLE int grants(QObject* session) { return int(parts(session).host.granted.size()); }
    Q_INVOKABLE int reveals(QObject* session) { return parts(session).host.reveals; }
    Q_INVOKABLE bool completed(QObject* session) { return parts(session).flow.isCompleted(); }

    // An updater without a usable configuration, as a build without a feed address has.
    Q_INVOKABLE QObject* createUnconfiguredUpdater()
    {
        UpdaterBridge::Configuration configuration;
        configuration.problem = QStringLiteral("UpdateFeedURL must be an https URL");
        configuration.currentVersion = QStringLiteral("0.1.0");
        // Parented to the bench. Every unconfigured updater gets the same updater.ini path in the
        // bench's temporary directory.
        auto* updater = new UpdaterBridge(configuration, settings_.filePath(QStringLiteral("updater.ini")), this);
        QQmlEngine::setObjectOwnership(updater, QQmlEngine::CppOwnership);
        return updater;
    }

    // The panel's update settings over such an updater, as the application builds them.
    Q_INVOKABLE QObject* createUnconfiguredUpdateSettings()
    {
        auto* updater = qobject_cast<UpdaterBridge*>(createUnconfiguredUpdater());
        // Held through unique_ptr in a vector, so each core stays at a fixed address while its
        // UpdateSettingsObject refers to it, even as the vector grows.
        settingsCores_.push_back(std::make_unique<core::UpdateSettings>(*updater));
        auto* settings = new UpdateSettingsObject(*settingsCores_.back(), this);
        QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
        return settings;
    }

    Q_INVOKABLE QObject* createUpdateSettings()
    {
        auto* settings = new FakeUpdateSettings;
        settings->setParent(this);
        return settings;
    }

private:
    // std::map::at throws std::out_of_range for a pointer that createSession did not return.
    SessionParts& parts(QObject* session) { return *sessions_.at(session); }

    std::map<QObject*, std::unique_ptr<SessionParts>> sessions_;
    std::vector<std::unique_ptr<core::UpdateSettings>> settingsCores_;
    // Removed together with its files when the bench is destroyed.
    QTemporaryDir settings_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    // Runs before the QML engine exists, so every view built by the tests uses this font.
    void applicationAvailable() { QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"))); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The first-run types are registered before the bench is published and before any QML test
        // file is loaded.
        registerFirstRunQml(*engine);
        // Parented to the engine, so the sessions, updaters and settings it owns end when the
        // engine does.
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), new Bench(engine));
    }
};

// firstrun_views names the test run; Setup's slots are invoked by the quick test main at the
// points their names give.
QUICK_TEST_MAIN_WITH_SETUP(firstrun_views, Setup)
#include "ViewsTestMain.moc"
