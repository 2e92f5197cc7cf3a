// The commands, keys and double clicks that start editing, as the outline takes them: the typing that
// follows goes into the task the person sees.
#include "controls/gui/balloon_panel.h"
#include "language/natural_language_value_transformers.h"
#include "model/ordered_collection.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets gtest print a QString in a failure message as its text in double quotes, so a mismatch of
// focusedText() shows the caret and brackets as written.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Model column numbers for the title cell and the due cell, used where a test names a cell to
// double-click or a column to edit.
constexpr int kTitle = TDTaskTreeModel::TaskColumn;
constexpr int kDue = TDTaskTreeModel::DueColumn;

// Every test here starts from a shown, active outline over the list Errands. That list holds two
// top-level tasks, milk then post, and only milk has a note, so store() shows where a new or
// edited task landed.
class StartingEditsTest : public taskviewstest::OutlineTest<> {
protected:
    // The window is made active and waited for before any test runs. Without that,
    // QApplication::focusWidget() may not be the outline or its editor, and type, press and
    // focusedText all act on it.
    void SetUp() override {
        OutlineTest::SetUp();
        registerNaturalLanguageValueTransformers();
        openOutline(&window);
        view->resize(760, 420);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        list = newList(QStringLiteral("Errands"));
        milk = addTask(list, QStringLiteral("Buy milk"));
        milk->setNotesString(QStringLiteral("two litres"));
        post = addTask(list, QStringLiteral("Post letter"));
    }

    // processChanges runs first so that tasks added since the last load reach the model before the
    // controller loads the group. settleOutline then lays the rows out before any row or cell
    // rectangle is read.
    void show(TDGroup* group) {
        processChanges();
        controller->setGroup(group);
        settleOutline();
    }

    // What has the keyboard, as "text" with the caret as "|" or the selection in brackets.
    static QString focusedText() {
        // If no QTextEdit has the keyboard, it returns a marker string rather than null, so an
        // EXPECT_EQ failure names the cause instead of crashing.
        auto* editor = qobject_cast<QTextEdit*>(QApplication::focusWidget());
        if (!editor) return QStringLiteral("<no text editor has the keyboard>");
        QString text = editor->toPlainText();
        const QTextCursor cursor = editor->textCursor();
        if (!cursor.hasSelection()) return text.insert(cursor.position(), QLatin1Char('|'));
        // The closing bracket goes in first, at selectionEnd, so that inserting the opening
        // bracket at the smaller selectionStart does not shift it. For "Buy milk" fully selected
        // this gives "[Buy milk]"; the other order would put ']' one character early.
        text.insert(cursor.selectionEnd(), QLatin1Char(']'));
        return text.insert(cursor.selectionStart(), QLatin1Char('['));
    }

    // Typing and keys go where the keyboard is, as a person's would.
    static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Before an edit the keys go to the outline itself; during one they go to the editor that has
    // the focus, so Shift+Tab inside a title reaches the title editor.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Leaves editing as a click into the outline would.
    void leave() {
        // Giving the view the focus with a mouse reason ends the edit. Settling lets the commit
        // and the model update finish before store() or the task is read.
        view->setFocus(Qt::MouseFocusReason);
        settleOutline();
    }

    // The list's tasks in order, a level indented by two blanks; a note follows its title in brackets.
    QStringList store() const {
        QStringList lines;
        // The walk is held in a std::function so that the lambda can call itself for each task's
        // children. For example, post with a child Stamps yields "Post letter" and then "
        // Stamps".
        const std::function<void(TDOrderedCollection*, int)> walk = [&](TDOrderedCollection* tasks,
                                                                        int depth) {
            for (TDTask* task : tasks->objectsAs<TDTask>()) {
                QString line = QString(depth * 2, QLatin1Char(' ')) + task->title();
                if (task->hasNotes()) line += QStringLiteral(" [%1]").arg(task->notesString());
                lines << line;
                walk(task->orderedTasks(), depth + 1);
            }
        };
        walk(list->orderedTasks(), 0);
        return lines;
    }

