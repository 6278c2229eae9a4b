/*
 * Pins the user-facing messages that OutcomeText builds from save, apply, rename, shortcut and
 * launch outcomes. Table tests pair each outcome variant with its expected Japanese text. In the
 * save table, std::nullopt marks outcomes that produce no message, and an empty string marks a
 * permission outcome that is already ready. The last test passes a translation function to show
 * that each counted phrase is looked up as one template together with its number, so the catalogue
 * can choose a singular or plural form.
 */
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
    // Saved with 0 windows still yields a message, while NeedsOverwrite and EmptyName yield none,
    // so callers have to present those themselves.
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
    using A = ApplyOutcome;
    struct Case {
        const char* label;
        ApplyOutcome outcome;
        std::string expected;
    };
    // The trailing numbers of Applied are, by these cases, the not-placed, already-in-place and
    // other-desktop counts. Each nonzero one adds its own clause, and the "everything" case pins
    // their order: in place, then not placed, then other desktops.
    const std::vector<Case> cases = {
        {"all moved", {A::Applied{"Desk", 3}}, "Desk: 3ウィンドウを移動"},
        {"some in place", {A::Applied{"Desk", 3, 0, 2}}, "Desk: 3ウィンドウを移動（2ウィンドウは配置済み）"},
        {"some not placed", {A::Applied{"Desk", 50, 6}}, "Desk: 50ウィンドウを移動、6ウィンドウは配置できませんでした"},
        {"left on other desktops", {A::Applied{"Desk", 1, 0, 0, 2}},
         "Desk: 1ウィンドウを移動、ほかのデスクトップの2ウィンドウはそのまま"},
        {"everything", {A::Applied{"Desk", 4, 1, 2, 3}},
         "Desk: 4ウィンドウを移動（2ウィンドウは配置済み）、1ウィンドウは配置できませんでした、"
         "ほかのデスクトップの3ウィンドウはそのまま"},
        {"display lost", {A::WindowSystemLost{"Desk", 2}}, "Desk: 適用中にディスプレイとの接続が切れました"},
        {"permission missing", {A::NeedsPermission{PermissionState::needsAccessibility}},
         "EWMHに対応したウィンドウマネージャー（X11）が必要です"},
        {"permission ready", {A::NeedsPermission{PermissionState::ready}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OutcomeText::forApply(c.outcome), c.expected);
    }
}

TEST(OutcomeTextTest, NamesAreInsertedVerbatimEvenWhenTheyLookLikePlaceholders)
{
    // Names that contain %-placeholders are inserted as given, so substitution must not rescan
    // text it has already put in.
    EXPECT_EQ(OutcomeText::renamed("%2", "new"), "「%2」を「new」に変更しました");
    EXPECT_EQ(OutcomeText::forSave({SaveOutcome::Saved{"100%1", 2}}), "100%1: 2ウィンドウを保存");
}

TEST(OutcomeTextTest, RefusedShortcutsAndConflicts)
{
    // An empty list of refused shortcuts gives no message at all.
    EXPECT_EQ(OutcomeText::refusedShortcuts({}), std::nullopt);
    EXPECT_EQ(OutcomeText::refusedShortcuts({"a", "b"}), "ショートカット登録失敗: a, b");
    // Modifiers come before the key, Shift ahead of Super; with an empty owner name, the text
    // switches to the generic in-use form.
    EXPECT_EQ(OutcomeText::conflict(KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}, "Desk"),
              "Shift+Super+1 は「Desk」のショートカットです");
    EXPECT_EQ(OutcomeText::conflict(KeyCombo{18, KeyCombo::cmd | KeyCombo::shift}, ""), "Shift+Super+1 は他で使用中");
}

// Each count is looked up with its number, so that the catalogue can pick the plural form: "moved
// 1 window", "started 2 apps".
TEST(OutcomeTextTest, CountsGoThroughTheTranslationWithTheirNumber)
{
    // The fake catalogue knows only the counted templates. Anything else must arrive with n == -1,
    // so a count passed where none belongs fails the test; the Japanese text is then returned
    // unchanged.
    const OutcomeText::Translate toEnglish = [](std::string_view japanese, int n) -> std::string {
        const auto plural = [n](std::string one, std::string many) {
            std::string text = n == 1 ? one : many;
            // Replaces the first "%n" with the number; the "%1" name placeholder is left for
            // OutcomeText to fill.
            return text.replace(text.find("%n"), 2, std::to_string(n));
        };
        if (japanese == "%1: %nウィンドウを保存")
            return plural("%1: saved %n window", "%1: saved %n windows");
        if (japanese == "%1: %nウィンドウを移動")
            return plural("%1: moved %n window", "%1: moved %n windows");
        if (japanese == "、%n個のアプリを起動")
            return plural(", started %n app", ", started %n apps");
        if (japanese == "、%nウィンドウを配置")
            return plural(", placed %n window", ", placed %n windows");
        if (japanese == "（%nウィンドウは配置済み）")
            return plural(" (%n was in place)", " (%n were in place)");
        EXPECT_EQ(n, -1) << japanese;
        return std::string(japanese);
    };
    EXPECT_EQ(OutcomeText::forSave({SaveOutcome::Saved{"Desk", 1}}, toEnglish), "Desk: saved 1 window");
    EXPECT_EQ(OutcomeText::forSave({SaveOutcome::Saved{"Desk", 5}}, toEnglish), "Desk: saved 5 windows");
    EXPECT_EQ(OutcomeText::forApply({ApplyOutcome::Applied{"Desk", 1, 0, 1}}, toEnglish),
              "Desk: moved 1 window (1 was in place)");
    // Launch text also opens with the moved count, here 0 in its plural form, then adds the
    // started and placed clauses, each translated with its own number.
    EXPECT_EQ(OutcomeText::forLaunch({.name = "Desk", .started = 1, .placed = 2, .notFound = {}, .notStarted = {}}, toEnglish), "Desk: moved 0 windows, started 1 app, placed 2 windows");
    // nameTaken carries no count, so it goes through with -1 and comes back untranslated.
    EXPECT_EQ(OutcomeText::fixed(OutcomeText::nameTaken, toEnglish), "その名前はすでに使われています");
}

} // namespace
} // namespace vantrel::core
