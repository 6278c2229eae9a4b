/*
 * Checks HotKeyManager, which grabs named key combinations through a recording fake grab system
 * and reports presses by name. Names are sorted and each gets its 1-based position as id; every
 * grab carries that id with the manager's fixed signature. registerBindings first releases the
 * previous grabs, then grabs in order and returns the names it refused. Only a press whose id is
 * registered posts a delivery to the manual queue, which calls the onTrigger in force on a later
 * turn. Suspension, retried handler installation and destruction of the manager are covered as
 * well.
 */
#include "core/shortcuts/HotKeyManager.h"

#include "tests/fakes/ManualMainQueue.h"
#include "tests/fakes/RecordingKeyGrabSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::core {
namespace {

using fakes::ManualMainQueue;
using fakes::RecordingKeyGrabSystem;

const KeyCombo cmd1{18, KeyCombo::cmd};
const KeyCombo cmd2{19, KeyCombo::cmd};
const KeyCombo cmd3{20, KeyCombo::cmd};
const KeyCombo ctrlSpace{49, KeyCombo::control};

class HotKeyManagerTest : public testing::Test {
protected:
    HotKeyManagerTest()
    {
        // Records each delivered name in order.
        manager_.onTrigger = [this](const std::string& name) { triggered_.push_back(name); };
    }

    // Maps each live grab's id to its combo and fails the test if any grab lacks the manager's
    // signature.
    std::map<std::uint32_t, KeyCombo> liveById() const
    {
        std::map<std::uint32_t, KeyCombo> result;
        for (const auto& r : grabs_.live()) {
            EXPECT_EQ(r.id.signature, HotKeyManager::signature);
            result[r.id.id] = r.combo;
        }
        return result;
    }

