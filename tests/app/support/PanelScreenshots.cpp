// Renders the tray panel in its main states to PNG files, on models over the core's fakes:
//   vantrel_panel_screenshots <output folder> [--scale2]
// Run offscreen (QT_QPA_PLATFORM=offscreen); scripts/screenshots does this. With --scale2 (and
// QT_SCALE_FACTOR=2) only the panel on a 1366×768 screen at scale 2 is rendered, in English
// under LANGUAGE=en. Dark desktops: scripts/screenshots-desktop, whose palette comes from the
// desktop's theme as a user's does.

#include "app/model/AppModel.h"
#include "app/model/PermissionStatus.h"
#include "app/model/PreviewPanel.h"
#include "app/model/ShortcutEditing.h"
#include "translation/Translation.h"
#include "app/tray/MenuBarIcon.h"
#include "app/views/AppQml.h"
#include "tests/app/support/ModelFixture.h"
#ifdef VANTREL_WITH_UPDATES
#include "app/updates/UpdatesQml.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

using namespace vantrel;
using app::testing::ModelFixture;

namespace {

// Spans MAIN and SIDE and also has one window on PROJECTOR, which none of the displays set for the
// shots have.
core::Workspace layout(const std::string& name, std::optional<core::KeyCombo> hotKey = std::nullopt)
{
    core::Workspace w;
    w.name = name;
    w.displaySignature = {"MAIN", "SIDE"};
    w.windows = {
        {"org.mozilla.firefox", "Firefox", "Mozilla Firefox", "MAIN", {0, 0, 1200, 1080}},
        {"org.gnome.TextEditor", "テキストエディター", "notes.txt", "MAIN", {1200, 0, 720, 540}},
        {"org.gnome.Terminal", "端末", "~", "MAIN", {1200, 540, 720, 540}},
        {"org.gnome.Calendar", "カレンダー", "", "SIDE", {0, 0, 1080, 900}},
        {"org.gnome.Music", "ミュージック", "", "SIDE", {0, 920, 1080, 1000}},
        {"org.gnome.Maps", "マップ", "", "PROJECTOR", {100, 100, 800, 600}},
    };
    w.hotKey = hotKey;
    return w;
}

// Only the first three applications of `layout` have live windows, each at the frame that the
// layout stores.
void addWindows(fakes::ScriptedWindowBackend& backend)
{
    backend.addApp(100, "org.mozilla.firefox", "Firefox").addWindow("Mozilla Firefox", {0, 0, 1200, 1080});
    backend.addApp(101, "org.gnome.TextEditor", "テキストエディター").addWindow("notes.txt", {1200, 0, 720, 540});
    backend.addApp(102, "org.gnome.Terminal", "端末").addWindow("~", {1200, 540, 720, 540});
}

// `before` runs ahead of `build`, while `setUp` runs on the loaded, shown panel just before the
// grab.
struct Shot {
    const char* file;
    std::vector<core::Workspace> layouts;
    std::function<void(ModelFixture&, QQuickItem& root)> setUp;
    // The free height of the screen the panel opens on; unlimited when absent.
    std::optional<double> screenHeight = std::nullopt;
    // Before the model is built.
    std::function<void(ModelFixture&)> before = {};
};

// The first item named `name` in the visual tree under `item` (delegates have no QObject parent
// there, so QObject::findChild does not see them).
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // Depth-first in tree order; the first match wins, and null means no item has that name.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Opens the "…" menu of the first layout row, as a click on it does.
void openFirstRowMenu(QQuickItem& root)
{
    // Invoking `clicked` by name stands in for the click; a missing button or a refused call is
    // reported, and the shot is still taken.
    QObject* more = findItem(&root, QStringLiteral("moreButton"));
    if (!more)
        std::fprintf(stderr, "no row menu button\n");
    else if (!QMetaObject::invokeMethod(more, "clicked"))
        std::fprintf(stderr, "the row menu button did not take the click\n");
}

// A 1366×768 screen under a 24-pixel tray, less the 2-point gap to the icon (as the tray places
// the panel): 742 points, or 370 at scale 2.
constexpr double laptopFreeHeight = 768 - 24 - 2;
// At scale 2 the screen and the tray both halve, to 384 and 12, while the 2-point gap stays: 384 −
// 12 − 2 = 370.
constexpr double laptopFreeHeightAtScale2 = 768 / 2 - 12 - 2;

} // namespace