    // Tasks with an empty title anywhere in the library: an edit that lost its text leaves one behind.
    qsizetype untitledTasks() const {
        // Counts over the whole library rather than the list, skipping deleted tasks. A task added
        // by a command and left empty is caught wherever it ended up.
        qsizetype count = 0;
        for (TDTask* task : library()->allTasks())
            if (!task->isDeleted() && task->title().isEmpty()) ++count;
        return count;
    }

    // Rows without a task, such as headers, sections and footers, give a null task() and are
    // skipped, so only the tasks the group shows are returned.
    QList<TDTask*> shownTasks() const {
        QList<TDTask*> tasks;
        for (const TDTaskRowItem& item : view->rowItems())
            if (item.task()) tasks << item.task();
        return tasks;
    }

    // visualRect gives viewport coordinates, which is what QTest mouse calls sent to
    // view->viewport() expect.
    QPoint cellCenter(TDTask* task, int column) const {
        return view->visualRect(model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(column))
            .center();
    }

    TDTasksViewEditing& editing() const { return view->editing(); }

    // Set in SetUp; milk precedes post in the list's order.
    TDList* list = nullptr;
    TDTask* milk = nullptr;
    TDTask* post = nullptr;
};

// One command case. name becomes the test name. editorBeforeTyping is focusedText() right after
// the command runs, typed is what is then typed, and store is store() after leaving the edit.
struct StartCase {
    const char* name;
    std::function<void(TDTasksController&)> command;
    QString editorBeforeTyping;
    QString typed;
    QStringList store;
};

// Prints only the case name, so gtest does not dump the struct, which holds a std::function, as
// bytes.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandsStartEditingTest : public StartingEditsTest, public ::testing::WithParamInterface<StartCase> {};

// milk is selected and the view is focused before the command, so commands that place a task
// relative to the selection place it relative to milk. The last check confirms that leaving hands
// the keyboard back to the outline.
TEST_P(CommandsStartEditingTest, InTheOutlineAndTheTypedTextReachesTheTask) {
    const StartCase& c = GetParam();
    show(list);
    select({milk});
    view->setFocus();

    c.command(*controller);
    settleOutline();
    EXPECT_EQ(focusedText(), c.editorBeforeTyping);
    type(c.typed);
    leave();

    EXPECT_EQ(store(), c.store);
    EXPECT_EQ(untitledTasks(), 0);
    EXPECT_TRUE(view->hasFocus());
}

