/*
 * Tests TDTaskTreeModel against the tasks controller fixture. After each edit to lists, tasks or
 * sections, the model's rows, read depth first by modelRows, must match the fixture's rows(), and
 * the model is expected to follow by row inserts, removals and data changes rather than resets.
 * makeModel attaches a fatal QAbstractItemModelTester, so any inconsistent signal stops the test.
 * Edits reach the model through processChanges, and some tests call controller->reload at chosen
 * moments to force orders of notification the model must survive. Other cases check flags, roles
 * and dressings per column, header redraws on a list rename, and the earliest-date text of
 * sections.
 */
#include "taskviews/task_tree_model.h"

#include "language/natural_language_value_transformers.h"
#include "model/folder.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The model's rows in the controller fixture's words, walked depth first through every row.
QStringList modelRows(const QAbstractItemModel& model, const QModelIndex& parent = {}, int depth = 0) {
    QStringList lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        // Each line is built from the task column of the row. The recursion below then asks for
        // children of the row's column-0 index.
        const QModelIndex index = model.index(row, TDTaskTreeModel::TaskColumn, parent);
        // The indent is two spaces per level, the same as in the fixture's rows, for example "
        // task Paint" under its section.
        const QString indent(depth * 2, QLatin1Char(' '));
        const auto kind = TDTaskRowItem::Kind(index.data(TDTaskTreeModel::ItemKindRole).toInt());
        const QString text = index.data().toString();
        switch (kind) {
            case TDTaskRowItem::Kind::Header:
                lines << indent + QStringLiteral("header ") + text;
                break;
            case TDTaskRowItem::Kind::Section:
                lines << indent + QStringLiteral("section ") + text;
                break;
            case TDTaskRowItem::Kind::Task:
                lines << indent + QStringLiteral("task ") + text;
                break;
            case TDTaskRowItem::Kind::Footer:
                lines << indent + QStringLiteral("footer ") + text;
                break;
            // A root item shows as "nothing", so a stray root row appears as a mismatch rather
            // than being skipped.
            case TDTaskRowItem::Kind::Root:
                lines << indent + QStringLiteral("nothing");
                break;
        }
        lines << modelRows(model, model.index(row, 0, parent), depth + 1);
    }
    return lines;
}

class TaskTreeModelTest : public taskviewstest::TasksControllerTest {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        // Every test in this suite starts with a list named Work.
        list = newList(QStringLiteral("Work"));
    }
    // A model over the controller with a fatal tester attached; every row has been asked for.
    void makeModel() {
        model = std::make_unique<TDTaskTreeModel>(controller.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Reads every row once, so the model has produced all its rows before a test attaches any
        // spy.
        modelRows(*model);
    }
    // The label names the step in the failure message.
    void expectModelMatchesController(const char* when) { EXPECT_EQ(modelRows(*model), rows()) << when; }
    // indexForItem finds the task's row, and siblingAtColumn moves to the requested column, which
    // is the title unless another is given.
    QModelIndex indexOf(TDTask* task, int column = TDTaskTreeModel::TaskColumn) {
        const QModelIndex index = model->indexForItem(TDTaskRowItem::task(task));
        return index.siblingAtColumn(column);
    }

    TDList* list = nullptr;
    std::unique_ptr<TDTaskTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TaskTreeModelTest, FollowsInsertsMovesDeletesCompletionAndReloadsRowByRow) {
    QList<TDTask*> tasks;
    for (const char* title : {"Alpha", "Bravo", "Charlie", "Delta"})
        tasks << addTask(list, QString::fromLatin1(title));
    addSubtask(tasks[1], QStringLiteral("Bravo one"));
    processChanges();
    controller->setGroup(list);
    makeModel();
    expectModelMatchesController("shown");
    // Top-level row 0 is the header and shows the list's title.
    EXPECT_EQ(model->index(0, TDTaskTreeModel::TaskColumn).data().toString(), QStringLiteral("Work"));
    // The spy starts after the first read, so only resets caused by the edits below are counted.
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);

    addTask(list, QStringLiteral("Echo"));
    addSubtask(tasks[1], QStringLiteral("Bravo two"));
    processChanges();
    expectModelMatchesController("after inserts");

    // Moves Alpha to just after Charlie in the list's order.
    list->orderedTasks()->repositionObjectsAfter({tasks[0]}, tasks[2]);
    processChanges();
    expectModelMatchesController("after a move");

    tasks[3]->deleteObject();
    processChanges();
    expectModelMatchesController("after a delete");

    // The cutoff lies a day ahead, so a task completed now counts as old and its row must go.
    controller->setHideOldCompletedTasks(true);
    controller->setHideOldCompletedTasksCutoffDate(clock->now().addDays(1));
    // The count is taken after both settings are changed, so resets they cause are not held
    // against the completion step.
    const int reloadResets = resets.count();
    tasks[2]->setCompleted(true);
    processChanges();
    expectModelMatchesController("after completing a task that is hidden");
    EXPECT_FALSE(modelRows(*model).contains(QStringLiteral("task Charlie")));
    EXPECT_EQ(resets.count(), reloadResets) << "none of the edits resets the model";

    // Regroups by priority. Raising Bravo's priority then moves it, with its subtasks, into
    // another section.
    controller->p_groupByAttribute(QStringLiteral("priority"), false, true);
    expectModelMatchesController("after regrouping");
    tasks[1]->setPriority(2);
    processChanges();
    expectModelMatchesController("after a task changed sections");
}