int main(int argc, char* argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    QApplication::setFont(font);
    // The Fusion style has to be set before any QML control is created.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.absolutePath());

    QQmlEngine engine;
    app::registerAppQml(engine);
#ifdef VANTREL_WITH_UPDATES
    app::registerUpdatesQml(engine);
#endif

    const core::KeyCombo shiftCmd1{18, core::KeyCombo::cmd | core::KeyCombo::shift};
    const std::vector<core::Workspace> three{layout("仕事（デュアル）", shiftCmd1), layout("Desk"), layout("プレゼン")};

    // Only the second argument is compared with `--scale2`; any other value, or any further
    // arguments, are ignored.
    const bool scale2 = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--scale2");
    // Any non-null translation counts as English here and picks the `-en` file names.
    const bool english = translation::installTranslation(application) != nullptr;
    // The file name is empty outside scale-2 mode, where `scale2Shots` is never used.
    const char* const rowMenuShot = !scale2 ? "" : english ? "panel-1366x768-scale2-en-row-menu.png"
                                                           : "panel-1366x768-scale2-row-menu.png";
    const auto openPreview = [](ModelFixture& f, QQuickItem&) {
        f.model->preview().toggle(QStringLiteral("仕事（デュアル）"));
    };
    const std::vector<Shot> scale2Shots{
        {english ? "panel-1366x768-scale2-en-preview.png" : "panel-1366x768-scale2-preview.png", three,
         openPreview, laptopFreeHeightAtScale2},
        {rowMenuShot, three, [](ModelFixture&, QQuickItem& root) { openFirstRowMenu(root); },
         laptopFreeHeightAtScale2},
    };
    const std::vector<Shot> normalShots{
        {"panel-empty.png", {}, [](ModelFixture&, QQuickItem&) {}},
        {"panel-layouts.png", three,
         [](ModelFixture& f, QQuickItem&) { f.model->apply(QStringLiteral("Desk")); }},
        {"panel-preview.png", three,
         [](ModelFixture& f, QQuickItem&) { f.model->preview().toggle(QStringLiteral("仕事（デュアル）")); }},
        {"panel-rename.png", three,
         [](ModelFixture& f, QQuickItem& root) {
             // The rename is started through the root's `menu` item, with the name passed as a
             // QVariant.
             QQuickItem* menu = root.property("menu").value<QQuickItem*>();
             QMetaObject::invokeMethod(menu, "beginRename", Q_ARG(QVariant, QStringLiteral("Desk")));
             (void)f;
         }},
        {"panel-overwrite.png", three,
         [](ModelFixture& f, QQuickItem& root) {
             // The name differs from the seeded "Desk" only in case; it goes into the panel's
             // field and is also sent as a save request.
             root.setProperty("newName", QStringLiteral("desk"));
             f.model->requestSave(QStringLiteral("desk"));
         }},
        {"panel-shortcut-editor.png", three,
         [](ModelFixture& f, QQuickItem&) { f.model->shortcutEditing().begin(QStringLiteral("Desk")); }},
        {"panel-permission.png", three,
         [](ModelFixture& f, QQuickItem&) {
             // The permission goes missing and is requested before the apply, so the apply happens
             // without it.
             f.backend.setPermission(core::PermissionState::needsAccessibility);
             f.model->permission().request();
             f.model->apply(QStringLiteral("Desk"));
         }},
        // Started at login, in a build without an update source.
        {"panel-settings.png", {layout("Desk")}, [](ModelFixture&, QQuickItem&) {}, std::nullopt,
         [](ModelFixture& f) {
             // Both are set before `build`, so the model starts with no update source and with
             // start at login on.
             f.launchServices.updaterDouble.source = false;
             f.autostart.setEnabled(true);
         }},
        {"panel-1366x768-preview.png", three, openPreview, laptopFreeHeight},
        {"panel-long-name.png",
         {layout("とても長い名前の配置：作業用のデュアルディスプレイとノートパソコン", shiftCmd1), layout("Desk"),
          layout("A-very-long-layout-name-without-any-spaces-at-all")},
         [](ModelFixture&, QQuickItem&) {}},
        {"panel-undo-delete.png", three,
         [](ModelFixture& f, QQuickItem&) { f.model->deleteWorkspace(QStringLiteral("Desk")); }},
    };
    const std::vector<Shot>& shots = scale2 ? scale2Shots : normalShots;

    int failures = 0;
    for (const Shot& shot : shots) {
        // A fresh fixture for each shot keeps state from carrying over; only the QML engine is
        // shared.
        ModelFixture fixture;
        fixture.seed(shot.layouts);
        addWindows(fixture.backend);
        // The two displays replace the fixture's default single display before the model is built.
        fixture.displays.displays = {
            {"MAIN", {0, 0, 1920, 1080}, true, "DELL U2720Q"},
            {"SIDE", {1920, 0, 1080, 1920}, false, ""},
        };
        fixture.defaults.setBoolValue("onboardingCompleted", true);
        if (shot.before)
            shot.before(fixture);
        fixture.build();
        fixture.launch();

        QQuickView view(&engine, nullptr);
        view.setResizeMode(QQuickView::SizeViewToRootObject);
        // The model has to be set as an initial property before `setSource`, so that `appModel` is
        // already there when the root is created.
        view.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(fixture.model.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Vantrel/App/qml/panel/PanelRoot.qml")));
        // A panel that fails to load counts as a failure, and the loop moves on to the next shot.
        if (view.status() != QQuickView::Ready || !view.rootObject()) {
            std::fprintf(stderr, "%s: the panel did not load\n", shot.file);
            ++failures;
            continue;
        }
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            std::fprintf(stderr, "%s: the window was not exposed\n", shot.file);
        // The height limit is applied only for shots that give one, after the window is shown.
        if (shot.screenHeight)
            view.rootObject()->setProperty("maxHeight", *shot.screenHeight);
        shot.setUp(fixture, *view.rootObject());
        // Let layouts settle (the list measures its content on the next pass).
        for (int i = 0; i < 5; ++i)
            QTest::qWait(50);
        const QImage image = view.grabWindow();
        const QString path = out.filePath(QString::fromLatin1(shot.file));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "%s: could not be written\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    // Scale-2 mode ends here, without the tray icon strip.
    if (scale2)
        return failures == 0 ? 0 : 1;
    // The tray icon at the sizes trays ask for, on a light and a dark strip, magnified 4× without
    // smoothing so that the pixels can be judged.
    {
        const int sizes[] = {16, 22, 24, 32, 48};
        // Five icon sizes plus six 8-point gaps make 142 + 48 = 190 points, so 760 pixels at 4×;
        // each half is 4 × 56 = 224 pixels high, more than enough for the 16-pixel top margin plus
        // the 192-pixel tallest icon.
        QImage strip(4 * (16 + 22 + 24 + 32 + 48 + 6 * 8), 4 * 2 * 56, QImage::Format_ARGB32);
        strip.fill(QColor("#f2f2f2"));
        QPainter painter(&strip);
        painter.fillRect(0, strip.height() / 2, strip.width(), strip.height() / 2, QColor("#2b2b2b"));
        int x = 8;
        for (const int size : sizes) {
            // The dark icon goes on the light upper half and the light icon on the dark lower
            // half.
            const QImage dark = app::MenuBarIcon::image(size, QColor("#1a1a1a"));
            const QImage light = app::MenuBarIcon::image(size, QColor("#f0f0f0"));
            painter.drawImage(QRect(4 * x, 4 * 4, 4 * size, 4 * size), dark);
            painter.drawImage(QRect(4 * x, strip.height() / 2 + 4 * 4, 4 * size, 4 * size), light);
            // Starting at 8, the icons sit at x = 8, 32, 62, 94 and 134, and the last one ends at
            // 182, which leaves an 8-point margin before 190.
            x += size + 8;
        }
        painter.end();
        const QString path = out.filePath(QStringLiteral("tray-icon.png"));
        // A failed strip save counts as a failure, so the exit code becomes 1.
        if (strip.save(path))
            std::printf("%s\n", qPrintable(path));
        else
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
