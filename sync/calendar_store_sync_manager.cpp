#include "sync/calendar_store_sync_manager.h"

#include "foundation/user_input_dropper.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/library_notifications.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/managed_object.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/operations/operation_queue.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_memory.h"
#include "sync/calendar_store_sync_operation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <thread>

namespace {

constexpr int kSyncDelayMilliseconds = 1000;

bool containsTask(const QVariant& objects) {
    for (platform::ManagedObject* object : platform::managedObjectsFromVariantList(objects))
        if (dynamic_cast<TDTask*>(object)) return true;
    return false;
}

using TDRecordKeys::kCalendarStoreUID;

// The library's tasks linked to calendar items, by item uid, gathered in one pass: a batch of outside
// changes looks each of its items up here instead of searching every task per item. Where two tasks
// claim one item, the last fetched wins, as a single lookup has it.
Result<QHash<QString, TDTask*>> linkedTasksByCalendarUID(TDLibrary& library) {
    const auto tasks = library.fetch(QStringLiteral("Task"));
    if (!tasks) return tasks.error();
    QHash<QString, TDTask*> linked;
    for (platform::ManagedObject* object : *tasks) {
        const QString uid = object->primitiveValue(kCalendarStoreUID).toString();
        if (!uid.isEmpty()) linked.insert(uid, TDTask::from(object));
    }
    return linked;
}

}  // namespace

TDCalendarStoreSyncManager::TDCalendarStoreSyncManager(TDLibraryManager* libraryManager, QObject* parent)
    : QObject(parent),
      m_libraryManager(libraryManager),
      m_syncQueue(new platform::OperationQueue(QStringLiteral("calendar sync"), this)),
      m_syncTimer(new QTimer(this)) {
    m_syncTimer->setSingleShot(true);
    m_syncTimer->setInterval(kSyncDelayMilliseconds);
    connect(m_syncTimer, &QTimer::timeout, this, &TDCalendarStoreSyncManager::syncTimerFired);
    // A library opened before the manager was made: followed, its first pass left to the manager's maker.
    if (TDLibrary* open = m_libraryManager ? m_libraryManager->library() : nullptr) p_followLibrary(open);
}

TDCalendarStoreSyncManager::~TDCalendarStoreSyncManager() {
    m_syncTimer->stop();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    p_stopObservingLibrary();
    cancelSync();
    waitUntilIdle();
}

void TDCalendarStoreSyncManager::libraryDidFinishLoading(TDLibrary* library) {
    p_followLibrary(library);
    // What other programs changed while Ordello was closed comes in now: waiting for a change of tasks,
    // the person's first edit of such a task would lose to its older file.
    if (m_library && m_library->calendarStoreSyncSettings().isSyncingEnabled()) startSync();
}

void TDCalendarStoreSyncManager::p_followLibrary(TDLibrary* library) {
    p_stopObservingLibrary();
    m_library = library;
    m_libraryContext = library ? library->managedObjectContext() : nullptr;
    ++m_generation;
    if (!m_library) return;
    m_libraryObserver = new QObject(this);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(m_libraryObserver, TDLibraryMOCDidChangeNotification,
                       m_library->managedObjectContext(),
                       [this](const platform::Notification& n) { managedObjectContextDidChange(n); });
    center.addObserver(m_libraryObserver, TDGroupWillDeleteNotification, nullptr,
                       [this](const platform::Notification& n) { groupWillDelete(n); });
    platform::CalendarStore& store = platform::CalendarStore::defaultStore();
    connect(&store, &platform::CalendarStore::tasksChangedExternally, m_libraryObserver,
            [this](const QStringList& inserted, const QStringList& updated, const QStringList& deleted) {
                tasksChangedExternally(inserted, updated, deleted);
            });
    store.setWatchingForChanges(true);
}

void TDCalendarStoreSyncManager::libraryWillEnd() {
    cancelSync();
    p_stopObservingLibrary();
    p_forgetLibrary();
    if (m_passStepsRunning > 0) return;
    const TDUserInputDropper dropInput;
    waitUntilIdle();
}

void TDCalendarStoreSyncManager::p_forgetLibrary() {
    m_library = nullptr;
    m_libraryContext = nullptr;
    ++m_generation;
}

void TDCalendarStoreSyncManager::p_stopObservingLibrary() {
    if (!m_libraryObserver) return;
    platform::NotificationCenter::defaultCenter().removeObserver(m_libraryObserver);
    delete m_libraryObserver;  // its connections go with it
    m_libraryObserver = nullptr;
}

bool TDCalendarStoreSyncManager::isCurrentLibrary(const TDLibrary* library, quint64 generation) const {
    return library && library == m_library && generation == m_generation && m_libraryContext &&
           m_libraryManager && m_libraryManager->library() == library &&
           m_libraryManager->managedObjectContext() == m_libraryContext.data();
}

void TDCalendarStoreSyncManager::runPassStep(const std::function<void()>& step) {
    ++m_passStepsRunning;
    const auto done = qScopeGuard([this] { --m_passStepsRunning; });
    step();
}

