// The cards over a list, driven by keys and clicks as a person would, with the flips switched off; and
// a picture of the message of an empty list.
#include "taskviews/gui/cards_view.h"
#include "controls/gui/balloon_panel.h"
#include "language/natural_language_value_transformers.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/gui/card_print_job.h"
#include "taskviews/gui/card_stack.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/card_view_controller.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/priority_box_cell.h"
#include "taskviews/gui/task_info_text_field.h"
#include "taskviews/gui/title_editor.h"
#include "tests/support/gui/touchpad.h"
#include "tests/support/gui/typing_guard_scope.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

using taskviewstest::TasksControllerTest;

// A list "Jobs": A (with A1), B and C, shown as cards in a window.
class CardsViewTest : public TasksControllerTest {
protected:
    // SetUp builds the list "Jobs" with A (holding A1), B and C, shows it as cards with animations
    // off, and gives the view the keyboard.
    void SetUp() override {
        TasksControllerTest::SetUp();
        registerNaturalLanguageValueTransformers();
        // With card animations off, a move finishes within the call, so shown() reflects each key
        // or click at once.
        defaults().setValue(QStringLiteral("cardAnimationEnabled"), false);
        jobs = newList(QStringLiteral("Jobs"));
        TDTask* a = addTask(jobs, QStringLiteral("A"));
        addSubtask(a, QStringLiteral("A1"));
        addTask(jobs, QStringLiteral("B"));
        addTask(jobs, QStringLiteral("C"));
        // The undo stack is emptied after the setup changes are processed. From here on,
        // undoName() and undo() see only the test's own steps.
        processChanges();
        manager->undoManager()->removeAllActions();
        controller->setGroup(jobs);
        // Cards mode is set before the view is built. The view takes the deck by dereference, with
        // no null check.
        controller->setMode(TDTasksMode::Cards);
        view = std::make_unique<TDCardsView>(*controller, *controller->cardDeck());
        view->resize(600, 500);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // key() sends to whatever widget has focus, so the view itself must hold focus for the
        // first keys to reach it.
        view->setFocus();
    }
    void TearDown() override {
        // The view goes first because it holds references into the controller and its deck, which
        // the base teardown then destroys.
        view.reset();
        TasksControllerTest::TearDown();
    }

    TDCardDeck& deck() const { return *controller->cardDeck(); }
    TDCardView& card() const { return *view->frontCardView(); }
    QString shown() const { return deck().task() ? deck().task()->title() : QStringLiteral("<none>"); }
    // A linear scan of all tasks that skips deleted ones and returns the first title match. A
    // deleted task therefore gives nullptr, which the delete checks rely on.
    TDTask* find(const QString& title) {
        for (TDTask* task : library()->allTasks())
            if (!task->isDeleted() && task->title() == title) return task;
        return nullptr;
    }
    // After the undo, processChanges lets the library settle and processEvents lets the view catch
    // up, before the test reads either of them.
    void undo() {
        manager->undoManager()->undo();
        processChanges();
        QCoreApplication::processEvents();
    }
    // Keys go to the current focus widget, not to the view. After an editor takes focus,
    // key(Qt::Key_Return) lands in that editor.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        processChanges();
        QCoreApplication::processEvents();
    }

    TDList* jobs = nullptr;
    std::unique_ptr<TDCardsView> view;
};

TEST_F(CardsViewTest, TheCardShowsTheTaskOverTheStack) {
    EXPECT_EQ(shown(), QStringLiteral("A"));
    EXPECT_EQ(card().titleField()->editedText(), QStringLiteral("A"));
    // A has one subtask, A1, so the label uses the singular.
    EXPECT_EQ(card().subtaskCountLabel()->text(), QStringLiteral("1 subtask"));
    // The cards view shows three cards in its stack.
    EXPECT_EQ(view->stackView()->numberOfCards(), 3);
    EXPECT_TRUE(view->leftButton()->isVisible());
    // A list with tasks has no message field at all; the message field exists only for an empty
    // list.
    EXPECT_EQ(view->messageField(), nullptr);
    // Below the toolbar's band; three rear cards: the card sits 2 points lower than over a full stack.
    EXPECT_EQ(card().geometry(), QRect(70, TDCardsView::kToolbarBandHeight + 22, 460, 380));
}

