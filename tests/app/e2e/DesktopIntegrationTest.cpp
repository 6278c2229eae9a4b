// The application as the desktop meets it, under Xvfb + Openbox with trayer as the tray: its
// command-line options, the first run that ends with the start at login switched on, and — with
// VANTREL_INSTALLED_PREFIX set (scripts/package, after installing the Debian package) — the
// installed programs, desktop entry, icons and manual pages.
#include "tests/e2e/PrivateHome.h"
#include "tests/e2e/RunProcess.h"
#include "tests/support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

// The installation under test: the build tree's programs, or those under the prefix given.
struct Installation {
    std::optional<fs::path> prefix;
    std::string app = LAYOUT_VANTREL_PATH;
    std::string ctl = VANTRELCTL_PATH;

    static Installation current()
    {
        Installation installation;
        if (const char* prefix = std::getenv("VANTREL_INSTALLED_PREFIX"); prefix && *prefix) {
            installation.prefix = fs::path(prefix);
            installation.app = (fs::path(prefix) / "bin/layout-vantrel").string();
            installation.ctl = (fs::path(prefix) / "bin/vantrelctl").string();
        }
        return installation;
    }
};

class DesktopIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        installation_ = Installation::current();
        home_.emplace("vantrel-desktop");
        // Nothing of the test's own machine: no display, no session bus.
        plain_ = withVariables(home_->environment({"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}),
                              {{"DISPLAY", ""}, {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
    }

    void TearDown() override
    {
        app_.reset();
        tray_.reset();
        desktop_.reset();
        if (HasFailure())
            std::cerr << "application output:\n" << readFile(*home_ / "app.log") << "\n";
        home_.reset();
    }

    void startDesktop()
    {
        desktop_ = std::make_unique<VirtualDesktop>();
        environment_ = withVariables(home_->environment(desktop_->environment()),
                                    {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}, {"LANG", "C.UTF-8"}});
        tray_ = std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                       "--widthtype", "request", "--height", "24",
                                                                       "--SetDockType", "true"},
                                              environment_, (*home_ / "trayer.log").string());
    }

    ProcessResult run(const std::vector<std::string>& argv) { return runProcess(argv, environment_); }

    std::vector<WindowGeometry> appWindows() { return visibleWindowsOfClass("layout-vantrel", environment_); }

    std::optional<WindowGeometry> trayIcon()
    { return trayIconAmong(appWindows()); }

    std::optional<WindowGeometry> onboardingWindow()
    {
        for (const WindowGeometry& g : appWindows())
            if (g.width >= 400 && g.height >= 400)
                return g;
        return std::nullopt;
    }

    Installation installation_;
    std::optional<PrivateHome> home_;
    std::vector<std::string> plain_;
    std::unique_ptr<VirtualDesktop> desktop_;
    std::vector<std::string> environment_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<ChildProcess> app_;
};

TEST_F(DesktopIntegration, BothProgramsAnswerVersionAndHelpWithoutADisplay)
{
    const ProcessResult appVersion = runProcess({installation_.app, "--version"}, plain_);
    EXPECT_EQ(appVersion.exitCode, 0) << appVersion.err;
    EXPECT_EQ(appVersion.out, "layout-vantrel " VANTREL_VERSION "\n");
    // Help in one language, English, whatever the locale (Qt's own lines are English).
    for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        const ProcessResult appHelp = runProcess({installation_.app, "--help"}, withVariables(plain_, {{"LANG", lang}}));
        EXPECT_EQ(appHelp.exitCode, 0) << appHelp.err;
        EXPECT_NE(appHelp.out.find("--version"), std::string::npos) << appHelp.out;
        EXPECT_NE(appHelp.out.find("vantrelctl"), std::string::npos) << appHelp.out;
        EXPECT_TRUE(std::all_of(appHelp.out.begin(), appHelp.out.end(), [](char c) { return (c & 0x80) == 0; }))
            << appHelp.out;
    }

    const ProcessResult ctlVersion = runProcess({installation_.ctl, "--version"}, plain_);
    EXPECT_EQ(ctlVersion.exitCode, 0) << ctlVersion.err;
    EXPECT_EQ(ctlVersion.out, "vantrelctl " VANTREL_VERSION "\n");
    const ProcessResult ctlHelp = runProcess({installation_.ctl, "--help"}, plain_);
    EXPECT_EQ(ctlHelp.exitCode, 0);
    EXPECT_NE(ctlHelp.out.find("--version"), std::string::npos) << ctlHelp.out;

    // vantrelctl finds the module of its English texts where it is installed.
    fs::create_directories(*home_ / "data/Vantrel");
    std::ofstream(*home_ / "data/Vantrel/workspaces.json") << R"([{"displaySignature":[],"name":"Desk","windows":[]}])";
    const ProcessResult english =
        runProcess({installation_.ctl, "rename", "Desk", "Work"}, withVariables(plain_, {{"LANGUAGE", "en"}}));
    EXPECT_EQ(english.exitCode, 0) << english.err;
    EXPECT_EQ(english.out, "Renamed \u201CDesk\u201D to \u201CWork\u201D\n") << english.err;
}

