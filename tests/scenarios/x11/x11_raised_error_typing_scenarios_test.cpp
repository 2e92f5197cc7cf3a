// Windows the program raises on its own while a person types a title, through the window system at a
// person's pace: an error it met (the library moved, a failed save), a sync's alert or error, the objects
// a sync skipped; over the window the title is typed in or over another one. Every key lands in the
// title, and the window is up, unanswered, once the person pauses to read it; so too when the person
// stops to think mid-title and the window comes up in that pause, just before they type on. The person's
// keys leave from the keyboard's own thread, and the person looks from the event loop's timers, as a
// modal question runs its own loop.

#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "foundation/alert.h"
#include "model/group.h"
#include "sync/gui/sync_windows.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_window_manager.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <thread>

namespace scenario {
namespace {

enum class TypedIn { Outline, QuickEntry };

struct RaisedCase {
    const char* name;
    TypedIn typedIn;
    // Raises the window, from the event loop, halfway through the title.
    void (*raise)(TDOrdelloComposition& ordello, const QString& packagePath);
};

TDError anError(const char* description) {
    return TDError::make(1, QString::fromUtf8(description));
}

void renameThePackage(TDOrdelloComposition&, const QString& packagePath) {
    // Another program moves the library away: the program tells it at once.
    QDir().rename(packagePath, packagePath + QStringLiteral(" moved"));
}

void failASave(TDOrdelloComposition& ordello, const QString&) {
    ordello.delegate().handleError(anError("The disk is full"), QStringLiteral("Could not save library"));
}

void raiseASyncAlert(TDOrdelloComposition& ordello, const QString&) {
    TDAlert alert;
    alert.messageText = QStringLiteral("The sync service is down");
    alert.buttons = {QStringLiteral("OK")};
    (void)ordello.syncWindows().runModal(alert);
}

void raiseASyncErrorOverTheMainWindow(TDOrdelloComposition& ordello, const QString&) {
    (void)ordello.syncWindows().showSyncError(anError("The account was refused"), &ordello.mainWindow());
}

void listSkippedObjects(TDOrdelloComposition& ordello, const QString&) {
    ordello.syncWindows().showSkippedObjects({QStringLiteral("x-ordello://none/Task/p1")});
}

class X11RaisedErrorTypingScenario : public X11ScenarioTest,
                                     public ::testing::WithParamInterface<RaisedCase> {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (withAWindowManager) {
            if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
            QString said;
            ASSERT_TRUE(manager.start(&said)) << "openbox never managed the screen: " << said.toStdString();
        }
        useMessageBoxes = true;
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
    }

    // A new task's title open in the outline, or the quick-entry panel's, with the X server's keyboard.
    QTextEdit* openATitle(TypedIn where) {
        if (where == TypedIn::QuickEntry) {
            ordello().requests().toggleQuickEntry(false, {});
        } else {
            keyboard.tap(XKB_KEY_Return);
        }
        QTextEdit* field = nullptr;
        const bool open = testsupport::spinUntil([&] {
            field = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
            TDQuickEntryWindow* panel = ordello().quickEntryWindow();
            const bool inPanel =
                panel && field && panel->isAncestorOf(field) && panel->windowOpacity() == 1.0;
            return field && (where == TypedIn::QuickEntry) == inPanel &&
                   QGuiApplication::focusWindow() == field->window()->windowHandle();
        });
        EXPECT_TRUE(open) << "no title took the keyboard: " << focusedWidgetName().toStdString();
        return open ? field : nullptr;
    }

    // A point of the window on the screen where no other window stands over it.
    static QPoint uncoveredPointOf(QWidget& window) {
        const QRect area = window.rect();
        for (int y = area.top() + 4; y < area.bottom(); y += 8)
            for (int x = area.left() + 4; x < area.right(); x += 8) {
                const QPoint global = window.mapToGlobal(QPoint(x, y));
                if (QWidget* there = QApplication::widgetAt(global); there && there->window() == &window)
                    return global;
            }
        return window.mapToGlobal(area.center());
    }

    // A window the program raised on its own, shown.
    static QWidget* raisedWindow() {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown->isVisible() && shown->property("ordelloRaisedOnItsOwn").toBool()) return shown;
        return nullptr;
    }