TEST_F(CardsViewTest, KeysMoveCompleteAndDelete) {
    // L walks the cards in outline order, entering subtasks: A, then A1, then B. H and the right
    // button walk the same order.
    key(Qt::Key_L);
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    key(Qt::Key_Right);
    EXPECT_EQ(shown(), QStringLiteral("B"));
    key(Qt::Key_H);
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    QTest::mouseClick(view->rightButton(), Qt::LeftButton);
    EXPECT_EQ(shown(), QStringLiteral("B"));

    // Space completes the shown task, B, and the deck moves on to the next one, C.
    key(Qt::Key_Space);
    EXPECT_TRUE(find(QStringLiteral("B"))->isCompleted());
    EXPECT_EQ(shown(), QStringLiteral("C"));
    undo();
    EXPECT_TRUE(find(QStringLiteral("B"))->isIncomplete());

    deck().setTask(find(QStringLiteral("B")));
    // Ctrl+Backspace deletes the shown task. find() then returns nullptr because it skips deleted
    // tasks, and the deck moves on to C.
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(find(QStringLiteral("B")), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("C"));
    EXPECT_EQ(undoName(), QStringLiteral("Delete"));
    undo();
    EXPECT_NE(find(QStringLiteral("B")), nullptr);
}

TEST_F(CardsViewTest, ASidewaysSwipeTurnsToTheNextOrThePreviousCard) {
    // Swiped over the card, the gesture reaches the cards view.
    testsupport::touchpadScroll(&card(), -80);
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    testsupport::touchpadScroll(&card(), -80);
    EXPECT_EQ(shown(), QStringLiteral("B"));
    testsupport::touchpadScroll(view.get(), 80);
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    // A sideways mouse wheel is expected to leave the card where it is, on A1.
    testsupport::mouseWheelSideways(view.get(), -2);
    EXPECT_EQ(shown(), QStringLiteral("A1"));
}

TEST_F(CardsViewTest, TheCheckboxCompletesTheCardsTask) {
    deck().setTask(find(QStringLiteral("C")));
    QTest::mouseClick(card().checkboxButton(), Qt::LeftButton);
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("C"))->isCompleted());
    // B is checked as well, to show that the click acted only on the front card's task, C.
    EXPECT_TRUE(find(QStringLiteral("B"))->isIncomplete());
}

TEST_F(CardsViewTest, EditsOnTheCardReachTheLibraryWithUndo) {
    TDTask* b = find(QStringLiteral("B"));
    deck().setTask(b);

    view->editTitle();
    // The title field's whole text is replaced: "B" becomes "Buy milk", not "BBuy milk", so
    // editTitle must select the existing title.
    QTest::keyClicks(card().titleField(), QStringLiteral("Buy milk"));
    key(Qt::Key_Return);
    EXPECT_EQ(b->title(), QStringLiteral("Buy milk"));
    // Return stores the title and gives the keyboard back to the cards view.
    EXPECT_TRUE(view->hasFocus());
    undo();
    EXPECT_EQ(b->title(), QStringLiteral("B"));
    // Undo reaches the card too: the title field shows "B" again, not just the task.
    EXPECT_EQ(card().titleField()->editedText(), QStringLiteral("B"));

    view->editNote();
    QTest::keyClicks(card().notesTextView(), QStringLiteral("Semi-skimmed"));
    // On the notes view, Escape stores what was typed rather than discarding it, as one "Edit
    // Note" step.
    key(Qt::Key_Escape);
    ASSERT_TRUE(b->attributedNotes());
    EXPECT_EQ(b->attributedNotes()->toPlainText(), QStringLiteral("Semi-skimmed"));
    EXPECT_EQ(undoName(), QStringLiteral("Edit Note"));
    undo();
    EXPECT_FALSE(b->attributedNotes() && !b->attributedNotes()->isEmpty());

    QLineEdit* due = card().field(TDCardView::DueField);
    due->setFocus();
    QTest::keyClicks(due, QStringLiteral("tomorrow"));
    // Return in the due field parses "tomorrow" and sets the due date as one undoable step.
    key(Qt::Key_Return);
    EXPECT_EQ(b->dueDate().date(), QDate(2026, 12, 10));
    undo();
    EXPECT_FALSE(b->dueDate().isValid());

    ASSERT_EQ(shown(), QStringLiteral("B"));
    // The signal is emitted directly, so the priority change is tested without opening the pop-up
    // menu.
    Q_EMIT card().priorityPopUpButton()->priorityChosen(1);
    processChanges();
    EXPECT_EQ(b->priority(), 1);
    EXPECT_EQ(undoName(), QStringLiteral("Change Priority"));
    undo();
    EXPECT_EQ(b->priority(), 0);
}

