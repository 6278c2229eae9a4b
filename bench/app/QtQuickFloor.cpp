// What the toolkit itself costs: the resident memory of a window of Qt Quick with the renderer,
// style and font the tray application uses, showing a heading and eight rows, and of the same
// rows drawn with Qt Quick Controls. The tray application's figures are read against it.
//
//   xvfb-run -a build/default/bench/app/vantrel_qtquick_floor_bench

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Plain Qt Quick items only.
constexpr char plainScene[] = R"(
import QtQuick
Window {
    visible: true; width: 360; height: 600
    Column {
        anchors.fill: parent
        Text { text: "レイアウト Layouts"; font.bold: true }
        Repeater {
            model: 8
            Row {
                Text { text: "仕事 Coding " + index; width: 200 }
                Rectangle { width: 60; height: 24; radius: 12; Text { anchors.centerIn: parent; text: "適用" } }
            }
        }
    }
})";

// The same rows with the controls the panel uses.
constexpr char controlsScene[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ApplicationWindow {
    visible: true; width: 360; height: 600
    ColumnLayout {
        anchors.fill: parent
        Label { text: "レイアウト Layouts"; font.bold: true }
        TextField { placeholderText: "名前 name" }
        Repeater {
            model: 8
            RowLayout {
                Label { text: "仕事 Coding " + index; Layout.fillWidth: true }
                Button { text: "適用" }
                Switch {}
                ToolButton { text: "…" }
            }
        }
        CheckBox { text: "自動的に適用する Apply automatically" }
    }
})";

void printResident(const char* what)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    long total = 0, anonymous = 0, files = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const auto kB = [&](const char* key, long& into) {
            if (line.startsWith(key))
                into = line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
        };
        kB("VmRSS:", total);
        kB("RssAnon:", anonymous);
        kB("RssFile:", files);
    }
    std::printf("%s: %.1f MB (anonymous %.1f, files %.1f)\n", what, total / 1024.0, anonymous / 1024.0, files / 1024.0);
}

} // namespace

int main(int argc, char* argv[])
{
    // A child per scene, so that neither counts what the other loaded.
    const bool controls = argc > 1 && QByteArray(argv[1]) == "controls";
    if (argc == 1) {
        for (const char* scene : {"plain", "controls"}) {
            const QByteArray command = QByteArray(argv[0]) + ' ' + scene;
            if (std::system(command.constData()) != 0)
                return 1;
        }
        return 0;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK JP")});
    QGuiApplication::setFont(font);
    QQmlApplicationEngine engine;
    engine.loadData(controls ? controlsScene : plainScene);
    if (engine.rootObjects().isEmpty())
        return 1;
    // Shown and drawn, then left a moment, as the tray bench reads the shown panel.
    QTimer::singleShot(3000, &application, [&] {
        printResident(controls ? "Qt Quick Controls (Fusion), shown" : "plain Qt Quick, shown");
        application.quit();
    });
    return application.exec();
}
