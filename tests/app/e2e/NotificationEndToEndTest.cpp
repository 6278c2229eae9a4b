// An automatic apply says so: the real layout-vantrel under Xvfb + Openbox, with a private session
// bus on which this test is the desktop's notification server (org.freedesktop.Notifications).
// Monitors come and go through RandR; the notification names the layout and the count, and its
// "元に戻す" action puts the windows back. An apply by hand shows none.
#include "tests/app/e2e/QtSessionBus.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

// A freedesktop.org notification server (org.freedesktop.Notifications), as far as the application uses it.
class TestNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
    };
    std::vector<Shown> shown;
    std::vector<uint> closed;

    void invoke(uint id, const QString& key) { emit ActionInvoked(id, key); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        const uint id = replacesId != 0 ? replacesId : nextId_++;
        shown.push_back({id, appName, summary, body, actions});
        return id;
    }
    void CloseNotification(uint id)
    {
        closed.push_back(id);
        emit NotificationClosed(id, 3);
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("vantrel tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test notifications");
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    uint nextId_ = 40;
};

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Rect;

std::string describe(const ProcessResult& r)
{
    return "exit " + std::to_string(r.exitCode) + "\nstdout: " + r.out + "\nstderr: " + r.err;
}

class NotificationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        home_.emplace("vantrel-notify");
        home_->skipFirstRun();
        const fs::path socket = *home_ / "bus";
        environment_ = withVariables(home_->environment(desktop_->environment()),
                                    {{"DBUS_SESSION_BUS_ADDRESS", QtSessionBus::addressOf(socket)}, {"LANG", "C.UTF-8"},
                                     {"LANGUAGE", ""}});
        bus_.emplace(socket, environment_, *home_ / "dbus.log", QStringLiteral("vantrel-notify-test"));
        ASSERT_TRUE(bus_->connected()) << readFile(*home_ / "dbus.log");
        ASSERT_TRUE(bus_->connection().registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server_,
                                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus_->connection().registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void TearDown() override
    {
        app_.reset();
        if (bus_ && bus_->connected())
            bus_->connection().unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        home_.reset();
    }

    // vantrelctl, handed to the running application. The application calls the server without
    // waiting for it, so the bus needs no serving meanwhile.
    ProcessResult ctl(std::vector<std::string> args)
    {
        args.insert(args.begin(), VANTRELCTL_PATH);
        return runProcess(args, environment_);
    }

    void setMonitors(bool split)
    {
        if (split) {
            ASSERT_EQ(desktop_->runXrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);
            ASSERT_EQ(desktop_->runXrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
        } else {
            ASSERT_EQ(desktop_->runXrandr({"--delmonitor", "left"}), 0);
            ASSERT_EQ(desktop_->runXrandr({"--delmonitor", "right"}), 0);
        }
    }

    // Waits until the application lists exactly `count` displays.
    ::testing::AssertionResult displaysAre(std::size_t count)
    {
        ProcessResult listed;
        const bool listedThem = pumpUntil([&] {
            listed = ctl({"displays"});
            return listed.exitCode == 0
                && static_cast<std::size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')) == count;
        });
        if (listedThem)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << describe(listed);
    }

    std::unique_ptr<VirtualDesktop> desktop_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> environment_;
    std::optional<QtSessionBus> bus_;
    TestNotificationServer server_;
    std::unique_ptr<ChildProcess> app_;
};

TEST_F(NotificationEndToEnd, AnAutomaticApplySaysSoAndItsActionUndoesIt)
{
    const Rect saved{100, 120, 600, 400};
    const auto window = desktop_->createWindow({.wmClass = "Editor", .pid = 7101, .title = "notes", .frame = saved});
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{LAYOUT_VANTREL_PATH}, environment_,
                                          (*home_ / "app.log").string());
    ASSERT_TRUE(pumpUntil([&] { return ctl({"windows"}).exitCode == 0; })) << "the application does not answer";

    setMonitors(true);
    ASSERT_TRUE(displaysAre(3)); // the two monitors beside the screen itself
    const auto savedOutcome = ctl({"save", "Split"});
    ASSERT_EQ(savedOutcome.exitCode, 0) << describe(savedOutcome);
    setMonitors(false);
    ASSERT_TRUE(displaysAre(1));

    // By hand: the windows move, nothing is notified.
    const Rect away{900, 600, 600, 400};
    ASSERT_TRUE(desktop_->moveTo(window, away));
    const auto byHand = ctl({"apply", "Split"});
    ASSERT_EQ(byHand.exitCode, 0) << describe(byHand);
    EXPECT_EQ(desktop_->frameOf(window), saved);
    ASSERT_TRUE(desktop_->moveTo(window, away));

    // The monitors come back: the layout saved for them is applied, and the server hears of it.
    setMonitors(true);
    ASSERT_TRUE(pumpUntil([&] { return !server_.shown.empty(); })) << "no notification";
    EXPECT_TRUE(pumpUntil([&] { return desktop_->frameOf(window) == saved; }));
    ASSERT_EQ(server_.shown.size(), 1u) << "only the automatic apply notifies";
    const auto& note = server_.shown.front();
    EXPECT_EQ(note.appName, QStringLiteral("Layout Vantrel"));
    EXPECT_EQ(note.summary, QStringLiteral("「Split」を自動で適用しました"));
    EXPECT_EQ(note.body, QStringLiteral("ディスプレイの変化に合わせて、1ウィンドウを移動しました。"));
    ASSERT_EQ(note.actions.size(), 2);
    EXPECT_EQ(note.actions[1], QStringLiteral("元に戻す"));

    // An action of a notification that is not ours does nothing; ours undoes the apply.
    server_.invoke(note.id + 1000, note.actions[0]);
    server_.invoke(note.id, note.actions[0]);
    EXPECT_TRUE(pumpUntil([&] { return desktop_->frameOf(window) == away; })) << "not undone";
    // Used up: the notification was closed, and the panel's status line says what was put back.
    EXPECT_TRUE(pumpUntil([&] { return !server_.closed.empty(); }));
    const auto again = ctl({"undo"});
    EXPECT_EQ(again.exitCode, 9) << describe(again);
}

} // namespace
} // namespace vantrel::testing

int main(int argc, char** argv)
{
    // The notification server lives on Qt's event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "NotificationEndToEndTest.moc"