    // The person types the text at a person's pace, from the keyboard's own thread whatever loop the
    // program runs, `halfway` run from the event loop's timers once half of it has gone (or `actAt`
    // keys). Before the key at `pauseAt`, if any, the person stops to think for `pauseMilliseconds`. Once
    // every key has reached the program and a window raised on its own is up, what the title holds then
    // is noted, and the person reads the window for a moment, goes to it and answers it with Escape.
    void typeAcrossTheRaisedWindow(const QString& text, const std::function<void()>& halfway,
                                   qsizetype actAt = -1) {
        if (actAt < 0) actAt = text.size() / 2;
        keyboard.startTyping(
            {.first = text, .pauseBefore = int(pauseAt), .pauseMilliseconds = pauseMilliseconds});
        bool typed = false;
        bool halfwayDone = false;
        const QDeadlineTimer windowLimit(kStateLimit);
        QTimer person;
        person.setTimerType(Qt::PreciseTimer);
        QObject::connect(&person, &QTimer::timeout, [&] {
            if (!typed) {
                if (!halfwayDone && keyboard.keysGone() >= actAt) {
                    halfwayDone = true;
                    halfway();
                }
                if (!keyboard.typingHasEnded()) return;
                typed = true;
                keyboard.finishTyping();
            }
            if (answered) return;
            QWidget* raised = raisedWindow();
            // A window that waits in its loop for good would hold the test there.
            if (windowLimit.hasExpired()) {
                ADD_FAILURE() << "no window came up and took the keyboard after the typing; the keys "
                              << (keyboard.keysArrived() ? "arrived" : "never all arrived");
                if (raised) raised->close();
                answered = true;
                return;
            }
            if (!keyboard.keysArrived() || !raised) return;
            if (!whenUp) whenUp = field ? field->toPlainText() : QStringLiteral("(the title went)");
            // The person reads it, a second and more after the last key.
            if (++ticksReading < 14) return;
            if (QGuiApplication::focusWindow() != raised->windowHandle()) {
                // It waits where it came up for the person to go to it with a click, on a part of it
                // that no other window covers; a click that went astray is made again.
                if (clicks % 12 == 0) {
                    pointer.moveTo(uncoveredPointOf(*raised));
                    pointer.press();
                    pointer.release();
                }
                ++clicks;
                return;
            }
            answered = true;
            keyboard.tap(XKB_KEY_Escape);
        });
        person.start(kPersonsKeyInterval);
        const bool done =
            testsupport::spinUntil([&] { return answered && !raisedWindow(); }, 2 * kStateLimit);
        person.stop();
        if (!typed) keyboard.finishTyping();
        ASSERT_TRUE(typed) << "the typing never ended";
        ASSERT_TRUE(whenUp.has_value()) << "no window came up once the typing paused";
        ASSERT_TRUE(done) << "Escape did not answer the window";
    }

