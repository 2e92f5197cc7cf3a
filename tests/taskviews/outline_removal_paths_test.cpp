// Every way rows leave the outline while a person has a task and its subtask expanded and the current
// row on a subtask of that subtask, two levels down. What a view holds of the rows (its current index and
// selection, in a selection model, and its expanded rows, as persistent indexes) has moved to rows that
// are there or was let go afterwards. Under the address sanitizer an index left on a row whose node went
// is a read of freed memory the next time it is asked for its parent, as Qt asks of every persistent
// index at each removal of rows.
#include "taskviews/task_tree_model.h"

#include "platform/undo/undo_manager.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

#include <memory>

namespace {

enum class Removal {
    BackSpace,
    Cut,
    DeletedByARecord,
    DeletedDeepestFirst,
    MiddleDeleted,
    DeletedThenUndone,
    MovedToAnotherList,
    CompletedAndHidden,
    FilteredByTitle,
    AnotherGroupAndBack,
};

struct RemovalCase {
    const char* name;
    Removal removal;
};

class OutlineRemovalPathsTest : public taskviewstest::TasksControllerTest,
                                public testing::WithParamInterface<RemovalCase> {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        list = newList(QStringLiteral("Trips"));
        other = newList(QStringLiteral("Someday"));
        above = addTask(list, QStringLiteral("Above"));
        top = addTask(list, QStringLiteral("Trip"));
        middle = addSubtask(top, QStringLiteral("Pack"));
        deepest = addSubtask(middle, QStringLiteral("Socks"));
        addSubtask(middle, QStringLiteral("Shirts"));
        addTask(list, QStringLiteral("Below"));
        processChanges();
        controller->setGroup(list);
        model = std::make_unique<TDTaskTreeModel>(controller.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        selection = std::make_unique<QItemSelectionModel>(model.get());
        expanded = {indexOf(top), indexOf(middle)};
        QItemSelection rows;
        for (TDTask* task : {top, middle, deepest}) rows.select(indexOf(task), indexOf(task));
        selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(indexOf(deepest), QItemSelectionModel::NoUpdate);
        select({top, middle, deepest});
    }
    void TearDown() override {
        expanded.clear();
        selection.reset();
        tester.reset();
        model.reset();
        TasksControllerTest::TearDown();
    }

    QModelIndex indexOf(TDTask* task) const { return model->indexForItem(TDTaskRowItem::task(task)); }

    void remove(Removal removal) {
        switch (removal) {
            case Removal::BackSpace:
                controller->deleteBackward();
                break;
            case Removal::Cut:
                controller->cut(QStringLiteral("Cut"));
                break;
            case Removal::DeletedByARecord:
                // As a sync's merge or a calendar pass deletes: outside the controller, told at the pass.
                top->deleteObject();
                processChanges();
                break;
            case Removal::DeletedDeepestFirst:
                for (TDTask* task : {deepest, middle, top}) task->deleteObject();
                processChanges();
                break;
            case Removal::MiddleDeleted:
                middle->deleteObject();
                processChanges();
                break;
            case Removal::DeletedThenUndone:
                controller->deleteBackward();
                manager->undoManager()->undo();
                processChanges();
                break;
            case Removal::MovedToAnotherList:
                top->moveToList(other);
                processChanges();
                break;
            case Removal::CompletedAndHidden:
                controller->setHideOldCompletedTasks(true);
                controller->setHideOldCompletedTasksCutoffDate(clock->now().addDays(1));
                top->setCompleted(true);
                processChanges();
                break;
            case Removal::FilteredByTitle:
                controller->setTitleFilterString(QStringLiteral("Below"));
                break;
            case Removal::AnotherGroupAndBack:
                controller->setGroup(other);
                controller->setGroup(list);
                break;
        }
    }

    // A row still held is a task's row that is there: the model answers for it where it stands.
    void expectHeldRowIsThere(const QModelIndex& held, const char* what) const {
        if (!held.isValid()) return;
        const TDTask* task = model->itemForIndex(held).task();
        ASSERT_NE(task, nullptr) << what;
        EXPECT_FALSE(task->isDeleted()) << what << " " << task->title().toStdString();
        EXPECT_EQ(model->index(held.row(), held.column(), held.parent()), held) << what;
    }

    TDList* list = nullptr;
    TDList* other = nullptr;
    TDTask* above = nullptr;
    TDTask* top = nullptr;
    TDTask* middle = nullptr;
    TDTask* deepest = nullptr;
    std::unique_ptr<TDTaskTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QItemSelectionModel> selection;
    QList<QPersistentModelIndex> expanded;
};

TEST_P(OutlineRemovalPathsTest, NoIndexIsLeftOnARowThatWent) {
    ASSERT_EQ(model->itemForIndex(selection->currentIndex()).task(), deepest);
    remove(GetParam().removal);

    expectHeldRowIsThere(selection->currentIndex(), "the current row");
    for (const QModelIndex& selected : selection->selectedIndexes())
        expectHeldRowIsThere(selected, "a selected row");
    for (const QPersistentModelIndex& row : std::as_const(expanded))
        expectHeldRowIsThere(row, "an expanded row");
    above->deleteObject();
    processChanges();
    EXPECT_FALSE(indexOf(above).isValid());
}

INSTANTIATE_TEST_SUITE_P(EveryRemoval, OutlineRemovalPathsTest,
                         testing::Values(RemovalCase{"BackSpace", Removal::BackSpace},
                                         RemovalCase{"Cut", Removal::Cut},
                                         RemovalCase{"DeletedByARecord", Removal::DeletedByARecord},
                                         RemovalCase{"DeletedDeepestFirst", Removal::DeletedDeepestFirst},
                                         RemovalCase{"MiddleDeleted", Removal::MiddleDeleted},
                                         RemovalCase{"DeletedThenUndone", Removal::DeletedThenUndone},
                                         RemovalCase{"MovedToAnotherList", Removal::MovedToAnotherList},
                                         RemovalCase{"CompletedAndHidden", Removal::CompletedAndHidden},
                                         RemovalCase{"FilteredByTitle", Removal::FilteredByTitle},
                                         RemovalCase{"AnotherGroupAndBack", Removal::AnotherGroupAndBack}),
                         [](const testing::TestParamInfo<RemovalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
