/*
 * Tests TDFileToGroupController, which drives the panel for moving the selected tasks into a list
 * whose name is typed in short. Each typed string is matched against the lists other than the one
 * shown, and the best match is marked. The arrows step through the matches, and done files the
 * tasks into the marked list or into a new list. Done also records the abbreviation in the library
 * options and makes one undoable action. FakeFilingWindow stands in for the panel and counts
 * shakes, source-list toggles and closes. Each test follows the order setTasks, open,
 * completionsForString, then done or cancel.
 */
#include "app/file_to_group_controller.h"
#include "model/library_options.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "tests/app/groups_controller_fixture.h"

#include <QSignalSpy>

namespace apptest {
namespace {

// Counts what the controller asks of the panel, so a test can check how many shakes and closes
// happened and whether the source list was toggled.
class FakeFilingWindow : public TDFileToGroupWindow {
public:
    bool isSourceListHidden() const override { return hidden; }
    void toggleSourceList() override {
        // Flipping the flag lets TheSourceListComesBackAsItWas see whether the controller put the
        // list back as it found it.
        hidden = !hidden;
        ++toggles;
    }
    void shake() override { ++shakes; }
    void closePanel() override { ++closes; }

    bool hidden = false;
    int toggles = 0;
    int shakes = 0;
    int closes = 0;
};

// Lists "Garden", "Garage" and, in the closed folder Home, "Gardening Club", each with tasks; Errands
// shown in the tasks view.
class FileToGroupTest : public GroupsControllerTest {
protected:
    // Builds the lists and tasks and clears undo, so the first undo in a test undoes only the
    // filing. It then selects Errands, so Errands is the shown list that matching leaves out.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        errands = list(QStringLiteral("Errands"));
        garden = list(QStringLiteral("Garden"));
        garage = list(QStringLiteral("Garage"));
        home = folder(QStringLiteral("Home"));
        club = list(QStringLiteral("Gardening Club"), home);
        for (const char* title : {"milk", "bread", "stamps"}) addTask(errands, QString::fromUtf8(title));
        for (const char* title : {"rake", "seeds"}) addTask(garden, QString::fromUtf8(title));
        processChanges();
        manager->undoManager()->removeAllActions();
        ASSERT_TRUE(groups->selectGroup(errands));
        // The controller is made after the selection, so it is built with Errands already shown.
        filing = std::make_unique<TDFileToGroupController>(*groups, *tasks);
        filing->setWindow(&panel);
    }
    void TearDown() override {
        // The controller goes first, before the fixture tears down the library its groups and
        // tasks belong to.
        filing.reset();
        GroupsControllerTest::TearDown();
    }

    // Each list with its tasks in order, with their display order, for comparing before and after.
    QStringList contents() const {
        QStringList lines;
        // The ordered tasks of each list are read, so a change in membership or in order both show
        // up.
        for (TDGroup* group : {errands, garden, garage, club}) {
            QStringList titles;
            for (TDTask* task : group->orderedTasks()->objectsAs<TDTask>())
                titles << QStringLiteral("%1@%2").arg(task->title()).arg(task->displayOrder());
            lines << group->title() + QStringLiteral(": ") + titles.join(QLatin1Char(','));
        }
        return lines;
    }
    QStringList titles(TDGroup* group) const {
        QStringList result;
        for (TDTask* task : group->orderedTasks()->objectsAs<TDTask>()) result << task->title();
        return result;
    }
    TDTask* task(TDGroup* group, const QString& title) const {
        for (TDTask* candidate : group->orderedTasks()->objectsAs<TDTask>())
            if (candidate->title() == title) return candidate;
        return nullptr;
    }
    QString option(const char* key) const {
        // The option is read as a string; a key that was never set gives an empty string.
        return library()->options()->optionForKey(QString::fromUtf8(key)).toString();
    }
    // Processes pending changes, then drains the event queue, so work the controller queued during
    // the action has run before the checks.
    void endEvent() {
        processChanges();
        testsupport::drainEvents();
    }