    RecordingKeyGrabSystem grabs_;
    ManualMainQueue queue_;
    HotKeyManager manager_{grabs_, queue_};
    std::vector<std::string> triggered_;
};

TEST_F(HotKeyManagerTest, SignatureIsVntr)
{
    EXPECT_EQ(HotKeyManager::signature, 0x564E5452u);
    // The signature packs the characters V, N, T and R into one 32-bit value, the first in the
    // highest byte.
    EXPECT_EQ(HotKeyManager::signature, ('V' << 24u) | ('N' << 16u) | ('T' << 8u) | 'R');
}

TEST_F(HotKeyManagerTest, IdsFollowTheStandardOrderingOfNames)
{
    struct Case {
        const char* label;
        HotKeyBindings bindings;
        std::map<std::uint32_t, std::string> expected;
    };
    // One manager serves every case, so each registration also replaces the previous case's grabs.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"a before b", {{"b", cmd2}, {"a", cmd1}}, {{1, "a"}, {2, "b"}}},
        {"upper case sorts before lower case", {{"work", cmd1}, {"Work", cmd2}, {"home", cmd3}},
            {{1, "Work"}, {2, "home"}, {3, "work"}}},
        // A decomposed "é" sorts as its composed form U+00E9, after "f" (its bytes would not).
        {"canonical forms", {{"f", cmd1}, {"e\xCC\x81", cmd2}, {"ez", cmd3}},
            {{1, "ez"}, {2, "f"}, {3, "e\xCC\x81"}}},
        {"Japanese names", {{"自宅", cmd1}, {"会社", cmd2}}, {{1, "会社"}, {2, "自宅"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty result means no name was refused.
        EXPECT_TRUE(manager_.registerBindings(c.bindings).empty());
        EXPECT_EQ(manager_.registeredNames(), c.expected);
        // Each id's live grab holds the combo bound to the name registered under that id.
        for (const auto& [id, name] : c.expected)
            EXPECT_EQ(liveById().at(id), c.bindings.at(name));
    }
}

TEST_F(HotKeyManagerTest, RegisteringTheSameBindingsAgainGivesTheSameIdsAndDropsTheOldGrabs)
{
    const HotKeyBindings bindings = {{"b", cmd2}, {"a", cmd1}, {"c", cmd3}};
    manager_.registerBindings(bindings);
    const auto first = liveById();
    const auto firstRefs = grabs_.live();

    manager_.registerBindings(bindings);
    EXPECT_EQ(liveById(), first);
    ASSERT_EQ(grabs_.live().size(), 3u);
    // Every grab of the first call was released before the second call grabbed again.
    ASSERT_EQ(grabs_.unregistered().size(), 3u);
    // The releases match the first call's grab references in the same order.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(grabs_.unregistered()[i], firstRefs[i].ref);
}

TEST_F(HotKeyManagerTest, RefusedShortcutsAreReturnedInOrderAndKeepTheirPosition)
{
    grabs_.refuse(cmd1);
    grabs_.refuse(cmd3);
    // Refusals come back in sorted name order, not input order. A refused name still takes its
    // position, so "d" gets id 4 rather than 3.
    const auto refused = manager_.registerBindings({{"c", cmd3}, {"b", cmd2}, {"a", cmd1}, {"d", ctrlSpace}});
    EXPECT_EQ(refused, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(manager_.registeredNames(), (std::map<std::uint32_t, std::string>{{2, "b"}, {4, "d"}}));
    // Id 1 belonged to the refused "a", so no name answers to it.
    EXPECT_FALSE(manager_.nameFor(1).has_value());
    EXPECT_EQ(manager_.nameFor(2), "b");

    // Every entry was tried, with its own position as id.
    ASSERT_EQ(grabs_.attempts().size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(grabs_.attempts()[i].id.id, i + 1);

    // Only what was registered is released.
    manager_.unregisterAll();
    // Two grabs succeeded, so two releases; the refused combos were never released.
    EXPECT_EQ(grabs_.unregistered().size(), 2u);
    EXPECT_TRUE(grabs_.live().empty());
}

// X lets one client grab the same key twice; a hand-edited file can give two workspaces the same
// shortcut. The second in order is refused like a shortcut another program holds, so a press has
// one meaning.
TEST_F(HotKeyManagerTest, ASecondWorkspaceWithTheSameShortcutIsRefused)
{
    // In sorted order "a" comes first and keeps cmd1, "b" and "d" lose it, and "c" keeps its
    // position 3.
    const auto refused = manager_.registerBindings({{"b", cmd1}, {"a", cmd1}, {"c", cmd2}, {"d", cmd1}});
    EXPECT_EQ(refused, (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(manager_.registeredNames(), (std::map<std::uint32_t, std::string>{{1, "a"}, {3, "c"}}));
    EXPECT_EQ(grabs_.live().size(), 2u);

    // The same key with other modifiers is another shortcut.
    EXPECT_TRUE(manager_.registerBindings({{"a", cmd1}, {"b", KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}}}).empty());
}

// A hand-edited file can hold a bare key or Shift+A: grabbing them would swallow typing.
TEST_F(HotKeyManagerTest, ACombinationThatTakesOverTypingIsRefusedAndNeverGrabbed)
{
    // With Shift alone, key code 111 is accepted while key code 0 is refused, so the check depends
    // on the key and not only on the modifiers.
    const KeyCombo bareA{0, 0};
    const KeyCombo shiftA{0, KeyCombo::shift};
    const KeyCombo shiftF12{111, KeyCombo::shift};
    const auto refused = manager_.registerBindings({{"a", bareA}, {"b", shiftA}, {"c", shiftF12}, {"d", cmd1}});
    EXPECT_EQ(refused, (std::vector<std::string>{"a", "b"}));
    // Only ids 3 and 4 hold grabs; the refused positions stay empty.
    EXPECT_EQ(liveById(), (std::map<std::uint32_t, KeyCombo>{{3, shiftF12}, {4, cmd1}}));
}

TEST_F(HotKeyManagerTest, ModifiersAreHandedOverUnchanged)
{
    // All four modifier flags combined must reach the grab system as given.
    const KeyCombo all{111, KeyCombo::cmd | KeyCombo::shift | KeyCombo::option | KeyCombo::control};
    manager_.registerBindings({{"x", all}});
    ASSERT_EQ(grabs_.live().size(), 1u);
    EXPECT_EQ(grabs_.live()[0].combo, all);
}

TEST_F(HotKeyManagerTest, PressIsDeliveredOnALaterTurnOfTheQueue)
{
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // press returns true once the grab system handed the key to an installed handler.
    ASSERT_TRUE(grabs_.press(cmd2.keyCode, cmd2.modifiers));
    EXPECT_TRUE(triggered_.empty()) << "called back from inside the key handler";
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"b"}));
}

TEST_F(HotKeyManagerTest, OnlyTheIdOfAPressCounts)
{
    manager_.registerBindings({{"a", cmd1}});
    // A press with signature 0 still triggers "a": only its id is matched.
    grabs_.press(HotKeyId{0, 1});
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"a"}));
}

