/*
 * Checks the text form of DesktopScope and DesktopFilter::isOnCurrentDesktop, which decides
 * whether a listed window is on the current desktop by pairing it with an on-screen window of the
 * same process whose frame is within a tolerance on every value.
 */
#include "core/windows/DesktopFilter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel::core {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(DesktopScopeTest, RawValuesRoundTripAndOnlyExactTextsAreAccepted)
{
    EXPECT_EQ(rawValue(DesktopScope::currentOnly), "currentOnly");
    EXPECT_EQ(rawValue(DesktopScope::acrossDesktops), "acrossDesktops");
    for (DesktopScope scope : {DesktopScope::currentOnly, DesktopScope::acrossDesktops})
        EXPECT_EQ(desktopScopeFromRaw(rawValue(scope)), scope);

    // Matching is exact: differing case, a trailing space, an empty or unknown text gives no
    // scope.
    for (const char* raw : {"CurrentOnly", "acrossdesktops", "currentOnly ", "", "all"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(desktopScopeFromRaw(raw), std::nullopt);
    }
}

TEST(DesktopFilterTest, PairsWithAnOnScreenWindowOfTheSameProcessWithinTheTolerance)
{
    const LiveWindow window{"50:0", "org.example.App", "App", "", {100, 100, 800, 600}};
    struct Case {
        const char* name;
        OnScreenWindow onScreen;
        bool paired;
    };
    // With tolerance 2.0 a difference of exactly 2 still pairs and 3 does not, for position and
    // size alike; a NaN anywhere fails the comparison.
    const Case cases[] = {
        {"same frame", {50, {100, 100, 800, 600}}, true},
        {"within 2 on every value", {50, {101.5, 98, 802, 600}}, true},
        {"exactly 2 off", {50, {102, 102, 798, 602}}, true},
        {"3 off in x", {50, {103, 100, 800, 600}}, false},
        {"3 off in height", {50, {100, 100, 800, 603}}, false},
        {"other process", {51, {100, 100, 800, 600}}, false},
        {"NaN in the on-screen frame", {50, {nan, 100, 800, 600}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopFilter::isOnCurrentDesktop(window, {c.onScreen}, 2.0), c.paired);
    }
}

TEST(DesktopFilterTest, AnyEntryOfTheListMayPair)
{
    const LiveWindow window{"50:3", "org.example.App", "App", "", {0, 0, 300, 200}};
    // The first entry has the frame but another process, the second the process but another place;
    // only the third, one pixel off, pairs.
    const std::vector<OnScreenWindow> onScreen{
        {49, {0, 0, 300, 200}}, {50, {500, 0, 300, 200}}, {50, {1, 1, 300, 200}}};
    EXPECT_TRUE(DesktopFilter::isOnCurrentDesktop(window, onScreen, 2.0));
    EXPECT_FALSE(DesktopFilter::isOnCurrentDesktop(window, {}, 2.0));
}

TEST(DesktopFilterTest, AWindowWithoutAPidIsAlwaysOnTheCurrentDesktop)
{
    // The id has no numeric process before the colon, so there is nothing to pair against and the
    // window counts as on the current desktop even against an empty list.
    const LiveWindow window{"client-0x400001:0", "org.example.App", "App", "", {0, 0, 10, 10}};
    EXPECT_TRUE(DesktopFilter::isOnCurrentDesktop(window, {}, 2.0));
    EXPECT_TRUE(DesktopFilter::isOnCurrentDesktop(window, {{7, {500, 500, 1, 1}}}, 2.0));
}

TEST(DesktopFilterTest, NaNNeverPairs)
{
    const LiveWindow broken{"50:0", "org.example.App", "App", "", {nan, 0, 100, 100}};
    EXPECT_FALSE(DesktopFilter::isOnCurrentDesktop(broken, {{50, {nan, 0, 100, 100}}}, 2.0));

    const LiveWindow window{"50:0", "org.example.App", "App", "", {0, 0, 100, 100}};
    // A NaN tolerance never pairs either, even for identical frames.
    EXPECT_FALSE(DesktopFilter::isOnCurrentDesktop(window, {{50, {0, 0, 100, 100}}}, nan));
}

} // namespace
} // namespace vantrel::core
