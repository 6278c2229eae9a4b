#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::testing {

struct ProcessResult {
    int exitCode = -1; // 128 + signal number when killed by a signal
    std::string out;
    std::string err;
};

// Runs `argv` (the program found through PATH) with exactly `environment` ("NAME=value" entries),
// collects stdout and stderr and waits for it to end.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// A program running beside the test, its output going to `logFile`; ended with SIGTERM (and
// waited for) when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once it has ended.
    bool running();

private:
    int pid_ = -1;
    bool ended_ = false;
};

// A window as xdotool reports it: its id and its geometry in root coordinates.
struct WindowGeometry {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};

// The visible windows whose class is `windowClass`, through `xdotool search` and
// `xdotool getwindowgeometry --shell`.
std::vector<WindowGeometry> visibleWindowsOfClass(const std::string& windowClass,
                                                  const std::vector<std::string>& environment);

// The window among `windows` small enough to be a tray icon (at most 64 × 64): what an XEmbed
// tray embeds for the application.
std::optional<WindowGeometry> trayIconAmong(const std::vector<WindowGeometry>& windows);

// The application's panel among `windows`: 280 points wide at scale 1, taller than a menu.
std::optional<WindowGeometry> panelAmong(const std::vector<WindowGeometry>& windows);

// The whole content of `file`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

// `base` with the given variables set (replaced or appended); an empty value removes the variable.
std::vector<std::string> withVariables(std::vector<std::string> base,
                                       const std::map<std::string, std::string>& variables);

// This process's environment without the variables named in `sessionOwned`: a session started
// for a test sets its own (its display, bus, runtime folder), never the caller's.
std::vector<std::string> environmentWithout(std::initializer_list<std::string_view> sessionOwned);

// Asks `ready` every `step` until it holds, for at most `limit` (and once more at the end).
bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(20));

} // namespace vantrel::testing
