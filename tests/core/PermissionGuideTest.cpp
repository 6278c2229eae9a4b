#include "core/onboarding/PermissionGuide.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(PermissionGuideTest, RowsFollowThePermissionState)
{
    const std::string help(PermissionGuide::accessibilitySettingsURL);
    EXPECT_EQ(help, "vantrel-help:accessibility");

    const auto ready = PermissionGuide::rows(PermissionState::ready);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], (PermissionRow{PermissionKind::accessibility, true, std::nullopt}));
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
    EXPECT_EQ(PermissionGuide::settingsURL(PermissionKind::accessibility),
              "vantrel-help:accessibility");
    EXPECT_EQ(allPermissionKinds().size(), 1u);
}

} // namespace
} // namespace vantrel::core
