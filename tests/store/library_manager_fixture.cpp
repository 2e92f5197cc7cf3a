/*
 * Prepares each store test with a fixed test clock made shared, the fixture's delegate set as app
 * delegate and as each new manager's error sink, and an autosave delay. TearDown undoes these in
 * reverse order. Tests hold one manager at a time through newManager, and can add tasks and save,
 * or count the saves of the context.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"

#include <QDir>

namespace storetest {

void LibraryManagerTest::SetUp() {
    TempFoldersTest::SetUp();
    clock = std::make_unique<TDTestClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    // Shared before any manager is built; TearDown clears it before the clock is destroyed.
    TDClock::setShared(clock.get());
    TDSetAppDelegate(&delegate);
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kAutosaveDelayBeyondAnyTest);
}

void LibraryManagerTest::TearDown() {
    // The observer goes first, since its callback captures this. The manager goes before the
    // delegate is unset, since it holds the delegate as its error sink.
    m_saveObserver.reset();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    clock.reset();
    TempFoldersTest::TearDown();
}

QString LibraryManagerTest::packagePath() const {
    return QDir(tempPath()).filePath(QStringLiteral("Ordello Library.odllibrary"));
}

TDLibraryManager& LibraryManagerTest::newManager() {
    // The old manager is destroyed before the new one is built, so it lets go of the package
    // first; the lock tests show that a second manager is refused.
    manager.reset();
    manager = std::make_unique<TDLibraryManager>(packagePath());
    manager->setErrorSink(&delegate);
    return *manager;
}

TDLibrary* LibraryManagerTest::createLibrary() {
    auto created = newManager().createLibrary();
    EXPECT_TRUE(created.ok()) << (created.ok() ? std::string()
                                               : created.error().detailedDescription().toStdString());
    return created.ok() ? *created : nullptr;
}

void LibraryManagerTest::addTasksAndSave(TDLibrary& library, TDList* list, int count,
                                         const std::function<void(TDTask& task, int i)>& dress) {
    for (int i = 0; i < count; ++i) {
        TDTask* task = library.createTask();
        task->setObject(QStringLiteral("parentList"), list);
        dress(*task, i);
        // Task i gets i % 3 subtasks: none for 0, one for 1, two for 2, and none again for 3.
        for (int j = 0; j < i % 3; ++j) {
            TDTask* subtask = library.createTask();
            subtask->setTitle(QStringLiteral("Step %1.%2").arg(i).arg(j));
            task->addSubtasks({subtask});
        }
        clock->advanceSeconds(61);
    }
    EXPECT_TRUE(manager->saveLibrary());
    manager->finishPendingOperations();
}

void LibraryManagerTest::startCountingSaves() {
    // Counting restarts from zero and listens only to this manager's current context, so call it
    // after that context exists.
    saves = 0;
    m_saveObserver = std::make_unique<QObject>();
    platform::NotificationCenter::defaultCenter().addObserver(
        m_saveObserver.get(), platform::ManagedObjectContextDidSaveNotification,
        static_cast<platform::ManagedObjectContext*>(manager->managedObjectContext()),
        [this](const platform::Notification&) { ++saves; });
}

}  // namespace storetest