void TDCalendarStoreSyncManager::startSync() {
    if (!m_library) return;
    // One running and one waiting: a change during a pass is taken up right after it.
    const auto operations = m_syncQueue->operations();
    int waiting = 0;
    for (const auto& operation : operations)
        if (!operation->isExecuting() && !operation->isFinished()) ++waiting;
    if (waiting > 0) return;
    m_lastOperation = std::make_shared<TDCalendarStoreSyncOperation>(this);
    m_syncQueue->addOperation(m_lastOperation);
}

void TDCalendarStoreSyncManager::cancelSync() {
    m_syncQueue->cancelAllOperations();
}

TDLibrary* TDCalendarStoreSyncManager::p_followedLibrary() {
    // A close without a switch sends no notice, and a new library may come to the freed one's address:
    // the followed library is forgotten once its context is gone or the manager holds another or none.
    if (m_library && !isCurrentLibrary(m_library, m_generation)) p_forgetLibrary();
    return m_library;
}

void TDCalendarStoreSyncManager::scheduleSync() {
    if (m_updatingFromExternalChange || m_ignoreManagedObjectContextChange) return;
    TDLibrary* library = p_followedLibrary();
    if (!library || !library->calendarStoreSyncSettings().isSyncingEnabled()) return;
    m_syncTimer->start();
}

void TDCalendarStoreSyncManager::syncTimerFired() {
    startSync();
}

void TDCalendarStoreSyncManager::waitUntilIdle() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        m_syncQueue->waitUntilAllOperationsAreFinished();
        return;
    }
    // The passes hop to this thread: it keeps turning while another thread waits for the queue to
    // empty (a pass queued meanwhile included) and wakes it.
    platform::OperationQueue* queue = m_syncQueue;
    while (queue->operationCount() > 0) {
        QEventLoop loop;
        // A standard thread, joined, and the loop told by name: hand-overs the thread sanitizer follows,
        // so that a race in a step this loop serves is reported.
        std::thread waiter([queue, &loop] {
            queue->waitUntilAllOperationsAreFinished();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        // A step posted before the event being handled now is not seen by the loop below as new: it
        // would wait for this wait to end, and the pass for it.
        QCoreApplication::sendPostedEvents();
        loop.exec();
        waiter.join();
    }
}

void TDCalendarStoreSyncManager::managedObjectContextDidChange(const platform::Notification& notification) {
    if (m_updatingFromExternalChange || m_ignoreManagedObjectContextChange) return;
    if (containsTask(notification.userInfo.value(TDInsertedObjectsKey)) ||
        containsTask(notification.userInfo.value(TDUpdatedObjectsKey)))
        scheduleSync();
}

void TDCalendarStoreSyncManager::groupWillDelete(const platform::Notification& notification) {
    if (TDLibrary* library = p_followedLibrary())
        library->calendarStoreSyncSettings().removeGroup(notification.senderAs<TDGroup>());
}

void TDCalendarStoreSyncManager::tasksChangedExternally(const QStringList& inserted,
                                                        const QStringList& updated,
                                                        const QStringList& deleted) {
    if (!p_followedLibrary() || !m_library->calendarStoreSyncSettings().isSyncingEnabled()) return;
    if (m_syncQueue->operationCount() > 0 || (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty())) {
        scheduleSync();
        return;
    }
    platform::ManagedObjectContext* context = m_library->managedObjectContext();
    platform::UndoManager* undo = context->undoManager();
    platform::CalendarStore& store = platform::CalendarStore::defaultStore();
    context->processPendingChanges();
    // Without the linked tasks every changed item would come in as a new task.
    auto found = linkedTasksByCalendarUID(*m_library);
    if (!found) {
        m_library->handleError(found.error());
        return;
    }
    QHash<QString, TDTask*>& linked = *found;
    // A file a pass wrote or already took in still carries the stamp the pass remembered: taken in
    // again, it would undo what the person changed since.
    const QHash<QString, TDCalendarStoreSyncMemory> memories = TDCalendarStoreSyncMemory::load();
    const auto knownToAPass = [&memories](const platform::CalendarTask& calTask) {
        const auto memory = memories.constFind(calTask.calendarUid());
        return memory != memories.cend() && calTask.dateStamp().isValid() &&
               memory->knownStamps.value(calTask.uid()) == calTask.dateStamp();
    };
    if (undo) undo->disableUndoRegistration();
    m_updatingFromExternalChange = true;
    QList<platform::CalendarTask> takenIn;
    for (const QString& uid : inserted + updated) {
        const std::optional<platform::CalendarTask> calTask = store.taskWithUid(uid);
        if (!calTask || knownToAPass(*calTask)) continue;
        if (TDTask* task = linked.value(uid)) {
            task->updateFromCalTask(*calTask);
        } else if (TDTask* created = m_library->createTaskFromCalTask(*calTask)) {
            linked.insert(uid, created);
        } else {
            continue;
        }
        takenIn.append(*calTask);
    }
    for (const QString& uid : deleted) {
        TDTask* task = linked.take(uid);
        if (!task) continue;
        task->setCanceled(true);
        task->setValue(kCalendarStoreUID, QVariant());
    }
    context->processPendingChanges();
    if (undo) undo->enableUndoRegistration();
    m_updatingFromExternalChange = false;
    // Otherwise the next pass would take these files for newer than an edit the person makes next, and
    // undo it.
    TDCalendarStoreSyncMemory::rememberTakenIn(takenIn);
}
