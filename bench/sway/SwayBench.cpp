// vantrelctl on a headless sway (two outputs, Xwayland), half the windows Wayland-native GTK,
// half through Xwayland, all floating:
//   1. listing 20 and 100 windows with `vantrelctl windows --json` and with the sway backend in
//      this process, against sway's own `get_tree`;
//   2. putting 20 and 100 displaced windows back with `vantrelctl apply`, timed until sway shows
//      every window on its frame and until vantrelctl returns, and with the sway backend in this
//      process (its listing included, as the tray application applies a layout on a shortcut or a
//      monitor change), against sway's own time for the same commands sent bare (in one message,
//      as our backend sends them), until it shows every window on its frame.
// Prints the figures and the goal (within sway's own time + 10 ms); exits 1 when it is missed.
#include "bench/support/BenchFigures.h"
#include "bench/support/VantrelctlRuns.h"
#include "platform/sway/SwayIpc.h"
#include "platform/sway/SwayTree.h"
#include "platform/sway/SwayWindowBackend.h"
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/SwaySession.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vantrel::bench;
using vantrel::core::Rect;
using vantrel::sway::SwayIpc;
using vantrel::sway::SwayTree;
using vantrel::testing::SwaySession;

constexpr int listingRuns = 15;
constexpr int moveRuns = 7;

using Frames = std::map<std::int64_t, Rect>;

std::string placing(std::int64_t conId, const Rect& f)
{
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return "[con_id=" + std::to_string(conId) + "] resize set width " + whole(f.width) + " px height "
        + whole(f.height) + " px, move absolute position " + whole(f.x) + " " + whole(f.y);
}

struct Bench {
    SwaySession session;
    vantrel::testing::PrivateHome home{"vantrel-sway-bench"};
    std::vector<std::string> environment;
    SwayIpc ipc{session.socket()};
    // sway's own time is taken sending on a connection of its own while `ipc` reads.
    SwayIpc sender{session.socket()};
    // The backend in process has a connection of its own too, as the tray application has.
    SwayIpc backendIpc{session.socket()};
    vantrel::sway::SwayWindowBackend backend{backendIpc};
    vantrel::core::BundleIdSet applications; // of the bench's windows, read once before timing

    // The backend's listing (of the bench's windows only, as an apply lists the layout's
    // applications) and moves, until every window has rested on its frame.
    void putBackInProcess(const Frames& targets)
    {
        if (applications.empty())
            for (const auto& window : backend.liveWindows())
                if (targets.count(std::stoll(window.handle)))
                    applications.insert(window.bundleID);
        const auto windows = backend.liveWindows(applications);
        std::vector<vantrel::core::WindowMove> moves;
        for (const auto& window : windows)
            if (const auto target = targets.find(std::stoll(window.handle)); target != targets.end())
                moves.push_back({window, target->second});
        if (moves.size() != targets.size())
            throw std::runtime_error("the backend did not list every window");
        backend.setFrames(moves);
    }

    Frames frames()
    {
        Frames result;
        if (const auto tree = SwayTree::read(ipc))
            for (const auto& window : tree->windows)
                result[window.conId] = window.frame;
        return result;
    }

    bool allAt(const Frames& targets)
    {
        const Frames now = frames();
        for (const auto& [id, frame] : targets) {
            const auto it = now.find(id);
            if (it == now.end() || !(it->second == frame))
                return false;
        }
        return true;
    }

    // Sends every window's placing commands bare, in one message as our backend does.
    void place(const Frames& targets, SwayIpc* through = nullptr)
    {
        std::string commands;
        for (const auto& [id, frame] : targets)
            commands += (commands.empty() ? "" : "; ") + placing(id, frame);
        if (!(through ? *through : ipc).command(commands))
            throw std::runtime_error("sway did not answer");
    }

    Frames waitForWindows(std::size_t count)
    {
        Frames found;
        if (!pollUntil([&] { return (found = frames()).size() >= count; }, std::chrono::seconds(120)))
            throw std::runtime_error("the windows did not appear");
        return found;
    }

    // Every window on a grid of its own across both outputs (1280×720 each), as read back.
    Frames arrange(const Frames& windows)
    {
        Frames asked;
        int i = 0;
        for (const auto& [id, frame] : windows) {
            const int output = i % 2, slot = i / 2;
            asked[id] = Rect{static_cast<double>(output * 1280 + 10 + (slot % 9) * 110),
                             static_cast<double>(40 + (slot / 9) * 70), 300, 200};
            ++i;
        }
        place(asked);
        // What sway made of them (title bars, clients' own sizes), once two readings agree.
        Frames settled = frames(), previous;
        if (!pollUntil([&] {
                previous = std::exchange(settled, frames());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return settled == previous;
            }, std::chrono::seconds(10)))
            throw std::runtime_error("the windows did not settle");
        return settled;
    }

    double timeOf(const std::vector<std::string>& args)
    {
        return vantrel::bench::timeVantrelctl(VANTRELCTL_PATH, environment, args);
    }

    double listing() { return vantrel::bench::medianListing(VANTRELCTL_PATH, environment, listingRuns); }

