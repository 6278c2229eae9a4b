#pragma once

#include "core/common/UserDefaults.h"
#include "core/install/InstallFileSystem.h"
#include "core/install/InstallLocation.h"
#include "core/install/InstallSystem.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantrel::app {

// The questions the move offer asks the user.
class MovePrompt {
public:
    struct Answer {
        bool move = false;         // "「アプリケーション」へ移動" was chosen
        bool dontAskAgain = false; // "今後は確認しない" was ticked
    };

    virtual ~MovePrompt() = default;
    virtual Answer ask() = 0;
    // The move failed; the application was shown next to the opened destination folder.
    virtual void reportFailure() = 0;
};

// The two modal message boxes.
class MessageBoxMovePrompt final : public MovePrompt {
public:
    Answer ask() override;
    void reportFailure() override;
};

namespace MoveToApplications {

// Everything the offer needs; the application passes the real file system, processes and
// message boxes, tests their own.
struct Context {
    QString bundlePath;        // the running "<name>.app" folder
    QString home;              // the user's home folder
    QString destinationFolder; // ~/Applications; created when missing
    QString appName;           // the bundle's name without ".app"
    core::UserDefaults& defaults;
    core::InstallFileSystem& fileSystem;
    core::InstallSystem& system;
    MovePrompt& prompt;
    // The user's download and desktop folders; ~/Downloads and ~/Desktop when not given.
    std::optional<core::UserFolders> userFolders = std::nullopt;
    // Called with the new copy's folder after a move, before this process ends.
    std::function<void(const QString& newBundle)> moved = {};
};

// The download and desktop folders of the user's desktop: the ones xdg-user-dirs names in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/ダウンロード, ~/デスクトップ in Japanese), and the English
// ones, which an older copy may still sit in.
core::UserFolders desktopUserFolders(const QString& home);

// Offers and performs the move. True when the new copy has been started and this process must
// end (the caller skips the rest of its start-up); false to carry on.
bool runIfNeeded(const Context& context);

} // namespace MoveToApplications

} // namespace vantrel::app
