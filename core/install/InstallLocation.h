#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

// The places from which a move into the applications folder is offered.
enum class MoveSource {
    mountedImage, // under "/Volumes/"
    translocated, // a path containing "/AppTranslocation/"
    downloads,    // under the user's Downloads folder
    desktop,      // under the user's Desktop folder
};

// The verdict on where the application runs from: fine, or a move is offered.
class InstallStatus {
public:
    static InstallStatus ok() { return InstallStatus(std::nullopt); }
    static InstallStatus offerMove(MoveSource source) { return InstallStatus(source); }

    bool isOk() const { return !source_; }
    // The place a move is offered from; nothing when the status is ok.
    std::optional<MoveSource> moveSource() const { return source_; }

    friend bool operator==(const InstallStatus&, const InstallStatus&) = default;

private:
    explicit InstallStatus(std::optional<MoveSource> source)
        : source_(source)
    {
    }

    std::optional<MoveSource> source_;
};

// The user's download and desktop folders. Desktops name them in the user's language
// (~/ダウンロード, ~/デスクトップ in xdg-user-dirs); every folder listed counts.
struct UserFolders {
    std::vector<std::string> downloads;
    std::vector<std::string> desktop;

    // ~/Downloads and ~/Desktop.
    static UserFolders standard(const std::string& home);
};

namespace InstallLocation {

// Judges the location of the application at `appPath`; `home` is the user's home folder. All
// comparisons are case-sensitive prefixes on whole, lexically normalised paths.
InstallStatus evaluate(const std::string& appPath, const std::string& home);
// The same with the user's own download and desktop folders. A folder that is not absolute, or
// is the home folder itself or the root (how xdg-user-dirs marks a folder the user turned off),
// is ignored, so that it never makes the whole home a place to move from.
InstallStatus evaluate(const std::string& appPath, const std::string& home, const UserFolders& folders);

// The mount point directly below /Volumes that contains `path` ("/Volumes/Disk"), or nothing.
std::optional<std::string> volumeRoot(const std::string& path);

// `path` made absolute and lexically normalised, without a trailing slash.
std::string standardized(const std::string& path);

} // namespace InstallLocation

} // namespace vantrel::core