// Each editor on the card holds an edit under way, which a sync leaves standing. When the card's task
// changes under it all the same (the task left the cards), what was typed is stored in its own task, none
// of it in the next card's, and the keys typed on are held instead of acting on the cards.
TEST_F(CardsViewTest, EveryEditorOnTheCardKeepsItsTextWithItsTask) {
    // Kept for the whole test. The checks that Space and L are held after the task changes run
    // under this guard.
    const testsupport::TypingGuardScope typingGuard(*manager);
    // Each row has the editor's name, an opener that returns the widget to type into, the text
    // typed, and a reader of what the task stores. The due reader maps any valid date back to
    // "tomorrow" so that it compares equal to the typed text.
    const struct {
        const char* name;
        std::function<QWidget*()> edit;
        QString typed;
        std::function<QString(TDTask*)> stored;
    } editors[] = {
        {"title",
         [&]() -> QWidget* {
             view->editTitle();
             return card().titleField();
         },
         QStringLiteral("Buy milk"), [](TDTask* task) { return task->title(); }},
        {"note",
         [&]() -> QWidget* {
             view->editNote();
             return card().notesTextView();
         },
         QStringLiteral("Semi-skimmed"),
         [](TDTask* task) {
             return task->attributedNotes() ? task->attributedNotes()->toPlainText() : QString();
         }},
        {"due date",
         [&]() -> QWidget* {
             card().field(TDCardView::DueField)->setFocus();
             return card().field(TDCardView::DueField);
         },
         QStringLiteral("tomorrow"),
         [](TDTask* task) { return task->dueDate().isValid() ? QStringLiteral("tomorrow") : QString(); }},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.name);
        // Looked up again in every round, after the previous round's undo.
        TDTask* b = find(QStringLiteral("B"));
        TDTask* c = find(QStringLiteral("C"));
        ASSERT_TRUE(b && c);
        deck().setTask(b);
        QWidget* typedIn = editor.edit();
        QTest::keyClicks(typedIn, editor.typed);
        // While typing, the registry lists exactly one edited object: B.
        EXPECT_EQ(manager->editorRegistry().editedObjectUIDs(), QSet<QString>{b->uid()});

        // The deck's task changes under the open editor. The typing must be stored into B and none
        // of it into C.
        deck().setTask(c, false);
        processChanges();
        EXPECT_EQ(editor.stored(b), editor.typed);
        EXPECT_EQ(c->title(), QStringLiteral("C"));
        EXPECT_FALSE(c->attributedNotes() && !c->attributedNotes()->isEmpty());
        EXPECT_FALSE(c->dueDate().isValid());
        EXPECT_TRUE(view->hasFocus());
        // After the change, no editor is registered as editing anything.
        EXPECT_TRUE(manager->editorRegistry().editedObjectUIDs().isEmpty());
        // Both keys are held: Space does not complete C, and L does not move the deck off C.
        key(Qt::Key_Space);
        key(Qt::Key_L);
        EXPECT_TRUE(c->isIncomplete()) << "a held key completed the next card's task";
        EXPECT_EQ(shown(), QStringLiteral("C"));
        // Undoes the latest step, the edit stored into B, so the next editor starts from B's own
        // values.
        undo();
        // A second's pause opens the gate again.
        QTest::qWait(1100);
    }
}

