// The tray panel with many layouts, on the application model over the core's fakes, rendered
// offscreen with Qt Quick's software renderer:
//   vantrel_panel_list_bench [layouts shown, default 1000] [layouts for memory, default 4000]
//                            [windows of the large preview, default 100000]
// Prints, with the panel open on that many layouts (six windows each): the time of one change
// (a layout saved, one deleted, one row's switch turned, a change by another writer of the file)
// from the call until the panel has drawn it, split into the model and file part and the panel
// part; the resident memory with no layouts and with the memory count shown, scrolled through
// once; and the time and peak memory of opening the preview of a layout of that many windows.
// Each measurement runs in a process of its own, so that one does not inherit another's heap.

#include "app/model/AppModel.h"
#include "app/model/PreviewPanel.h"
#include "app/views/AppQml.h"
#include "core/records/WorkspaceJson.h"
#include "core/store/WorkspaceStore.h"
#include "tests/app/support/ModelFixture.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vantrel;
using app::testing::ModelFixture;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS or VmHWM (the peak) of this process, in MB.
double memoryMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

core::Workspace layout(int index, int windows = 6)
{
    core::Workspace w;
    char name[32];
    std::snprintf(name, sizeof name, "Layout %05d", index);
    w.name = name;
    w.displaySignature = {"MAIN"};
    w.windows.reserve(static_cast<std::size_t>(windows));
    for (int i = 0; i < windows; ++i) {
        const double x = (i * 37) % 1700;
        const double y = (i * 53) % 900;
        w.windows.push_back({"org.example.App" + std::to_string(i % 7), "App " + std::to_string(i % 7),
                             "文書 " + std::to_string(i) + ".txt", "MAIN", {x, y, 640, 480}});
    }
    return w;
}

std::vector<core::Workspace> layouts(int count)
{
    std::vector<core::Workspace> all;
    all.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        all.push_back(layout(i));
    return all;
}

// The application's panel on a model over the fakes, its file seeded with `seeded`.
struct Panel {
    explicit Panel(std::vector<core::Workspace> seeded)
    {
        // Written at once: seeding one save at a time rewrites the file for every layout.
        std::ofstream(fixture.workspaceFile(), std::ios::binary) << core::WorkspaceJson::encode(seeded).value();
        seeded = {};
        fixture.backend.addApp(100, "org.example.App0", "App 0").addWindow("文書 0.txt", {0, 0, 640, 480});
        fixture.displays.displays = {{"MAIN", {0, 0, 1920, 1080}, true, "Built-in"}};
        fixture.defaults.setBoolValue("onboardingCompleted", true);
        fixture.build();
        fixture.launch();
        app::registerAppQml(engine);
        view = std::make_unique<QQuickView>(&engine, nullptr);
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(fixture.model.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/qml/panel/PanelRoot.qml")));
        if (view->status() != QQuickView::Ready || !view->rootObject()) {
            std::fprintf(stderr, "the panel did not load\n");
            std::exit(1);
        }
        view->rootObject()->setProperty("maxHeight", 742);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            std::fprintf(stderr, "the panel was not exposed\n");
        draw();
    }

    // Until the panel has taken in what changed and drawn it: queued work, layout, one frame.
    void draw()
    {
        fixture.queue.advance(0);
        QCoreApplication::processEvents();
        // The event loop would delete the rows scrolled away on its next turn; this loop is not it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        view->grabWindow();
    }

    app::AppModel& model() { return *fixture.model; }

    QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }

    ModelFixture fixture;
    QQmlEngine engine;
    std::unique_ptr<QQuickView> view;
};

// One change, timed from the call until the panel has drawn it.
struct Timing {
    std::vector<double> model;
    std::vector<double> panel;
    void measure(Panel& panel, const std::function<void()>& change)
    {
        const auto start = Clock::now();
        change();
        const double modelMs = msSince(start);
        const auto drawn = Clock::now();
        panel.draw();
        model.push_back(modelMs);
        this->panel.push_back(msSince(drawn));
    }
    void print(const char* what) const
    {
        std::vector<double> total;
        for (std::size_t i = 0; i < model.size(); ++i)
            total.push_back(model[i] + panel[i]);
        std::printf("  %-52s %7.1f ms  (model and file %6.1f ms, panel %6.1f ms)\n", what, median(total),
                    median(model), median(panel));
    }
};

