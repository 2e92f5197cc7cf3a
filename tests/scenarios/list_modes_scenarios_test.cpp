// Each list remembers whether it shows as an outline or as cards: going from a list in one mode to a
// list in the other brings the new list's rows in before its mode, so neither view reads rows of the
// list that went, and the card and the inspector show a task of the list now shown.
#include "tests/scenarios/scenario_test.h"

#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/notifications/notification_center.h"
#include "store/library_backup.h"
#include "store/library_manager.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_row_item.h"
#include "taskviews/task_tree_model.h"

#include <QDir>
#include <QTest>

namespace scenario {
namespace {

// The fixture gives each test lists in both modes, plus helpers that check that the view, the
// front card and the inspector agree.
class ListModesScenario : public ScenarioTest {
protected:
    // This seeds Inbox, Errands with a subtask under "Buy stamps", Household, and a smart folder
    // on "the". The folder holds tasks from both Errands and Household, for example "Pick up the
    // shirts" and "Fix the tap". After launch, the inspector is turned on so that inspected() has
    // a selection to read.
    void seedLists() {
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.library().inboxGroup(), QStringLiteral("Call Ann"));
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the parcel"), stamps);
            seed.task(errands, QStringLiteral("Pick up the shirts"));
            TDGroup* household = seed.list(QStringLiteral("Household"));
            seed.task(household, QStringLiteral("Water the plants"));
            seed.task(household, QStringLiteral("Fix the tap"));
            seed.smartFolder(QStringLiteral("Anything with the"), QStringLiteral("the"));
        });
        launch();
        chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
    }

    // Household in cards, its second task in front.
    void showTheTapsCard() {
        // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT inside
        // switchToCards returns only from the helper.
        seedLists();
        clickGroup(QStringLiteral("Household"));
        click(QStringLiteral("Fix the tap"));
        switchToCards();
    }

    void switchToCards() {
        // Ctrl+Alt+C flips the shown list between outline and cards; the Today test presses it
        // again to go back to the outline.
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(cards() && cards()->isVisible()) << "the cards are not shown";
    }

    // This is null when the controller has made no cards view.
    TDCardsView* cards() const { return window().tasksViewController().cardsView(); }
    QString frontCardTitle() const {
        // "(none)" covers three cases: no cards view, no front card, or a card without a task. The
        // Today test expects it once the only card is deleted.
        TDCardView* front = cards() ? cards()->frontCardView() : nullptr;
        return front && front->task() ? front->task()->title() : QStringLiteral("(none)");
    }
    QStringList inspected() const {
        QStringList titles;
        // With no inspector in the window, the result is empty. Otherwise it lists the titles of
        // the inspector controller's selection.
        if (const auto* inspector = window().findChild<TDTaskInfoView*>())
            for (TDTask* task : inspector->controller().selection()) titles << task->title();
        return titles;
    }
    void expectOutlineOf(const QString& group) {
        EXPECT_EQ(shownGroup(), group);
        EXPECT_TRUE(outline().isVisible()) << "the outline is not shown";
        QStringList selected;
        // The outline's selected rows are compared with the inspector, so a selection left over
        // from another list shows up as a mismatch.
        for (const TDTaskRowItem& item : outline().selectedItems()) selected << item.task()->title();
        EXPECT_EQ(inspected(), selected) << "the inspector shows another task than the outline";
        // The tree model counts any reads made while it resets, and a nonzero count fails the
        // check.
        EXPECT_EQ(outline().treeModel().readsDuringReset(), 0);
    }
    // titles lists every card that may acceptably be in front, because the test does not decide
    // which one the list brings forward.
    void expectCardsOf(const QString& group, const QStringList& titles) {
        EXPECT_EQ(shownGroup(), group);
        ASSERT_TRUE(cards() && cards()->isVisible()) << "the cards are not shown";
        EXPECT_TRUE(titles.contains(frontCardTitle())) << frontCardTitle().toStdString();
        // In cards mode the inspector must show exactly the front card's task, and nothing else.
        EXPECT_EQ(inspected(), QStringList{frontCardTitle()});
        EXPECT_EQ(outline().treeModel().readsDuringReset(), 0);
    }
};

