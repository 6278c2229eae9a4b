// The shortcut editor: a taken combination keeps it open; assigning and clearing close it.
#include "app/model/ShortcutEditing.h"

#include "app/model/AppModel.h"
#include "app/model/Renaming.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QTest>

using namespace vantrel;
using namespace app::testing;
using core::KeyCombo;
using core::Workspace;

class ShortcutEditingTest : public QObject {
    Q_OBJECT

private slots:
    void conflictKeepsEditorOpen();
    void assignAndClearCloseEditor();
};

// The seeded "Desk" already holds cmdShift1, so assigning it to "Home" is refused. assign returns
// false, the status names the holder, the editor stays open on Home, and Home's hot key stays
// empty.
void ShortcutEditingTest::conflictKeepsEditorOpen()
{
    ModelFixture f;
    f.seed({workspace("Desk", cmdShift1), workspace("Home")});
    auto& model = f.build();
    model.shortcutEditing().begin(QStringLiteral("Home"));

    QVERIFY(!model.shortcutEditing().assign(QStringLiteral("Home"), int(cmdShift1.keyCode), int(cmdShift1.modifiers)));
    QCOMPARE(model.status(), QStringLiteral("Shift+Super+1 は「Desk」のショートカットです"));
    QCOMPARE(model.shortcutEditing().takenBy(), QStringLiteral("Desk")); // the recorder names it too
    QVERIFY(model.shortcutEditing().workspace());
    // Index 1 is "Home", the second seeded workspace.
    QVERIFY(!model.workspaces()[1].hotKey);
}

// Opening the shortcut editor ends a rename in progress. A successful assign or clear closes the
// editor, and the key grabs follow the hot key: one live grab after assigning, none after
// clearing.
void ShortcutEditingTest::assignAndClearCloseEditor()
{
    ModelFixture f;
    f.seed({workspace("Desk")});
    auto& model = f.build();
    model.renaming().begin(QStringLiteral("Desk"));
    model.shortcutEditing().begin(QStringLiteral("Desk"));
    QVERIFY(!model.renaming().workspace()); // the editor and the rename field exclude each other

    QVERIFY(model.shortcutEditing().assign(QStringLiteral("Desk"), int(ctrlOptionSpace.keyCode), int(ctrlOptionSpace.modifiers)));
    QVERIFY(!model.shortcutEditing().workspace());
    QCOMPARE(model.workspaces()[0].hotKey, std::optional<KeyCombo>(ctrlOptionSpace));
    QCOMPARE(model.workspaceList()[0].toMap()["shortcut"].toString(), QStringLiteral("Ctrl+Alt+Space"));
    QCOMPARE(f.keyGrabs.live().size(), std::size_t(1));

    // The editor has to be opened again before clear, because the successful assign closed it.
    model.shortcutEditing().begin(QStringLiteral("Desk"));
    QVERIFY(model.shortcutEditing().clear(QStringLiteral("Desk")));
    QVERIFY(!model.shortcutEditing().workspace());
    QVERIFY(!model.workspaces()[0].hotKey);
    QVERIFY(f.keyGrabs.live().empty());
}

QTEST_GUILESS_MAIN(ShortcutEditingTest)
#include "ShortcutEditingTest.moc"
