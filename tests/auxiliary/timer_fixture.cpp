/*
 * Builds the shared world for the timer tests and takes it down again: a test clock and a
 * recording app delegate installed globally, a library created in a temporary folder, and a
 * TDTimerWindowController whose makers hand back fakes that the tests can inspect. TearDown undoes
 * SetUp in reverse order.
 */
#include "tests/auxiliary/timer_fixture.h"

#include "foundation/application_delegate.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"

#include <QDir>

namespace timertest {

void TimerTest::SetUp() {
    TempFoldersTest::SetUp();
    // The shared clock and delegate are set before the manager and controller exist, and are
    // cleared only after both are gone in TearDown.
    TDClock::setShared(&clock);
    TDSetAppDelegate(&appDelegate);
    // An autosave delay of a day keeps autosave from firing within a test.
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    manager =
        std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Timer.odllibrary")));
    manager->setErrorSink(&appDelegate);
    ASSERT_TRUE(manager->createLibrary().ok());
    library = manager->library();
    timer = std::make_unique<TDTimerWindowController>(*manager, defaults());
    // The controller owns what the maker returns, and the fixture keeps a raw pointer to it. panel
    // stays null until the controller first asks for a panel.
    timer->setPanelMaker([this](TDTimerWindowController&) {
        auto made = std::make_unique<FakePanel>();
        panel = made.get();
        return made;
    });
    timer->setStatusItemMaker([this](TDTimerWindowController&) {
        auto made = std::make_unique<FakeStatusItem>();
        statusItem = made.get();
        return made;
    });
}

void TimerTest::TearDown() {
    // The controller, which was built on the manager, is destroyed before the manager closes and
    // is freed.
    timer.reset();
    manager->closeDiscardingChanges();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    TempFoldersTest::TearDown();
}

TDTask* TimerTest::makeTask(const QString& title, double estimate) {
    TDTask* task = library->createTask();
    task->setTitle(title);
    task->setEstimatedTime(estimate);
    // Processing the pending changes delivers the task's insertion before the test goes on.
    manager->managedObjectContext()->processPendingChanges();
    return task;
}

// Saving and clearing the undo stack make later checks of canUndo, hasChanges and the saved files
// see only what the test did afterwards.
void TimerTest::settle() {
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(manager->saveLibrary());
    manager->undoManager()->removeAllActions();
}

QVariantMap TimerTest::timeLogEntry() const {
    // An empty map means no task is punched in.
    return manager->optionForKey(QStringLiteral("timeLogEntry")).toMap();
}

}  // namespace timertest