void changes(int count)
{
    const auto startup = Clock::now();
    Panel panel(layouts(count));
    std::printf("%d layouts: panel shown %.0f ms after the model was built; file %.1f MB\n", count,
                msSince(startup), static_cast<double>(std::filesystem::file_size(panel.fixture.workspaceFile())) / 1e6);
    std::printf("one change with the panel open (median of 15):\n");
    constexpr int rounds = 15;
    Timing save, remove, toggle, other;
    for (int i = 0; i < rounds; ++i) {
        const QString name = QStringLiteral("Bench %1").arg(i);
        save.measure(panel, [&] { panel.model().requestSave(name); });
        remove.measure(panel, [&] { panel.model().deleteWorkspace(name); });
        toggle.measure(panel, [&] { panel.model().setLaunchMissingApps(QStringLiteral("Layout 00001"), i % 2 == 0); });
        // Another writer renames a layout in the middle of the list; the application follows.
        {
            core::WorkspaceStore writer(panel.fixture.workspaceFile());
            const std::string middle = layout(count / 2).name;
            if (i % 2 == 0)
                writer.rename(middle, "Renamed");
            else
                writer.rename("Renamed", middle);
        }
        other.measure(panel, [&] { panel.model().followStore(); });
    }
    save.print("save a new layout (the row appended)");
    remove.print("delete it (the undo offer shown)");
    toggle.print("turn a row's launch switch (one row changed)");
    other.print("follow another writer's rename in the middle");
}

void memory(int count)
{
    Panel panel(layouts(count));
    // Scrolled through once, as a user looking for a layout would.
    if (QQuickItem* list = panel.find(panel.view->rootObject(), QStringLiteral("workspaceList"))) {
        const double end = list->property("contentHeight").toDouble();
        for (double y = 0; y < end; y += 200) {
            list->setProperty("contentY", y);
            panel.draw();
        }
    }
    panel.draw();
    std::printf("%5d layouts shown, scrolled through: resident %6.1f MB, peak %6.1f MB\n", count,
                memoryMB("VmRSS:"), memoryMB("VmHWM:"));
}

void largePreview(int windows)
{
    std::vector<core::Workspace> seeded{layout(0, windows), layout(1)};
    Panel panel(std::move(seeded));
    const double before = memoryMB("VmRSS:");
    const auto start = Clock::now();
    panel.model().preview().toggle(QString::fromStdString(layout(0).name));
    panel.draw();
    const double openMs = msSince(start);
    const auto again = Clock::now();
    panel.model().preview().close();
    panel.draw();
    panel.model().preview().toggle(QString::fromStdString(layout(0).name));
    panel.draw();
    std::printf("preview of a layout of %d windows (%d drawn): opened and drawn in %.0f ms (closed and opened "
                "again %.0f ms); resident %.1f MB before, %.1f MB after, peak %.1f MB\n",
                windows, app::PreviewPanel::maxWindowsPerDisplay, openMs, msSince(again), before,
                memoryMB("VmRSS:"), memoryMB("VmHWM:"));
}

// Runs `part` in a child process with an application of its own.
void inChild(int argc, char* argv[], const std::function<void()>& part)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        QGuiApplication application(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        part();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("(that part failed: status %d)\n", status);
}

} // namespace

int main(int argc, char* argv[])
{
    const int shown = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int forMemory = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int previewWindows = argc > 3 ? std::atoi(argv[3]) : 100000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);

    inChild(argc, argv, [&] { changes(shown); });
    inChild(argc, argv, [] { memory(0); });
    inChild(argc, argv, [&] { memory(forMemory); });
    inChild(argc, argv, [&] { largePreview(previewWindows); });
    return 0;
}
