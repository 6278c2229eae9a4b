// The rename field: the outcomes of a rename and the preview that follows the new name.
#include "app/model/Renaming.h"

#include "app/model/AppModel.h"
#include "app/model/PreviewPanel.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QTest>

using namespace vantrel;
using namespace app::testing;
using core::KeyCombo;
using core::Workspace;

class RenamingTest : public QObject {
    Q_OBJECT

private slots:
    void renameKeepsThePreviewOnTheRenamedLayout();
    void renameOutcomes();
};

void RenamingTest::renameKeepsThePreviewOnTheRenamedLayout()
{
    ModelFixture f;
    f.seed({workspace("Desk"), workspace("Home")});
    auto& model = f.build();
    model.preview().toggle(QStringLiteral("Desk"));
    // The preview is opened on "Desk" before the rename so the checks below can show it following
    // the new name.
    model.renaming().begin(QStringLiteral("Desk"));

    // Surrounding spaces are trimmed, so the layout becomes "Office", and a successful rename also
    // closes the field.
    model.renaming().rename(QStringLiteral("Desk"), QStringLiteral("  Office  "));
    QVERIFY(model.preview().workspace());
    QCOMPARE(model.preview().workspace()->name, std::string("Office"));
    QVERIFY(!model.renaming().workspace());
    QCOMPARE(model.status(), QStringLiteral("「Desk」を「Office」に変更しました"));
}

void RenamingTest::renameOutcomes()
{
    struct Case {
        const char* label;
        QString newName;
        bool renamingStaysOpen;
        QString status;
    };
    // A name taken by "Home", even in another case, keeps the field open with an error, while a
    // blank or unchanged name closes it silently; every case leaves the first layout named "Desk".
    const Case cases[] = {
        {"taken ignoring case", QStringLiteral("home"), true, QStringLiteral("その名前はすでに使われています")},
        {"blank", QStringLiteral("  "), false, QString()},
        {"unchanged", QStringLiteral("Desk"), false, QString()},
    };
    for (const Case& c : cases) {
        // Each case builds its own fixture and seed, so a rename from one case cannot leak into
        // the next.
        ModelFixture f;
        f.seed({workspace("Desk"), workspace("Home")});
        auto& model = f.build();
        model.renaming().begin(QStringLiteral("Desk"));
        model.renaming().rename(QStringLiteral("Desk"), c.newName);
        // QVERIFY2 reports the case label, so a failure names the row that broke.
        QVERIFY2(bool(model.renaming().workspace()) == c.renamingStaysOpen, c.label);
        QVERIFY2(model.status() == c.status, c.label);
        QCOMPARE(model.workspaces()[0].name, std::string("Desk"));
    }
}

QTEST_GUILESS_MAIN(RenamingTest)
#include "RenamingTest.moc"
