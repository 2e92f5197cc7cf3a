// The cards in the main window: Ctrl+Alt+C switches between the outline and the cards, the toolbar strip
// stays over them, the card's keys, menu and fields act as a person expects, and a picture of a card
// over its stack for a person to look at.
#include "app/gui/main_window.h"
#include "app/gui/main_window_with_model.h"
#include "app/gui/toolbar_controls.h"
#include "app/gui/toolbar_view_controller.h"
#include "controls/gui/balloon_panel.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/recurrence_edit_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_menus.h"
#include "taskviews/tasks_controller.h"
#include "tests/app/groups_controller_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextDocument>

namespace apptest {
namespace {

// Builds a "Household" list with a plumber task holding two subtasks, then four more tasks. It
// opens a real main window on that list, so every test starts in the outline with the plumber task
// first.
class CardsMainWindowTest : public GroupsControllerTest {
protected:
    void SetUp() override {
        GroupsControllerTest::SetUp();
        // The base fixture's own groups and tasks controllers are released here, so the tests
        // below act only through the main window's controllers.
        groups.reset();
        tasks.reset();
        // Card animation is switched off in the defaults so a key or click has taken effect by the
        // time the following checks read the state.
        defaults().setValue(QStringLiteral("cardAnimationEnabled"), false);
        home = list(QStringLiteral("Household"));
        plumber = addTask(home, QStringLiteral("Call the plumber about the boiler"));
        plumber->setNotesString(QStringLiteral(
            "Ask about the leaking tap in the kitchen and book the yearly service before winter."));
        plumber->setDueDate(QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
        plumber->setPriority(2);
        // The two steps become subtasks of the plumber task. The J key test expects the first of
        // them on the card straight after the plumber.
        for (const char* title : {"Find the service record", "Clear the cupboard"}) {
            TDTask* step = library()->createOrphanTask();
            step->setTitle(QString::fromLatin1(title));
            EXPECT_TRUE(plumber->orderedTasks()->addObject(step).ok());
        }
        // The first task without subtasks: its estimate is its own.
        plants = addTask(home, QStringLiteral("Water the plants"));
        for (const char* title : {"Take the bins out", "Fix the garden gate", "Buy light bulbs"})
            addTask(home, QString::fromLatin1(title));
        // The plants task gets a due date and an estimate so both card fields in the Escape test
        // show a stored value; that test checks the estimate is still 1800 afterwards.
        plants->setDueDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        plants->setEstimatedTime(1800);
        // The changes are processed before the window is built from the manager, so the window
        // starts from the library with these tasks and dates in it.
        processChanges();
        mainWindow = TDMakeMainWindow(*manager);
        mainWindow->showMainWindow();
        // A fixed size keeps the geometry checks and the saved picture the same from run to run.
        mainWindow->resize(1000, 680);
        // The window is made active and waited on until exposed so key clicks reach it and grab()
        // draws real pixels.
        QApplication::setActiveWindow(mainWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        // Selecting the list makes it the tasks controller's group, which the first test asserts
        // before it switches.
        mainWindow->groupsController().selectGroup(home);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window goes before the base teardown because its controllers work on the library and
        // manager that the base fixture tears down.
        mainWindow.reset();
        GroupsControllerTest::TearDown();
    }

    TDTasksController& tasksController() const { return mainWindow->tasksViewController().tasksController(); }
    // Presses the same Ctrl+Alt+C a person uses, checks that the mode is now Cards, and hands back
    // the cards view.
    TDCardsView& switchToCards() {
        QTest::keyClick(mainWindow.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(tasksController().mode(), TDTasksMode::Cards);
        return *mainWindow->tasksViewController().cardsView();
    }
    // Returns the task the card deck currently shows.
    TDTask* cardTask() const { return tasksController().cardDeck()->task(); }

    TDMainWindowWithModel mainWindow;
    TDList* home = nullptr;
    TDTask* plumber = nullptr;
    TDTask* plants = nullptr;
};

TEST_F(CardsMainWindowTest, ControlAltCSwitchesBetweenTheOutlineAndTheCards) {
    ASSERT_EQ(tasksController().group(), home);
    EXPECT_EQ(tasksController().mode(), TDTasksMode::Outline);
    QTest::keyClick(mainWindow.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(tasksController().mode(), TDTasksMode::Cards);
    TDCardsView* cards = mainWindow->tasksViewController().cardsView();
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(cards->isVisible());
    // The outline is hidden while the cards are shown; the two take turns in the same place.
    EXPECT_FALSE(mainWindow->tasksViewController().tasksView().isVisible());
    // The deck opens on the first task of the list, the plumber.
    ASSERT_NE(tasksController().cardDeck()->task(), nullptr);
    EXPECT_EQ(tasksController().cardDeck()->task()->title(),
              QStringLiteral("Call the plumber about the boiler"));

    // The folder comes from a build-time macro and is created if missing; save() returns false if
    // the PNG cannot be written.
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(
        mainWindow->grab().toImage().save(QDir(folder).filePath(QStringLiteral("cards_main_window.png"))));

    QTest::keyClick(mainWindow.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(tasksController().mode(), TDTasksMode::Outline);
    EXPECT_TRUE(mainWindow->tasksViewController().tasksView().isVisible());
}

// The strip keeps its place over the cards: its controls take the clicks there, and the card lies below it.
TEST_F(CardsMainWindowTest, TheToolbarStripStaysAboveTheCards) {
    TDCardsView& cards = switchToCards();
    TDToolbarViewController& toolbar = mainWindow->toolbarController();
    QWidget& container = mainWindow->tasksViewController();
    ASSERT_TRUE(toolbar.view()->isVisible());
    for (TDToolbarSegmentedControl* control :
         {toolbar.backAndForwardSegmentedControl(), toolbar.viewModeSegmentedControl()}) {
        // Each control's centre is mapped into the container. If childAt() there returns the
        // control itself, no card widget lies over it at that point.
        const QPoint centre = control->mapTo(&container, control->rect().center());
        EXPECT_EQ(container.childAt(centre), control);
    }
    // In cards mode the view-mode control has segment 1 selected; clicking segment 0 below brings
    // back the outline.
    EXPECT_EQ(toolbar.viewModeSegmentedControl()->selectedSegment(), 1);
    // This is the strip's bottom edge in container coordinates; the front card's top must be at or
    // below it.
    const int stripBottom = toolbar.view()->mapTo(&container, QPoint(0, toolbar.view()->height())).y();
    EXPECT_GE(cards.frontCardView()->mapTo(&container, QPoint(0, 0)).y(), stripBottom);

    TDToolbarSegmentedControl* modes = toolbar.viewModeSegmentedControl();
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(0).center());
    EXPECT_EQ(tasksController().mode(), TDTasksMode::Outline);
}

TEST_F(CardsMainWindowTest, ARightClickOnTheCardShowsTheTaskMenu) {
    TDCardView* card = switchToCards().frontCardView();
    // The point is 3 px in from the card's left edge, halfway down. The assert makes sure no child
    // widget sits there, so the click lands on the card itself.
    const QPoint margin(3, card->height() / 2);
    ASSERT_EQ(card->childAt(margin), nullptr);
    QTest::mouseClick(card, Qt::RightButton, {}, margin);
    // QTest's mouse click does not produce a context menu event, so one is sent by hand at the
    // same point with its global position.
    QContextMenuEvent click(QContextMenuEvent::Mouse, margin, card->mapToGlobal(margin));
    QApplication::sendEvent(card, &click);
    QMenu* menu = card->taskMenu();
    ASSERT_NE(menu, nullptr);
    // The menu being the active popup shows it was actually opened, not just built.
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    EXPECT_EQ(menu->title(), TDTaskMenuTemplate().title);
    EXPECT_FALSE(menu->actions().isEmpty());
    // Closes the popup so it does not outlive the test.
    menu->close();
}

// Escape drops what was typed into a date or the estimate: the stored value stays and shows again.
TEST_F(CardsMainWindowTest, EscapeInACardFieldKeepsTheStoredValue) {
    TDCardView* card = switchToCards().frontCardView();
    // Putting plants in front gives both fields a stored value to fall back to.
    tasksController().cardDeck()->setTask(plants);
    ASSERT_EQ(cardTask(), plants);
    const QDateTime due = plants->dueDate();
    const struct {
        TDCardView::Field field;
        const char* typed;
    } cases[] = {{TDCardView::DueField, "next friday"}, {TDCardView::EstimateField, "3 hours"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* field = card->field(c.field);
        // This is the text shown before editing; after Escape the field must show exactly this
        // again.
        const QString shown = field->text();
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->hasFocus());
        // Selecting all makes the typed text replace the whole value rather than add to it.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // Escape also takes focus away from the field.
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(field->text(), shown);
        // Both checks run for each case: neither the due date nor the estimate may change,
        // whichever field was edited.
        EXPECT_EQ(plants->dueDate(), due);
        EXPECT_EQ(plants->estimatedTime(), 1800);
    }
}

// j and k step through every task of the list at once; Shift+h goes on up as Shift+Left.
TEST_F(CardsMainWindowTest, LetterKeysStandForTheArrowKeys) {
    TDCardsView& cards = switchToCards();
    cards.setFocus();
    ASSERT_EQ(cardTask(), plumber);
    // J moves into the plumber's first subtask rather than to the next sibling, so stepping covers
    // every task of the list in order.
    QTest::keyClick(&cards, Qt::Key_J);
    EXPECT_EQ(cardTask()->title(), QStringLiteral("Find the service record"));
    QTest::keyClick(&cards, Qt::Key_K);
    EXPECT_EQ(cardTask(), plumber);

    // Logs the key combination of each non-modifier key press that reaches the object it filters.
    // It returns false, so every event passes on unchanged.
    struct Recorder : QObject {
        QList<QKeyCombination> keys;
        bool eventFilter(QObject*, QEvent* event) override {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool modifierKey = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                                     key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
            if (event->type() == QEvent::KeyPress && !modifierKey) keys << key->keyCombination();
            return false;
        }
    } recorder;
    // The filter sits on the tasks view controller that holds the cards. Expecting only Shift+Left
    // means the H press itself must not reach it, only the arrow key standing for it.
    mainWindow->tasksViewController().installEventFilter(&recorder);
    QTest::keyClick(&cards, Qt::Key_H, Qt::ShiftModifier);
    mainWindow->tasksViewController().removeEventFilter(&recorder);
    EXPECT_EQ(recorder.keys, QList<QKeyCombination>{Qt::ShiftModifier | Qt::Key_Left});
    // Shift+Left from the first task leaves the card on the plumber.
    EXPECT_EQ(cardTask(), plumber);
}

TEST_F(CardsMainWindowTest, TheRecurrenceEditorHangsFromTheCardsTitle) {
    TDCardsView& cards = switchToCards();
    tasksController().editRecurrence();
    TDRecurrenceEditView* editor = cards.recurrenceEditView();
    ASSERT_NE(editor, nullptr);
    // The editor is shown inside a balloon panel, its direct parent.
    auto* balloon = qobject_cast<TDBalloonPanel*>(editor->parentWidget());
    ASSERT_NE(balloon, nullptr);
    const QRect title = cards.titleFrame();
    // The balloon points at the cards' title frame, with the frame's top-left mapped to global
    // coordinates and its size unchanged.
    EXPECT_EQ(balloon->targetFrame(), QRect(cards.mapToGlobal(title.topLeft()), title.size()));
    // Only the cards view opened an editor; the outline view has none.
    EXPECT_EQ(mainWindow->tasksViewController().tasksView().recurrenceEditView(), nullptr);
    balloon->orderOut();
}

}  // namespace
}  // namespace apptest
