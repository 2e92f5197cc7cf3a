// Every way a library ends (a quit that saves, Quit Anyway after a save that failed, a quit signal whose
// save fails, a switch to another library) with the windows that hold its objects open: the main window
// in outline or in cards with the inspector, the timer and the preferences. Nothing may read the library
// after it is gone, which the sanitizers report; what the person kept (the library's uid at quit, the
// tasks saved) must be there afterwards.
#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/timer_window.h"
#include "model/library.h"
#include "store/library_manager.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QDir>

namespace scenario {
namespace {

enum class Ending { QuitSaving, QuitAnyway, QuitSignal, Switch };
enum class Shown { Outline, Cards };

struct Case {
    const char* name;
    Ending ending;
    Shown shown;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ExitPathScenario : public ScenarioTest, public ::testing::WithParamInterface<Case> {
protected:
    QString otherPackage() const { return QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary")); }

    // Errands shown as the case says, its second task selected and timed, the inspector and the
    // preferences open, and a task added since the last save.
    void openEverything(Shown shown) {
        seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, otherPackage());
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Write report"));
        });
        launch();
        clickGroup(QStringLiteral("Errands"));
        click(QStringLiteral("Write report"));
        chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
        chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
        ASSERT_TRUE(timerShown()) << "Begin Timing shows the timer";
        press(Qt::Key_Return);
        type(QStringLiteral("Added last"));
        press(Qt::Key_Return);
        if (shown == Shown::Cards) {
            press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
            TDCardsView* cards = window().tasksViewController().cardsView();
            ASSERT_TRUE(cards && cards->isVisible()) << "the cards are not shown";
        }
        press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return ordello().preferences() && ordello().preferences()->window() &&
                   ordello().preferences()->window()->isVisible();
        }));
        window().activateWindow();
        settle();
    }

    bool timerShown() const {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<TDTimerWindow*>(window); panel && panel->isWindowVisible())
                return true;
        return false;
    }

    // A save fails from now on, as on a disk gone read-only: the library no longer validates. A task
    // made at once is saved at once, so the change the quit gives up is one made after this.
    void makeSavesFail() {
        runningLibrary().setValue(QStringLiteral("version"), QVariant());
        LibrarySeed(runningLibrary(), ordello().manager()).list(QStringLiteral("Made unsaved"));
        settle();
    }

    bool wasAsked(const QString& informativeText) const {
        for (const TDAlert& alert : prompter.shown)
            if (alert.informativeText == informativeText) return true;
        return false;
    }
};

const QString kQuitAnyway = QStringLiteral("Could not save changes while quitting. Quit anyway?");

TEST_P(ExitPathScenario, LetsGoOfTheLibraryAndKeepsWhatOutlivesIt) {
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openEverything(c.shown));
    const QString uid = runningLibrary().uid();
    prompter.shown.clear();
    switch (c.ending) {
        case Ending::QuitSaving:
            press(Qt::Key_Q, Qt::ControlModifier);
            ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }));
            EXPECT_EQ(quit(), 0);
            EXPECT_TRUE(storedLibrary().task(QStringLiteral("Added last")));
            break;
        case Ending::QuitAnyway:
            makeSavesFail();
            // OK to the save's error, then Quit Anyway.
            prompter.answers = {0, 0};
            press(Qt::Key_Q, Qt::ControlModifier);
            ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }));
            EXPECT_TRUE(wasAsked(kQuitAnyway));
            EXPECT_EQ(quit(), 0);
            EXPECT_FALSE(
                storedLibrary().groupTitles(QStringLiteral("list")).contains(QStringLiteral("Made unsaved")));
            break;
        case Ending::QuitSignal:
            makeSavesFail();
            EXPECT_EQ(quit(), 1);
            EXPECT_FALSE(wasAsked(kQuitAnyway)) << "no one may be there to answer";
            EXPECT_FALSE(
                storedLibrary().groupTitles(QStringLiteral("list")).contains(QStringLiteral("Made unsaved")));
            break;
        case Ending::Switch:
            ordello().requests().open({otherPackage()});
            settle();
            EXPECT_EQ(ordello().manager().libraryPath(), otherPackage());
            EXPECT_TRUE(testsupport::spinUntil([this] { return !ordello().preferences(); }));
            EXPECT_TRUE(sourceListRows().join(u'\n').contains(QStringLiteral("Garden")));
            EXPECT_TRUE(storedLibrary().task(QStringLiteral("Added last")));
            EXPECT_EQ(quit(), 0);
            return;
    }
    // Stored at every quit, while the library was still open.
    EXPECT_EQ(defaults().string(QStringLiteral("library")), uid);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ExitPathScenario,
                         ::testing::Values(Case{"QuitSavingOutline", Ending::QuitSaving, Shown::Outline},
                                           Case{"QuitSavingCards", Ending::QuitSaving, Shown::Cards},
                                           Case{"QuitAnywayOutline", Ending::QuitAnyway, Shown::Outline},
                                           Case{"QuitAnywayCards", Ending::QuitAnyway, Shown::Cards},
                                           Case{"QuitSignalOutline", Ending::QuitSignal, Shown::Outline},
                                           Case{"QuitSignalCards", Ending::QuitSignal, Shown::Cards},
                                           Case{"SwitchOutline", Ending::Switch, Shown::Outline},
                                           Case{"SwitchCards", Ending::Switch, Shown::Cards}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scenario
