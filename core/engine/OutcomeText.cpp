/*
 * Builds the status-line texts for save, apply, undo, launch and shortcut outcomes from Japanese
 * message patterns. Each pattern goes first through fixed or counted, which either hand it to the
 * optional Translate callback or, without one, fill %n with the count themselves; format then
 * fills %1 to %4 with names. Outcome variants are dispatched with std::visit, and suffix patterns
 * are appended per part, most of them only when their count is nonzero or their list non-empty.
 */
#include "core/engine/OutcomeText.h"

#include "core/common/Overloaded.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace vantrel::core::OutcomeText {
namespace {

// Each count has a text of its own, so that each takes its own plural form.
constexpr std::string_view savedFormat = "%1: %nウィンドウを保存";
// movedFormat also heads the launch outcome in forLaunch.
constexpr std::string_view movedFormat = "%1: %nウィンドウを移動";
constexpr std::string_view inPlaceFormat = "（%nウィンドウは配置済み）";
constexpr std::string_view notPlacedFormat = "、%nウィンドウは配置できませんでした";
constexpr std::string_view otherDesktopsFormat = "、ほかのデスクトップの%nウィンドウはそのまま";
constexpr std::string_view lostFormat = "%1: 適用中にディスプレイとの接続が切れました";
constexpr std::string_view refusedFormat = "ショートカット登録失敗: %1";
constexpr std::string_view renamedFormat = "「%1」を「%2」に変更しました";
constexpr std::string_view conflictFormat = "%1 は他で使用中";
constexpr std::string_view typingFormat = "%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください";
constexpr std::string_view heldByFormat = "%1 は「%2」のショートカットです";
constexpr std::string_view startedFormat = "、%n個のアプリを起動";
constexpr std::string_view placedFormat = "、%nウィンドウを配置";
constexpr std::string_view missingWindowsFormat = "、%nウィンドウは現れませんでした";
constexpr std::string_view noEntryFormat = "、起動方法が見つからないアプリ: %1";
constexpr std::string_view notStartedFormat = "、起動できなかったアプリ: %1";
constexpr std::string_view launchingFormat = "%1: %n個のアプリを起動中…";
// Two placeholders: counted fills %n with the expected total and format fills %1 with the number
// placed so far.
constexpr std::string_view launchPlacedFormat = "（%1/%nウィンドウを配置）";
constexpr std::string_view restoredFormat = "%1: 適用を元に戻しました（%nウィンドウ）";
constexpr std::string_view leftAloneFormat = "、その後に動かされたか閉じられた%nウィンドウはそのまま";
constexpr std::string_view notRestoredFormat = "、%nウィンドウは戻せませんでした";
constexpr std::string_view nothingToUndoText = "元に戻す適用はありません";
constexpr std::string_view undoLostFormat = "%1: 元に戻している間にディスプレイとの接続が切れました";

// Names separated by a comma and space; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    return text;
}

// Only needsAccessibility produces text; every other state gives an empty string.
std::string permissionText(PermissionState state, Translate translate)
{
    return state == PermissionState::needsAccessibility ? fixed(needsPermission, translate) : std::string();
}

} // namespace

std::string fixed(std::string_view japanese, Translate translate)
{
    // The translator receives -1 as the count, where counted passes a real one; without a
    // translator the pattern is returned unchanged.
    return translate ? translate(japanese, -1) : std::string(japanese);
}

std::string counted(std::string_view japanese, std::int64_t count, Translate translate)
{
    // The count is clamped into int range for the translator: -2 becomes 0 and 5000000000 becomes
    // 2147483647.
    const auto n = static_cast<int>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<int>::max()));
    // With a translator the %n replacement is left to it.
    if (translate)
        return translate(japanese, n);
    std::string text(japanese);
    const std::string number = std::to_string(n);
    // Each search restarts after the inserted number, so "%n of %n" with 3 becomes "3 of 3" and
    // the digits are never rescanned.
    for (auto at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size()))
        text.replace(at, 2, number);
    return text;
}

