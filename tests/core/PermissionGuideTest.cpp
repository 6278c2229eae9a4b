/*
 * Checks how PermissionGuide turns a permission state, and optionally the session's subject, into
 * rows for the permission page and into the help address to open. A missing permission gives an
 * actionable row that carries the help address, and a ready one gives a row without it. Only one
 * permission kind exists, so each state yields a single row.
 */
#include "core/onboarding/PermissionGuide.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(PermissionGuideTest, RowsFollowThePermissionState)
{
    // Copied into a std::string so the comparisons below compare text rather than pointers.
    const std::string help(PermissionGuide::accessibilitySettingsURL);
    EXPECT_EQ(help, "vantrel-help:accessibility");

    const auto ready = PermissionGuide::rows(PermissionState::ready);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], (PermissionRow{PermissionKind::accessibility, true, std::nullopt}));
    // A ready row carries no address, and isActionable() is false for it.
    EXPECT_FALSE(ready[0].isActionable());

    const auto missing = PermissionGuide::rows(PermissionState::needsAccessibility);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], (PermissionRow{PermissionKind::accessibility, false, help}));
    EXPECT_TRUE(missing[0].isActionable());
    EXPECT_NE(ready[0], missing[0]);
}

TEST(PermissionGuideTest, SettingsAddresses)
{
    EXPECT_EQ(PermissionGuide::settingsURL(PermissionState::ready), std::nullopt);
    EXPECT_EQ(PermissionGuide::settingsURL(PermissionState::needsAccessibility),
              "vantrel-help:accessibility");
    // The overload by kind returns the address without regard to any state.
    EXPECT_EQ(PermissionGuide::settingsURL(PermissionKind::accessibility),
              "vantrel-help:accessibility");
    EXPECT_EQ(allPermissionKinds().size(), 1u);
}

// The help page follows what the permission stands on: KWin's scripting is explained on the same
// page as the window manager, a desktop not supported yet on its own.
TEST(PermissionGuideTest, RowsStandOnTheSessionsSubject)
{
    struct Case {
        PermissionSubject subject;
        const char* help;
    };
    // Two subjects share the same help page; only the unsupported desktop has a page of its own.
    for (const Case& c : {Case{PermissionSubject::x11WindowManager, "vantrel-help:accessibility"},
                          Case{PermissionSubject::kwinScripting, "vantrel-help:accessibility"},
                          Case{PermissionSubject::unsupportedDesktop, "vantrel-help:unsupported-desktop"}}) {
        SCOPED_TRACE(c.help);
        const auto missing = PermissionGuide::rows(PermissionState::needsAccessibility, c.subject);
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(missing[0], (PermissionRow{PermissionKind::accessibility, false, std::string(c.help), c.subject}));
        // When the permission is ready, no subject produces a settings address.
        EXPECT_EQ(PermissionGuide::rows(PermissionState::ready, c.subject)[0].settingsURL, std::nullopt);
    }
}

} // namespace
} // namespace vantrel::core