TEST_F(TaskTreeModelTest, RenamingTheShownListRedrawsItsHeaderRowAtOnce) {
    addTask(list, QStringLiteral("Alpha"));
    TDList* other = newList(QStringLiteral("Home"));
    processChanges();
    controller->setGroup(list);
    makeModel();
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    // Counts dataChanged signals whose top-left cell is row 0 at the top level, which is the
    // header row.
    const auto headerChanges = [&] {
        return std::count_if(changes.cbegin(), changes.cend(), [](const QList<QVariant>& change) {
            const auto topLeft = change.at(0).value<QModelIndex>();
            return !topLeft.parent().isValid() && topLeft.row() == 0;
        });
    };

    // Before the context tells anyone: the rename of the source list shows while it is typed.
    list->setTitle(QStringLiteral("Office"));
    // The rename must reach the header before processChanges runs, exactly once.
    EXPECT_EQ(headerChanges(), 1);
    EXPECT_EQ(model->index(0, TDTaskTreeModel::TaskColumn).data().toString(), QStringLiteral("Office"));
    processChanges();

    // A list no longer shown is no longer heard.
    controller->setGroup(other);
    // The spy is cleared after regrouping, so only the two renames below are counted.
    changes.clear();
    // Renaming the list that is no longer shown produces no change to row 0. Renaming the shown
    // list produces exactly one.
    list->setTitle(QStringLiteral("Work"));
    EXPECT_EQ(headerChanges(), 0);
    other->setTitle(QStringLiteral("House"));
    EXPECT_EQ(headerChanges(), 1);
}