// A save nobody at the keyboard asked for (a script's, the one before sleep) stores the card's title and
// note as typed so far and leaves the editor open with its caret: the typing goes on into it.
TEST_F(CardsViewTest, AWriteOfTheEditingStoresTheCardSoFarAndTheTypingGoesOn) {
    TDTask* b = find(QStringLiteral("B"));
    ASSERT_TRUE(b);
    deck().setTask(b);
    view->editNote();
    QTest::keyClicks(card().notesTextView(), QStringLiteral("Semi"));
    // writeEditing stores the text typed so far, "Semi", without ending the editing, so the caret
    // stays in the notes view.
    manager->editorRegistry().writeEditing();
    processChanges();
    ASSERT_TRUE(b->attributedNotes());
    EXPECT_EQ(b->attributedNotes()->toPlainText(), QStringLiteral("Semi"));
    EXPECT_TRUE(card().notesTextView()->hasFocus()) << "the write ended the editing";
    QTest::keyClicks(card().notesTextView(), QStringLiteral("-skimmed"));
    // commitEditing ends the editing and stores the rest: "Semi" plus "-skimmed". It returns true
    // here, when an edit was open.
    EXPECT_TRUE(manager->editorRegistry().commitEditing());
    processChanges();
    EXPECT_EQ(b->attributedNotes()->toPlainText(), QStringLiteral("Semi-skimmed"));

    view->editTitle();
    // "Buy" replaces the whole title "B", and " milk" typed after the write is appended in the
    // same open editor.
    QTest::keyClicks(card().titleField(), QStringLiteral("Buy"));
    manager->editorRegistry().writeEditing();
    processChanges();
    EXPECT_EQ(b->title(), QStringLiteral("Buy"));
    EXPECT_TRUE(card().titleField()->hasFocus()) << "the write ended the editing";
    QTest::keyClicks(card().titleField(), QStringLiteral(" milk"));
    EXPECT_TRUE(manager->editorRegistry().commitEditing());
    EXPECT_EQ(b->title(), QStringLiteral("Buy milk"));
}

// A save ends the card's editing first so that what was typed is stored; the person did not end it, so
// the keys typed on are held as when the card's task changes.
TEST_F(CardsViewTest, ASaveEndingTheCardsEditingHoldsTheKeysTypedOn) {
    const testsupport::TypingGuardScope typingGuard(*manager);
    TDTask* b = find(QStringLiteral("B"));
    ASSERT_TRUE(b);
    deck().setTask(b);
    view->editTitle();
    QTest::keyClicks(card().titleField(), QStringLiteral("Buy milk"));
    // Ending the editing from outside moves the keyboard to the view. The guard then holds the
    // Space that follows, so B stays incomplete.
    EXPECT_TRUE(manager->editorRegistry().commitEditing());
    processChanges();
    EXPECT_EQ(b->title(), QStringLiteral("Buy milk"));
    EXPECT_TRUE(view->hasFocus());
    key(Qt::Key_Space);
    EXPECT_TRUE(b->isIncomplete()) << "a key meant for the title completed the card's task";
}

// The pointer over the priority box lights it up: a task without a priority shows a grey "!" there, so
// a person finds where to click; the look goes when the pointer leaves.
TEST_F(CardsViewTest, ThePriorityBoxLightsUpUnderThePointer) {
    TDPriorityButton* button = card().priorityPopUpButton();
    // Covers a task without a priority (0) and one with a priority (4). Each pass compares the
    // button's image with the pointer away and over it.
    for (qint64 priority : {0, 4}) {
        SCOPED_TRACE(priority);
        deck().task()->setPriority(priority);
        processChanges();
        ASSERT_EQ(button->priority(), priority);
        // Point (4, 4) of the view lies outside the button, so it serves as the away position in
        // both passes.
        QTest::mouseMove(view.get(), QPoint(4, 4));
        EXPECT_FALSE(button->containsMousePointer());
        const QImage away = button->grab().toImage();
        QTest::mouseMove(button, button->rect().center());
        EXPECT_TRUE(button->containsMousePointer());
        const QImage over = button->grab().toImage();
        EXPECT_NE(over, away);
        if (priority == 0) {
            bool plain = true;
            for (int y = 0; y < away.height(); ++y)
                for (int x = 0; x < away.width(); ++x) plain = plain && away.pixel(x, y) == away.pixel(0, 0);
            EXPECT_TRUE(plain) << "no box without a priority";
            const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
            QDir().mkpath(folder);
            EXPECT_TRUE(card().grab().toImage().save(
                QDir(folder).filePath(QStringLiteral("card_priority_hover.png"))));
        }
        QTest::mouseMove(view.get(), QPoint(4, 4));
        EXPECT_FALSE(button->containsMousePointer());
        // Leaving must restore the exact away image, not just a similar one.
        EXPECT_EQ(button->grab().toImage(), away);
    }
}

