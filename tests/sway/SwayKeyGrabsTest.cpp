// Shortcuts on a real headless sway: runtime bindings, presses typed with wtype, the user's own
// bindings refused, bindings restored after a config reload.
#include "core/shortcuts/KeyCombo.h"
#include "platform/sway/SwayKeyGrabs.h"
#include "tests/support/SwaySession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vantrel::sway {
namespace {

using testing::SwaySession;
using Clock = std::chrono::steady_clock;

// Each case shows the form these comparisons use: lower case, "super" and the Mod4 that $mod
// stands for both become mod4, Alt becomes mod1 and Control becomes ctrl, and the modifiers come
// out in alphabetical order before the key, whatever order they were written in.
TEST(SwayKeyGrabsTest, CombinationsAreComparedAsSwayReadsThem)
{
    const struct {
        const char* combo;
        const char* expected;
    } cases[] = {
        {"Mod4+Shift+1", "mod4+shift+1"},
        {"shift+super+1", "mod4+shift+1"},
        {"$mod+Return", "mod4+return"},
        {"Alt+Control+Space", "ctrl+mod1+space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        EXPECT_EQ(SwayKeyGrabs::normalized(c.combo, {{"$mod", "Mod4"}}), c.expected);
    }
    // The bindings are gathered from every bindsym line, including the one inside the resize mode
    // block, with flags such as --release and --no-repeat skipped, $mod replaced from the set
    // line, and the commented-out line ignored.
    const auto bound = SwayKeyGrabs::configBindings("set $mod Mod4\n"
                                                    "bindsym $mod+Return exec foot\n"
                                                    "mode \"resize\" {\n"
                                                    "    bindsym --release --no-repeat Left resize shrink width 10px\n"
                                                    "}\n"
                                                    "# bindsym Mod4+x commented out\n");
    EXPECT_EQ(bound, (std::set<std::string>{"mod4+return", "left"}));
    const auto one = core::KeyCombo::table().at("1");
    // comboText goes the other way, from a key of the table and modifier flags to text: cmd is
    // written as Mod4, in capitalised form rather than the normalized one.
    EXPECT_EQ(SwayKeyGrabs::comboText(one, core::KeyCombo::cmd | core::KeyCombo::shift), "Mod4+Shift+1");
}

TEST(SwayKeyGrabsTest, PressesArriveAndSurviveAReload)
{
    SwaySession session;
    SwayKeyGrabs grabs(session.socket());
    std::vector<core::HotKeyId> pressed;
    // The handler is given the HotKeyId passed at registration, and pressed keeps them in arrival
    // order.
    ASSERT_TRUE(grabs.installHandler([&](core::HotKeyId id) { pressed.push_back(id); }));
    const auto& table = core::KeyCombo::table();
    // The user's config binds Super+Return: refused, and the user's binding stays.
    EXPECT_FALSE(grabs.registerHotKey(table.at("return"), core::KeyCombo::cmd, {1, 1}).has_value());
    const auto ref = grabs.registerHotKey(table.at("1"), core::KeyCombo::cmd, {7, 3});
    ASSERT_TRUE(ref.has_value());
    // The same combination twice: refused.
    EXPECT_FALSE(grabs.registerHotKey(table.at("1"), core::KeyCombo::cmd, {7, 4}).has_value());

    // Types Super+1 with wtype in the session: -M logo holds the logo key and -m logo lets it go.
    // Presses reach the handler only from dispatch, so dispatch is pumped until expected presses
    // have arrived or 10 s pass.
    const auto press = [&](std::size_t expected) {
        const auto result = session.runAsUser({"wtype", "-M", "logo", "1", "-m", "logo"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pressed.size() < expected && Clock::now() < deadline) {
            grabs.dispatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(pressed.size(), expected);
        EXPECT_EQ(pressed.back(), (core::HotKeyId{7, 3}));
    };
    press(1);

    // A reload drops runtime bindings; they are bound again from the reload's event.
    ASSERT_EQ(session.swaymsg({"reload"}).exitCode, 0);
    // Dispatch runs for the whole half second, because no press is expected that could end the
    // loop earlier.
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < deadline) {
        grabs.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    press(2);

    // After unregistering, the same keys are typed again and 300 ms of dispatching must deliver
    // nothing, so the count stays at 2.
    grabs.unregisterHotKey(*ref);
    EXPECT_EQ(session.runAsUser({"wtype", "-M", "logo", "1", "-m", "logo"}).exitCode, 0);
    const auto quiet = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < quiet) {
        grabs.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(pressed.size(), 2u);
}

} // namespace
} // namespace vantrel::sway