TEST_F(HotKeyManagerTest, PressesWithoutARegisteredIdDoNothing)
{
    grabs_.refuse(cmd1);
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // Id 1 was refused and ids 0, 3 and the largest value were never assigned; each press is taken
    // by the handler yet posts nothing.
    for (const std::uint32_t id : {0u, 1u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(grabs_.press(HotKeyId{HotKeyManager::signature, id}));
        EXPECT_EQ(queue_.pendingCount(), 0u);
    }
    queue_.runPending();
    EXPECT_TRUE(triggered_.empty());
}

TEST_F(HotKeyManagerTest, PressAfterUnregisteringDoesNothingAndTheHandlerIsInstalledOnce)
{
    manager_.registerBindings({{"a", cmd1}});
    manager_.unregisterAll();
    EXPECT_TRUE(manager_.registeredNames().empty());
    // The handler still takes the press, but id 1 no longer maps to a name.
    EXPECT_TRUE(grabs_.press(HotKeyId{HotKeyManager::signature, 1}));
    queue_.runPending();
    EXPECT_TRUE(triggered_.empty());

    manager_.registerBindings({{"b", cmd2}});
    // Registering again reuses the installed handler instead of installing a second one.
    EXPECT_EQ(grabs_.installCalls(), 1);
    EXPECT_TRUE(manager_.handlerInstalled());
}

TEST_F(HotKeyManagerTest, ChangedBindingsReassignIdsSoAnOldPressFindsTheNewName)
{
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // With "a" gone, "b" moves to id 1.
    manager_.registerBindings({{"b", cmd2}});
    EXPECT_EQ(manager_.nameFor(1), "b");
    grabs_.press(cmd2.keyCode, cmd2.modifiers);
    // Its grab was released, so the key is no longer taken.
    EXPECT_FALSE(grabs_.press(cmd1.keyCode, cmd1.modifiers)) << "a's grab was not released";
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"b"}));
}

TEST_F(HotKeyManagerTest, SuspendedNothingIsGrabbedUntilRegisteredAgain)
{
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // Suspending releases every grab, so the combinations go back to the focused window.
    manager_.setSuspended(true);
    EXPECT_TRUE(manager_.isSuspended());
    EXPECT_TRUE(grabs_.live().empty());
    EXPECT_FALSE(grabs_.press(cmd1.keyCode, cmd1.modifiers)) << "the key goes to the focused window";

    // A change while suspended grabs nothing and refuses nothing.
    EXPECT_TRUE(manager_.registerBindings({{"a", cmd1}, {"c", cmd3}}).empty());
    EXPECT_TRUE(grabs_.live().empty());
    // Bindings given while suspended are not kept for later either.
    EXPECT_TRUE(manager_.registeredNames().empty());

    manager_.setSuspended(false);
    EXPECT_TRUE(grabs_.live().empty()) << "the owner registers again";
    // Only an explicit registration after resuming grabs again, with ids taken from the new list.
    manager_.registerBindings({{"a", cmd1}, {"c", cmd3}});
    EXPECT_EQ(liveById(), (std::map<std::uint32_t, KeyCombo>{{1, cmd1}, {2, cmd3}}));
    EXPECT_TRUE(grabs_.press(cmd3.keyCode, cmd3.modifiers));
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"c"}));
}

