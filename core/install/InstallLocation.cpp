/*
 * Classifies where the application runs from by comparing normalised path strings. evaluate tests
 * translocation, the two applications folders, mounted volumes, then the download and desktop
 * folders in that order, and the first match decides. volumeRoot and UserFolders::standard use the
 * same standardized form, so their prefixes line up.
 */
#include "core/install/InstallLocation.h"

#include <filesystem>
#include <system_error>

namespace vantrel::core::InstallLocation {
namespace fs = std::filesystem;

namespace {

// Strips repeated trailing slashes but keeps a lone "/", so "///" becomes "/" and "/a/b//" becomes
// "/a/b".
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// `path` with its symbolic links resolved as far as it exists; the path itself when that fails.
std::string resolvingSymlinks(const std::string& path)
{
    std::error_code error;
    // weakly_canonical resolves the existing leading part and appends the rest lexically;
    // standardizing again gives the same trailing-slash form as the unresolved path.
    const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
    if (error || resolved.empty())
        return path;
    return standardized(resolved.string());
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}

// `path` lies inside one of `folders`.
bool insideAny(const std::string& path, const std::vector<std::string>& folders, const std::string& home)
{
    for (const std::string& folder : folders) {
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string f = standardized(folder);
        if (f == "/" || f == home)
            continue;
        // The appended "/" keeps the folder itself from counting and keeps "/home/u/Downloads2"
        // from matching "/home/u/Downloads".
        if (startsWith(path, f + "/"))
            return true;
    }
    return false;
}

} // namespace

std::string standardized(const std::string& path)
{
    if (path.empty())
        return path;
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(p, error);
        if (!error)
            p = absolute;
    }
    return withoutTrailingSlash(p.lexically_normal().string());
}

InstallStatus evaluate(const std::string& appPath, const std::string& home)
{
    return evaluate(appPath, home, UserFolders::standard(home));
}

InstallStatus evaluate(const std::string& appPath, const std::string& home, const UserFolders& folders)
{
    const std::string p = standardized(appPath);
    const std::string r = resolvingSymlinks(p);
    const std::string h = standardized(home);
    const std::string homeApplications = h + "/Applications/";

    if (p.find("/AppTranslocation/") != std::string::npos)
        return InstallStatus::offerMove(MoveSource::translocated);
    // Only this test also uses the symlink-resolved path, so a link into an applications folder
    // counts as installed; the tests below use the path as given.
    if (startsWith(p, "/Applications/") || startsWith(r, "/Applications/")
        || startsWith(p, homeApplications) || startsWith(r, homeApplications))
        return InstallStatus::ok();
    if (startsWith(p, "/Volumes/"))
        return InstallStatus::offerMove(MoveSource::mountedImage);
    if (insideAny(p, folders.downloads, h))
        return InstallStatus::offerMove(MoveSource::downloads);
    if (insideAny(p, folders.desktop, h))
        return InstallStatus::offerMove(MoveSource::desktop);
    return InstallStatus::ok();
}

std::optional<std::string> volumeRoot(const std::string& path)
{
    const fs::path p(standardized(path));
    auto component = p.begin();
    // "/Volumes/Disk/App.app" splits into "/", "Volumes", "Disk" and gives "/Volumes/Disk";
    // "/Volumes" alone has no third component and gives nothing.
    if (component == p.end() || *component != "/")
        return std::nullopt;
    if (++component == p.end() || *component != "Volumes")
        return std::nullopt;
    if (++component == p.end() || component->empty())
        return std::nullopt;
    return "/Volumes/" + component->string();
}

} // namespace vantrel::core::InstallLocation

namespace vantrel::core {

UserFolders UserFolders::standard(const std::string& home)
{
    const std::string h = InstallLocation::standardized(home);
    // One folder each; localised folder names need a UserFolders built by the caller.
    return {{h + "/Downloads"}, {h + "/Desktop"}};
}

} // namespace vantrel::core
