#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::testing {

// A temporary home for the tray application and vantrelctl: data and configuration folders and a
// runtime folder only the user may enter. Removed with everything in it when the object goes.
class PrivateHome {
public:
    // Created as <temporary folder>/<prefix>-XXXXXX.
    explicit PrivateHome(const std::string& prefix);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return root_ / relative; }

    // Settings that make the application start as usual: not a first run, and never the offer to
    // move the application.
    void skipFirstRun() const;

    // `base` with HOME and the XDG folders pointing here, and Qt on xcb.
    std::vector<std::string> environment(std::vector<std::string> base) const;

private:
    std::filesystem::path root_;
};

} // namespace vantrel::testing
