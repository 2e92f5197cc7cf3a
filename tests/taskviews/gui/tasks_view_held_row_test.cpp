// The row of the task being edited in place, its title or its note, stays under the editor whatever
// sends the task away meanwhile, and follows the task once the editing ends.

#include "model/ordered_collection.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class TasksViewHeldRowTest : public taskviewstest::OutlineTest<> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        openOutline();
        view->resize(760, 420);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        list = newList(QStringLiteral("Errands"));
        work = tag(QStringLiteral("work"));
        elsewhere = newList(QStringLiteral("Home"));
    }

    void settle() { settleOutline(); }

    // The first words of the shown tasks' titles, top to bottom, one blank between them.
    QString shownTitles() const {
        QStringList titles;
        for (int row = 0; row < model->rowCount(); ++row)
            if (auto* task = model->index(row, 0).data(TDTaskTreeModel::TaskRole).value<TDTask*>())
                titles << task->title().section(u' ', 0, 0);
        return titles.join(u' ');
    }

    // The task of the row under the middle of the widget (an editor over the outline's rows).
    TDTask* taskUnder(const QWidget* editor) const {
        return view->indexAt(editor->geometry().center()).data(TDTaskTreeModel::TaskRole).value<TDTask*>();
    }

    TDList* list = nullptr;
    TDTag* work = nullptr;
    TDList* elsewhere = nullptr;
};