// A first run: the introduction opens; closing it completes onboarding and writes the start at
// login for this program.
TEST_F(DesktopIntegration, FirstRunEndsWithTheStartAtLogin)
{
    startDesktop();
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{installation_.app}, environment_,
                                         (*home_ / "app.log").string());
    std::optional<WindowGeometry> icon;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (icon = trayIcon()).has_value(); }, std::chrono::seconds(20)))
        << "no tray icon";
    std::optional<WindowGeometry> window;
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return (window = onboardingWindow()).has_value(); },
                                          std::chrono::seconds(20)))
        << "no introduction";
    const fs::path entry = *home_ / "config/autostart/layout-vantrel.desktop";
    EXPECT_FALSE(fs::exists(entry)) << "switched on before onboarding was completed";

    // Closed through the window manager, as the title bar's close button does.
    run({"wmctrl", "-i", "-c", window->id});
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return fs::exists(entry); }, std::chrono::seconds(10)))
        << "no autostart entry after onboarding";
    const std::string text = readFile(entry);
    EXPECT_NE(text.find("\nExec=" + installation_.app + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName[ja]="), std::string::npos) << text;
    const ProcessResult valid = runProcess({"desktop-file-validate", entry.string()}, environment_);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out, "");
    EXPECT_TRUE(app_->running());
}

// The bundle installed by hand into ~/Applications (`cmake --install --prefix ~/Applications`,
// not moved there by the offer) puts itself in the user's menu when it starts, icon included.
TEST_F(DesktopIntegration, ABundleInstalledByHandIntoApplicationsIsInTheMenu)
{
    if (installation_.prefix)
        GTEST_SKIP() << "the build tree's bundle only";
    const fs::path applications = *home_ / "Applications";
    const ProcessResult installed = runProcess(
        {"cmake", "--install", VANTREL_BUILD_DIR, "--prefix", applications.string()}, plain_);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const fs::path program = applications / "Layout Vantrel.app/bin/layout-vantrel";
    ASSERT_TRUE(fs::exists(program));
    const fs::path entry = *home_ / "data/applications/layout-vantrel.desktop";
    ASSERT_FALSE(fs::exists(entry));
    // The bundle's vantrelctl finds its modules inside the bundle.
    fs::create_directories(*home_ / "data/Vantrel");
    std::ofstream(*home_ / "data/Vantrel/workspaces.json") << R"([{"displaySignature":[],"name":"Desk","windows":[]}])";
    const ProcessResult english =
        runProcess({(applications / "Layout Vantrel.app/bin/vantrelctl").string(), "rename", "Desk", "Work"},
                   withVariables(plain_, {{"LANGUAGE", "en"}}));
    EXPECT_EQ(english.out, "Renamed \u201CDesk\u201D to \u201CWork\u201D\n") << english.err;

    home_->skipFirstRun();
    startDesktop();
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{program.string()}, environment_,
                                         (*home_ / "app.log").string());
    ASSERT_TRUE(VirtualDesktop::waitUntil([&] { return fs::exists(entry); }, std::chrono::seconds(20)))
        << "no menu entry";
    const std::string text = readFile(entry);
    EXPECT_NE(text.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << text;
    const ProcessResult valid = runProcess({"desktop-file-validate", entry.string()}, environment_);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_TRUE(fs::exists(*home_ / "data/icons/hicolor/scalable/apps/layout-vantrel.svg"));
    EXPECT_TRUE(fs::exists(*home_ / "data/icons/hicolor/48x48/apps/layout-vantrel.png"));
    EXPECT_TRUE(fs::exists(*home_ / "data/icons/hicolor/symbolic/apps/layout-vantrel-symbolic.svg"));
    EXPECT_TRUE(app_->running());
}

