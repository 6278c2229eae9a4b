#include "core/engine/OutcomeText.h"

#include <variant>

namespace vantrel::core::OutcomeText {
namespace {

constexpr std::string_view savedFormat = "%1: %2ウィンドウを保存";
constexpr std::string_view appliedFormat = "%1: %2ウィンドウを移動（残りは配置済み）";
constexpr std::string_view refusedFormat = "ショートカット登録失敗: %1";
constexpr std::string_view renamedFormat = "「%1」を「%2」に変更しました";
constexpr std::string_view conflictFormat = "%1 は他で使用中";
constexpr std::string_view typingFormat = "%1 は文字の入力に使うため、ショートカットにできません。Ctrl、Alt、Super のどれかと組み合わせてください";
constexpr std::string_view launchedFormat = "%1: %2ウィンドウを移動、%3個のアプリを起動、%4ウィンドウを配置";
constexpr std::string_view missingWindowsFormat = "、%1ウィンドウは現れませんでした";
constexpr std::string_view noEntryFormat = "、起動方法が見つからないアプリ: %1";
constexpr std::string_view notStartedFormat = "、起動できなかったアプリ: %1";
constexpr std::string_view launchingFormat = "%1: %2個のアプリを起動中…（%3/%4ウィンドウを配置）";

// Replaces %1 to %4 in one pass, so that an argument holding "%2" is never expanded itself.
std::string format(std::string_view pattern, std::string_view first, std::string_view second = {},
                   std::string_view third = {}, std::string_view fourth = {})
{
    const std::string_view arguments[] = {first, second, third, fourth};
    std::string out;
    out.reserve(pattern.size() + first.size() + second.size() + third.size() + fourth.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '4') {
            out += arguments[pattern[i + 1] - '1'];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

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

std::string permissionText(PermissionState state, Translate translate)
{
    return state == PermissionState::needsAccessibility ? fixed(needsPermission, translate) : std::string();
}

} // namespace

std::string fixed(std::string_view japanese, Translate translate)
{
    return translate ? translate(japanese) : std::string(japanese);
}

std::optional<std::string> forSave(const SaveOutcome& outcome, Translate translate)
{
    if (const auto* saved = std::get_if<SaveOutcome::Saved>(&outcome.value))
        return format(fixed(savedFormat, translate), saved->name, std::to_string(saved->windows));
    if (const auto* missing = std::get_if<SaveOutcome::NeedsPermission>(&outcome.value))
        return permissionText(missing->state, translate);
    return std::nullopt; // the overwrite question and an empty name leave the status as it is
}

std::string forApply(const ApplyOutcome& outcome, Translate translate)
{
    if (const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome.value))
        return format(fixed(appliedFormat, translate), applied->name, std::to_string(applied->moved));
    return permissionText(std::get<ApplyOutcome::NeedsPermission>(outcome.value).state, translate);
}

std::optional<std::string> refusedShortcuts(const std::vector<std::string>& names, Translate translate)
{
    if (names.empty())
        return std::nullopt;
    return format(fixed(refusedFormat, translate), joined(names));
}

std::string forLaunch(const LaunchOutcome& outcome, Translate translate)
{
    std::string text = format(fixed(launchedFormat, translate), outcome.name, std::to_string(outcome.moved),
                              std::to_string(outcome.started), std::to_string(outcome.placed));
    if (outcome.missing > 0)
        text += format(fixed(missingWindowsFormat, translate), std::to_string(outcome.missing));
    if (!outcome.notFound.empty())
        text += format(fixed(noEntryFormat, translate), joined(outcome.notFound));
    if (!outcome.notStarted.empty())
        text += format(fixed(notStartedFormat, translate), joined(outcome.notStarted));
    return text;
}

std::string forLaunchProgress(const LaunchProgress& progress, Translate translate)
{
    return format(fixed(launchingFormat, translate), progress.name, std::to_string(progress.started),
                  std::to_string(progress.placed), std::to_string(progress.expected));
}

std::string renamed(std::string_view oldName, std::string_view newName, Translate translate)
{
    return format(fixed(renamedFormat, translate), oldName, newName);
}

std::string conflict(const KeyCombo& combo, Translate translate)
{
    return format(fixed(conflictFormat, translate), combo.displayString());
}

std::string takesOverTyping(const KeyCombo& combo, Translate translate)
{
    return format(fixed(typingFormat, translate), combo.displayString());
}

} // namespace vantrel::core::OutcomeText
