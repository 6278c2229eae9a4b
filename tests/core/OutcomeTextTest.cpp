#include "core/engine/OutcomeText.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

TEST(OutcomeTextTest, SaveOutcomes)
{
    using S = SaveOutcome;
    struct Case {
        const char* label;
        SaveOutcome outcome;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"saved", {S::Saved{"Desk", 5}}, "Desk: 5ウィンドウを保存"},
        {"saved none", {S::Saved{"空", 0}}, "空: 0ウィンドウを保存"},
        {"permission missing", {S::NeedsPermission{PermissionState::needsAccessibility}},
         "EWMHに対応したウィンドウマネージャー（X11）が必要です"},
        {"permission ready", {S::NeedsPermission{PermissionState::ready}}, ""},
        {"overwrite question", {S::NeedsOverwrite{"Work"}}, std::nullopt},
        {"empty name", {S::EmptyName{}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OutcomeText::forSave(c.outcome), c.expected);
    }
}

TEST(OutcomeTextTest, ApplyOutcomes)
{
    EXPECT_EQ(OutcomeText::forApply({ApplyOutcome::Applied{"Desk", 3}}),
              "Desk: 3ウィンドウを移動（残りは配置済み）");
    EXPECT_EQ(OutcomeText::forApply({ApplyOutcome::NeedsPermission{PermissionState::needsAccessibility}}),
              "EWMHに対応したウィンドウマネージャー（X11）が必要です");
    EXPECT_EQ(OutcomeText::forApply({ApplyOutcome::NeedsPermission{PermissionState::ready}}), "");
}

TEST(OutcomeTextTest, NamesAreInsertedVerbatimEvenWhenTheyLookLikePlaceholders)
{
    EXPECT_EQ(OutcomeText::renamed("%2", "new"), "「%2」を「new」に変更しました");
    EXPECT_EQ(OutcomeText::forSave({SaveOutcome::Saved{"100%1", 2}}), "100%1: 2ウィンドウを保存");
}

TEST(OutcomeTextTest, RefusedShortcutsAndConflicts)
{
    EXPECT_EQ(OutcomeText::refusedShortcuts({}), std::nullopt);
    EXPECT_EQ(OutcomeText::refusedShortcuts({"a", "b"}), "ショートカット登録失敗: a, b");
    EXPECT_EQ(OutcomeText::conflict(KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}), "Shift+Super+1 は他で使用中");
}

TEST(OutcomeTextTest, FixedPartsGoThroughTheTranslation)
{
    const OutcomeText::Translate toEnglish = [](std::string_view japanese) -> std::string {
        if (japanese == "%1: %2ウィンドウを保存")
            return "%1: saved %2 windows";
        return std::string(japanese);
    };
    EXPECT_EQ(OutcomeText::forSave({SaveOutcome::Saved{"Desk", 5}}, toEnglish), "Desk: saved 5 windows");
    EXPECT_EQ(OutcomeText::fixed(OutcomeText::nameTaken, toEnglish), "その名前はすでに使われています");
}

} // namespace
} // namespace vantrel::core