// As the expected stores show, NewTask adds at the top, NewTaskBelow adds after milk and
// NewChildTask adds under milk. EditTask selects the whole title, so typing replaces it, while
// EditNote leaves the caret at the note's end, so typing appends. Tag and Context append " /" or "
// @" to the title, and the typed word follows that sign.
INSTANTIATE_TEST_SUITE_P(
    Outline, CommandsStartEditingTest,
    ::testing::Values(
        StartCase{"NewTask",
                  [](TDTasksController& c) { c.addTask(); },
                  QStringLiteral("|"),
                  QStringLiteral("Call mom"),
                  {QStringLiteral("Call mom"), QStringLiteral("Buy milk [two litres]"),
                   QStringLiteral("Post letter")}},
        StartCase{"NewChildTask",
                  [](TDTasksController& c) { c.addChildTask(); },
                  QStringLiteral("|"),
                  QStringLiteral("Oat milk"),
                  {QStringLiteral("Buy milk [two litres]"), QStringLiteral("  Oat milk"),
                   QStringLiteral("Post letter")}},
        StartCase{"NewTaskBelow",
                  [](TDTasksController& c) { c.addTaskBelow(); },
                  QStringLiteral("|"),
                  QStringLiteral("Stamps"),
                  {QStringLiteral("Buy milk [two litres]"), QStringLiteral("Stamps"),
                   QStringLiteral("Post letter")}},
        StartCase{"EditTask",
                  [](TDTasksController& c) { c.edit(); },
                  QStringLiteral("[Buy milk]"),
                  QStringLiteral("Buy bread"),
                  {QStringLiteral("Buy bread [two litres]"), QStringLiteral("Post letter")}},
        StartCase{"EditNote",
                  [](TDTasksController& c) { c.editNote(); },
                  QStringLiteral("two litres|"),
                  QStringLiteral(" please"),
                  {QStringLiteral("Buy milk [two litres please]"), QStringLiteral("Post letter")}},
        StartCase{"Tag",
                  [](TDTasksController& c) { c.tag(); },
                  QStringLiteral("Buy milk /|"),
                  QStringLiteral("home"),
                  {QStringLiteral("Buy milk /home [two litres]"), QStringLiteral("Post letter")}},
        StartCase{"Context",
                  [](TDTasksController& c) { c.tagContext(); },
                  QStringLiteral("Buy milk @|"),
                  QStringLiteral("shop"),
                  {QStringLiteral("Buy milk @shop [two litres]"), QStringLiteral("Post letter")}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(StartingEditsTest, EditDueDateOpensItsBalloonWhichClosesWhenTheRowsScroll) {
    // Forty extra tasks make the rows taller than the 420-point view, so the scroll bar has a
    // range and scrolling moves milk's row.
    for (int i = 0; i < 40; ++i) addTask(list, QStringLiteral("Filler %1").arg(i));
    show(list);
    select({milk});
    controller->editColumn(kDue);
    settleOutline();
    ASSERT_EQ(editing().editedColumn(), kDue);
    EXPECT_EQ(focusedText(), QStringLiteral("|"));
    // Offered at once, before anything is typed.
    ASSERT_TRUE(editing().isBalloonPending());
    // Fires the pending pop-up at once instead of waiting for its timer, so the balloon can be
    // checked without a delay.
    editing().firePopUpTimer();
    TDBalloonPanel* balloon = editing().datePanel();
    ASSERT_TRUE(balloon && balloon->isVisible());

    // No settle comes between the scroll and the check: the balloon must already be hidden by the
    // scroll itself.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_FALSE(balloon->isVisible());

    // The balloon is gone, but the date editor still has the keyboard, so the typed text still
    // reaches milk's due date.
    type(QStringLiteral("dec 24"));
    leave();
    EXPECT_EQ(milk->dueDate().date(), QDate(2026, 12, 24));
}

TEST_F(StartingEditsTest, ReturnAddsAfterTheSelectedTaskOrAtTheTopWithoutOne) {
    show(list);
    select({milk});
    view->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(focusedText(), QStringLiteral("|"));
    type(QStringLiteral("Bread"));
    leave();
    EXPECT_EQ(store(), (QStringList{QStringLiteral("Buy milk [two litres]"), QStringLiteral("Bread"),
                                    QStringLiteral("Post letter")}));
    // Adding with Return and then typing leaves the last undoable action named "Edit Task".
    EXPECT_EQ(undoName(), QStringLiteral("Edit Task"));

    // With nothing selected, Return adds at the top of the list, as the first line of store()
    // shows.
    select({});
    view->setFocus();
    press(Qt::Key_Return);
    type(QStringLiteral("Eggs"));
    leave();
    EXPECT_EQ(store().first(), QStringLiteral("Eggs"));

    // Shift+Return: a child of the selected task.
    select({post});
    view->setFocus();
    press(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("Stamps"));
    leave();
    // The list is now Eggs, Buy milk [two litres], Bread, Post letter, so mid(3) starts at Post
    // letter and must be followed by its new child.
    EXPECT_EQ(store().mid(3), (QStringList{QStringLiteral("Post letter"), QStringLiteral("  Stamps")}));
    EXPECT_EQ(untitledTasks(), 0);
}

// An empty list with no selection still opens an editor on Return, for a task that becomes the
// list's only one.
TEST_F(StartingEditsTest, ReturnInAnEmptyListStartsItsFirstTask) {
    TDList* empty = newList(QStringLiteral("Garden"));
    show(empty);
    view->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(focusedText(), QStringLiteral("|"));
    type(QStringLiteral("Rake leaves"));
    leave();
    ASSERT_EQ(empty->orderedTasks()->count(), 1);
    EXPECT_EQ(empty->orderedTasks()->objectsAs<TDTask>().first()->title(), QStringLiteral("Rake leaves"));
}

// Return on an expanded post adds its first child. Shift+Tab in that still-empty title moves the
// task out to the top level after post's subtree, and the title typed afterwards must stay with
// it.
TEST_F(StartingEditsTest, ReturnOnAnExpandedTaskThenShiftTabAtTheStartKeepsTheTypedTitle) {
    TDTask* book = addSubtask(post, QStringLiteral("Find stamps"));
    Q_UNUSED(book);
    show(list);
    view->expandRowItem(TDTaskRowItem::task(post));
    select({post});
    view->setFocus();

    press(Qt::Key_Return);
    settleOutline();
    ASSERT_EQ(focusedText(), QStringLiteral("|"));
    EXPECT_EQ(editing().editedTask()->parentTask(), post) << "the first child of the expanded task";
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    settleOutline();
    type(QStringLiteral("Weigh parcel"));
    leave();

    EXPECT_EQ(store(), (QStringList{QStringLiteral("Buy milk [two litres]"), QStringLiteral("Post letter"),
                                    QStringLiteral("  Find stamps"), QStringLiteral("Weigh parcel")}));
    EXPECT_EQ(untitledTasks(), 0);
}

// Today and Upcoming add at the top of the group; the new task shows there, and takes the typing.
class ReturnInDateGroupsTest : public StartingEditsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReturnInDateGroupsTest, AddsATaskTheGroupShows) {
    const bool today = GetParam();
    // The due date is chosen so that milk belongs to the group under test; the ASSERT on
    // shownTasks() checks this before going on.
    const QDate due = today ? QDate(2026, 12, 9) : QDate(2026, 12, 12);
    milk->setDueDate(QDateTime(due, QTime(0, 0)));
    TDGroup* group = today ? library()->todayGroup() : library()->upcomingGroup();
    show(group);
    ASSERT_TRUE(shownTasks().contains(milk));
    select({milk});
    view->setFocus();

    press(Qt::Key_Return);
    settleOutline();
    ASSERT_EQ(focusedText(), QStringLiteral("|"));
    // The task being edited after Return must be a new one, not milk. It must still be shown by
    // the group once it has a title.
    TDTask* added = editing().editedTask();
    ASSERT_TRUE(added && added != milk);
    type(QStringLiteral("Call the vet"));
    leave();

    EXPECT_EQ(added->title(), QStringLiteral("Call the vet"));
    EXPECT_TRUE(shownTasks().contains(added));
    EXPECT_EQ(untitledTasks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outline, ReturnInDateGroupsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two instances after the group each parameter picks.
                             return std::string(info.param ? "Today" : "Upcoming");
                         });

TEST_F(StartingEditsTest, ReturnInASmartFolderIsRefusedWithItsSheet) {
    TDGroup* smart = library()->createSmartFolder();
    smart->setValue(QStringLiteral("title"), QStringLiteral("Everything"));
    show(smart);
    const qsizetype before = library()->allTasks().size();
    view->setFocus();
    // The feedback events are cleared, so only those caused by this Return are compared: a beep
    // followed by the sheet's message.
    feedback.events.clear();

    press(Qt::Key_Return);
    settleOutline();

    EXPECT_EQ(feedback.events,
              (QStringList{QStringLiteral("beep"), QStringLiteral("You cannot add tasks here")}));
    // A refused Return adds no task anywhere and starts no edit, and the keyboard stays with the
    // outline.
    EXPECT_EQ(library()->allTasks().size(), before);
    EXPECT_FALSE(editing().isEditing());
    EXPECT_TRUE(view->hasFocus());
}

// One double-click case. column is a model column, or -1 for below the rows. editorText is
// focusedText() right after the click.
struct DoubleClickCase {
    const char* name;
    int column;  // -1: the empty area below the rows
    QString editorText;
    QString typed;
    QStringList store;
};

void PrintTo(const DoubleClickCase& c, std::ostream* os) {
    *os << c.name;
}

class DoubleClickTest : public StartingEditsTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickTest, EditsTheCellOrAddsATask) {
    const DoubleClickCase& c = GetParam();
    show(list);
    // For -1 the click lands midway across and 10 points above the viewport's bottom, below the
    // two rows of a 420-point view.
    const QPoint point = c.column < 0 ? QPoint(view->viewport()->width() / 2, view->viewport()->height() - 10)
                                      : cellCenter(milk, c.column);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
    settleOutline();
    EXPECT_EQ(focusedText(), c.editorText);
    type(c.typed);
    leave();
    EXPECT_EQ(store(), c.store);
    EXPECT_EQ(untitledTasks(), 0);
}

// A double click on milk's title selects the whole title, so typing replaces it. One in the empty
// area adds a task at the top.
INSTANTIATE_TEST_SUITE_P(Outline, DoubleClickTest,
                         ::testing::Values(DoubleClickCase{"Title",
                                                           kTitle,
                                                           QStringLiteral("[Buy milk]"),
                                                           QStringLiteral("Buy cream"),
                                                           {QStringLiteral("Buy cream [two litres]"),
                                                            QStringLiteral("Post letter")}},
                                           DoubleClickCase{"EmptyArea",
                                                           -1,
                                                           QStringLiteral("|"),
                                                           QStringLiteral("Water plants"),
                                                           {QStringLiteral("Water plants"),
                                                            QStringLiteral("Buy milk [two litres]"),
                                                            QStringLiteral("Post letter")}}),
                         [](const ::testing::TestParamInfo<DoubleClickCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StartingEditsTest, ADoubleClickOnTheDueCellEditsTheDate) {
    show(list);
    // A double click on post's due cell starts an edit of post in the due column, not of the
    // title.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCenter(post, kDue));
    settleOutline();
    EXPECT_EQ(editing().editedTask(), post);
    EXPECT_EQ(editing().editedColumn(), kDue);
    type(QStringLiteral("dec 31"));
    leave();
    EXPECT_EQ(post->dueDate().date(), QDate(2026, 12, 31));
}

// Up from a title goes on at the end of the note above: on a note taller than the outline, the caret
// is scrolled into sight, not only the note's row, whose top would show and its end below the window.
TEST_F(StartingEditsTest, UpFromATitleIntoATallNoteAboveShowsTheCaret) {
    QStringList lines;
    // Eighty lines make the note taller than the outline, so its end lies below the window unless
    // the view scrolls to the caret.
    for (int line = 1; line <= 80; ++line) lines << QStringLiteral("line %1").arg(line);
    milk->setNotesString(lines.join(u'\n'));
    show(list);
    // The edit of post's title starts directly, without a command. Up then moves into the note of
    // the task above.
    ASSERT_TRUE(editing().editTask(post, kTitle, false));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    settleOutline();
    auto* notes = qobject_cast<QTextEdit*>(QApplication::focusWidget());
    ASSERT_NE(notes, nullptr) << "Up left no note editor with the keyboard";
    // Block numbers count from zero, so 79 is the last of the 80 lines.
    EXPECT_EQ(notes->textCursor().blockNumber(), 79) << "the caret is not on the note's last line";
    // The caret's rectangle is mapped from the note editor's viewport into the outline's viewport,
    // so it can be tested against the outline's visible area.
    const QRect caret = notes->cursorRect().translated(notes->viewport()->mapTo(view->viewport(), QPoint()));
    EXPECT_TRUE(view->viewport()->rect().contains(caret))
        << "caret at y " << caret.y() << ", the outline shows 0 to " << view->viewport()->height();
}

}  // namespace
