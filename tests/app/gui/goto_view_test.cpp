/*
 * Tests the go-to view by typing into a real TDGotoViewController's search field and checking what
 * the groups and tasks controllers then select, highlight and show. SetUp builds a small library
 * and selects Today, so every test starts from the same group. It wires a TDGotoController to
 * FakeGotoWindow both ways, so the window's close calls back into the controller. The view sits in
 * a shown, active host widget so that key events and focus reach the field. TearDown destroys the
 * view controller and its host before the controller they were built on.
 */
#include "app/goto_controller.h"
#include "app/gui/goto_view_controller.h"
#include "language/mnemonics.h"
#include "tests/app/groups_controller_fixture.h"
#include "tests/support/recording_sound_sink.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace apptest {
namespace {

// The window as go-to sees it: a source list that can be hidden, and a close that tells go-to.
class FakeGotoWindow : public TDGotoWindow {
public:
    // Reports the flag that toggleSourceList flips; the Cancel test sets it directly to stand for
    // a source list the user had hidden.
    bool isSourceListHidden() const override { return hidden; }
    void toggleSourceList() override {
        hidden = !hidden;
        ++toggles;
    }
    // Counts each close and passes it on to the controller when one is linked, so a close the
    // controller starts also reaches it as windowClosesGoto.
    void closeGotoView() override {
        ++closes;
        if (controller) controller->windowClosesGoto();
    }

    // Not owned; SetUp points it at the fixture's controller before handing this window to that
    // controller.
    TDGotoController* controller = nullptr;
    bool hidden = false;
    int toggles = 0;
    int closes = 0;
};

// Go-to over a library with lists, a folder, an accented name and tags, typed into as a person would.
class GotoViewTest : public GroupsControllerTest {
protected:
    // The library is filled and processChanges run before any controller is made, so go-to sees
    // every list, folder and tag from the start.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        TDFolder* clients = folder(QStringLiteral("Clients"));
        work = list(QStringLiteral("Work"));
        // Weekly Review lies inside the Clients folder; the Cancel test collapses that folder to
        // check that browsing opens it and cancelling closes it again.
        weekly = list(QStringLiteral("Weekly Review"), clients);
        list(QStringLiteral("Website Redesign"), clients);
        // The accented name checks that a typed ü matches as itself.
        zurich = list(QStringLiteral("Zürich Office"));
        list(QStringLiteral("Groceries"));
        errands = tag(QStringLiteral("errands"));
        tag(QStringLiteral("@phone"));
        tag(QStringLiteral("waiting"));
        addTask(work, QStringLiteral("Send the invoice"));
        addTask(zurich, QStringLiteral("Book the meeting room"));
        processChanges();
        ASSERT_TRUE(groups->selectGroup(library()->todayGroup()));

        controller = std::make_unique<TDGotoController>(*groups, *tasks);
        // The link back is set before setWindow, so that any close from then on reaches the
        // controller.
        gotoWindow.controller = controller.get();
        controller->setWindow(&gotoWindow);
        viewController = std::make_unique<TDGotoViewController>(*controller);
        host = std::make_unique<QWidget>();
        viewController->view()->setParent(host.get());
        viewController->view()->setGeometry(0, 0, 700, 38);
        host->resize(700, 38);
        host->show();
        // The host must be the active, exposed window, or the simulated keys would not reach the
        // field.
        QApplication::setActiveWindow(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        viewController->viewDidMoveToSuperview();
    }
    void TearDown() override {
        viewController.reset();
        host.reset();
        controller.reset();
        GroupsControllerTest::TearDown();
    }

    TDAbbreviationCompleteField* field() const { return viewController->searchField(); }
    // Each character as its key on a keyboard that has it (ü included).
    void type(const QString& text) {
        for (QChar character : text)
            QTest::sendKeyEvent(QTest::Click, field(), Qt::Key(character.toUpper().unicode()),
                                QString(character), Qt::NoModifier);
    }
    // Goes by typedString rather than text, because the field can show a whole completed name
    // while only the typed letters count.
    void erase() {
        while (!field()->typedString().isEmpty()) QTest::keyClick(field(), Qt::Key_Backspace);
    }
    // Titles in the order the groups controller returns its highlighted groups.
    QStringList highlighted() const {
        QStringList titles;
        for (TDGroup* group : groups->highlightedGroups()) titles << group->title();
        return titles;
    }
    QString info() const {
        // A hidden info field counts as empty, so the tests can compare against an empty string
        // whether the field is hidden or blank.
        return viewController->infoField()->isHidden() ? QString() : viewController->infoField()->text();
    }

