/*
 * Tests global shortcuts grabbed on the shared connection, using a second X client that presses
 * keys through XTest and holds competing grabs. A test registers a key code with KeyCombo
 * modifiers and an id, has the other client press a chord, then dispatches events until the
 * handler has recorded the id. A press with extra or missing modifiers must not be reported. Grabs
 * already held by the other client make registration fail without leaving a partial grab. TearDown
 * releases the other client's grabs so tests do not refuse each other. The last test checks the
 * key name table without a display.
 */
#include "core/shortcuts/KeyCombo.h"
#include "platform/x11/Connection.h"
#include "platform/x11/X11KeyGrabs.h"
#include "tests/support/VirtualDesktop.h"
#include "tests/x11/SharedDesktopTest.h"

#include <gtest/gtest.h>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace vantrel::x11 {
namespace {

using core::HotKeyId;
using core::KeyCombo;
using testing::VirtualDesktop;

// Every id registered here carries this value, and the handler records only the numeric part.
constexpr std::uint32_t signature = 0x564E5452;
constexpr xcb_keysym_t controlL = 0xFFE3, altL = 0xFFE9, shiftL = 0xFFE1, superL = 0xFFEB;
constexpr xcb_keysym_t numLock = 0xFF7F, capsLock = 0xFFE5, left = 0xFF51;

// at() throws for names missing from the table, which fails the test at once.
std::uint32_t code(const std::string& name)
{
    return KeyCombo::table().at(name);
}

// Another X client: presses keys through XTest and holds grabs of its own.
class OtherClient {
public:
    // A separate connection makes its grabs conflict with ours as another program's would.
    explicit OtherClient(const std::string& display)
        : connection_(display)
        , symbols_(xcb_key_symbols_alloc(connection_.raw()))
    {
    }
    ~OtherClient() { xcb_key_symbols_free(symbols_); }

    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        // The returned list is allocated by xcb and freed here, and an unmapped keysym gives
        // keycode 0.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }

    // Presses the keys in order and releases them in reverse, like a person holding modifiers.
    void chord(const std::vector<xcb_keysym_t>& keys)
    {
        for (const auto key : keys)
            xcb_test_fake_input(connection_.raw(), XCB_KEY_PRESS, keycode(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            xcb_test_fake_input(connection_.raw(), XCB_KEY_RELEASE, keycode(*it), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The round trip makes sure the server has processed all fake input before chord returns.
        sync();
    }

    bool grab(xcb_keysym_t key, std::uint16_t modifiers)
    {
        // A checked request makes a refused grab come back as an error rather than as an
        // asynchronous event.
        const auto cookie = xcb_grab_key_checked(connection_.raw(), 1, connection_.root(), modifiers, keycode(key),
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // A null error means the grab was granted, and a key and modifiers held by another client
        // are refused.
        return connection_.check({cookie}).front() == nullptr;
    }

    void ungrabAll()
    {
        // Any key with any modifiers releases every grab this client holds on the root window.
        xcb_ungrab_key(connection_.raw(), XCB_GRAB_ANY, connection_.root(), XCB_MOD_MASK_ANY);
        sync();
    }

    void sync() { connection_.collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_.raw())); }

private:
    Connection connection_;
    xcb_key_symbols_t* symbols_;
};

class X11KeyGrabsTest : public SharedDesktopTest {
protected:
    static void SetUpTestSuite()
    {
        // The shared desktop must exist before the other client connects to its display.
        SharedDesktopTest::SetUpTestSuite();
        other = new OtherClient(desktop->displayName());
    }
    static void TearDownTestSuite()
    {
        // The other client disconnects before the shared display is torn down.
        delete other;
        SharedDesktopTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        // grabs_ and pressed_ are made fresh for each test, so the handler is installed again each
        // time.
        ASSERT_TRUE(grabs_.installHandler([this](HotKeyId id) { pressed_.push_back(id.id); }));
    }
    void TearDown() override { other->ungrabAll(); }

    // Reads events until a press arrived; bounded.
    bool waitForPress()
    {
        return VirtualDesktop::waitUntil([&] {
            connection->waitForEvent(20);
            connection->dispatchPendingEvents();
            return !pressed_.empty();
        });
    }
    // Reads whatever arrives within a short while.
    void drain()
    {
        // The round trip first gets all events from earlier input queued, and the loop then reads
        // until 100 ms pass with nothing new.
        connection->collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection->raw()));
        while (connection->waitForEvent(100))
            connection->dispatchPendingEvents();
    }

