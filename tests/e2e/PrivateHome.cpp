/*
 * Builds a throwaway home folder with data, config and runtime subfolders under the system
 * temporary folder, and deletes it with all its contents on destruction. environment() sets HOME,
 * the XDG folders, Qt's platform and the locale to fixed values, so processes given that list find
 * their home and XDG folders here.
 */
#include "tests/e2e/PrivateHome.h"

#include "tests/e2e/RunProcess.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace vantrel::testing {

namespace fs = std::filesystem;

PrivateHome::PrivateHome(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X characters in place, so pattern names the created folder
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home from " + pattern);
    root_ = pattern;
    for (const char* sub : {"data", "config", "runtime"})
        fs::create_directory(root_ / sub);
    // replace leaves owner read, write and execute and clears all other bits.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

PrivateHome::~PrivateHome()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void PrivateHome::skipFirstRun() const
{
    fs::create_directories(root_ / "config/Vantrel");
    std::ofstream(root_ / "config/Vantrel/Vantrel.conf")
        << "[General]\nonboardingCompleted=true\nsuppressMoveToApplications=true\n";
}

std::vector<std::string> PrivateHome::environment(std::vector<std::string> base) const
{
    return withVariables(std::move(base), {
        {"HOME", root_.string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"QT_QPA_PLATFORM", "xcb"},
        // The texts in their source language, whatever the languages of the one running the tests.
        {"LANG", "C.UTF-8"},
        {"LANGUAGE", ""},
    });
}

} // namespace vantrel::testing