    // The main thread is busy while the person types the rest of the title: the keys queue up behind it.
    void busyWhileThePersonTypesOn() {
        while (!keyboard.typingHasEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    qsizetype pauseAt = -1;
    int pauseMilliseconds = 0;
    int ticksReading = 0;
    void TearDown() override {
        X11ScenarioTest::TearDown();
        manager.stop();
    }

    // Every key lands in the title, whichever window comes up while it is typed.
    void typeATitleWhileTheWindowIsRaised() {
        field = openATitle(GetParam().typedIn);
        ASSERT_TRUE(field);
        const QString title = QStringLiteral("call the plumber about the kitchen sink");
        const QString package = packagePath();
        ASSERT_NO_FATAL_FAILURE(typeAcrossTheRaisedWindow(
            title, [&] { QTimer::singleShot(0, &window(), [&] { GetParam().raise(ordello(), package); }); }));
        screenshot(QStringLiteral("scenario_x11_raised_%1%2")
                       .arg(QString::fromUtf8(GetParam().name),
                            withAWindowManager ? QStringLiteral("_framed") : QString()));
        EXPECT_EQ(*whenUp, title) << "keys typed while the window came up were lost";
    }

    // The main thread is busy while the person types on (a save that waited on the disk, say); the keys
    // queue up, and the error comes at the end of it. Those keys were typed before it: they are the
    // title's, however late the program reads them.
    void typeATitleAcrossAStall() {
        field = openATitle(TypedIn::Outline);
        ASSERT_TRUE(field);
        const QString title = QStringLiteral("renew the library card before friday");
        ASSERT_NO_FATAL_FAILURE(typeAcrossTheRaisedWindow(title, [&] {
            QTimer::singleShot(0, &window(), [&] {
                busyWhileThePersonTypesOn();
                failASave(ordello(), {});
            });
        }));
        EXPECT_EQ(*whenUp, title) << "keys queued behind the stall were lost or answered the error";
    }

    // The library moves while the person types a long title; after its first sentence they stop to think
    // for `pause` ms, and the error, which waited for that pause, comes up in it, just before they type
    // on. Every key lands in the title, the error waits for a key typed after it came up, and the store,
    // where the library now is, holds the whole title.
    void typeOnAfterThinkingWhileTheErrorWaits(int pause) {
        field = openATitle(TypedIn::Outline);
        ASSERT_TRUE(field);
        const QString first =
            QStringLiteral("walk the dog down to the park by the river while the sun is out");
        const QString title =
            first + QStringLiteral(" and bring the red ball back home before dinner at seven");
        const QString package = packagePath();
        pauseAt = first.size();
        pauseMilliseconds = pause;
        ASSERT_NO_FATAL_FAILURE(typeAcrossTheRaisedWindow(
            title, [&] { QTimer::singleShot(0, &window(), [&] { renameThePackage(ordello(), package); }); },
            20));
        screenshot(QStringLiteral("scenario_x11_error_in_a_pause_of_%1_ms%2")
                       .arg(pause)
                       .arg(withAWindowManager ? QStringLiteral("_framed") : QString()));
        EXPECT_EQ(*whenUp, title) << "keys typed on after the pause answered the error or were lost";
        ASSERT_TRUE(field && field->isVisible()) << "the title's editing ended";
        // The person ends the title once they see it has the keyboard again, as a loaded machine gives it
        // back only when the program next runs; the library saves where it now is.
        ASSERT_TRUE(testsupport::spinUntil(
            [this] {
                return field && QApplication::focusWidget() == field &&
                       QGuiApplication::focusWindow() == field->window()->windowHandle();
            },
            kStateLimit))
            << "the title never had the keyboard again after the error was answered: "
            << focusedWidgetName().toStdString();
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
        ASSERT_TRUE(testsupport::spinUntil([this] { return !outline().editing().isEditing(); }))
            << "Return did not end the title";
        waitForSave();
        const StoredLibrary stored = readStoredLibrary(package + QStringLiteral(" moved"));
        QStringList titles;
        for (const StoredTask& task : stored.tasks) titles << task.title;
        EXPECT_TRUE(titles.contains(title))
            << "the store holds: " << titles.join(QStringLiteral(" | ")).toStdString();
    }

    bool withAWindowManager = false;
    X11WindowManager manager;
    X11Pointer pointer;
    QPointer<QTextEdit> field;
    std::optional<QString> whenUp;
    int clicks = 0;
    int ticksAfterTyping = 0;
    bool answered = false;
};

// Framed and focused by a window manager, as on a desktop, where the window that comes up takes the
// keyboard at once unless told not to.
class X11WindowManagerRaisedErrorTypingScenario : public X11RaisedErrorTypingScenario {
protected:
    void SetUp() override {
        withAWindowManager = true;
        X11RaisedErrorTypingScenario::SetUp();
    }
};

TEST_P(X11RaisedErrorTypingScenario, EveryKeyLandsInTheTitleAndTheWindowWaitsToBeRead) {
    typeATitleWhileTheWindowIsRaised();
}

TEST_P(X11WindowManagerRaisedErrorTypingScenario, EveryKeyLandsInTheTitleAndTheWindowWaitsToBeRead) {
    typeATitleWhileTheWindowIsRaised();
}

const RaisedCase kRaisedCases[] = {
    {"LibraryMovedOverTheOutline", TypedIn::Outline, renameThePackage},
    {"SaveFailedOverTheOutline", TypedIn::Outline, failASave},
    {"SaveFailedOverQuickEntry", TypedIn::QuickEntry, failASave},
    {"SyncAlertOverTheOutline", TypedIn::Outline, raiseASyncAlert},
    {"SyncErrorOverTheMainWindowWhileTypingInQuickEntry", TypedIn::QuickEntry,
     raiseASyncErrorOverTheMainWindow},
    {"SkippedObjectsWhileTypingInTheOutline", TypedIn::Outline, listSkippedObjects},
};

INSTANTIATE_TEST_SUITE_P(, X11RaisedErrorTypingScenario, ::testing::ValuesIn(kRaisedCases),
                         [](const auto& info) { return std::string(info.param.name); });
// Under openbox the list of skipped objects, shown without the keyboard, does not take it from a click
// here; the cases that block the title are the ones a window manager changes.
INSTANTIATE_TEST_SUITE_P(, X11WindowManagerRaisedErrorTypingScenario,
                         ::testing::ValuesIn(std::begin(kRaisedCases), std::end(kRaisedCases) - 1),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11RaisedErrorTypingScenario, AnErrorThatCameUpInAPauseOfASecondTakesNoKeyTypedOn) {
    typeOnAfterThinkingWhileTheErrorWaits(1100);
}

TEST_F(X11RaisedErrorTypingScenario, AnErrorThatCameUpInAPauseOfASecondAndAHalfTakesNoKeyTypedOn) {
    typeOnAfterThinkingWhileTheErrorWaits(1500);
}

TEST_F(X11WindowManagerRaisedErrorTypingScenario, AnErrorThatCameUpInAPauseOfASecondTakesNoKeyTypedOn) {
    typeOnAfterThinkingWhileTheErrorWaits(1100);
}

TEST_F(X11WindowManagerRaisedErrorTypingScenario,
       AnErrorThatCameUpInAPauseOfASecondAndAHalfTakesNoKeyTypedOn) {
    typeOnAfterThinkingWhileTheErrorWaits(1500);
}

TEST_F(X11RaisedErrorTypingScenario, KeysQueuedBehindAStallLandInTheTitleNotInTheError) {
    typeATitleAcrossAStall();
}

TEST_F(X11WindowManagerRaisedErrorTypingScenario, KeysQueuedBehindAStallLandInTheTitleNotInTheError) {
    typeATitleAcrossAStall();
}

}  // namespace
}  // namespace scenario
