#pragma once

#include "core/engine/WorkspaceController.h"
#include "core/launch/LaunchingApply.h"
#include "core/shortcuts/KeyCombo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The status line's texts for the controller's outcomes, shared by the tray panel and the command
// line. Fixed texts pass through `translate` (identity by default), whose key is the Japanese
// text itself; names are inserted afterwards. A text about a number of things holds %n and is
// looked up with that number, so that the catalogue picks its plural form, as Qt's translate does.
namespace vantrel::core::OutcomeText {

// The text in the user's language; with `count` >= 0 in the plural form for that number, its %n
// replaced by the number.
using Translate = std::string (*)(std::string_view japanese, int count);

inline constexpr std::string_view needsPermission = "EWMHに対応したウィンドウマネージャー（X11）が必要です";
inline constexpr std::string_view nameTaken = "その名前はすでに使われています";
inline constexpr std::string_view notWritten = "変更を保存できませんでした";
inline constexpr std::string_view fileBusy = "ほかのプログラムが配置ファイルを使用中のため、変更を保存できませんでした";

// "Desk: 5ウィンドウを保存"; nothing for an outcome that leaves the status unchanged.
std::optional<std::string> forSave(const SaveOutcome& outcome, Translate translate = nullptr);
// "Desk: 3ウィンドウを移動（2ウィンドウは配置済み）", followed by the windows that could not be
// placed and those left on other desktops, when there are any.
std::string forApply(const ApplyOutcome& outcome, Translate translate = nullptr);
// "Desk: 適用を元に戻しました（2ウィンドウ）", followed by the windows left alone (moved or closed
// since) and those that could not go back, when there are any.
std::string forUndo(const UndoOutcome& outcome, Translate translate = nullptr);
// "ショートカット登録失敗: a, b"; nothing when the list is empty.
std::optional<std::string> refusedShortcuts(const std::vector<std::string>& names,
                                            Translate translate = nullptr);
// "「old」を「new」に変更しました".
std::string renamed(std::string_view oldName, std::string_view newName, Translate translate = nullptr);
// "Shift+Super+1 は「Desk」のショートカットです", naming the layout that holds the combination;
// "Shift+Super+1 は他で使用中" when it is not known.
std::string conflict(const KeyCombo& combo, std::string_view holder, Translate translate = nullptr);
// "Shift+A は文字の入力に使うため、ショートカットにできません".
std::string takesOverTyping(const KeyCombo& combo, Translate translate = nullptr);
// "Desk: 1ウィンドウを移動、2個のアプリを起動、3ウィンドウを配置", followed by the windows that did
// not appear and the applications that could not be started, when there are any.
std::string forLaunch(const LaunchOutcome& outcome, Translate translate = nullptr);
// "Desk: 2個のアプリを起動中…（1/3ウィンドウを配置）".
std::string forLaunchProgress(const LaunchProgress& progress, Translate translate = nullptr);
// The fixed texts above, translated.
std::string fixed(std::string_view japanese, Translate translate = nullptr);
// A text about `count` things ("%nウィンドウ"), translated in the plural form for `count`.
std::string counted(std::string_view japanese, std::int64_t count, Translate translate = nullptr);
// `pattern` with %1 to %4 replaced in one pass, so that an argument holding "%2" is never
// expanded itself.
std::string format(std::string_view pattern, std::string_view first, std::string_view second = {},
                   std::string_view third = {}, std::string_view fourth = {});

} // namespace vantrel::core::OutcomeText
