// Shortcuts on a real headless KDE Plasma Wayland session, through the KGlobalAccel that KWin
// hosts: registration, refusal of a combination KWin holds, and presses (invoked over D-Bus, as
// KGlobalAccel reports a key press).
#include "app/platform/KGlobalAccelKeyGrabs.h"
#include "core/shortcuts/KeyCombo.h"
#include "tests/support/KWinSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

namespace vantrel::app {
namespace {

using testing::KWinSession;

std::uint32_t code(const char* name)
{
    return core::KeyCombo::table().at(name);
}

TEST(KGlobalAccelTest, RegistersRefusesAndReportsPresses)
{
    KWinSession session;
    session.enter();
    ::setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    int argc = 1;
    char name[] = "kglobalaccel-test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    // Shift with a digit is what the layout gives on Shift: Super+! on a US layout.
    EXPECT_EQ(KGlobalAccelKeyGrabs::qtKeyFor(code("1"), core::KeyCombo::cmd | core::KeyCombo::shift),
              int(Qt::MetaModifier) | Qt::Key_Exclam);
    EXPECT_EQ(KGlobalAccelKeyGrabs::qtKeyFor(code("a"), core::KeyCombo::control | core::KeyCombo::shift),
              int(Qt::ControlModifier | Qt::ShiftModifier) | Qt::Key_A);
    EXPECT_EQ(KGlobalAccelKeyGrabs::qtKeyFor(code("f5"), core::KeyCombo::option), int(Qt::AltModifier) | Qt::Key_F5);

    KGlobalAccelKeyGrabs grabs;
    std::vector<core::HotKeyId> pressed;
    ASSERT_TRUE(grabs.installHandler([&](core::HotKeyId id) { pressed.push_back(id); }));
    const core::HotKeyId first{0x56414E54, 1};
    const auto ref = grabs.registerHotKey(code("1"), core::KeyCombo::cmd | core::KeyCombo::shift, first);
    ASSERT_TRUE(ref);
    // KWin's own Alt+Tab is not given away.
    EXPECT_FALSE(grabs.registerHotKey(code("tab"), core::KeyCombo::option, {0x56414E54, 2}));

    QDBusMessage invoke = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/layout_vantrel"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    invoke.setArguments({KGlobalAccelKeyGrabs::actionName(first)});
    ASSERT_NE(QDBusConnection::sessionBus().call(invoke).type(), QDBusMessage::ErrorMessage);
    QElapsedTimer timer;
    timer.start();
    while (pressed.empty() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], first);

    // Once unregistered, the action is gone: invoking it reaches nobody.
    grabs.unregisterHotKey(*ref);
    pressed.clear();
    QDBusConnection::sessionBus().call(invoke);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_TRUE(pressed.empty());
}

} // namespace
} // namespace vantrel::app