// Errands is switched to cards and is left in that mode while other lists are shown.
TEST_F(ListModesScenario, AListInCardsThenAListInOutlineByClickAndByKey) {
    seedLists();
    clickGroup(QStringLiteral("Errands"));
    switchToCards();
    // Inbox was never switched, so it comes back as an outline even though cards were on screen
    // the moment before.
    clickGroup(QStringLiteral("Inbox"));
    expectOutlineOf(QStringLiteral("Inbox"));
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Call Ann")});

    // Errands still shows as cards, with one of its two top-level tasks in front. The subtask
    // "Post the parcel" is not listed as acceptable.
    clickGroup(QStringLiteral("Errands"));
    expectCardsOf(QStringLiteral("Errands"),
                  {QStringLiteral("Buy stamps"), QStringLiteral("Pick up the shirts")});
    // Ctrl+Alt+1 brings Inbox by key, which is the same switch out of cards that the click at the
    // top made.
    press(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    expectOutlineOf(QStringLiteral("Inbox"));
    click(QStringLiteral("Call Ann"));
    EXPECT_EQ(inspected(), QStringList{QStringLiteral("Call Ann")});
    screenshot(QStringLiteral("list_modes_outline_after_cards"));
}

TEST_F(ListModesScenario, AnOutlineListThenAListInCardsShowsThatListsOwnCard) {
    ASSERT_NO_FATAL_FAILURE(showTheTapsCard());
    EXPECT_EQ(frontCardTitle(), QStringLiteral("Fix the tap"));

    // Errands is still an outline, and selecting a row there moves the inspector. The later
    // Household check then shows that the inspector follows the card and not this selection.
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Pick up the shirts"));
    EXPECT_EQ(inspected(), QStringList{QStringLiteral("Pick up the shirts")});
    clickGroup(QStringLiteral("Household"));
    expectCardsOf(QStringLiteral("Household"), {QStringLiteral("Fix the tap")});
    screenshot(QStringLiteral("list_modes_cards_after_outline"));

    // A note typed into the card just before another list is shown is kept.
    TDNotesTextView* notes = cards()->frontCardView()->notesTextView();
    // Focus must be on the notes view before typing, or the text would go to another widget.
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    settle();
    ASSERT_EQ(focusedWidget(), notes);
    type(QStringLiteral("Washer size 3/4"));
    // The list is changed right after typing. The stored notes, read after waitForSave, prove that
    // the unsaved text was kept.
    clickGroup(QStringLiteral("Errands"));
    expectOutlineOf(QStringLiteral("Errands"));
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Fix the tap"))->notes, QStringLiteral("Washer size 3/4"));
}

TEST_F(ListModesScenario, ASmartFolderThenAListInCards) {
    seedLists();
    clickGroup(QStringLiteral("Household"));
    switchToCards();
    clickGroup(QStringLiteral("Anything with the"));
    expectOutlineOf(QStringLiteral("Anything with the"));
    // An Errands task is selected inside the smart folder. Household's cards must then still put a
    // Household task in front, not this one.
    click(QStringLiteral("Pick up the shirts"));
    clickGroup(QStringLiteral("Household"));
    expectCardsOf(QStringLiteral("Household"),
                  {QStringLiteral("Water the plants"), QStringLiteral("Fix the tap")});
    clickGroup(QStringLiteral("Anything with the"));
    expectOutlineOf(QStringLiteral("Anything with the"));
}

TEST_F(ListModesScenario, FilingTheFrontCardIntoAnotherListShowsTheNextCardOfThisList) {
    ASSERT_NO_FATAL_FAILURE(showTheTapsCard());
    ASSERT_EQ(frontCardTitle(), QStringLiteral("Fix the tap"));
    // Ctrl+Shift+M takes a list name; "Err" and Return file the front task into Errands, as the
    // stored list then confirms.
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    type(QStringLiteral("Err"));
    press(Qt::Key_Return);
    // With "Fix the tap" filed away, "Water the plants" is the only card Household has left.
    expectCardsOf(QStringLiteral("Household"), {QStringLiteral("Water the plants")});
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Fix the tap"))->list, QStringLiteral("Errands"));
}

TEST_F(ListModesScenario, FilingTheFrontCardWhileGoToIsOpenShowsTheNextCardOfThisList) {
    ASSERT_NO_FATAL_FAILURE(showTheTapsCard());
    // Go To stays open over the cards while its text matches nothing.
    press(Qt::Key_G, Qt::ControlModifier);
    type(QStringLiteral("zq"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    type(QStringLiteral("Err"));
    press(Qt::Key_Return);
    // The front card is checked while Go To is still open; Escape closes it only afterwards.
    EXPECT_EQ(frontCardTitle(), QStringLiteral("Water the plants"));
    press(Qt::Key_Escape);
    expectCardsOf(QStringLiteral("Household"), {QStringLiteral("Water the plants")});
}

// Filed out from under its parent, a subtask leaves the list without changing the count of its cards:
// the parent becomes a card of its own.
TEST_F(ListModesScenario, FilingASubtaskCardWhileGoToIsOpenShowsACardOfThisList) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* household = seed.list(QStringLiteral("Household"));
        TDTask* tap = seed.task(household, QStringLiteral("Fix the tap"));
        seed.task(household, QStringLiteral("Buy a washer"), tap);
        seed.list(QStringLiteral("Errands"));
    });
    launch();
    clickGroup(QStringLiteral("Household"));
    // Right unfolds "Fix the tap", so that its subtask has a row to click.
    press(Qt::Key_Right);
    click(QStringLiteral("Buy a washer"));
    switchToCards();
    // The subtask selected in the outline becomes the front card on its own.
    ASSERT_EQ(frontCardTitle(), QStringLiteral("Buy a washer"));
    // Go To, left open over the cards, keeps the outline's selection from moving the card.
    press(Qt::Key_G, Qt::ControlModifier);
    type(QStringLiteral("zq"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    type(QStringLiteral("Err"));
    press(Qt::Key_Return);
    EXPECT_EQ(frontCardTitle(), QStringLiteral("Fix the tap"));
    press(Qt::Key_Escape);
    expectCardsOf(QStringLiteral("Household"), {QStringLiteral("Fix the tap")});
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Buy a washer"))->list, QStringLiteral("Errands"));
}

// Today's only task, with its subtasks folded under it, deleted and put back by undo: its subtasks come
// back with it, as cards and as rows under it.
TEST_F(ListModesScenario, AnUndoneDeletionInTodayBringsTheSubtasksBackAsCardsAndAsRows) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* reports = seed.list(QStringLiteral("Reports"));
        TDTask* summary = seed.task(reports, QStringLiteral("Write the summary"));
        // Only the top task gets a start date. Its subtasks show in Today only by being under it.
        summary->setStartDate(QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
        TDTask* figures = seed.task(reports, QStringLiteral("Check the figures"), summary);
        seed.task(reports, QStringLiteral("Ask for the data"), figures);
    });
    launch();
    clickGroup(QStringLiteral("Today"));
    click(QStringLiteral("Write the summary"));
    switchToCards();
    // Ctrl+Backspace deletes the front card's task together with its subtasks. Because it was
    // Today's only task, no card is left.
    press(Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(frontCardTitle(), QStringLiteral("(none)"));
    waitForSave();
    // The grandchild's absence from storage shows that the whole subtree went with the deletion.
    EXPECT_FALSE(storedLibrary().task(QStringLiteral("Ask for the data")));
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(frontCardTitle(), QStringLiteral("Write the summary"));
    waitForSave();
    EXPECT_TRUE(storedLibrary().task(QStringLiteral("Ask for the data")));

    // Down moves to the next card, the restored subtask. Its task must also have a row in the
    // outline's model.
    press(Qt::Key_Down);
    EXPECT_EQ(frontCardTitle(), QStringLiteral("Check the figures"));
    TDCardView* front = cards()->frontCardView();
    ASSERT_TRUE(front && front->task());
    // indexForItem returns an invalid index when the model has no row for the task.
    EXPECT_TRUE(outline().treeModel().indexForItem(TDTaskRowItem::task(front->task())).isValid())
        << "the card's task is not among the outline's rows";
    // Up goes back to the parent card, so that the outline opens with the summary selected.
    press(Qt::Key_Up);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    expectOutlineOf(QStringLiteral("Today"));
    click(QStringLiteral("Write the summary"));
    // Right unfolds one level: "Check the figures" shows indented by two spaces, while "Ask for
    // the data" stays folded under it.
    press(Qt::Key_Right);
    EXPECT_EQ(shownTasks(),
              (QStringList{QStringLiteral("Write the summary"), QStringLiteral("  Check the figures")}));
}

// A restore replaces the library under the window, and how its lists are shown with it: the backup holds
// none of that, so every list shows as a new library's does, whichever was shown when the backup came in.
class ListModesAfterRestoreScenario : public ListModesScenario,
                                      public testing::WithParamInterface<const char*> {
protected:
    // Backups are sorted by file name and the last one is taken; an empty string means none exists
    // yet.
    QString newestBackup() const {
        const QDir folder(QDir(packagePath()).filePath(TDBackupFolderName));
        const QStringList found =
            folder.entryList({QStringLiteral("backup-*.odlbackup.gz")}, QDir::Files, QDir::Name);
        return found.isEmpty() ? QString() : folder.filePath(found.last());
    }
};

TEST_P(ListModesAfterRestoreScenario, EachListShowsAsTheRestoredLibraryHasIt) {
    seedLists();
    clickGroup(QStringLiteral("Errands"));
    switchToCards();
    clickGroup(QStringLiteral("Household"));
    click(QStringLiteral("Fix the tap"));
    // Ctrl+K is followed by a wait until a backup file appears in the package's backup folder.
    press(Qt::Key_K, Qt::ControlModifier);
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !newestBackup().isEmpty(); })) << "no backup was made";

    const QString shownAtRestore = QString::fromUtf8(GetParam());
    // Household is already shown from the click on its task, so only the Errands case needs a
    // click here.
    if (shownGroup() != shownAtRestore) clickGroup(shownAtRestore);
    // The file manager hands the backup over, as a double click on it does.
    int replaced = 0;
    // The QObject is the connection's context, so the connection ends when it is destroyed as the
    // test returns.
    QObject watcher;
    QObject::connect(&ordello().manager(), &TDLibraryManager::activeLibraryDidChange, &watcher,
                     [&] { ++replaced; });
    ordello().requests().open({newestBackup()});
    // The wait needs both conditions: the library replaced, and the same list shown again over it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return replaced > 0 && shownGroup() == shownAtRestore; }))
        << "shown: " << shownGroup().toStdString();
    settle();

    // A second round checks that the first round's visits did not put either list back into cards.
    for (int round = 0; round < 2; ++round) {
        clickGroup(QStringLiteral("Household"));
        expectOutlineOf(QStringLiteral("Household"));
        clickGroup(QStringLiteral("Errands"));
        expectOutlineOf(QStringLiteral("Errands"));
    }
}

// At the restore, Errands is in cards and Household is an outline, so the two values cover a
// backup arriving in each mode.
INSTANTIATE_TEST_SUITE_P(ShownAtRestore, ListModesAfterRestoreScenario,
                         testing::Values("Household", "Errands"));

}  // namespace
}  // namespace scenario
