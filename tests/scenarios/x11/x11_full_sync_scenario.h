#pragma once

#include "model/library.h"
#include "store/library_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_alert_panel.h"
#include "sync/gui/sync_windows.h"
#include "tests/scenarios/persons_eye.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

namespace scenario {

// Signed in on Errands after the first sync, with a full sync started from the preferences: what the
// scenario learns of the library's end and the next one's showing comes from the manager as they happen.
class X11FullSyncScenario : public X11SignedInSyncScenario {
protected:
    void SetUp() override {
        X11SignedInSyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(launchOnErrandsAfterTheFirstSync());
        // A look between two keys would miss an end and a showing that both fell between them.
        TDLibraryManager* manager = &ordello().manager();
        QObject::connect(manager, &TDLibraryManager::activeLibraryWillChange, &libraryNews,
                         [this] { libraryEnded = true; });
        QObject::connect(manager, &TDLibraryManager::libraryDidLoad, &libraryNews, [this](TDLibrary*) {
            if (libraryEnded) libraryShownAgain = true;
        });
        QObject::connect(manager, &TDLibraryManager::activeLibraryDidChange, &libraryNews,
                         [this](TDLibrary* library) {
                             if (libraryEnded && library) libraryShownAgain = true;
                         });
    }

    // A full sync whose check of the account the service holds until the test releases it.
    void startAFullSyncWithTheAccountCheckHeld() {
        ASSERT_NO_FATAL_FAILURE(startAFullSyncFromThePreferences([&] {
            server.injectFault(QStringLiteral("/user"), synctest::LoopbackSyncServer::Fault::of(
                                                            synctest::LoopbackSyncServer::Fault::Kind::Hold));
        }));
        ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit))
            << "premise: the full sync never asked the service about the account";
    }

    // Preferences, Sync, Full Sync…: the question is answered with Return (a merge) once `beforeAnswer`
    // has run; the full sync's window then shows its progress over the preferences.
    void startAFullSyncFromThePreferences(const std::function<void()>& beforeAnswer) {
        press(Qt::Key_Comma, Qt::ControlModifier);
        auto* pane = stepToPreferencePane<TDCorvaneSyncPane>(1);
        ASSERT_TRUE(pane);
        for (int step = 0; step < 12; ++step) {
            const auto* button = qobject_cast<QPushButton*>(focusedWidget());
            if (button && button->text() == QStringLiteral("Full Sync…")) break;
            press(Qt::Key_Tab);
        }
        const auto* button = qobject_cast<QPushButton*>(focusedWidget());
        ASSERT_TRUE(button && button->text() == QStringLiteral("Full Sync…"));
        bool answered = false;
        // The person reads the question before answering it, and goes to it, now and then, should it
        // show without the keyboard.
        PersonsEye eye;
        QElapsedTimer wentToIt;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto* question = qobject_cast<TDSyncAlertPanel*>(QApplication::activeModalWidget());
            const bool hasTheKeyboard =
                question && question->isVisible() && question->isAncestorOf(focusedWidget());
            if (question && question->isVisible() && !hasTheKeyboard &&
                (!wentToIt.isValid() || wentToIt.elapsed() >= testsupport::kPersonsReactionTime)) {
                question->activateWindow();
                wentToIt.start();
            }
            if (!eye.hasRead(hasTheKeyboard ? question : nullptr)) return;
            answer.stop();
            beforeAnswer();
            answered = true;
            press(Qt::Key_Return);
        });
        answer.start(10);
        press(Qt::Key_Space);
        ASSERT_TRUE(testsupport::spinUntil([&] { return answered; }, kStateLimit))
            << "premise: no full-sync question came";
        ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncWindow() != nullptr; }));
    }

    TDFullSyncWindow* fullSyncWindow() const { return ordello().syncWindows().fullSyncWindow(); }

    bool fullSyncFinished() const {
        TDFullSyncWindow* shown = fullSyncWindow();
        return shown && shown->isVisible() &&
               shown->controller().alert().messageText == QStringLiteral("Sync finished");
    }

    // For a failure: where the full sync stands.
    std::string fullSyncState() const {
        TDFullSyncWindow* shown = fullSyncWindow();
        return (shown ? "the window shows \"" + shown->controller().alert().messageText.toStdString() +
                            "\", progress \"" + shown->progressLabel().text().toStdString() + "\""
                      : std::string("no window")) +
               (ordello().manager().library() ? ", the library is open, " : ", no library, ") +
               std::to_string(server.heldAnswerCount()) + " answers held";
    }

    // No key typed on acted on a task: none was completed, moved under another or given a note, and the
    // store holds the `count` tasks expected, no more.
    static void expectNoTaskActedOn(const StoredLibrary& stored, qsizetype count) {
        QStringList all;
        for (const StoredTask& task : stored.tasks) {
            all << task.title;
            EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
            EXPECT_TRUE(task.parent.isEmpty()) << task.title.toStdString() << " was moved under another";
            EXPECT_TRUE(task.notes.isEmpty()) << task.title.toStdString() << " was given a note";
        }
        EXPECT_EQ(all.size(), count) << "a key made a task: " << all.join(u',').toStdString();
    }

    // The person looks at "Sync finished" and answers it with Return, which closes it.
    void closeSyncFinishedWithReturn() {
        const QPointer<TDFullSyncWindow> finished = fullSyncWindow();
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(testsupport::spinUntil([&] { return !finished || !finished->isVisible(); }))
            << "Return aimed at the finished window did not close it";
        settle();
    }

    // Back in the main window, which takes the X server's keyboard again.
    void backToTheMainWindow() {
        window().activateWindow();
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return QGuiApplication::focusWindow() == window().windowHandle();
        })) << "the main window never got the keyboard back";
    }

    QObject libraryNews;
    bool libraryEnded = false;
    bool libraryShownAgain = false;
};

}  // namespace scenario
