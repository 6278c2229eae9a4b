// Qt Quick Test of the update window and the panel's update section. The QML tests build their
// views on updaters and update settings made here.
#include "app/model/UpdateSettingsObject.h"
#include "app/updates/UpdatesQml.h"
#include "app/updates/UpdaterBridge.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>
#include <vector>

using namespace vantrel;
using namespace vantrel::app;

// Update settings as the update section sees them, recording the order of what is called.
class FakeUpdateSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticChecks READ automaticChecks WRITE setAutomaticChecks NOTIFY automaticChecksChanged)
    Q_PROPERTY(QStringList calls MEMBER calls NOTIFY callsChanged)

public:
    bool automaticChecks() const { return automaticChecks_; }
    void setAutomaticChecks(bool on)
    {
        automaticChecks_ = on;
        emit automaticChecksChanged();
    }
    Q_INVOKABLE void checkNow() { record("check"); }
    Q_INVOKABLE void record(const QString& call)
    {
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

class Bench : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // An updater without a usable configuration, as a build without a feed address has.
    Q_INVOKABLE QObject* createUnconfiguredUpdater()
    {
        UpdaterBridge::Configuration configuration;
        configuration.problem = QStringLiteral("UpdateFeedURL must be an https URL");
        configuration.currentVersion = QStringLiteral("0.1.0");
        auto* updater = new UpdaterBridge(configuration, settings_.filePath(QStringLiteral("updater.ini")), this);
        QQmlEngine::setObjectOwnership(updater, QQmlEngine::CppOwnership);
        return updater;
    }

    // The panel's update settings over such an updater, as the application builds them.
    Q_INVOKABLE QObject* createUnconfiguredUpdateSettings()
    {
        auto* updater = qobject_cast<UpdaterBridge*>(createUnconfiguredUpdater());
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
    std::vector<std::unique_ptr<core::UpdateSettings>> settingsCores_;
    QTemporaryDir settings_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable() { QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK JP"))); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        registerUpdatesQml(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("bench"), new Bench(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(updates_views, Setup)
#include "ViewsTestMain.moc"
