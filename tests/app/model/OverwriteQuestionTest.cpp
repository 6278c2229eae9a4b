// The question a save under a taken name asks, and its answers.
#include "app/model/OverwriteQuestion.h"

#include "app/model/AppModel.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QTest>

using namespace vantrel;
using namespace app::testing;
using core::KeyCombo;
using core::Workspace;

class OverwriteQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void overwriteQuestionAndConfirmation();
};

void OverwriteQuestionTest::overwriteQuestionAndConfirmation()
{
    ModelFixture f;
    f.seed({workspace("Desk", cmdShift1)});
    addFiveWindows(f.backend);
    auto& model = f.build();

    // Saving as "desk" collides with the existing "Desk" despite the case difference, so nothing
    // is saved yet: the call returns false, the question holds the stored name "Desk" and the
    // status stays empty.
    QVERIFY(!model.requestSave(QStringLiteral("desk")));
    QCOMPARE(model.overwriteQuestion().name(), std::optional<std::string>("Desk"));
    QVERIFY(model.status().isEmpty());

    // Confirming overwrites "Desk" in place with the five backend windows, so there is still one
    // layout, the question is cleared and the earlier hot key is carried over.
    QVERIFY(model.overwriteQuestion().confirm());
    QVERIFY(!model.overwriteQuestion().name());
    QCOMPARE(model.status(), QStringLiteral("Desk: 5ウィンドウを保存"));
    QCOMPARE(model.workspaces().size(), std::size_t(1));
    QCOMPARE(model.workspaces()[0].windows.size(), std::size_t(5));
    QCOMPARE(model.workspaces()[0].hotKey, std::optional<KeyCombo>(cmdShift1)); // kept
}

QTEST_GUILESS_MAIN(OverwriteQuestionTest)
#include "OverwriteQuestionTest.moc"