TEST_F(CardsViewTest, TheDateAndEstimateFieldsOpenTheirBalloonsAndTheSliderSetsTheEstimate) {
    // A task without subtasks: its estimate is its own.
    key(Qt::Key_L);
    key(Qt::Key_L);
    ASSERT_EQ(shown(), QStringLiteral("B"));
    auto* estimate = qobject_cast<TDInspectorTextField*>(card().field(TDCardView::EstimateField));
    ASSERT_TRUE(estimate);
    estimate->setFocus();
    estimate->firePopUpTimer();
    ASSERT_TRUE(estimate->estimatePanel() && estimate->estimatePanel()->isVisible());
    // What the slider picks is stored as it is, one step.
    estimate->completionViewController(nullptr, 2700.0, true);
    processChanges();
    EXPECT_EQ(deck().task()->estimatedTime(), 2700.0);
    EXPECT_FALSE(estimate->hasFocus());
    EXPECT_EQ(undoName(), QStringLiteral("Change Estimated Time"));

    auto* due = qobject_cast<TDInspectorTextField*>(card().field(TDCardView::DueField));
    ASSERT_TRUE(due);
    // The window is activated again before the due field takes focus and the typing goes in.
    QApplication::setActiveWindow(view.get());
    due->setFocus();
    QTest::keyClicks(due, QStringLiteral("tomorrow"));
    due->firePopUpTimer();
    ASSERT_TRUE(due->datePanel() && due->datePanel()->isVisible()) << "the calendar follows the typing";
}

TEST_F(CardsViewTest, ALongTitleGrowsUpToThreeLines) {
    TDCardController& cards = view->cardController();
    // One line's height is measured on A's short title; the later heights are compared with it.
    const int oneLine = card().titleHeight();
    TDTask* b = find(QStringLiteral("B"));
    b->setTitle(QStringLiteral("Write a long title ").repeated(3));
    deck().setTask(b);
    processChanges();
    const int twoLines = card().titleHeight();
    EXPECT_GT(twoLines, oneLine);
    // Twelve repeats overflow three lines. The height is capped at 3 × oneLine but is still more
    // than the two-line height.
    b->setTitle(QStringLiteral("Write a very long title that goes on ").repeated(12));
    // The title is set through the card controller this time, not through the deck.
    cards.setTask(b);
    processChanges();
    EXPECT_LE(card().titleHeight(), 3 * oneLine);
    EXPECT_GT(card().titleHeight(), twoLines);
}

TEST_F(CardsViewTest, AnEmptyListShowsItsMessageInPlaceOfTheCards) {
    controller->setGroup(newList(QStringLiteral("Empty")));
    controller->setMode(TDTasksMode::Cards);
    QCoreApplication::processEvents();
    ASSERT_NE(view->messageField(), nullptr);
    EXPECT_EQ(view->messageField()->text(),
              QStringLiteral("You don't have any tasks here. Hit \u201creturn\u201d to create one."));
    // The message replaces both the front card and the stack; both are hidden.
    EXPECT_FALSE(card().isVisible());
    EXPECT_FALSE(view->stackView()->isVisible());
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(view->grab().toImage().save(QDir(folder).filePath(QStringLiteral("cards_empty_list.png"))));
}

TEST_F(CardsViewTest, TheOverlaySwallowsClicks) {
    // The click lands on whatever lies at the point, as a person's would: under the overlay, the button.
    const QPoint onNext = view->rightButton()->geometry().center();
    const auto clickOnNext = [&] {
        // childAt gives the topmost widget at the point, so with the overlay up the click lands on
        // the overlay instead of the button.
        QWidget* under = view->childAt(onNext);
        ASSERT_TRUE(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(view.get(), onNext));
    };
    controller->setDrawOverlayForGoto(true);
    ASSERT_TRUE(view->drawsOverlay());
    clickOnNext();
    // The swallowed click leaves the deck on A.
    EXPECT_EQ(shown(), QStringLiteral("A"));

    // Gone, the same click turns the card.
    controller->setDrawOverlayForGoto(false);
    EXPECT_FALSE(view->drawsOverlay());
    clickOnNext();
    EXPECT_EQ(shown(), QStringLiteral("A1"));
}

TEST_F(CardsViewTest, PrintingInCardModePrintsTheFrontCardOnOnePage) {
    TDCardPrintJob job(*view, *controller, defaults());
    // The job's title is the name of the list shown.
    EXPECT_EQ(job.jobTitle(), QStringLiteral("Jobs"));
    EXPECT_FALSE(job.hasOptions());
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("card.pdf")));
    // One card prints on exactly one page. The PDF goes into a temporary folder, and the file must
    // be non-empty.
    EXPECT_EQ(job.print(printer), 1);
    EXPECT_GT(QFileInfo(printer.outputFileName()).size(), 0);
}

}  // namespace