    // The backend's listing in process, as the tray application lists (the names of the
    // applications come from their desktop entries, read once per process).
    double listingInProcess()
    {
        (void)backend.liveWindows();
        std::vector<double> times;
        for (int run = 0; run < listingRuns; ++run) {
            const auto start = Clock::now();
            (void)backend.liveWindows();
            times.push_back(millisecondsSince(start));
        }
        return median(times);
    }

    double swaysListing()
    {
        std::vector<double> times;
        for (int run = 0; run < listingRuns; ++run) {
            const auto start = Clock::now();
            if (!ipc.request(SwayIpc::Type::getTree))
                throw std::runtime_error("sway did not answer");
            times.push_back(millisecondsSince(start));
        }
        return median(times);
    }

    // Reads until `done`, resting after each reading as long as it took (1 ms at least): at 100
    // windows a reading of the whole tree costs sway about 3 ms, and reading back to back would
    // keep sway busy with the bench, so that the timed commands wait behind its readings.
    static bool pollPaced(const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            const auto start = Clock::now();
            if (done())
                return true;
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::max<Clock::duration>(Clock::now() - start, std::chrono::milliseconds(1)));
        }
    }

    struct BackInPlace {
        double inPlace;  // until sway shows every window on its frame
        double returned; // until `put` returned
    };

    // Each run displaces the windows, waits until sway shows them there, then times `put`.
    BackInPlace backInPlace(const Frames& targets, const std::function<void()>& put)
    {
        std::vector<double> inPlace, returned;
        for (int run = 0; run < moveRuns; ++run) {
            Frames away = targets;
            for (auto& entry : away)
                entry.second = entry.second.offsetBy(37, 23);
            place(away);
            if (!pollUntil([&] { return allAt(away); }, std::chrono::seconds(10)))
                throw std::runtime_error("the windows were not displaced");
            const auto start = Clock::now();
            auto done = std::async(std::launch::async, [&] {
                put();
                return millisecondsSince(start);
            });
            if (!pollPaced([&] { return allAt(targets); }))
                throw std::runtime_error("the windows did not come back");
            inPlace.push_back(millisecondsSince(start));
            returned.push_back(done.get());
        }
        return {median(inPlace), median(returned)};
    }
};

int run()
{
    Bench bench;
    bench.home.skipFirstRun();
    bench.environment = vantrel::testing::withVariables(
        bench.home.environment(bench.session.environment()),
        {{"SWAYSOCK", bench.session.socket()}, {"XDG_SESSION_TYPE", "wayland"},
         {"XDG_RUNTIME_DIR", bench.session.runtimeFolder().string()}});
    std::printf("load average before: %s\n", loadAverage().c_str());

    struct Figures {
        double listAlone, listInProcess, listSway;
        Bench::BackInPlace apply, inProcess, sway;
    };
    std::map<int, Figures> figures;
    int opened = 0;
    for (const int count : {20, 100}) {
        const int more = (count - opened) / 2;
        for (const auto& [kind, prefix] : {std::pair{SwaySession::Kind::waylandGtk, "Float Wayland " + std::to_string(count)},
                                           std::pair{SwaySession::Kind::xwaylandGtk, "Float Xwayland " + std::to_string(count)}})
            bench.session.startProgram(kind, {"/usr/bin/python3", VANTREL_BENCH_WINDOWS, prefix, std::to_string(more)});
        opened = count;
        const Frames targets = bench.arrange(bench.waitForWindows(static_cast<std::size_t>(count)));
        const std::string name = "Desk " + std::to_string(count);
        bench.timeOf({"save", name});
        Figures& f = figures[count];
        f.sway = bench.backInPlace(targets, [&] { bench.place(targets, &bench.sender); });
        f.listSway = bench.swaysListing();
        f.listAlone = bench.listing();
        f.listInProcess = bench.listingInProcess();
        f.apply = bench.backInPlace(targets, [&] { bench.timeOf({"apply", name}); });
        bench.applications.clear();
        bench.putBackInProcess(targets); // learns the applications, untimed
        f.inProcess = bench.backInPlace(targets, [&] { bench.putBackInProcess(targets); });
    }
    std::printf("load average after: %s\n\n", loadAverage().c_str());

    bool met = true;
    for (const auto& [count, f] : figures) {
        std::printf("%d floating windows (ms, medians of %d listings and %d moves):\n", count, listingRuns, moveRuns);
        std::printf("  listing: vantrelctl windows --json %6.1f   in process %6.1f   sway's own get_tree %6.1f\n", f.listAlone,
                    f.listInProcess, f.listSway);
        std::printf("  back in place: sway's own commands %6.1f (sent in %.1f)\n", f.sway.inPlace, f.sway.returned);
        std::printf("                 vantrelctl apply    %6.1f (returned after %.1f)\n", f.apply.inPlace, f.apply.returned);
        std::printf("                 backend in process  %6.1f (returned after %.1f)\n", f.inProcess.inPlace, f.inProcess.returned);
        const bool within = f.apply.inPlace <= f.sway.inPlace + 10;
        const bool withinInProcess = f.inProcess.inPlace <= f.sway.inPlace + 10;
        std::printf("  goal, in place within sway's own time + 10 ms: vantrelctl %s, in process %s\n",
                    within ? "met" : "missed", withinInProcess ? "met" : "missed");
        met = met && within;
    }
    return met ? 0 : 1;
}

} // namespace

int main()
{
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vantrel_sway_bench: %s\n", error.what());
        return 2;
    }
}
