/*
 * Drives the outline's inline editing end to end through real key and mouse events. A fixture
 * opens a shown, active outline window on a fresh list. Each test then adds tasks, shows the list,
 * opens a cell's editor, types and presses keys, and checks the tasks, the undo stack, focus and
 * the editor's state. Effects such as undo names and row changes are read only after settle(), and
 * the pop-up and prediction timers are fired by hand rather than waited on. The tests cover tokens
 * and tags, keyboard moves and indentation, completion, the date and estimate balloons, find, row
 * height and ruling, and how an edit survives resets, moves, deletes and saves; some also write
 * screenshots.
 */
#include "taskviews/gui/tasks_view_editing.h"
#include "controls/gui/balloon_panel.h"
#include "controls/gui/cursor.h"
#include "controls/gui/date_completion_view_controller.h"
#include "controls/gui/date_picker.h"
#include "language/natural_language_value_transformers.h"
#include "model/ordered_collection.h"
#include "model/task_classifier.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/gui/estimate_completion_view_controller.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_find_highlight.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"
#include "tests/support/gui/typing_guard_scope.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using taskviewstest::TasksControllerTest;

// Column numbers of the title and due date cells, used both to choose which cell editTask opens
// and to pick the model index whose rect or data a check reads.
constexpr int kTitle = TDTaskTreeModel::TaskColumn;
constexpr int kDue = TDTaskTreeModel::DueColumn;

// Suggests "/errands" for any title that mentions milk.
class MilkClassifier final : public TDTaskClassifier {
public:
    using TDTaskClassifier::TDTaskClassifier;
    // An empty list means no suggestion. Otherwise the token is built from its marked text, the
    // same form a typed tag token takes inside a title.
    QList<TDToken> suggestedTokensFromTitle(const QString& title) override {
        if (!title.contains(QStringLiteral("milk"), Qt::CaseInsensitive)) return {};
        TDToken token(QStringLiteral("/errands"));
        return {token};
    }
};

// Each test gets an outline view that is shown, active and fixed in size, plus an empty list to
// fill. The helpers wrap the editing controller so test bodies read as a sequence of keys and
// checks.
class TasksViewEditingTest : public taskviewstest::OutlineTest<> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        // Registered so that typed dates and durations such as next fri or 2h can be parsed by the
        // due and estimate cells.
        registerNaturalLanguageValueTransformers();
        openOutline(&window);
        // A fixed size keeps the row widths the same from run to run, and with them where a long
        // title wraps and how tall its row grows.
        view->resize(760, 420);
        view->show();
        // Key clicks and focus checks need the view in the active window; the assertion stops
        // SetUp if the window is never activated.
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        list = newList(QStringLiteral("Errands"));
    }

    void TearDown() override {
        // Tests that install a classifier on the stack leave it set on the library, so it is
        // cleared here after the test body has returned. The library check covers a fixture whose
        // library is already gone.
        if (library()) library()->setTaskClassifier(nullptr);
        OutlineTest::TearDown();
    }

    // Pending model changes are processed before the controller is pointed at the list, so tasks
    // added with addTask appear as rows. Settling afterwards makes those rows exist before a test
    // edits them.
    void show() {
        processChanges();
        controller->setGroup(list);
        settle();
    }

    void settle() { settleOutline(); }

    TDTasksViewEditing& editing() const { return view->editing(); }
    // editor() is whichever cell editor is open and is null when none is; titleEditor() is the
    // title's own editor, which tests still query after editing ends to check that it is hidden.
    TDTasksViewTextView* editor() const { return editing().currentEditor(); }
    TDTaskTitleTextView* titleEditor() const { return editing().titleEditor(); }

    // Opens the given cell, puts the caret at its start or end, and requires the editor to have
    // focus. An ASSERT failing here returns only from this helper, so the calling test goes on.
    void edit(TDTask* task, int column = kTitle, QTextCursor::MoveOperation caret = QTextCursor::End) {
        ASSERT_TRUE(editing().editTask(task, column, false));
        editor()->moveCursor(caret);
        ASSERT_TRUE(editor()->hasFocus());
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to the open editor, or to the outline itself when no editor is open; this is how
        // tests send Return and Space to the outline.
        QWidget* target = editor() ? static_cast<QWidget*>(editor()) : view.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }

    // Sorted so that comparisons do not depend on the order in which tags were attached.
    QStringList tagTitles(TDTask* task) const {
        QStringList titles;
        for (TDGroup* tag : task->tags()) titles << tag->title();
        titles.sort();
        return titles;
    }

    // The directory is created on demand. The save is asserted so that an unwritable path or a
    // missing image format fails the test.
    void saveScreenshot(const QImage& image, const QString& name) {
        QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
        ASSERT_TRUE(image.save(QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR)).filePath(name)));
    }

    TDList* list = nullptr;
};

// Character formats mark only a token's own characters. Return then commits the title and turns
// /work into a tag named work, without the slash, and both changes form one undo step named Edit
// Task. A single undo therefore restores the old title and removes the tag.
TEST_F(TasksViewEditingTest, ATypedTagTokenBecomesATagAndOneUndoTakesTheWholeEditBack) {
    TDTask* task = addTask(list, QStringLiteral("Call"));
    show();
    edit(task);

    QTest::keyClicks(titleEditor(), QStringLiteral(" mom"));
    QTest::keyClicks(titleEditor(), QStringLiteral(" /work"));
    // Typing stays in the editor until the edit ends.
    EXPECT_EQ(task->title(), QStringLiteral("Call"));
    // True because the caret sits right after the unfinished /work token.
    EXPECT_TRUE(titleEditor()->isEditingTag());
    // The token carries its mark in the text.
    QTextCursor cursor(titleEditor()->document());
    // charFormat reads the character before the cursor. The length of "Call mom /wo" is 12, so
    // this reads the o inside /work; position 3 below reads the second l of Call.
    cursor.setPosition(int(QStringLiteral("Call mom /wo").size()));
    EXPECT_TRUE(cursor.charFormat().boolProperty(TDTokenProperty));
    cursor.setPosition(3);
    EXPECT_FALSE(cursor.charFormat().boolProperty(TDTokenProperty));

    press(Qt::Key_Return);
    EXPECT_FALSE(editing().isEditing());
    EXPECT_EQ(task->title(), QStringLiteral("Call mom /work"));
    EXPECT_EQ(tagTitles(task), QStringList{QStringLiteral("work")});
    settle();
    // Read after settle, so the top undo entry is the committed edit and not something left from
    // setup.
    EXPECT_EQ(undoName(), QStringLiteral("Edit Task"));

    manager->undoManager()->undo();
    settle();
    EXPECT_EQ(task->title(), QStringLiteral("Call"));
    EXPECT_TRUE(tagTitles(task).isEmpty());
}