// What a sync, a filter or the day's change does to the task whose note is typed moves nothing under the
// person: its row stays under the notes editor until the editing ends, then the whole note is stored and
// the row follows its task.
TEST_F(TasksViewHeldRowTest, TheRowOfANoteBeingTypedStaysUnderItsEditorWhereverItsTaskGoes) {
    struct Case {
        const char* name;
        std::function<void(TDTask*)> change;
        bool leaves;  // the task's row goes once the editing ends
    };
    const std::vector<Case> cases = {
        {"moved to another list",
         [&](TDTask* task) { ASSERT_TRUE(elsewhere->orderedTasks()->addObject(task).ok()); }, true},
        {"made a subtask elsewhere",
         [&](TDTask* task) {
             ASSERT_TRUE(addTask(elsewhere, QStringLiteral("Parent"))->orderedTasks()->addObject(task).ok());
         },
         true},
        {"out of the tag filter", [&](TDTask* task) { task->removeTagsObject(work); }, true},
        {"the day's reload", [&](TDTask*) { controller->reloadAfterDateChange(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDTask* above = addTask(list, QStringLiteral("Above"));
        TDTask* typed = addTask(list, QStringLiteral("Draft"));
        TDTask* below = addTask(list, QStringLiteral("Below"));
        below->setNotesString(QStringLiteral("the note below"));
        for (TDTask* task : {above, typed, below}) task->addTagsObject(work);
        processChanges();
        controller->setGroup(list);
        controller->setFilterTags({work});
        settle();
        view->notes().editNoteInRow(model->indexForItem(TDTaskRowItem::task(typed)));
        TDNotesTextView* notes = view->notes().editor();
        ASSERT_TRUE(notes->hasFocus());
        QTest::keyClicks(notes, QStringLiteral("call the le"));
        c.change(typed);
        settle();
        ASSERT_TRUE(view->notes().isEditing(typed)) << "the change ended the editing";
        EXPECT_TRUE(notes->hasFocus());
        EXPECT_EQ(shownTitles(), QStringLiteral("Above Draft Below")) << "the rows moved under the editor";
        EXPECT_EQ(taskUnder(notes), typed) << "the notes editor lies over another task's row";
        const QModelIndex row = model->indexForItem(TDTaskRowItem::task(typed));
        EXPECT_TRUE(
            view->visualRect(row.siblingAtColumn(TDTaskTreeModel::TaskColumn)).contains(notes->geometry()));
        QTest::keyClicks(notes, QStringLiteral("tter"));
        QTest::keyClick(notes, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(view->notes().isEditing());
        EXPECT_EQ(typed->notesString(), QStringLiteral("call the letter"));
        EXPECT_EQ(below->notesString(), QStringLiteral("the note below"));
        EXPECT_EQ(shownTitles(),
                  c.leaves ? QStringLiteral("Above Below") : QStringLiteral("Above Draft Below"))
            << "the row did not follow its task";
        for (TDTask* task : {above, typed, below}) task->deleteObject();
        controller->setFilterTags({});
        settle();
    }
}

// The title and the note editors hold the row by turns: the editing taken up last holds its row, and the
// row the last one held goes to its task unless it is the same.
TEST_F(TasksViewHeldRowTest, TheEditingTakenUpLastHoldsItsRowAndTheRowBeforeFollowsItsTask) {
    TDTask* moved = addTask(list, QStringLiteral("Draft"));
    TDTask* other = addTask(list, QStringLiteral("Call"));
    processChanges();
    controller->setGroup(list);
    settle();

    view->notes().editNoteInRow(model->indexForItem(TDTaskRowItem::task(moved)));
    QTest::keyClicks(view->notes().editor(), QStringLiteral("by noon"));
    ASSERT_TRUE(elsewhere->orderedTasks()->addObject(moved).ok());
    settle();
    ASSERT_EQ(shownTitles(), QStringLiteral("Draft Call"));
    // Its title, as a click on it takes it up: the note is stored, the row stays.
    ASSERT_TRUE(view->editing().editTask(moved, TDTaskTreeModel::TaskColumn, false));
    settle();
    EXPECT_FALSE(view->notes().isEditing());
    EXPECT_EQ(moved->notesString(), QStringLiteral("by noon"));
    EXPECT_EQ(shownTitles(), QStringLiteral("Draft Call")) << "the row went between the note and its title";
    EXPECT_EQ(taskUnder(view->editing().titleEditor()), moved);

    // The other task's note: the moved task's row goes, the other's is held.
    view->notes().editNoteInRow(model->indexForItem(TDTaskRowItem::task(other)));
    settle();
    EXPECT_FALSE(view->editing().isEditing());
    ASSERT_TRUE(view->notes().isEditing(other));
    EXPECT_EQ(shownTitles(), QStringLiteral("Call"));
    ASSERT_TRUE(elsewhere->orderedTasks()->addObject(other).ok());
    settle();
    EXPECT_EQ(shownTitles(), QStringLiteral("Call"))
        << "the note's row was not held after the title's editing";
    EXPECT_EQ(taskUnder(view->notes().editor()), other);
    QTest::keyClick(view->notes().editor(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(shownTitles().isEmpty()) << shownTitles().toStdString();
}

// Up and Down between a title and its note hand the row from one editor to the other: a task a sync
// sent away keeps its row under the person until the editing ends, and what they type lands in it.
TEST_F(TasksViewHeldRowTest, MovingBetweenATitleAndItsNoteKeepsTheRowOfATaskSentAway) {
    const struct {
        const char* name;
        bool fromTitle;
    } moves[] = {{"Down from the title into the note", true}, {"Up from the note into the title", false}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        TDTask* above = addTask(list, QStringLiteral("Above"));
        TDTask* typed = addTask(list, QStringLiteral("Draft"));
        TDTask* below = addTask(list, QStringLiteral("Below"));
        typed->setNotesString(QStringLiteral("note"));
        processChanges();
        controller->setGroup(list);
        settle();
        QWidget* first = nullptr;
        if (move.fromTitle) {
            ASSERT_TRUE(view->editing().editTask(typed, TDTaskTreeModel::TaskColumn, false));
            first = view->editing().titleEditor();
        } else {
            view->notes().editNoteInRow(model->indexForItem(TDTaskRowItem::task(typed)));
            first = view->notes().editor();
        }
        QTest::keyClick(first, move.fromTitle ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(first, QStringLiteral(" one"));
        ASSERT_TRUE(elsewhere->orderedTasks()->addObject(typed).ok());
        settle();
        QTest::keyClick(first, move.fromTitle ? Qt::Key_Down : Qt::Key_Up);
        settle();
        QWidget* second = QApplication::focusWidget();
        if (move.fromTitle)
            EXPECT_TRUE(view->notes().isEditing(typed)) << "the note's editing found no row";
        else
            EXPECT_EQ(view->editing().editedTask(), typed) << "the title's editing found no row";
        EXPECT_EQ(shownTitles(), QStringLiteral("Above Draft Below"));
        // Space, s and Return act on the outline when no editor has the keys.
        QTest::keyClicks(second, QStringLiteral(" two s"));
        QTest::keyClick(second, move.fromTitle ? Qt::Key_Escape : Qt::Key_Return);
        settle();
        // Both texts whole, with the keys typed before and after the move in them.
        QString typedIn = typed->title() + u'|' + typed->notesString();
        EXPECT_EQ(typedIn.count(QStringLiteral(" two s")), 1) << "the keys typed on were lost";
        EXPECT_EQ(typedIn.remove(QStringLiteral(" two s")).remove(QStringLiteral(" one")),
                  QStringLiteral("Draft|note"));
        for (TDTask* task : {above, typed, below}) {
            EXPECT_FALSE(task->isCompleted()) << task->title().toStdString();
            EXPECT_EQ(task->list(), task == typed ? elsewhere : list) << task->title().toStdString();
        }
        EXPECT_EQ(list->orderedTasks()->count(), 2) << "a key made a task";
        for (TDTask* task : {above, typed, below}) task->deleteObject();
        settle();
        // A second's pause opens the gate for the next case.
        QTest::qWait(1100);
    }
}

}  // namespace