    static inline OtherClient* other = nullptr;
    X11KeyGrabs grabs_{*connection};
    std::vector<std::uint32_t> pressed_;
};

TEST_F(X11KeyGrabsTest, APressedShortcutReachesTheHandlerWithItsId)
{
    ASSERT_TRUE(grabs_.registerHotKey(code("a"), KeyCombo::control | KeyCombo::option, {signature, 1}));
    ASSERT_TRUE(grabs_.registerHotKey(code("left"), KeyCombo::cmd | KeyCombo::shift, {signature, 2}));

    struct Case {
        std::string label;
        std::vector<xcb_keysym_t> keys;
        std::vector<std::uint32_t> expected;
    };
    // option acts as Alt (Mod1) and cmd as Super. Only the exact modifier set triggers, so a
    // missing Alt or an extra Shift gives no press.
    const std::vector<Case> cases = {
        {"ctrl+alt+a", {controlL, altL, 'a'}, {1}},
        {"super+shift+left", {superL, shiftL, left}, {2}},
        {"ctrl+a alone is another combination", {controlL, 'a'}, {}},
        {"ctrl+alt+shift+a is another combination", {controlL, altL, shiftL, 'a'}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        pressed_.clear();
        other->chord(c.keys);
        // When no press is expected, waiting would only run into the timeout, so the drain alone
        // is enough.
        if (!c.expected.empty()) {
            EXPECT_TRUE(waitForPress());
        }
        drain();
        EXPECT_EQ(pressed_, c.expected);
    }
}

TEST_F(X11KeyGrabsTest, WorksWithNumLockAndCapsLockOn)
{
    ASSERT_TRUE(grabs_.registerHotKey(code("1"), KeyCombo::control | KeyCombo::shift, {signature, 7}));
    // A lock key adds its own modifier bit to each key event, so a shortcut works only if its lock
    // variants are grabbed too. Each lock is pressed once to turn it on and again to turn it off.
    for (const xcb_keysym_t lock : {numLock, capsLock}) {
        SCOPED_TRACE(lock == numLock ? "NumLock" : "CapsLock");
        other->chord({lock}); // on
        pressed_.clear();
        other->chord({controlL, shiftL, '1'});
        EXPECT_TRUE(waitForPress());
        EXPECT_EQ(pressed_, (std::vector<std::uint32_t>{7}));
        other->chord({lock}); // off again
        drain();
    }
}

TEST_F(X11KeyGrabsTest, RefusesAShortcutHeldByAnotherClient)
{
    ASSERT_TRUE(other->grab('b', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    EXPECT_FALSE(grabs_.registerHotKey(code("b"), KeyCombo::control | KeyCombo::option, {signature, 3}));
}

TEST_F(X11KeyGrabsTest, ARefusedShortcutLeavesNoGrabBehind)
{
    // The other client holds only the CapsLock variant, which is tried after the plain one.
    ASSERT_TRUE(other->grab('c', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    EXPECT_FALSE(grabs_.registerHotKey(code("c"), KeyCombo::control | KeyCombo::option, {signature, 4}));
    other->ungrabAll();
    // Had the plain variant stayed grabbed by us, this would be refused.
    EXPECT_TRUE(other->grab('c', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

TEST_F(X11KeyGrabsTest, UnregisteringReleasesTheGrab)
{
    const auto ref = grabs_.registerHotKey(code("d"), KeyCombo::control | KeyCombo::option, {signature, 5});
    ASSERT_TRUE(ref);
    EXPECT_FALSE(other->grab('d', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    grabs_.unregisterHotKey(*ref);
    // Ungrabbing sends no reply, so this round trip makes sure it has taken effect before the
    // other client tries.
    connection->collect<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection->raw())); // applied
    EXPECT_TRUE(other->grab('d', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

TEST_F(X11KeyGrabsTest, RefusesAKeyCodeOutsideTheTable)
{
    // 9999 is not a code in the table.
    EXPECT_FALSE(grabs_.registerHotKey(9999, KeyCombo::control, {signature, 6}));
}

TEST(X11KeyGrabsNames, MapsEveryKeyOfTheTableToAKeysym)
{
    // Every named key must map to a keysym, and 0 marks an unknown name. Letters and digits map to
    // their own character codes.
    for (const auto& [name, keyCode] : KeyCombo::table()) {
        SCOPED_TRACE(name);
        EXPECT_NE(X11KeyGrabs::keysymForName(name), 0u);
    }
    EXPECT_EQ(X11KeyGrabs::keysymForName("f1"), 0xFFBEu);
    EXPECT_EQ(X11KeyGrabs::keysymForName("f12"), 0xFFC9u);
    EXPECT_EQ(X11KeyGrabs::keysymForName("left"), 0xFF51u);
    EXPECT_EQ(X11KeyGrabs::keysymForName("q"), static_cast<std::uint32_t>('q'));
    EXPECT_EQ(X11KeyGrabs::keysymForName("7"), static_cast<std::uint32_t>('7'));
    EXPECT_EQ(X11KeyGrabs::keysymForName("nosuchkey"), 0u);
}

} // namespace
} // namespace vantrel::x11