// Ctrl+Z inside the editor undoes its own typing. The typed " trip" is gone, while the library's
// undo state and the stored title stay as they were before editing began.
TEST_F(TasksViewEditingTest, TypingUndoStaysInTheEditor) {
    TDTask* task = addTask(list, QStringLiteral("Plan"));
    show();
    // Captured after show(), so the comparison ignores whatever undo entries setup left behind.
    const bool couldUndo = manager->undoManager()->canUndo();
    edit(task);
    QTest::keyClicks(titleEditor(), QStringLiteral(" trip"));
    QTest::keyClick(titleEditor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Plan"));
    // The library heard nothing of it.
    EXPECT_EQ(manager->undoManager()->canUndo(), couldUndo);
    EXPECT_EQ(task->title(), QStringLiteral("Plan"));
}

// Walks through the Return keys. Plain Return commits; Return on the outline inserts a sibling
// after the selection; Ctrl+Return commits and inserts the next sibling; Shift+Return adds a
// subtask of the task being edited.
TEST_F(TasksViewEditingTest, ReturnCommitsAndReturnAgainAddsATaskBelow) {
    TDTask* first = addTask(list, QStringLiteral("First"));
    TDTask* last = addTask(list, QStringLiteral("Last"));
    show();
    edit(first);
    QTest::keyClicks(titleEditor(), QStringLiteral(" step"));
    press(Qt::Key_Return);
    EXPECT_EQ(first->title(), QStringLiteral("First step"));
    // Asserted because the next Return must reach the outline and not an editor.
    ASSERT_FALSE(editing().isEditing());

    // On the outline Return adds a task after the selected one and edits its title.
    press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(editing().isEditing());
    TDTask* added = editing().editedTask();
    // last stays at the end, so the task is inserted after the selected row rather than appended.
    EXPECT_EQ(list->orderedTasks()->objectsAs<TDTask>(), (QList<TDTask*>{first, added, last}));
    EXPECT_EQ(undoName(), QStringLiteral("New Task"));
    QTest::keyClicks(titleEditor(), QStringLiteral("Middle"));

    // Ctrl+Return commits and adds the next one at once; Shift+Return a subtask.
    press(Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(added->title(), QStringLiteral("Middle"));
    TDTask* below = editing().editedTask();
    // below must be a new task; if it were added, Ctrl+Return would not have started a new one.
    ASSERT_TRUE(below && below != added);
    EXPECT_EQ(list->orderedTasks()->objectsAs<TDTask>(), (QList<TDTask*>{first, added, below, last}));
    press(Qt::Key_Return, Qt::ShiftModifier);
    settle();
    TDTask* child = editing().editedTask();
    ASSERT_TRUE(child);
    // The child's parent is below, the task that was being edited when Shift+Return was pressed.
    EXPECT_EQ(child->parentTask(), below);
}

// Esc ends the editing and gives the outline the keyboard: the typed title is kept, a typed date given up.
TEST_F(TasksViewEditingTest, EscapeKeepsATypedTitleAndGivesUpATypedDate) {
    TDTask* task = addTask(list, QStringLiteral("Water plants"));
    // A due date is set first so the check after Escape can show it unchanged.
    const QDateTime due(QDate(2026, 12, 10), QTime(0, 0));
    task->setDueDate(due);
    show();
    edit(task);
    QTest::keyClicks(titleEditor(), QStringLiteral(" twice"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(editing().isEditing());
    EXPECT_EQ(task->title(), QStringLiteral("Water plants twice"));
    EXPECT_TRUE(view->hasFocus());

    edit(task, kDue);
    // Selecting all makes the typed text replace the stored date text instead of being appended to
    // it.
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("next fri"));
    // Fires the pop-up timer at once, so the date balloon is already showing when Escape arrives;
    // Escape must close the balloon as well as end editing.
    editing().firePopUpTimer();
    ASSERT_TRUE(editing().datePanel() && editing().datePanel()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(editing().isEditing());
    EXPECT_FALSE(editing().datePanel()->isVisible());
    EXPECT_EQ(task->dueDate(), due);
    EXPECT_TRUE(view->hasFocus());
}

// Tab indents the edited task under the sibling above it and carries the uncommitted title text
// with it; Shift+Tab outdents it. Each move is its own named undo step, and editing continues on
// the moved task.
TEST_F(TasksViewEditingTest, TabIndentsAndShiftTabOutdentsTheEditedTask) {
    TDTask* first = addTask(list, QStringLiteral("Trip"));
    TDTask* second = addTask(list, QStringLiteral("Book"));
    TDTask* third = addTask(list, QStringLiteral("Pack"));
    show();
    edit(second, kTitle, QTextCursor::Start);
    QTest::keyClicks(titleEditor(), QStringLiteral("Go "));
    // Tab is pressed with the caret at the start of the title.
    titleEditor()->moveCursor(QTextCursor::Start);

    press(Qt::Key_Tab);
    settle();
    EXPECT_EQ(second->parentTask(), first);
    // The title typed before the move went with it, and editing goes on at its start.
    EXPECT_EQ(second->title(), QStringLiteral("Go Book"));
    EXPECT_EQ(undoName(), QStringLiteral("Indent"));
    ASSERT_EQ(editing().editedTask(), second);
    EXPECT_TRUE(editor()->isCaretAtStart());

    // The third task now follows the indented one; Shift-Tab makes it a sibling again.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(second->parentTask(), nullptr);
    EXPECT_EQ(list->orderedTasks()->objectsAs<TDTask>(), (QList<TDTask*>{first, second, third}));
    EXPECT_EQ(undoName(), QStringLiteral("Outdent"));
    EXPECT_EQ(editing().editedTask(), second);

    // The first task has nothing to go under: Tab moves to the next cell instead.
    edit(first, kTitle, QTextCursor::Start);
    press(Qt::Key_Tab);
    EXPECT_EQ(first->parentTask(), nullptr);
    EXPECT_EQ(editing().editedTask(), first);
    // Any column after the title passes, since which cell comes next depends on the columns shown.
    EXPECT_GT(editing().editedColumn(), kTitle);
}

// Arrow keys commit and move the editor. Down and Up change rows and keep the column; Up on the
// first row stays put. Right at the end of the text, or Left at its start, crosses into the
// neighbouring cell with the caret at the near edge.
TEST_F(TasksViewEditingTest, ArrowsMoveEditingBetweenRowsAndCells) {
    TDTask* upper = addTask(list, QStringLiteral("Upper task"));
    TDTask* lower = addTask(list, QStringLiteral("Lower"));
    show();
    edit(upper);
    QTest::keyClicks(titleEditor(), QStringLiteral("!"));

    // Down commits and edits the row below; the pointer hides until the mouse moves.
    press(Qt::Key_Down);
    EXPECT_EQ(upper->title(), QStringLiteral("Upper task!"));
    ASSERT_EQ(editing().editedTask(), lower);
    EXPECT_EQ(editing().editedColumn(), kTitle);
    // Moving by keyboard hides the mouse pointer. The move below must bring the pointer back, and
    // reallyStaysHiddenUntilMouseMoves is expected to be false.
    EXPECT_TRUE(TDCursor::isHidden());
    EXPECT_FALSE(TDCursor::reallyStaysHiddenUntilMouseMoves());
    QTest::mouseMove(view->viewport(), QPoint(5, 5));
    EXPECT_FALSE(TDCursor::isHidden());

    // Up from the first editable row stays, at the start of the line.
    press(Qt::Key_Up);
    ASSERT_EQ(editing().editedTask(), upper);
    // A second Up from the top row keeps the same task and puts the caret at the line's start.
    press(Qt::Key_Up);
    EXPECT_EQ(editing().editedTask(), upper);
    EXPECT_TRUE(editor()->isCaretAtStart());

    // Right at the end of the title goes to the next cell, Left at its start comes back.
    editor()->moveCursor(QTextCursor::End);
    press(Qt::Key_Right);
    ASSERT_EQ(editing().editedTask(), upper);
    const int next = editing().editedColumn();
    EXPECT_GT(next, kTitle);
    EXPECT_TRUE(editor()->isCaretAtStart());
    press(Qt::Key_Left);
    EXPECT_EQ(editing().editedColumn(), kTitle);
    EXPECT_TRUE(editor()->isCaretAtEnd());
}

// Backspace on a title that is already empty deletes the task and reopens the row above with the
// caret at its end. On the first row the same keys leave the task in place.
TEST_F(TasksViewEditingTest, BackspaceInAnEmptyTitleDeletesTheTaskAndEditsTheOneAbove) {
    TDTask* kept = addTask(list, QStringLiteral("Keep"));
    TDTask* emptied = addTask(list, QStringLiteral("x"));
    show();
    edit(emptied);
    press(Qt::Key_Backspace);  // the last character
    ASSERT_TRUE(titleEditor()->editedText().isEmpty());
    // This second Backspace finds the title empty and deletes the task.
    press(Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(emptied->isDeleted());
    ASSERT_EQ(editing().editedTask(), kept);
    EXPECT_TRUE(editor()->isCaretAtEnd());

    // In the first row nothing is deleted.
    titleEditor()->selectAll();
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(kept->isDeleted());
}

TEST_F(TasksViewEditingTest, BackspaceAndDeleteTakeATokenWholeButLettersJustTyped) {
    struct Case {
        const char* title;
        const char* caretBefore;  // the caret goes before this text; null: at the end
        const char* typed;
        std::vector<Qt::Key> keys;
        const char* expected;
    };
    // Each case types into a title and presses keys. A stored token, including a multi-word one
    // such as /several words/, goes with one key, while a token being typed loses one letter per
    // key. For example, "Call /work" with two Backspaces loses the token and then the space,
    // ending as "Call".
    const Case cases[] = {
        {"Call /work", nullptr, "", {Qt::Key_Backspace}, "Call "},
        {"Call /work", nullptr, "", {Qt::Key_Backspace, Qt::Key_Backspace}, "Call"},
        {"Plan /several words/ trip", " trip", "", {Qt::Key_Backspace}, "Plan  trip"},
        {"/home now", "/home", "", {Qt::Key_Delete}, " now"},
        {"Ask @phone", "@phone", "", {Qt::Key_Delete}, "Ask "},
        // Letters go one by one where the user is typing, also after the first one deleted.
        {"Call", nullptr, " /wor", {Qt::Key_Backspace}, "Call /wo"},
        {"Call", nullptr, " /wor", {Qt::Key_Backspace, Qt::Key_Backspace}, "Call /w"},
        // A letter next to a token is no token.
        {"Call /work x", nullptr, "", {Qt::Key_Backspace}, "Call /work "},
    };
    TDTask* task = addTask(list, QStringLiteral("Task"));
    show();
    // One task is reused for every case. Its title is set again before each case and the edit is
    // ended after it, so no case starts inside the previous one's editor.
    for (const Case& c : cases) {
        task->setTitle(QString::fromUtf8(c.title));
        settle();
        // The keys go to the editor itself: a completion list left open may hold the keyboard.
        ASSERT_TRUE(editing().editTask(task, kTitle, false));
        titleEditor()->moveCursor(QTextCursor::End);
        if (c.caretBefore) {
            QTextCursor caret = titleEditor()->textCursor();
            // Puts the caret at the first occurrence of caretBefore. For "Ask @phone" that is
            // position 4, just before the @, so Delete acts on the token.
            caret.setPosition(int(QString::fromUtf8(c.title).indexOf(QString::fromUtf8(c.caretBefore))));
            titleEditor()->setTextCursor(caret);
        }
        QTest::keyClicks(titleEditor(), QString::fromUtf8(c.typed));
        for (Qt::Key key : c.keys) press(key);
        // The title and typed text streamed after the check name the failing case.
        EXPECT_EQ(titleEditor()->editedText(), QString::fromUtf8(c.expected)) << c.title << " " << c.typed;
        editing().endEditing(false);
    }
}

TEST_F(TasksViewEditingTest, TheEditedRowGrowsWithTheTitlesLinesAndShrinksBack) {
    TDTask* task = addTask(list, QStringLiteral("Short"));
    TDTask* below = addTask(list, QStringLiteral("Below"));
    show();
    // Indexes are taken in the title column, whose rect is the one measured and compared with the
    // editor's geometry.
    const QModelIndex row = model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(kTitle);
    const QModelIndex next = model->indexForItem(TDTaskRowItem::task(below)).siblingAtColumn(kTitle);
    // Rows are measured as they are painted.
    view->grab();
    settle();
    const int oneLine = view->visualRect(row).height();
    edit(task);
    // The phrase is repeated six times, giving a title far wider than the 760-pixel view, so it
    // wraps onto several lines.
    QTest::keyClicks(titleEditor(), QString(QStringLiteral(" and a much longer title")).repeated(6));
    const int grown = view->visualRect(row).height();
    // Requiring more than 10 extra pixels rules out small changes in height that are not added
    // lines.
    EXPECT_GT(grown, oneLine + 10);
    EXPECT_GE(view->visualRect(row).bottom(), titleEditor()->geometry().bottom());
    // The row below makes room for the editor.
    EXPECT_GE(view->visualRect(next).top(), titleEditor()->geometry().bottom());

    titleEditor()->selectAll();
    QTest::keyClicks(titleEditor(), QStringLiteral("Short again"));
    // Replacing the text with a short one brings the row back to one line while editing is still
    // going on.
    EXPECT_EQ(view->visualRect(row).height(), oneLine);
    press(Qt::Key_Escape);
    settle();
    // Escape keeps the short title, so the row stays one line high after the editor is gone.
    EXPECT_EQ(view->visualRect(row).height(), oneLine);

    // Kept as the editing ends, a long title keeps its row tall.
    edit(task);
    QTest::keyClicks(titleEditor(), QString(QStringLiteral(" and a much longer title")).repeated(6));
    press(Qt::Key_Escape);
    settle();
    EXPECT_GT(view->visualRect(row).height(), oneLine + 10);
}

TEST_F(TasksViewEditingTest, APredictedTagIsAcceptedWithTabAndRemovedByTyping) {
    MilkClassifier classifier(library());
    // The classifier lives on this test's stack; TearDown removes it from the library.
    library()->setTaskClassifier(&classifier);
    TDTask* task = addTask(list, QStringLiteral("Buy"));
    show();
    edit(task);

    QTest::keyClicks(titleEditor(), QStringLiteral(" milk"));
    // Typing schedules a prediction instead of running it at once; firing the timer by hand runs
    // it now.
    ASSERT_TRUE(titleEditor()->isPredictionPending());
    titleEditor()->firePredictionTimer();
    // The predicted token is shown in the text but is not part of the edited text until it is
    // accepted: toPlainText contains /errands, editedText does not.
    EXPECT_EQ(titleEditor()->toPlainText(), QStringLiteral("Buy milk /errands"));
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Buy milk"));

    // Another keystroke takes the suggestion away.
    QTest::keyClicks(titleEditor(), QStringLiteral("s"));
    EXPECT_FALSE(titleEditor()->hasPredictedTokens());
    // Deleting the s makes milk the last word again; the prediction returns only once its timer
    // has fired.
    press(Qt::Key_Backspace);
    titleEditor()->firePredictionTimer();
    ASSERT_TRUE(titleEditor()->hasPredictedTokens());

    // While a prediction is showing, Tab accepts it instead of moving to the next cell, as the
    // column check confirms.
    press(Qt::Key_Tab);
    EXPECT_FALSE(titleEditor()->hasPredictedTokens());
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Buy milk /errands"));
    EXPECT_TRUE(titleEditor()->isCaretAtEnd());
    EXPECT_EQ(editing().editedColumn(), kTitle);

    press(Qt::Key_Return);
    EXPECT_EQ(task->title(), QStringLiteral("Buy milk /errands"));
    EXPECT_EQ(tagTitles(task), QStringList{QStringLiteral("errands")});
}

// Completions leave out home, which the task already carries, and match without regard to case, as
// Hobby shows. An @ query asks for the tags named with a leading @ and returns them without it,
// while a / query lists only the others. The two / queries expect the same two tags in different
// orders.
TEST_F(TasksViewEditingTest, CompletionListsTheTagsTheTaskLacks) {
    tag(QStringLiteral("home"));
    tag(QStringLiteral("house repairs"));
    tag(QStringLiteral("Hobby"));
    tag(QStringLiteral("@office"));
    TDTask* task = addTask(list, QStringLiteral("Fix /home"));
    show();
    edit(task);
    EXPECT_EQ(editing().completions(editor(), QStringLiteral("/ho")),
              (QStringList{QStringLiteral("house repairs"), QStringLiteral("Hobby")}));
    EXPECT_EQ(editing().completions(editor(), QStringLiteral("/")),
              (QStringList{QStringLiteral("Hobby"), QStringLiteral("house repairs")}));
    EXPECT_EQ(editing().completions(editor(), QStringLiteral("@of")), QStringList{QStringLiteral("office")});
}

TEST_F(TasksViewEditingTest, TypingAMarkerOpensTheCompletionListAndAChoiceBecomesAToken) {
    tag(QStringLiteral("house repairs"));
    tag(QStringLiteral("@at home"));
    TDTask* task = addTask(list, QStringLiteral("Fix"));
    show();
    edit(task);
    QTest::keyClicks(titleEditor(), QStringLiteral(" /ho"));
    // Emitting activated chooses the entry without clicking in the popup.
    QCompleter* completer = titleEditor()->completer();
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionModel()->index(0, 0).data().toString(), QStringLiteral("house repairs"));
    Q_EMIT completer->activated(QStringLiteral("house repairs"));
    // A multi-word tag gets a closing slash so the token ends after repairs. Choosing an entry
    // finishes the token, so isEditingTag turns false.
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Fix /house repairs/"));
    EXPECT_FALSE(titleEditor()->isEditingTag());

    // A context of several words gets the slashes around it.
    QTest::keyClicks(titleEditor(), QStringLiteral(" @at"));
    ASSERT_TRUE(completer->popup()->isVisible());
    Q_EMIT completer->activated(QStringLiteral("at home"));
    // The context's @ goes inside the slashes, giving /@at home/.
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Fix /house repairs/ /@at home/"));
    // The popup is hidden first so that Return reaches the editor and commits, instead of being
    // taken by the list.
    completer->popup()->hide();
    press(Qt::Key_Return);
    EXPECT_EQ(tagTitles(task), (QStringList{QStringLiteral("@at home"), QStringLiteral("house repairs")}));
}

TEST_F(TasksViewEditingTest, AClickOnAnotherRowCommitsTheTitleBeforeTheSelectionMoves) {
    TDTask* edited = addTask(list, QStringLiteral("Edited"));
    TDTask* other = addTask(list, QStringLiteral("Other"));
    show();
    edit(edited);
    QTest::keyClicks(titleEditor(), QStringLiteral(" now"));
    const QRect row =
        view->visualRect(model->indexForItem(TDTaskRowItem::task(other)).siblingAtColumn(kTitle));
    // The click lands in the middle of the other row's title cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_FALSE(editing().isEditing());
    EXPECT_EQ(edited->title(), QStringLiteral("Edited now"));
    EXPECT_EQ(controller->selection(), QList<TDTask*>{other});
}

TEST_F(TasksViewEditingTest, TheEstimateBalloonOpensFromTheTypedDuration) {
    TDTask* task = addTask(list, QStringLiteral("Write"));
    show();
    ASSERT_TRUE(editing().editTask(task, TDTaskTreeModel::EstimateColumn, true));
    QTest::keyClicks(editor(), QStringLiteral("2h"));
    editing().firePopUpTimer();
    ASSERT_TRUE(editing().estimatePanel() && editing().estimatePanel()->isVisible());
    auto* content =
        qobject_cast<TDEstimateCompletionViewController*>(editing().estimatePanel()->viewController());
    ASSERT_TRUE(content);
    // The test expects a typed 2h to place the slider at position 3.
    EXPECT_DOUBLE_EQ(content->position(), 3);
    // Slider values are positions times kStepsPerUnit, so this sets position 9.5.
    content->slider()->setValue(int(9.5 * TDEstimateCompletionViewController::kStepsPerUnit));
    // changeTime(true) applies the value and ends editing; the expected 43200 seconds equals
    // twelve hours.
    content->changeTime(true);
    EXPECT_FALSE(editing().isEditing());
    EXPECT_DOUBLE_EQ(task->estimatedTime(), 43200);
    settle();
    EXPECT_EQ(undoName(), QStringLiteral("Change Estimated Time"));
}

TEST_F(TasksViewEditingTest, TheDateBalloonFollowsTheTypedDateAndAClickSetsTheDueDate) {
    TDTask* task = addTask(list, QStringLiteral("Report"));
    show();
    // Asserted first because the test edits the due cell and needs it visible.
    ASSERT_FALSE(view->isColumnHidden(kDue));
    edit(task, kDue);
    // The clock stands on Wednesday 9 December: "next fri" is the Friday of this week.
    QTest::keyClicks(editor(), QStringLiteral("next fri"));
    // The balloon waits on the pop-up timer; firing the timer shows the balloon at once.
    ASSERT_TRUE(editing().isBalloonPending());
    editing().firePopUpTimer();
    TDBalloonPanel* balloon = editing().datePanel();
    ASSERT_TRUE(balloon && balloon->isVisible());
    auto* content = qobject_cast<TDDateCompletionViewController*>(balloon->viewController());
    ASSERT_TRUE(content);
    const QDate expected(2026, 12, 11);
    EXPECT_EQ(content->datePicker()->dateValue(), expected);
    // The picker scrolls so that the parsed date's row is its top row.
    EXPECT_EQ(content->datePicker()->topRow(), ODLDatePickerGeometry::rowForDate(expected));

    // Typing on updates the open balloon.
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("dec 24"));
    // With the balloon already open, typing updates it directly and schedules no new pop-up.
    EXPECT_FALSE(editing().isBalloonPending());
    EXPECT_EQ(content->datePicker()->dateValue(), QDate(2026, 12, 24));

    // A click on the 23rd sets it and ends the edit.
    const QDate picked(2026, 12, 23);
    // rectOfDay gives the day's cell in picker coordinates. An empty rect would leave the click
    // below with nowhere to land.
    const QRect day = content->datePicker()->rectOfDay(picked);
    ASSERT_FALSE(day.isEmpty());
    QTest::mouseClick(content->datePicker(), Qt::LeftButton, {}, day.center());
    EXPECT_FALSE(editing().isEditing());
    // The due date is the picked day at midnight.
    EXPECT_EQ(task->dueDate(), QDateTime(picked, QTime(0, 0)));
    settle();
    EXPECT_EQ(undoName(), QStringLiteral("Change Due Date"));
    EXPECT_FALSE(balloon->isVisible());
}

TEST_F(TasksViewEditingTest, ABalloonValueGoesToTheTaskItWasOpenedFor) {
    TDTask* first = addTask(list, QStringLiteral("First"));
    TDTask* second = addTask(list, QStringLiteral("Second"));
    show();
    edit(first, kDue);
    QTest::keyClicks(editor(), QStringLiteral("tomorrow"));
    editing().firePopUpTimer();
    auto* content = qobject_cast<TDDateCompletionViewController*>(editing().datePanel()->viewController());
    ASSERT_TRUE(content);
    // Editing has moved on to another task when the balloon answers.
    ASSERT_TRUE(editing().editTask(second, kTitle, false));
    // The balloon's content calls back here. The value goes to the first task, the one the balloon
    // was opened for, even though the editor now belongs to the second task.
    editing().completionViewController(content, QDateTime(QDate(2026, 12, 30), QTime(0, 0)), true);
    EXPECT_EQ(first->dueDate(), QDateTime(QDate(2026, 12, 30), QTime(0, 0)));
    // second never had a due date, so an invalid one shows nothing was written to it.
    EXPECT_FALSE(second->dueDate().isValid());
}

// Without an editor a find only shows its match, on the overlay over the title: the outline keeps the
// keyboard. It goes on within the title shown, then to the next titles, and wraps around.
TEST_F(TasksViewEditingTest, FindShowsItsMatchesOnTheOverlayWithoutEditing) {
    TDTask* a = addTask(list, QStringLiteral("Buy milk, more milk"));
    addTask(list, QStringLiteral("Call Bob"));
    TDTask* c = addTask(list, QStringLiteral("Milkshake"));
    show();
    controller->setSelection({a});
    view->setFocus();
    // Each step is one findString call and the match it should give. In "Buy milk, more milk" the
    // matches start at 4 and 15, Milkshake matches at 0 without regard to case, and Call Bob has
    // none. Forward finds 4, then 15, then Milkshake, then wraps to 4. Backward from there wraps
    // to Milkshake, then goes to 15, the last match in the title above.
    const struct {
        bool backwards;
        TDTask* task;
        int start;
    } steps[] = {
        {false, a, 4}, {false, a, 15}, {false, c, 0}, {false, a, 4},  // on, then round to the first
        {true, c, 0},                                                 // back past the start: the last
        {true, a, 15},                                                // the title's last match first
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(editing().findString(QStringLiteral("milk"), step.backwards)) << step.start;
        const TDTasksViewFindHighlight* overlay = editing().findHighlight();
        ASSERT_TRUE(overlay && overlay->isShown());
        EXPECT_EQ(overlay->matchedTask(), step.task) << step.start;
        EXPECT_EQ(overlay->matchedRow(),
                  view->rowForItem(model->indexForItem(TDTaskRowItem::task(step.task))));
        EXPECT_EQ(overlay->selectionStart(), step.start);
        // Each match spans the four letters of milk.
        EXPECT_EQ(overlay->selectionEnd(), step.start + 4);
        EXPECT_EQ(controller->selection(), QList<TDTask*>{step.task});
        EXPECT_FALSE(editing().isEditing());
        EXPECT_TRUE(view->hasFocus());
        EXPECT_FALSE(overlay->matchesTextView()->hasFocus());
    }
    // A string found nowhere returns false, and none of the finds changed the title.
    EXPECT_FALSE(editing().findString(QStringLiteral("nowhere"), false));
    EXPECT_EQ(a->title(), QStringLiteral("Buy milk, more milk"));
}

TEST_F(TasksViewEditingTest, TheFindOverlayGoesWhenTheRowsOrTheWindowChange) {
    TDTask* a = addTask(list, QStringLiteral("Buy milk"));
    TDTask* b = addTask(list, QStringLiteral("Call Bob"));
    show();
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the selection is set", [&] { controller->setSelection({b}); }},
        {"the rows reload", [&] { controller->reload(); }},
        {"a task is added", [&] { addTask(list, QStringLiteral("Feed the cat")); }},
        {"the outline is resized", [&] { view->resize(view->width() - 40, view->height()); }},
        {"the found title is edited", [&] { editing().editTask(a, kTitle, false); }},
        {"the window stops being active",
         [&] {
             // A second top-level widget takes activation away from the outline; it is destroyed
             // as the lambda returns.
             QWidget other;
             other.show();
             QApplication::setActiveWindow(&other);
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
    };
    for (const auto& entry : cases) {
        // Each case starts from the same state: no editor open, the outline active again and the
        // first task selected. A find then shows the overlay before the action under test runs.
        editing().endEditing(true);
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        controller->setSelection({a});
        ASSERT_TRUE(editing().findString(QStringLiteral("milk"), false)) << entry.what;
        ASSERT_TRUE(editing().findHighlight()->isShown()) << entry.what;
        entry.act();
        settle();
        EXPECT_FALSE(editing().findHighlight()->isShown()) << entry.what;
        EXPECT_FALSE(editing().findHighlight()->matchesTextView()->isVisible()) << entry.what;
        // -1 means the overlay no longer has a matched row.
        EXPECT_EQ(editing().findHighlight()->matchedRow(), -1) << entry.what;
    }
}

// While a title is edited the match is shown in its editor.
TEST_F(TasksViewEditingTest, FindWhileEditingSelectsTheMatchInTheEditor) {
    TDTask* a = addTask(list, QStringLiteral("Buy milk"));
    addTask(list, QStringLiteral("Call Bob"));
    TDTask* c = addTask(list, QStringLiteral("Milkshake"));
    show();
    edit(a, kTitle, QTextCursor::Start);
    EXPECT_TRUE(editing().findString(QStringLiteral("milk"), false));
    EXPECT_EQ(editing().editedTask(), a);
    EXPECT_EQ(titleEditor()->textCursor().selectedText(), QStringLiteral("milk"));
    // The second find passes the match in the edited title, skips Call Bob, and moves the editor
    // to Milkshake. The selected text keeps the title's case, Milk.
    EXPECT_TRUE(editing().findString(QStringLiteral("milk"), false));
    EXPECT_EQ(editing().editedTask(), c);
    EXPECT_EQ(titleEditor()->textCursor().selectedText(), QStringLiteral("Milk"));
    // With an editor open the match is shown in the editor, so the overlay is not shown.
    EXPECT_FALSE(editing().findHighlight() && editing().findHighlight()->isShown());
}

TEST_F(TasksViewEditingTest, ASaveEndsTheEditFirst) {
    const testsupport::TypingGuardScope typingGuard(*manager);
    TDTask* task = addTask(list, QStringLiteral("Draft"));
    show();
    edit(task);
    QTest::keyClicks(titleEditor(), QStringLiteral(" letter"));
    // Committing through the editor registry returns true, ends editing and writes the typed
    // title.
    EXPECT_TRUE(manager->editorRegistry().commitEditing());
    EXPECT_FALSE(editing().isEditing());
    EXPECT_EQ(task->title(), QStringLiteral("Draft letter"));
    // The save, not the person, ended the editing: the keys typed on were the title's.
    view->selectItem(model->indexForItem(TDTaskRowItem::task(task)));
    // Space reaches the outline with the task selected; the task staying incomplete is what the
    // assertion message treats as the key not acting on the outline.
    QTest::keyClick(view.get(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(task->isCompleted()) << "a key meant for the title acted on the outline";
}

// A sync merges whenever its answer comes: the rows it resets keep the title being typed, and a task
// it deletes ends the editing without writing to it.
TEST_F(TasksViewEditingTest, RowsResetUnderTheEditKeepItAndADeletedTaskEndsItHoldingTheKeys) {
    const testsupport::TypingGuardScope typingGuard(*manager);
    TDTask* first = addTask(list, QStringLiteral("Draft"));
    TDTask* second = addTask(list, QStringLiteral("Call"));
    show();
    edit(first);
    QTest::keyClicks(titleEditor(), QStringLiteral(" let"));
    TDOrderedCollection* rows = list->orderedTasks();
    // Emitting both signals by hand resets the list's rows without changing them, as a merged sync
    // would.
    Q_EMIT rows->aboutToBeReset();
    Q_EMIT rows->wasReset();
    settle();
    ASSERT_TRUE(editing().isEditing()) << "the reset ended the editing";
    EXPECT_EQ(editing().editedTask(), first);
    EXPECT_TRUE(titleEditor()->hasFocus());
    const QModelIndex row = model->indexForItem(TDTaskRowItem::task(first)).siblingAtColumn(kTitle);
    // The editor still covers its row's rect after the reset.
    EXPECT_TRUE(view->visualRect(row).intersects(titleEditor()->geometry()));
    QTest::keyClicks(titleEditor(), QStringLiteral("ter"));
    press(Qt::Key_Return);
    EXPECT_EQ(first->title(), QStringLiteral("Draft letter"));

    edit(second);
    QTest::keyClicks(titleEditor(), QStringLiteral(" back"));
    // Deleting the task being edited must end editing without writing " back" into it.
    second->deleteObject();
    settle();
    EXPECT_FALSE(editing().isEditing()) << "the editor stayed on a deleted task";
    EXPECT_FALSE(titleEditor()->isVisible());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(second->title(), QStringLiteral("Call"));
    // The keys typed on were the title's: Space does not complete the task now selected.
    view->selectItem(model->indexForItem(TDTaskRowItem::task(first)));
    QTest::keyClick(view.get(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(first->isCompleted()) << "a key meant for the title acted on the outline";
}

// What a sync or the day's change does to the task being typed moves nothing under the person: its row
// stays where it stood and keeps the keys until the editing ends, then the whole title is written and
// the row follows its task.
TEST_F(TasksViewEditingTest, TheEditedRowStaysWhereverItsTaskGoesUntilTheEditingEnds) {
    struct Case {
        const char* name;
        std::function<void(TDTask*)> change;
    };
    TDTag* work = tag(QStringLiteral("work"));
    TDList* elsewhere = newList(QStringLiteral("Home"));
    // Each case changes the typed task in a way that would move its row or drop it from view: into
    // another list, under a parent in that list, out of the work tag filter, or through the reload
    // after the day changes.
    const std::vector<Case> cases = {
        {"moved to another list",
         [&](TDTask* task) { ASSERT_TRUE(elsewhere->orderedTasks()->addObject(task).ok()); }},
        {"made a subtask elsewhere",
         [&](TDTask* task) {
             ASSERT_TRUE(addTask(elsewhere, QStringLiteral("Parent"))->orderedTasks()->addObject(task).ok());
         }},
        {"out of the tag filter", [&](TDTask* task) { task->removeTagsObject(work); }},
        {"the day's reload", [&](TDTask*) { controller->reloadAfterDateChange(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDTask* above = addTask(list, QStringLiteral("Above"));
        TDTask* typed = addTask(list, QStringLiteral("Draft"));
        TDTask* below = addTask(list, QStringLiteral("Below"));
        // All three tasks carry work so the filter shows them all, and removing the tag is what
        // takes typed out of it.
        for (TDTask* task : {above, typed, below}) task->addTagsObject(work);
        show();
        controller->setFilterTags({work});
        settle();
        const QString stored = typed->title();  // the tag's token is in it
        edit(typed);
        QTest::keyClicks(titleEditor(), QStringLiteral(" the le"));
        // editedRow is a view row number. The checks below require it unchanged and require the
        // row just above it to still hold above.
        const int rowBefore = editing().editedRow();
        c.change(typed);
        settle();
        ASSERT_TRUE(editing().isEditing()) << "the change ended the editing";
        EXPECT_TRUE(titleEditor()->hasFocus());
        EXPECT_EQ(editing().editedRow(), rowBefore) << "the row moved under the editor";
        const QModelIndex row = model->index(editing().editedRow() - 1, kTitle);
        EXPECT_EQ(row.data(TDTaskTreeModel::TaskRole).value<TDTask*>(), above);
        // Space and j act on the outline, never while the title has the keys.
        QTest::keyClicks(titleEditor(), QStringLiteral("tter j"));
        press(Qt::Key_Return);
        settle();
        // The stored title plus all the text typed across the change is written once Return ends
        // editing.
        EXPECT_EQ(typed->title(), stored + QStringLiteral(" the letter j"));
        for (TDTask* task : {above, below}) EXPECT_FALSE(task->isCompleted()) << task->title().toStdString();
        EXPECT_FALSE(typed->isCompleted());
        // Deleting the three tasks and clearing the filter leaves the list empty for the next
        // case.
        for (TDTask* task : {above, typed, below}) task->deleteObject();
        controller->setFilterTags({});
        settle();
    }
}

// Makes the same checks as the estimate balloon test, on a content controller built without any
// editor or panel.
TEST_F(TasksViewEditingTest, TheEstimateSliderReportsItsSeconds) {
    TDEstimateCompletionViewController content;
    content.setStringValue(QStringLiteral("2h"));
    EXPECT_DOUBLE_EQ(content.position(), 3);
    content.slider()->setValue(int(9.5 * TDEstimateCompletionViewController::kStepsPerUnit));
    content.changeTime(true);
    EXPECT_DOUBLE_EQ(content.seconds(), 43200);
}

// While a title is edited a rule, fading out toward the right, parts it from its notes line; none is
// drawn for a row being looked at, nor under an edited title without notes.
TEST_F(TasksViewEditingTest, AnEditedTitleIsRuledOffFromItsNotes) {
    TDTask* tiles = addTask(list, QStringLiteral("Order the bathroom tiles"));
    tiles->setNotesString(QStringLiteral("The blue ones from the shop by the station"));
    TDTask* plain = addTask(list, QStringLiteral("Pay the plumber"));
    show();
    auto* cell = qobject_cast<TDTaskCell*>(view->itemDelegateForColumn(kTitle));
    ASSERT_TRUE(cell);
    // Where the rule goes in the row as it stands (an edited row grows with its editor).
    auto ruleOf = [&](TDTask* task) {
        const QModelIndex index = model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(kTitle);
        QStyleOptionViewItem option;
        option.rect = view->visualRect(index);
        option.widget = view.get();
        return TDTitleSeparatorRect(cell->rowLayout(option, index));
    };
    // A row without notes has no rule even outside editing: its rect is empty.
    EXPECT_TRUE(ruleOf(plain).isEmpty());
    // The row's background is even along the rule's line: only the rule darkens its start.
    auto darkening = [&] {
        const QRectF rule = ruleOf(tiles);
        const QImage image = view->viewport()->grab().toImage();
        return qGray(image.pixel(int(rule.right()) - 1, int(rule.top()))) -
               qGray(image.pixel(int(rule.left()) + 4, int(rule.top())));
    };
    // A difference of fewer than 8 grey levels either way counts as no rule drawn.
    EXPECT_LT(std::abs(darkening()), 8);

    edit(tiles);
    settle();
    // More than 30 levels darker at the left means the rule is drawn.
    EXPECT_GT(darkening(), 30);
    saveScreenshot(view->grab().toImage(), QStringLiteral("title_editor_separator.png"));

    press(Qt::Key_Escape);
    settle();
    EXPECT_LT(std::abs(darkening()), 8);
    // darkening still reads the row with notes, which must show no rule once editing has moved to
    // the task without notes.
    edit(plain);
    settle();
    EXPECT_LT(std::abs(darkening()), 8);
}

// The caret stays drawn the whole time the title is edited, whatever phase a blinking one would be in.
TEST_F(TasksViewEditingTest, TheTitleEditorsCaretDoesNotBlink) {
    TDTask* task = addTask(list, QStringLiteral("Plan"));
    show();
    edit(task);
    const int flashTime = QApplication::cursorFlashTime();
    // With a 40 ms flash time, a blinking caret would go through several on and off phases across
    // six looks taken 15 ms apart.
    QApplication::setCursorFlashTime(40);
    const QRect caret = titleEditor()->cursorRect();
    // Sampling at the caret's x, halfway down its height, hits the caret line itself.
    const QPoint middle(caret.x(), caret.center().y());
    int shown = 0;
    for (int look = 0; look < 6; ++look) {
        QTest::qWait(15);
        // A grey level under 100 counts as the dark caret being drawn.
        if (qGray(titleEditor()->viewport()->grab().toImage().pixel(middle)) < 100) ++shown;
    }
    // The flash time is application-wide, so it is restored before the check.
    QApplication::setCursorFlashTime(flashTime);
    EXPECT_EQ(shown, 6);
}

TEST_F(TasksViewEditingTest, Screenshots) {
    MilkClassifier classifier(library());
    library()->setTaskClassifier(&classifier);
    addTask(list, QStringLiteral("Book the flights /travel"));
    TDTask* task = addTask(list, QStringLiteral("Buy"));
    addTask(list, QStringLiteral("Call mom @phone"));
    show();
    edit(task);
    QTest::keyClicks(titleEditor(), QStringLiteral(" milk"));
    titleEditor()->firePredictionTimer();
    // The suggestion must be present before the capture, or the image would show a plain title.
    ASSERT_TRUE(titleEditor()->hasPredictedTokens());
    saveScreenshot(view->grab().toImage(), QStringLiteral("title_editor_predicted_tag.png"));
    press(Qt::Key_Escape);

    // A title typed past the row's width: the row grows and the rows below make room.
    edit(task);
    QTest::keyClicks(titleEditor(),
                     QStringLiteral(" oat milk, two loaves of rye bread, a dozen eggs, butter, "
                                    "apples for the pie and something for the weekend /errands"));
    saveScreenshot(view->grab().toImage(), QStringLiteral("title_editor_grown_row.png"));
    press(Qt::Key_Escape);

    edit(task, kDue);
    QTest::keyClicks(editor(), QStringLiteral("next fri"));
    editing().firePopUpTimer();
    TDBalloonPanel* balloon = editing().datePanel();
    ASSERT_TRUE(balloon && balloon->isVisible());
    // The outline with the balloon laid over it where it stands on screen.
    QImage image = view->grab().toImage();
    // The view's grab does not include the balloon, so the balloon is grabbed separately. Its
    // geometry is taken as screen coordinates, and subtracting the view's screen origin gives its
    // place relative to the view.
    const QPoint offset = balloon->geometry().topLeft() - view->mapToGlobal(QPoint(0, 0));
    // The canvas is the union of both rects, so a balloon that reaches past any edge of the view
    // still fits.
    const QRect needed = QRect(QPoint(0, 0), image.size()).united(QRect(offset, balloon->size()));
    QImage composed(needed.size(), QImage::Format_ARGB32_Premultiplied);
    // Areas covered by neither image get a light grey fill.
    composed.fill(QColor(236, 236, 236));
    {
        QPainter painter(&composed);
        // Shifting by -needed.topLeft() moves both images when the union starts left of or above
        // the view's origin.
        painter.drawImage(-needed.topLeft(), image);
        painter.drawImage(offset - needed.topLeft(), balloon->grab().toImage());
    }
    saveScreenshot(composed, QStringLiteral("date_balloon.png"));
}

}  // namespace