// What the Debian package put under the prefix.
TEST_F(DesktopIntegration, InstalledFilesAreInPlace)
{
    if (!installation_.prefix)
        GTEST_SKIP() << "only for an installed package (VANTREL_INSTALLED_PREFIX)";
    const fs::path share = *installation_.prefix / "share";
    const fs::path entry = share / "applications/layout-vantrel.desktop";
    const ProcessResult valid = runProcess({"desktop-file-validate", entry.string()}, plain_);
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out, "");
    EXPECT_NE(readFile(entry).find("\nExec=layout-vantrel\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(share / "icons/hicolor/scalable/apps/layout-vantrel.svg"));
    for (const char* size : {"16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"}) {
        SCOPED_TRACE(size);
        EXPECT_GT(fs::file_size(share / "icons/hicolor" / size / "apps/layout-vantrel.png"), 100u);
    }
    EXPECT_TRUE(fs::exists(share / "vantrel/help/accessibility.html"));
    EXPECT_TRUE(fs::exists(share / "vantrel/help/unsupported-desktop.html"));
    // The KWin script, where the programs look for it (bin/../share/vantrel/kwin).
    EXPECT_TRUE(fs::exists(share / "vantrel/kwin/layout_vantrel/contents/code/main.js"));
    EXPECT_TRUE(fs::exists(share / "vantrel/kwin/layout_vantrel/metadata.json"));
    // The GNOME Shell extension, where GNOME Shell looks for it and which answers bin/ beside it.
    const fs::path extension = share / "gnome-shell/extensions/layout-vantrel@layoutvantrel.org";
    for (const char* file : {"extension.js", "body.js", "metadata.json", "schemas/gschemas.compiled"})
        EXPECT_TRUE(fs::exists(extension / file)) << file;
    EXPECT_TRUE(fs::exists(share / "vantrel/Info.json"));
    EXPECT_TRUE(fs::exists(share / "icons/hicolor/symbolic/apps/layout-vantrel-symbolic.svg"));
    // vantrelctl's modules (the translations are also tried by BothProgramsAnswerVersionAndHelp…).
    for (const char* module : {"libvantrel-translation.so", "libvantrel-launcher.so"})
        EXPECT_TRUE(fs::exists(*installation_.prefix / VANTREL_MODULE_DIR / module)) << module;
    // The English pages and the Japanese ones, each with a heading of its language.
    for (const auto& [folder, heading] : {std::pair{"man/man1", "NAME"}, std::pair{"man/ja/man1", "名前"}}) {
        for (const char* page : {"layout-vantrel", "vantrelctl"}) {
            SCOPED_TRACE(std::string(folder) + "/" + page);
            const ProcessResult man = runProcess(
                {"man", "--warnings", "-E", "UTF-8", "-l", (share / folder / (std::string(page) + ".1.gz")).string()},
                withVariables(plain_, {{"MANWIDTH", "80"}, {"MAN_KEEP_FORMATTING", ""}}));
            EXPECT_EQ(man.exitCode, 0) << man.err;
            EXPECT_EQ(man.err, "");
            EXPECT_NE(man.out.find(page), std::string::npos);
            EXPECT_NE(man.out.find(heading), std::string::npos);
        }
    }
}

} // namespace
} // namespace vantrel::testing