std::string format(std::string_view pattern, std::string_view first, std::string_view second,
                   std::string_view third, std::string_view fourth)
{
    const std::string_view arguments[] = {first, second, third, fourth};
    std::string out;
    out.reserve(pattern.size() + first.size() + second.size() + third.size() + fourth.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only %1 to %4 are placeholders; a lone % or %5 is copied as is. Arguments are inserted
        // in one pass, so "%1 and %2" with "a%2" and "b" gives "a%2 and b", never expanding text
        // inside an argument.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '4') {
            out += arguments[pattern[i + 1] - '1'];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::optional<std::string> forSave(const SaveOutcome& outcome, Translate translate)
{
    // counted runs before format, so %n is filled while the pattern is still untouched and a %n
    // inside the layout name stays literal.
    if (const auto* saved = std::get_if<SaveOutcome::Saved>(&outcome.value))
        return format(counted(savedFormat, saved->windows, translate), saved->name);
    if (const auto* missing = std::get_if<SaveOutcome::NeedsPermission>(&outcome.value))
        return permissionText(missing->state, translate);
    return std::nullopt; // the overwrite question and an empty name leave the status as it is
}

std::string forApply(const ApplyOutcome& outcome, Translate translate)
{
    return std::visit(
        Overloaded{
            [&](const ApplyOutcome::Applied& applied) {
                std::string text = format(counted(movedFormat, applied.moved, translate), applied.name);
                // The in-place, not-placed and other-desktop suffixes appear only for nonzero
                // counts, in that order.
                if (applied.inPlace > 0)
                    text += counted(inPlaceFormat, applied.inPlace, translate);
                if (applied.notPlaced > 0)
                    text += counted(notPlacedFormat, applied.notPlaced, translate);
                if (applied.onOtherDesktops > 0)
                    text += counted(otherDesktopsFormat, applied.onOtherDesktops, translate);
                return text;
            },
            [&](const ApplyOutcome::NeedsPermission& missing) { return permissionText(missing.state, translate); },
            [&](const ApplyOutcome::WindowSystemLost& lost) { return format(fixed(lostFormat, translate), lost.name); },
        },
        outcome.value);
}

std::string forUndo(const UndoOutcome& outcome, Translate translate)
{
    return std::visit(
        Overloaded{
            [&](const UndoOutcome::Restored& restored) {
                std::string text = format(counted(restoredFormat, restored.restored, translate), restored.name);
                if (restored.leftAlone > 0)
                    text += counted(leftAloneFormat, restored.leftAlone, translate);
                if (restored.notPlaced > 0)
                    text += counted(notRestoredFormat, restored.notPlaced, translate);
                return text;
            },
            [&](const UndoOutcome::NothingToUndo&) { return fixed(nothingToUndoText, translate); },
            [&](const UndoOutcome::NeedsPermission& missing) { return permissionText(missing.state, translate); },
            [&](const UndoOutcome::WindowSystemLost& lost) { return format(fixed(undoLostFormat, translate), lost.name); },
        },
        outcome.value);
}

std::optional<std::string> refusedShortcuts(const std::vector<std::string>& names, Translate translate)
{
    // No refused names, no message: nullopt rather than an empty string.
    if (names.empty())
        return std::nullopt;
    return format(fixed(refusedFormat, translate), joined(names));
}

std::string forLaunch(const LaunchOutcome& outcome, Translate translate)
{
    // The started and placed parts are appended even when their counts are zero; missing windows
    // and the two app-name lists only when present.
    std::string text = format(counted(movedFormat, outcome.moved, translate), outcome.name)
        + counted(startedFormat, outcome.started, translate) + counted(placedFormat, outcome.placed, translate);
    if (outcome.missing > 0)
        text += counted(missingWindowsFormat, outcome.missing, translate);
    if (!outcome.notFound.empty())
        text += format(fixed(noEntryFormat, translate), joined(outcome.notFound));
    if (!outcome.notStarted.empty())
        text += format(fixed(notStartedFormat, translate), joined(outcome.notStarted));
    return text;
}

std::string forLaunchProgress(const LaunchProgress& progress, Translate translate)
{
    // Example: started 2, expected 5, placed 3 fills the first pattern with 2 and the name, the
    // second with 5 and then "3", reading 3/5.
    return format(counted(launchingFormat, progress.started, translate), progress.name)
        + format(counted(launchPlacedFormat, progress.expected, translate), std::to_string(progress.placed));
}

std::string renamed(std::string_view oldName, std::string_view newName, Translate translate)
{
    return format(fixed(renamedFormat, translate), oldName, newName);
}

std::string conflict(const KeyCombo& combo, std::string_view holder, Translate translate)
{
    // With no known holder the combination is only reported as used elsewhere; otherwise the
    // holder's name fills %2.
    if (holder.empty())
        return format(fixed(conflictFormat, translate), combo.displayString());
    return format(fixed(heldByFormat, translate), combo.displayString(), holder);
}

std::string takesOverTyping(const KeyCombo& combo, Translate translate)
{
    return format(fixed(typingFormat, translate), combo.displayString());
}

} // namespace vantrel::core::OutcomeText
