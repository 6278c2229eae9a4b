// The preview of a layout: toggling it from the rows, and its displays as boxes.
#include "app/model/PreviewPanel.h"

#include "app/model/AppModel.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QTest>

using namespace vantrel;
using namespace app::testing;
using core::KeyCombo;
using core::Workspace;

class PreviewPanelTest : public QObject {
    Q_OBJECT

private slots:
    void previewTogglesAndMoves();
    void previewDisplaysGiveBoxSizes();
    void aPreviewOfManyWindowsDrawsABoundedNumber();
};

void PreviewPanelTest::previewTogglesAndMoves()
{
    ModelFixture f;
    f.seed({workspace("Desk"), workspace("Home")});
    auto& model = f.build();
    // Toggling a different name moves the preview to that layout, and toggling the shown name
    // again closes it.
    model.preview().toggle(QStringLiteral("Desk"));
    QCOMPARE(model.preview().workspace()->name, std::string("Desk"));
    model.preview().toggle(QStringLiteral("Home"));
    QCOMPARE(model.preview().workspace()->name, std::string("Home"));
    model.preview().toggle(QStringLiteral("Home"));
    QVERIFY(!model.preview().workspace());
}

void PreviewPanelTest::previewDisplaysGiveBoxSizes()
{
    ModelFixture f;
    Workspace w = workspace("Desk");
    // This window points at display "GONE", which no connected display has, so the preview adds a
    // third, disconnected entry for it.
    w.windows.push_back({"org.example.Term", "Terminal", "~", "GONE", {0, 0, 100, 100}});
    f.seed({w});
    // The expected boxes keep each display's aspect ratio: MAIN at height 120 is 120 × 1920 / 1080
    // ≈ 213.3 wide, while WIDE's 3:1 shape would be 360 wide at that height, so it is expected at
    // width 240 and height 80.
    f.displays.displays = {{"MAIN", {0, 0, 1920, 1080}, true, ""}, {"WIDE", {1920, 0, 3000, 1000}, false, "Wide"}};
    auto& model = f.build();

    const QVariantList displays = model.preview().displays(QStringLiteral("Desk"));
    // The list holds the two connected displays plus the one that only the saved window names.
    QCOMPARE(displays.size(), 3);
    const QVariantMap main = displays[0].toMap();
    QCOMPARE(main["isConnected"].toBool(), true);
    QCOMPARE(main["hiddenWindows"].toInt(), 0);
    QCOMPARE(main["boxHeight"].toDouble(), 120.0);
    QCOMPARE(main["boxWidth"].toDouble(), 120.0 * 1920 / 1080);
    const QVariantMap wide = displays[1].toMap();
    QCOMPARE(wide["boxWidth"].toDouble(), 240.0);
    QCOMPARE(wide["boxHeight"].toDouble(), 80.0);
    QCOMPARE(displays[2].toMap()["isConnected"].toBool(), false);
}

// A layout of thousands of windows must not freeze the panel or fill its memory: a display draws
// a bounded number of window boxes and counts the rest.
void PreviewPanelTest::aPreviewOfManyWindowsDrawsABoundedNumber()
{
    ModelFixture f;
    Workspace w = workspace("Many");
    // The 5000 added windows join the one the sample layout already holds on MAIN, making 5001 in
    // all, with x stepping through 0 to 99.
    for (int i = 0; i < 5000; ++i)
        w.windows.push_back({"org.example.Term", "Terminal", std::to_string(i), "MAIN", {double(i % 100), 0, 100, 100}});
    f.seed({w});
    auto& model = f.build();

    const QVariantList displays = model.preview().displays(QStringLiteral("Many"));
    QCOMPARE(displays.size(), 1);
    const QVariantMap main = displays[0].toMap();
    // Only maxWindowsPerDisplay boxes are listed and the rest are counted as hidden; the first box
    // is the sample's own window, so the earliest windows are the ones drawn.
    QCOMPARE(main["windows"].toList().size(), app::PreviewPanel::maxWindowsPerDisplay);
    QCOMPARE(main["hiddenWindows"].toInt(), 5001 - app::PreviewPanel::maxWindowsPerDisplay);
    QCOMPARE(main["windows"].toList().front().toMap()["title"].toString(), QStringLiteral("notes.txt"));
}

QTEST_GUILESS_MAIN(PreviewPanelTest)
#include "PreviewPanelTest.moc"
