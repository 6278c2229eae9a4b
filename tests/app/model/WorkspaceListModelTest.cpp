/*
 * Checks that the panel's workspace list model reports each change as row signals that cover only
 * the affected rows, not as a reset. Each case seeds A, B, C and D in a fresh fixture and then
 * makes one change. The change goes either through AppModel or through a second WorkspaceStore on
 * the same file, followed by followStore(). The test then advances the fixture's queue and
 * compares the recorded signals and row names with the expected ones. QAbstractItemModelTester
 * watches the model the whole time and fails the test on an inconsistent signal sequence.
 */
#include "app/model/AppModel.h"

#include "app/model/Renaming.h"
#include "core/store/WorkspaceStore.h"
#include "tests/app/support/ModelFixture.h"
#include "tests/app/support/ModelSamples.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QStringList>
#include <QTest>

#include <functional>

using namespace vantrel;
using namespace app::testing;

namespace {

// What the list model told its views, one entry per signal: "+2..3" rows inserted, "-0..0"
// removed, "~1..1" changed, "reset".
struct RowSignals {
    // Each signal appends one entry, so the list keeps the order of emission. For example, a
    // dataChanged from row 1 to row 1 becomes "~1..1".
    explicit RowSignals(QAbstractItemModel& model)
    {
        const auto span = [](int first, int last) { return QStringLiteral("%1..%2").arg(first).arg(last); };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this, span](const QModelIndex&, int first, int last) { seen << "+" + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this, span](const QModelIndex&, int first, int last) { seen << "-" + span(first, last); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this, span](const QModelIndex& from, const QModelIndex& to) {
                             seen << "~" + span(from.row(), to.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { seen << QStringLiteral("reset"); });
    }
    QStringList seen;
};

QStringList names(const QAbstractItemModel& rows)
{
    QStringList result;
    // roleNames maps role numbers to names, and key("name") finds the role a QML delegate reads as
    // `name`. If there is no such role, the default key 0 (Qt::DisplayRole) is used.
    const int nameRole = rows.roleNames().key("name");
    for (int i = 0; i < rows.rowCount(); ++i)
        result << rows.data(rows.index(i, 0), nameRole).toString();
    return result;
}

} // namespace

class WorkspaceListModelTest : public QObject {
    Q_OBJECT

private slots:
    void changesTouchOnlyTheirRows();
};

// Each change, by the panel or by another writer of the file, reaches the view as the rows it
// touched; the other rows are neither rebuilt nor reset.
void WorkspaceListModelTest::changesTouchOnlyTheirRows()
{
    struct Case {
        const char* tag;
        std::function<void(app::AppModel&, ModelFixture&)> change;
        QStringList expectedSignals;
        QStringList expectedNames;
    };
    // Wraps an edit made by a second store on the shared file; followStore() then makes the model
    // take in the outside change.
    const auto byAnotherWriter = [](std::function<void(core::WorkspaceStore&)> edit) {
        return [edit](app::AppModel& model, ModelFixture& f) {
            core::WorkspaceStore other(f.workspaceFile());
            edit(other);
            model.followStore();
        };
    };
    // Saving appends at row 4, and a rename is reported as a removal plus an insertion at the same
    // row. The two adjacent deletions merge into one removal "-1..2", after which D is row 1 for
    // its shortcut change.
    const std::vector<Case> cases{
        {"save a new layout", [](app::AppModel& model, ModelFixture&) { model.requestSave("New"); },
         {"+4..4"}, {"A", "B", "C", "D", "New"}},
        {"delete one", [](app::AppModel& model, ModelFixture&) { model.deleteWorkspace(QStringLiteral("B")); },
         {"-1..1"}, {"A", "C", "D"}},
        {"launch missing applications of one",
         [](app::AppModel& model, ModelFixture&) { model.setLaunchMissingApps(QStringLiteral("C"), true); },
         {"~2..2"}, {"A", "B", "C", "D"}},
        {"rename one", [](app::AppModel& model, ModelFixture&) { model.renaming().rename(QStringLiteral("B"), "Bee"); },
         {"-1..1", "+1..1"}, {"A", "Bee", "C", "D"}},
        {"another writer deletes two neighbours and sets a shortcut",
         byAnotherWriter([](core::WorkspaceStore& other) {
             other.deleteWorkspace("B");
             other.deleteWorkspace("C");
             other.setHotKey(cmdShift1, "D");
         }),
         {"-1..2", "~1..1"}, {"A", "D"}},
        {"another writer puts one back in the middle",
         byAnotherWriter([](core::WorkspaceStore& other) {
             other.deleteWorkspace("B");
             // Deleting B and restoring X and Y at rows 1 and 2 is reported as one removal and one
             // two-row insertion.
             other.restore(workspace("X"), 1);
             other.restore(workspace("Y"), 2);
         }),
         {"-1..1", "+1..2"}, {"A", "X", "Y", "C", "D"}},
        {"a hand edit that reorders is shown again",
         byAnotherWriter([](core::WorkspaceStore& other) {
             other.deleteWorkspace("A");
             // Moving A from first to last is reported as a reset instead of as separate removals
             // and insertions.
             other.restore(workspace("A"), 3);
         }),
         {"reset"}, {"B", "C", "D", "A"}},
    };
    for (const Case& c : cases) {
        ModelFixture f;
        f.seed({workspace("A"), workspace("B"), workspace("C"), workspace("D")});
        addFiveWindows(f.backend);
        app::AppModel& model = f.build();
        // The list is reached through the workspaceRows property, as QML reads it; a failed cast
        // stops the case and reports its tag.
        auto* rows = qobject_cast<QAbstractItemModel*>(model.property("workspaceRows").value<QObject*>());
        QVERIFY2(rows, c.tag);
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        RowSignals told(*rows);
        c.change(model, f);
        // Lets any work the change scheduled on the fixture's queue run before the signals are
        // compared.
        f.queue.advance(1.0);
        QVERIFY2(told.seen == c.expectedSignals, qPrintable(QString::fromLatin1(c.tag) + ": " + told.seen.join(' ')));
        QVERIFY2(names(*rows) == c.expectedNames, qPrintable(QString::fromLatin1(c.tag) + ": " + names(*rows).join(' ')));
        // The list model's count has to match the AppModel's workspace vector, so the two never
        // drift apart.
        QCOMPARE(rows->property("count").toInt(), static_cast<int>(model.workspaces().size()));
    }
}

QTEST_GUILESS_MAIN(WorkspaceListModelTest)
#include "WorkspaceListModelTest.moc"