    FakeFilingWindow panel;
    std::unique_ptr<TDFileToGroupController> filing;
    TDList* errands = nullptr;
    TDList* garden = nullptr;
    TDList* garage = nullptr;
    TDFolder* home = nullptr;
    TDList* club = nullptr;
};

// The composing flag says input is still being composed: "zzz" then matches nothing without a
// shake and keeps "Move". "errands" matches only the shown list, so nothing is offered, the panel
// shakes once, and the button offers a new list. Empty input offers nothing and does not shake.
TEST_F(FileToGroupTest, MatchingOffersListsOtherThanTheShownOneAndMarksTheBest) {
    struct Case {
        const char* typed;
        bool composing;
        QStringList offered;
        const char* doneTitle;
        bool arrows;
        int shakes;
    };
    const QList<Case> cases = {
        {"gardening", false, {QStringLiteral("Gardening Club")}, "Move", false, 0},
        // Only the shown list matches: none is offered and a new list is.
        {"errands", false, {}, "Create List and Move", false, 1},
        {"zzz", true, {}, "Move", false, 0},
        {"", false, {}, "Move", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel.shakes = 0;
        filing->open();
        const QStringList offered = filing->completionsForString(QString::fromUtf8(c.typed), c.composing);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(filing->doneButtonTitle(), QString::fromUtf8(c.doneTitle));
        EXPECT_EQ(filing->arrowsEnabled(), c.arrows);
        EXPECT_EQ(panel.shakes, c.shakes);
        // The marked list is always the first one offered, or none when nothing is offered.
        EXPECT_EQ(filing->markedGroup() ? filing->markedGroup()->title() : QString(),
                  c.offered.isEmpty() ? QString() : c.offered.first());
        // Cancel clears both the highlighted rows and the mark, so the next case starts fresh.
        filing->cancel();
        EXPECT_TRUE(groups->highlightedGroups().isEmpty());
        EXPECT_EQ(filing->markedGroup(), nullptr);
    }
}

// A shake comes only when input stops matching: "x" shakes, "xq" does not. "gar" matches again, so
// "garq" shakes a second time, giving 2.
TEST_F(FileToGroupTest, FailingInputShakesOnceUntilAMatch) {
    filing->open();
    filing->completionsForString(QStringLiteral("x"));
    filing->completionsForString(QStringLiteral("xq"));
    EXPECT_EQ(panel.shakes, 1);
    filing->completionsForString(QStringLiteral("gar"));
    filing->completionsForString(QStringLiteral("garq"));
    EXPECT_EQ(panel.shakes, 2);
}

TEST_F(FileToGroupTest, SteppingWrapsAroundTheHighlightedRowsAndRevealsThem) {
    filing->open();
    // "gar" matches Garden, Garage and Gardening Club; Errands is left out as the shown list.
    const QStringList offered = filing->completionsForString(QStringLiteral("gar"));
    ASSERT_EQ(offered.size(), 3);
    EXPECT_TRUE(filing->arrowsEnabled());
    // The club's folder opened to show it.
    EXPECT_TRUE(model()->isExpanded(model()->indexForGroup(home)));
    QStringList stepped;
    // One step before the loop, then three marks recorded. Three distinct titles show that each
    // match is visited once per round.
    filing->cycleThroughMatches(false);
    for (int i = 0; i < 3; ++i) {
        stepped << filing->markedGroup()->title();
        filing->cycleThroughMatches(false);
    }
    EXPECT_EQ(stepped.size(), 3);
    EXPECT_EQ(QSet<QString>(stepped.begin(), stepped.end()).size(), 3);
    // Down from the last row wraps to the first; up from there wraps back to the last.
    TDGroup* first = filing->markedGroup();
    filing->cycleThroughMatches(true);
    TDGroup* last = filing->markedGroup();
    filing->cycleThroughMatches(false);
    EXPECT_EQ(filing->markedGroup(), first);
    // The row above the first one, wrapping round, is the last one: with first at index 0, last is
    // at (0 + 2) % 3 = 2.
    EXPECT_EQ(last->title(), stepped.at((stepped.indexOf(first->title()) + 2) % 3));
    filing->cancel();
    // Cancel closes the folder again, since it was only opened to show a match.
    EXPECT_FALSE(model()->isExpanded(model()->indexForGroup(home)));
}

TEST_F(FileToGroupTest, FilingPutsTheTasksOnTopInSelectionOrderAndUndoRestoresEverything) {
    const QStringList before = contents();
    // stamps is given before milk, so the test can check that selection order, not list order,
    // decides the order in the new list.
    filing->setTasks({task(errands, QStringLiteral("stamps")), task(errands, QStringLiteral("milk"))});
    filing->open();
    filing->completionsForString(QStringLiteral("garden"));
    ASSERT_EQ(filing->markedGroup(), garden);
    ASSERT_TRUE(filing->done(QStringLiteral("garden")));
    endEvent();

    EXPECT_EQ(titles(garden), (QStringList{QStringLiteral("stamps"), QStringLiteral("milk"),
                                           QStringLiteral("rake"), QStringLiteral("seeds")}));
    EXPECT_EQ(titles(errands), QStringList{QStringLiteral("bread")});
    // The abbreviation and the list's uid are stored, and the library's lookup for "garden" now
    // puts Garden first.
    EXPECT_EQ(option("lastUsedFileToGroupMnemonic"), QStringLiteral("garden"));
    EXPECT_EQ(option("lastUsedFileToGroupUID"), garden->uid());
    EXPECT_EQ(library()->fileToGroupsMatchingAbbreviation(QStringLiteral("garden")).first(), garden);
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("File Task"));
    EXPECT_EQ(panel.closes, 1);
    EXPECT_FALSE(filing->isOpen());

    const QStringList after = contents();
    manager->undoManager()->undo();
    endEvent();
    // Undo brings back each task's list, position and display order; redo gives the filed state
    // again.
    EXPECT_EQ(contents(), before);
    manager->undoManager()->redo();
    endEvent();
    EXPECT_EQ(contents(), after);
}

TEST_F(FileToGroupTest, WithoutAMatchFilingCreatesAListWithTheTypedName) {
    filing->setTasks({task(errands, QStringLiteral("bread"))});
    filing->open();
    filing->completionsForString(QStringLiteral(" Bakery "));
    ASSERT_EQ(filing->markedGroup(), nullptr);
    // No list matches, so done creates one named with the typed text, trimmed of its spaces to
    // "Bakery".
    ASSERT_TRUE(filing->done(QStringLiteral(" Bakery ")));
    endEvent();
    TDGroup* bakery = group(QStringLiteral("Bakery"));
    ASSERT_NE(bakery, nullptr);
    EXPECT_EQ(titles(bakery), QStringList{QStringLiteral("bread")});
    EXPECT_EQ(option("lastUsedFileToGroupUID"), bakery->uid());
    manager->undoManager()->undo();
    endEvent();
    EXPECT_EQ(group(QStringLiteral("Bakery")), nullptr);
    // Undo removes the new list and puts bread back between milk and stamps.
    EXPECT_EQ(titles(errands),
              (QStringList{QStringLiteral("milk"), QStringLiteral("bread"), QStringLiteral("stamps")}));
}

TEST_F(FileToGroupTest, FilingIntoTheTasksOwnListMovesNothingButRemembers) {
    const QStringList before = contents();
    filing->setTasks({task(garden, QStringLiteral("seeds"))});
    filing->open();
    filing->completionsForString(QStringLiteral("garden"));
    ASSERT_TRUE(filing->done(QStringLiteral("garden")));
    endEvent();
    // The tasks are already in Garden, so even display orders are unchanged, yet the abbreviation
    // is still recorded.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(option("lastUsedFileToGroupMnemonic"), QStringLiteral("garden"));
}

// A list deleted while the panel is open (by a sync) takes no tasks: filing stops with the panel open and
// the matches are read again, so the next Return files into a list that is there.
TEST_F(FileToGroupTest, AMarkedListDeletedWhileOpenTakesNoTasks) {
    filing->setTasks({task(errands, QStringLiteral("milk"))});
    filing->open();
    filing->completionsForString(QStringLiteral("garage"));
    ASSERT_EQ(filing->markedGroup(), garage);
    garage->deleteObject();
    processChanges();
    // Done refuses a marked list that was deleted in the meantime. The panel stays open and no
    // task moves.
    EXPECT_FALSE(filing->done(QStringLiteral("garage")));
    endEvent();
    EXPECT_TRUE(filing->isOpen());
    EXPECT_EQ(panel.closes, 0);
    EXPECT_EQ(titles(errands),
              (QStringList{QStringLiteral("milk"), QStringLiteral("bread"), QStringLiteral("stamps")}));
    EXPECT_EQ(filing->markedGroup(), nullptr);
    // With the mark gone, the matches are read again and the button offers to create a list.
    EXPECT_EQ(filing->doneButtonTitle(), QStringLiteral("Create List and Move"));
    EXPECT_TRUE(option("lastUsedFileToGroupUID").isEmpty());
}

TEST_F(FileToGroupTest, NothingTypedShakesAndStaysOpen) {
    filing->setTasks({task(errands, QStringLiteral("milk"))});
    filing->open();
    // Input of spaces only counts as nothing typed: done shakes and refuses.
    filing->completionsForString(QStringLiteral("  "));
    EXPECT_FALSE(filing->done(QStringLiteral("  ")));
    EXPECT_EQ(panel.shakes, 1);
    EXPECT_TRUE(filing->isOpen());
    EXPECT_EQ(panel.closes, 0);
}

TEST_F(FileToGroupTest, TheSourceListComesBackAsItWas) {
    // Tags mode is set first, so the test can check that opening switches to folders and that
    // closing switches back.
    groups->setMode(TDSourceListModel::TagsMode);
    struct Case {
        const char* name;
        bool hidden;
        bool personShowsIt;
        bool file;
        bool hiddenAfter;
    };
    const QList<Case> cases = {
        {"hidden, canceled", true, false, false, true},
        {"hidden, filed", true, false, true, true},
        {"shown", false, false, false, false},
        // Hidden by the person while open, it is not toggled back on.
        {"hidden by the person meanwhile", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.hidden = c.hidden;
        filing->setTasks({errands->orderedTasks()->objectsAs<TDTask>().first()});
        filing->open();
        // Opening always shows the source list, even if it was hidden.
        EXPECT_FALSE(panel.hidden);
        EXPECT_EQ(groups->mode(), TDSourceListModel::FoldersMode);
        // When set, the test hides the list again after open. The controller then does not toggle
        // it, so it stays hidden instead of being shown.
        if (c.personShowsIt) panel.hidden = true;
        filing->completionsForString(QStringLiteral("garage"));
        if (c.file)
            filing->done(QStringLiteral("garage"));
        else
            filing->cancel();
        EXPECT_EQ(panel.hidden, c.hiddenAfter);
        // Done and cancel both put back the mode that was there before opening.
        EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    }
}

TEST_F(FileToGroupTest, ReopeningOffersTheLastAbbreviationWithItsListMarkedUnlessShown) {
    filing->setTasks({task(errands, QStringLiteral("milk"))});
    filing->open();
    filing->completionsForString(QStringLiteral("gar"));
    // Steps once, so the chosen list need not be the first match, which shows that reopening
    // remembers the list itself.
    filing->cycleThroughMatches(false);
    TDGroup* chosen = filing->markedGroup();
    ASSERT_TRUE(filing->done(QStringLiteral("gar")));
    endEvent();

    QSignalSpy matchStrings(filing.get(), &TDFileToGroupController::matchStringChanged);
    // Reopening returns the last abbreviation and marks the list filed into last time. It reports
    // that list's title as the match string, and the arrows stay off.
    EXPECT_EQ(filing->open(), QStringLiteral("gar"));
    EXPECT_EQ(filing->markedGroup(), chosen);
    ASSERT_FALSE(matchStrings.isEmpty());
    EXPECT_EQ(matchStrings.last().first().toString(), chosen->title());
    EXPECT_FALSE(filing->arrowsEnabled());
    filing->cancel();

    // Once the remembered list is the shown one, reopening does not mark it, since the shown list
    // is never offered.
    ASSERT_TRUE(groups->selectGroup(chosen));
    filing->open();
    EXPECT_NE(filing->markedGroup(), chosen);
    filing->cancel();
}

}  // namespace
}  // namespace apptest
