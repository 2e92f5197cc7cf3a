/*
 * Implements the scripting test support: a host that records what scripts reveal, select and save,
 * and a fixture that builds a fresh library on disk. SetUp installs the test clock and a recording
 * app delegate, creates the library under the temp folder with the Work, Reports, Draft, Outline
 * and Errands objects, and flushes and clears the undo stack so every test starts with nothing to
 * undo. It then builds the host and its timer controller. TearDown works in reverse: host first,
 * then the manager closed without saving, then the global clock and delegate.
 */
#include "tests/auxiliary/scripting_fixture.h"

#include "foundation/application_delegate.h"
#include "model/folder.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"

#include <QCoreApplication>
#include <QDir>

namespace testsupport {

// Groups listed in unselectable are refused, and the previous selection stays.
bool RecordingScriptingHost::selectGroup(TDGroup* group) {
    if (unselectable.contains(group)) return false;
    selected = group;
    return true;
}

// There is no timer while the host reports no open library, for example when libraryOpen is false.
// Otherwise the controller is made on first call and kept.
TDTimerController* RecordingScriptingHost::timerController() {
    TDLibrary* open = library();
    if (!open) return nullptr;
    if (!m_timer)
        m_timer = std::make_unique<TDTimerWindowController>(m_manager, platform::UserDefaults::standard());
    return m_timer.get();
}

void ScriptingLibraryTest::SetUp() {
    TempFoldersTest::SetUp();
    TDClock::setShared(&clock);
    TDSetAppDelegate(&appDelegate);
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    manager =
        std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Links.odllibrary")));
    // Errors from failed saves go to appDelegate, where tests read them from its errors list.
    manager->setErrorSink(&appDelegate);
    ASSERT_TRUE(manager->createLibrary().ok());
    library = manager->library();
    work = library->createFolder(QStringLiteral("Work"), library->foldersGroup());
    reports = library->createList(QStringLiteral("Reports"), work);
    errands = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    draft = library->createTaskFromImportDictionary({{QStringLiteral("title"), QStringLiteral("Draft")}},
                                                    reports);
    outline = library->createTaskFromImportDictionary({{QStringLiteral("title"), QStringLiteral("Outline")}},
                                                      draft);
    // Flushing before clearing the undo stack makes sure building the fixture leaves no undo step,
    // so tests can check canUndo() against false.
    processChanges();
    manager->undoManager()->removeAllActions();
    // The host is made last, once the library exists, and its timer controller is built right
    // away.
    host = std::make_unique<RecordingScriptingHost>(*manager);
    (void)host->timerController();
}

void ScriptingLibraryTest::TearDown() {
    // The host holds a reference to the manager, so it must go before the manager.
    host.reset();
    manager->closeDiscardingChanges();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    TempFoldersTest::TearDown();
}

void ScriptingLibraryTest::processChanges() {
    // Publishes pending changes so ordered collections and observers see them before the test
    // reads.
    manager->managedObjectContext()->processPendingChanges();
    // The end of the event-loop pass closes the pass's undo group.
    QCoreApplication::processEvents();
}

}  // namespace testsupport