    // Collects the names of the sounds played during the test; the beep checks read its played
    // list.
    testsupport::RecordingSoundSink sounds;
    FakeGotoWindow gotoWindow;
    std::unique_ptr<TDGotoController> controller;
    std::unique_ptr<TDGotoViewController> viewController;
    std::unique_ptr<QWidget> host;
    TDList* work = nullptr;
    TDList* weekly = nullptr;
    TDList* zurich = nullptr;
    TDTag* errands = nullptr;
};

// Each case erases first, so earlier typing cannot carry over. Mode 0 is the list view and mode 1
// the tag view that a leading "/" switches to.
TEST_F(GotoViewTest, TypedAbbreviationsShowTheBestMatchAtOnce) {
    const struct {
        QString typed;
        QString shown;
        int sourceListMode;
    } cases[] = {
        {QStringLiteral("inb"), QStringLiteral("Inbox"), 0},
        {QStringLiteral("wrk"), QStringLiteral("Work"), 0},
        {QStringLiteral("zür"), QStringLiteral("Zürich Office"), 0},
        {QStringLiteral("/err"), QStringLiteral("errands"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        erase();
        type(c.typed);
        // Checked before the title is read, so a missing group fails this case instead of
        // crashing.
        ASSERT_NE(tasks->group(), nullptr);
        EXPECT_EQ(tasks->group()->title(), c.shown);
        EXPECT_EQ(groups->selectedGroup(), tasks->group());
        EXPECT_TRUE(highlighted().contains(c.shown));
        EXPECT_EQ(groups->mode(), c.sourceListMode);
        // The field shows the whole name with the typed letters marked.
        EXPECT_EQ(field()->matchString(), c.sourceListMode == 1 ? QStringLiteral("/") + c.shown : c.shown);
        EXPECT_TRUE(tasks->drawsOverlay());
    }
    // None of the cases beeps: each of them finds a match.
    EXPECT_TRUE(sounds.played.isEmpty());
}

// "w" matches several lists. The info field counts them, and arrow button 0 is enabled while there
// are matches.
TEST_F(GotoViewTest, ArrowsStepThroughTheMatchesAndWrap) {
    type(QStringLiteral("w"));
    const QStringList matches = highlighted();
    ASSERT_GE(matches.size(), 3) << matches.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(info(), QStringLiteral("%1 found").arg(matches.size()));
    EXPECT_TRUE(viewController->arrowButton(0)->isEnabled());

    // Down walks the highlighted rows top to bottom and wraps; Up from the first goes to the last.
    QStringList visited{groups->selectedGroup()->title()};
    // Pressing Down once per match from the best match visits every match and comes back: with
    // three matches A, B and C, visited becomes A,B,C,A.
    for (int i = 0; i < matches.size(); ++i) {
        QTest::keyClick(field(), Qt::Key_Down);
        visited << groups->selectedGroup()->title();
        EXPECT_EQ(field()->matchString(), groups->selectedGroup()->title());
    }
    EXPECT_EQ(visited.first(), visited.last()) << visited.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(QSet<QString>(visited.begin(), visited.end()), QSet<QString>(matches.begin(), matches.end()));
    const QString first = visited.at(0);
    const QString second = visited.at(1);
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(groups->selectedGroup()->title(), second);
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(groups->selectedGroup()->title(), first);
    // The rows in order: up from the topmost wraps to the bottommost.
    while (groups->selectedGroup()->title() != visited.at(0)) QTest::keyClick(field(), Qt::Key_Up);
    QTest::mouseClick(viewController->arrowButton(1), Qt::LeftButton);
    EXPECT_EQ(groups->selectedGroup()->title(), visited.at(visited.size() - 2));
}

TEST_F(GotoViewTest, DoneKeepsTheGroupAndRemembersTheAbbreviation) {
    type(QStringLiteral("w"));
    TDGroup* best = tasks->group();
    QTest::keyClick(field(), Qt::Key_Down);
    TDGroup* chosen = groups->selectedGroup();
    // The chosen group must differ from the best match, or the learning checks below would prove
    // nothing.
    ASSERT_NE(chosen, best);
    QTest::keyClick(field(), Qt::Key_Return);

    EXPECT_EQ(tasks->group(), chosen);
    EXPECT_EQ(gotoWindow.closes, 1);
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_TRUE(groups->highlightedGroups().isEmpty());
    EXPECT_FALSE(tasks->drawsOverlay());
    // The abbreviation now leads to the chosen group first.
    EXPECT_EQ(library()->mnemonics().abbrevMnemonicsForString(QStringLiteral("w")).value(0), chosen->uid());
    EXPECT_EQ(library()->goToGroupsMatchingAbbreviation(QStringLiteral("w")).value(0), chosen);
    // Going to the chosen group from Today adds a step to the history.
    EXPECT_TRUE(groups->canGoBack());
}

// Return with no match closes go-to without recording "qqq" as an abbreviation.
TEST_F(GotoViewTest, DoneWithoutAMatchRemembersNothing) {
    type(QStringLiteral("qqq"));
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(library()->mnemonics().abbrevMnemonicsForString(QStringLiteral("qqq")).isEmpty());
}

TEST_F(GotoViewTest, NoMatchBeepsOnceForEachRunOfUnmatchedTyping) {
    type(QStringLiteral("qq"));
    // The first failing letter beeps; the second q of the same run stays silent.
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(info(), QStringLiteral("Not found"));
    EXPECT_FALSE(viewController->arrowButton(0)->isEnabled());
    // Still the same unmatched run, so no new beep.
    type(QStringLiteral("qz"));
    EXPECT_EQ(sounds.played.size(), 1);
    erase();
    // Erasing clears the "Not found" text and ends the run, so the next unmatched typing beeps
    // again.
    EXPECT_TRUE(info().isEmpty());
    type(QStringLiteral("xx"));
    EXPECT_EQ(sounds.played.size(), 2);
    // The tag marker alone switches to the tags and never beeps.
    erase();
    type(QStringLiteral("/"));
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    EXPECT_EQ(sounds.played.size(), 2);
}

// Before go-to opens, the test sets up a state that browsing changes: the errands tag is selected,
// completed tasks are shown, the source list is hidden, Clients is collapsed and the tag view is
// shown.
TEST_F(GotoViewTest, CancelPutsBackWhatWasShownBefore) {
    TDGroup* clients = group(QStringLiteral("Clients"));
    ASSERT_TRUE(groups->selectGroup(errands));
    tasks->setHideOldCompletedTasks(false);
    const QVariantMap optionsBefore = tasks->tabViewOptions();
    // Set directly rather than through toggleSourceList; browsing must then toggle the list open
    // and cancelling must toggle it shut again.
    gotoWindow.hidden = true;
    // Clients exists as a row only in the folders view, so its collapse is done there before the
    // view goes back to tags.
    groups->setMode(TDSourceListModel::FoldersMode);
    model()->setExpanded(model()->indexForGroup(clients), false);
    groups->setMode(TDSourceListModel::TagsMode);

    // Browsing opens the source list and the folder, and shows other groups.
    type(QStringLiteral("wkr"));
    EXPECT_EQ(tasks->group(), weekly);
    EXPECT_FALSE(gotoWindow.hidden);
    EXPECT_TRUE(model()->isExpanded(model()->indexForGroup(clients)));
    // Down moves to another match first, so cancelling has to undo more than the best match.
    QTest::keyClick(field(), Qt::Key_Down);
    QTest::mouseClick(viewController->cancelButton(), Qt::LeftButton);

    EXPECT_EQ(tasks->group(), errands);
    EXPECT_EQ(groups->selectedGroup(), errands);
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    EXPECT_EQ(tasks->tabViewOptions(), optionsBefore);
    EXPECT_TRUE(gotoWindow.hidden);
    EXPECT_EQ(gotoWindow.closes, 1);
    EXPECT_TRUE(groups->highlightedGroups().isEmpty());
    EXPECT_FALSE(tasks->drawsOverlay());
    EXPECT_TRUE(field()->text().isEmpty());
    // Back to the folders view to read Clients' expansion, which cancel must have restored to
    // collapsed.
    groups->setMode(TDSourceListModel::FoldersMode);
    EXPECT_FALSE(model()->isExpanded(model()->indexForGroup(clients)));
    // The history has only what the user chose.
    EXPECT_FALSE(groups->canGoForward());
}

}  // namespace
}  // namespace apptest