TEST_F(TaskTreeModelTest, AnEditInALargeListChangesItsRowAndNeverResets) {
    QList<TDTask*> tasks;
    QList<platform::ManagedObject*> members;
    // Builds 10000 orphan tasks and inserts them into the list in a single call.
    for (int i = 0; i < 10000; ++i) {
        tasks << library()->createOrphanTask();
        tasks.last()->setTitle(QStringLiteral("Task %1").arg(i));
        members << tasks.last();
    }
    ASSERT_TRUE(list->orderedTasks()->insertObjects(members, 0).ok());
    processChanges();
    controller->setGroup(list);
    model = std::make_unique<TDTaskTreeModel>(controller.get());
    // 10001 top-level rows: the header plus the 10000 tasks.
    ASSERT_EQ(model->rowCount(), 10001);
    const QModelIndex edited = indexOf(tasks[5000]);
    // The persistent index must survive both the edit and the full reload, and still point at the
    // renamed task.
    const QPersistentModelIndex kept(edited);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy layouts(model.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);

    // The rename goes through setData on the title cell; it leaves an undo action named "Edit
    // Task", checked at the end.
    EXPECT_TRUE(model->setData(edited, QStringLiteral("Renamed")));
    processChanges();
    // A full reload after the edit still must not reset the model or change its layout.
    controller->reload();

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
    bool rowChanged = false;
    for (const QList<QVariant>& change : std::as_const(changes)) {
        const auto topLeft = change.at(0).value<QModelIndex>();
        const auto bottomRight = change.at(1).value<QModelIndex>();
        // A change covers the row when its range holds the edited row under the same parent and
        // spans both ListColumn and EstimateColumn.
        if (topLeft.parent() == edited.parent() && topLeft.row() <= edited.row() &&
            edited.row() <= bottomRight.row() && topLeft.column() <= TDTaskTreeModel::ListColumn &&
            TDTaskTreeModel::EstimateColumn <= bottomRight.column())
            rowChanged = true;
    }
    EXPECT_TRUE(rowChanged) << "the whole row follows the list's change signal";
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(kept.data().toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Edit Task"));
}

TEST_F(TaskTreeModelTest, ASectionThatEmptiesGoesAndComesBackWithoutAReset) {
    TDFolder* folder = library()->createFolder(QStringLiteral("Projects"), library()->foldersGroup());
    TDList* home = newList(QStringLiteral("Home"), folder);
    TDList* garden = newList(QStringLiteral("Garden"), folder);
    TDTask* only = addTask(home, QStringLiteral("Paint"));
    addTask(garden, QStringLiteral("Mow"));
    processChanges();
    controller->setGroup(folder);
    makeModel();
    expectModelMatchesController("shown");
    // The two top-level rows are the sections Home and Garden, each holding its one task.
    ASSERT_EQ(model->rowCount(), 2);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // Garden's row is kept as a persistent index. When Home's section goes, that row must move up
    // to 0 rather than become invalid.
    const QPersistentModelIndex gardenRow(model->index(1, 0));

    // Adding Paint to Garden's tasks takes it out of Home, which is left empty.
    ASSERT_TRUE(garden->orderedTasks()->addObject(only).ok());
    processChanges();
    expectModelMatchesController("after Home emptied");
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(gardenRow.row(), 0);

    addTask(home, QStringLiteral("Sweep"));
    processChanges();
    expectModelMatchesController("after Home filled again");
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(resets.count(), 0);
    // Only row removals and inserts may carry the section out and back in. The reset count must
    // stay at 0.
    EXPECT_GE(removed.count(), 1);
    EXPECT_GE(inserted.count(), 1);
}

// The controller may hide a section before the section tells of the tasks that left it. A task that
// went so and shows in another section has one row, and a new subtask of it is told under that row
// alone: not also under the row it had, which the model no longer holds.
TEST_F(TaskTreeModelTest, ATaskThatLeftAHiddenSectionHasItsSubtasksToldUnderItsNewRowOnly) {
    TDFolder* folder = library()->createFolder(QStringLiteral("Projects"), library()->foldersGroup());
    TDList* home = newList(QStringLiteral("Home"), folder);
    TDList* garden = newList(QStringLiteral("Garden"), folder);
    addTask(home, QStringLiteral("Paint"));
    TDTask* mow = addTask(garden, QStringLiteral("Mow"));
    addSubtask(mow, QStringLiteral("Edge"));
    processChanges();
    controller->setGroup(folder);
    makeModel();
    // Each task row sits under its section, and Edge sits under Mow.
    ASSERT_EQ(modelRows(*model), (QStringList{QStringLiteral("section Home"), QStringLiteral("  task Paint"),
                                              QStringLiteral("section Garden"), QStringLiteral("  task Mow"),
                                              QStringLiteral("    task Edge")}));

    // The rows are reloaded before the sections publish the move: Garden's row goes first.
    ASSERT_TRUE(home->orderedTasks()->addObject(mow).ok());
    controller->reload();
    processChanges();
    expectModelMatchesController("after Mow moved to Home");

    // The spy starts after the move, so the only insert it counts is the new subtask.
    QSignalSpy insertsBegun(model.get(), &QAbstractItemModel::rowsAboutToBeInserted);
    addSubtask(mow, QStringLiteral("Rake"));
    processChanges();
    expectModelMatchesController("after Mow's new subtask");
    ASSERT_EQ(insertsBegun.count(), 1);
    // The single insert must be under Mow's column-0 index as it is now, in Home's section.
    EXPECT_EQ(insertsBegun.at(0).at(0).value<QModelIndex>(), indexOf(mow, 0));
}

// The controller may reload between a collection's "about to" and its "done" signal, and so show or
// hide the section being changed: the model still ends each change it began, and no other.
struct SectionChangeCase {
    // Also the test's name suffix, through the name generator given to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    // The folder's lists are Home (empty, its section hidden) and Garden (one task, Mow).
    std::function<void(TDList* home, TDList* garden, TDTask* mow)> edit;
};

class SectionShownMidChangeTest : public TaskTreeModelTest,
                                  public ::testing::WithParamInterface<SectionChangeCase> {};

TEST_P(SectionShownMidChangeTest, EveryRowChangeBegunIsEnded) {
    TDFolder* folder = library()->createFolder(QStringLiteral("Projects"), library()->foldersGroup());
    TDList* home = newList(QStringLiteral("Home"), folder);
    TDList* garden = newList(QStringLiteral("Garden"), folder);
    TDTask* mow = addTask(garden, QStringLiteral("Mow"));
    processChanges();
    controller->setGroup(folder);
    makeModel();
    // Home has no tasks, so its section is hidden and only Garden shows.
    ASSERT_EQ(modelRows(*model),
              (QStringList{QStringLiteral("section Garden"), QStringLiteral("  task Mow")}));
    // Connected after the model, so it hears each signal second.
    int reloads = 0;
    bool reloading = false;
    // std::exchange sets the guard and returns its old value, so a reload that raises more "about
    // to" signals does not reload again inside itself. reloads counts only the outer calls.
    const auto reload = [&] {
        if (std::exchange(reloading, true)) return;
        ++reloads;
        controller->reload();
        reloading = false;
    };
    // Every section's "about to insert" and "about to remove" signals are hooked, so the
    // controller reloads in the middle of each change.
    for (TDOrderedCollection* section : controller->sections()) {
        // With the model as the context object, the connection is dropped when the model is
        // destroyed.
        QObject::connect(section, &TDOrderedCollection::objectsAboutToBeInserted, model.get(), reload);
        QObject::connect(section, &TDOrderedCollection::objectsAboutToBeRemoved, model.get(), reload);
    }
    QSignalSpy insertsBegun(model.get(), &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy insertsEnded(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removalsBegun(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy removalsEnded(model.get(), &QAbstractItemModel::rowsRemoved);

    // As a command that changes many tasks: the controller stops following the context meanwhile.
    controller->unregisterForMOCObserving();
    GetParam().edit(home, garden, mow);
    processChanges();
    controller->registerForMOCObserving();
    // A count of zero means no hooked signal fired, so the case tested nothing.
    EXPECT_GT(reloads, 0) << "no section changed";
    // Each begun insert and removal must have its matching end, whichever section the reload
    // showed or hid.
    EXPECT_EQ(insertsBegun.count(), insertsEnded.count());
    EXPECT_EQ(removalsBegun.count(), removalsEnded.count());
    expectModelMatchesController("after the edit");
}

// Two edits: moving Mow into Home fills the hidden section and empties Garden's, and deleting Mow
// empties the shown section.
INSTANTIATE_TEST_SUITE_P(
    Edits, SectionShownMidChangeTest,
    ::testing::Values(SectionChangeCase{"AHiddenSectionFills",
                                        [](TDList* home, TDList*, TDTask* mow) {
                                            ASSERT_TRUE(home->orderedTasks()->addObject(mow).ok());
                                        }},
                      SectionChangeCase{"AShownSectionEmpties",
                                        [](TDList*, TDList*, TDTask* mow) { mow->deleteObject(); }}),
    [](const ::testing::TestParamInfo<SectionChangeCase>& info) { return std::string(info.param.name); });

TEST_F(TaskTreeModelTest, TasksAreSelectableAndEditablePerColumnOtherRowsAreNot) {
    TDTask* parent = addTask(list, QStringLiteral("Trip"));
    addSubtask(parent, QStringLiteral("Tickets"));
    TDTask* leaf = addTask(list, QStringLiteral("Call"));
    processChanges();
    controller->setGroup(list);
    makeModel();

    // Top-level row 0 is the list header, which can be neither selected nor edited.
    const QModelIndex header = model->index(0, TDTaskTreeModel::TaskColumn);
    EXPECT_FALSE(model->flags(header) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model->flags(header) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(indexOf(leaf)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(model->flags(indexOf(leaf)) & Qt::ItemIsEditable);
    // A leaf task's estimate can be edited, but a parent's cannot, since its estimate is dressed
    // as Calculated. The priority cell cannot be edited even on a leaf.
    EXPECT_TRUE(model->flags(indexOf(leaf, TDTaskTreeModel::EstimateColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(indexOf(parent, TDTaskTreeModel::EstimateColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(indexOf(leaf, TDTaskTreeModel::PriorityColumn)) & Qt::ItemIsEditable);
    EXPECT_EQ(indexOf(leaf).data(TDTaskTreeModel::TaskRole).value<TDTask*>(), leaf);
    EXPECT_EQ(model->itemForIndex(indexOf(leaf)), TDTaskRowItem::task(leaf));
    // The parent's estimate cell carries the Calculated dressing and no other.
    EXPECT_EQ(
        TDCellDressings(
            indexOf(parent, TDTaskTreeModel::EstimateColumn).data(TDTaskTreeModel::DressingRole).toInt()),
        TDCellDressings(TDCellDressing::Calculated));
    // The header carries both the section-title and the list-header dressings.
    EXPECT_EQ(TDCellDressings(header.data(TDTaskTreeModel::DressingRole).toInt()),
              TDCellDressing::SectionTitle | TDCellDressing::ListHeader);
    // The list's title shows on the first task only.
    auto dressingOf = [](const QModelIndex& index) {
        return TDCellDressings(index.data(TDTaskTreeModel::DressingRole).toInt());
    };
    EXPECT_EQ(indexOf(leaf, TDTaskTreeModel::ListColumn).data().toString(), QStringLiteral("Work"));
    // Trip, the first task, lacks SameListAsRowAbove on its list cell, while Call, in the same
    // list, has it.
    EXPECT_FALSE(dressingOf(indexOf(parent, TDTaskTreeModel::ListColumn)) &
                 TDCellDressing::SameListAsRowAbove);
    EXPECT_TRUE(dressingOf(indexOf(leaf, TDTaskTreeModel::ListColumn)) & TDCellDressing::SameListAsRowAbove);
}

// A tag gathers tasks of several lists, so its priority sections show their tasks' earliest dates
// (a list's own sections leave that to its header).
TEST_F(TaskTreeModelTest, ASectionsEarliestDateFollowsItsTasksAndTheIntervalSetting) {
    // Without the registered transformers TDDateCellText could be empty and every date check below
    // would pass vacuously, which the check at 612 rules out.
    registerNaturalLanguageValueTransformers();
    // Starts with absolute dates. The interval setting is switched on later in the test.
    defaults().setValue(QStringLiteral("showDatesAsIntervals"), false);
    TDTag* home = tag(QStringLiteral("home"));
    auto addTagged = [&](const QString& title) {
        TDTask* task = addTask(list, title);
        task->addTagsObject(home);
        return task;
    };
    TDTask* later = addTagged(QStringLiteral("Later"));
    TDTask* sooner = addTagged(QStringLiteral("Sooner"));
    const QDateTime inFiveDays = clock->now().addDays(5);
    const QDateTime inTwoDays = clock->now().addDays(2);
    later->setDueDate(inFiveDays);
    processChanges();
    controller->setGroup(home);
    controller->p_groupByAttribute(QStringLiteral("priority"), false, true);
    makeModel();
    // Neither task has a priority, so both fall into the one No Priority section.
    ASSERT_EQ(rows(),
              (QStringList{QStringLiteral("section No Priority"), QStringLiteral("  task Later /home"),
                           QStringLiteral("  task Sooner /home")}));
    // Reads the due cell of section row 0, the only section.
    auto sectionDue = [this] { return model->index(0, TDTaskTreeModel::DueColumn).data(); };
    ASSERT_FALSE(TDDateCellText(inFiveDays, false).toString().isEmpty()) << "the date transformers";
    EXPECT_EQ(sectionDue(), TDDateCellText(inFiveDays, false)) << "shown";
    // A second read must give the same text as the first.
    EXPECT_EQ(sectionDue(), TDDateCellText(inFiveDays, false)) << "asked again";

    sooner->setDueDate(inTwoDays);
    processChanges();
    EXPECT_EQ(sectionDue(), TDDateCellText(inTwoDays, false)) << "after a task's date moved earlier";

    // Flipping the setting alone, with no processChanges, changes the section's text at the next
    // read.
    defaults().setValue(QStringLiteral("showDatesAsIntervals"), true);
    EXPECT_EQ(sectionDue(), TDDateCellText(inTwoDays, true)) << "after the user chose intervals";

    // Deleting the task due in two days leaves the five-day date as the earliest.
    sooner->deleteObject();
    processChanges();
    EXPECT_EQ(sectionDue(), TDDateCellText(inFiveDays, true)) << "after the soonest task went";

    TDTask* soonest = addTagged(QStringLiteral("Soonest"));
    soonest->setDueDate(clock->now().addDays(1));
    processChanges();
    // A new tagged task due in one day becomes the section's earliest date.
    EXPECT_EQ(sectionDue(), TDDateCellText(clock->now().addDays(1), true)) << "after a task came";
}

}  // namespace