TEST_F(HotKeyManagerTest, EmptyBindingsClearEverything)
{
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // Empty bindings release every grab and clear all names.
    EXPECT_TRUE(manager_.registerBindings({}).empty());
    EXPECT_TRUE(grabs_.live().empty());
    EXPECT_TRUE(manager_.registeredNames().empty());
}

TEST_F(HotKeyManagerTest, FailedHandlerInstallationIsRetriedOnTheNextCall)
{
    RecordingKeyGrabSystem failing;
    // The first two installations fail and later ones succeed.
    failing.failHandlerInstallations(2);
    HotKeyManager retrying{failing, queue_};
    retrying.onTrigger = [this](const std::string& name) { triggered_.push_back(name); };

    // Without a handler the shortcuts are still registered; presses just cannot arrive yet.
    EXPECT_TRUE(retrying.registerBindings({{"a", cmd1}}).empty());
    EXPECT_FALSE(retrying.handlerInstalled());
    EXPECT_EQ(failing.live().size(), 1u);
    // The grab exists but no handler takes the press, so it returns false.
    EXPECT_FALSE(failing.press(HotKeyId{HotKeyManager::signature, 1}));

    retrying.registerBindings({{"a", cmd1}});
    EXPECT_FALSE(retrying.handlerInstalled());
    retrying.registerBindings({{"a", cmd1}});
    // The third call retries and succeeds, and the fourth sees a handler and does not try again,
    // giving three install calls with one success.
    EXPECT_TRUE(retrying.handlerInstalled());
    retrying.registerBindings({{"a", cmd1}});
    EXPECT_EQ(failing.installCalls(), 3);
    EXPECT_EQ(failing.successfulInstalls(), 1);

    EXPECT_TRUE(failing.press(cmd1.keyCode, cmd1.modifiers));
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"a"}));
}

TEST_F(HotKeyManagerTest, TheCallbackInForceAtDeliveryIsCalled)
{
    manager_.registerBindings({{"a", cmd1}});

    grabs_.press(cmd1.keyCode, cmd1.modifiers);
    // Cleared after the delivery was posted; the delivery finds no callback and does nothing.
    manager_.onTrigger = nullptr;
    queue_.runPending(); // unset at delivery: nothing happens, nothing crashes
    EXPECT_TRUE(triggered_.empty());

    std::vector<std::string> replaced;
    grabs_.press(cmd1.keyCode, cmd1.modifiers);
    // Replaced before delivery: the new callback receives the name and the fixture's does not.
    manager_.onTrigger = [&](const std::string& name) { replaced.push_back(name); };
    queue_.runPending();
    EXPECT_EQ(replaced, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(triggered_.empty());
}

TEST_F(HotKeyManagerTest, TheCallbackMayRegisterAgain)
{
    manager_.registerBindings({{"a", cmd1}, {"b", cmd2}});
    // The callback re-registers during its own delivery; afterwards "b" alone holds id 1.
    manager_.onTrigger = [this](const std::string& name) {
        triggered_.push_back(name);
        manager_.registerBindings({{"b", cmd2}});
    };
    grabs_.press(cmd1.keyCode, cmd1.modifiers);
    queue_.runPending();
    EXPECT_EQ(triggered_, (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager_.registeredNames(), (std::map<std::uint32_t, std::string>{{1, "b"}}));
}

TEST_F(HotKeyManagerTest, NothingReachesADestroyedManager)
{
    RecordingKeyGrabSystem ownGrabs;
    auto doomed = std::make_unique<HotKeyManager>(ownGrabs, queue_);
    int calls = 0;
    doomed->onTrigger = [&](const std::string&) { ++calls; };
    doomed->registerBindings({{"a", cmd1}});

    // Queued before destruction; when it runs it must not reach the destroyed manager.
    ownGrabs.press(HotKeyId{HotKeyManager::signature, 1}); // delivery already posted
    doomed.reset();
    // Destruction releases the manager's grabs.
    EXPECT_TRUE(ownGrabs.live().empty()) << "grabs outlived their manager";
    EXPECT_TRUE(ownGrabs.press(HotKeyId{HotKeyManager::signature, 1})); // the handler stays installed
    queue_.runPending();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace vantrel::core
