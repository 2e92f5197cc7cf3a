/*
 * Runs quick entry. A temporary object context with its own undo manager holds a scratch list that
 * the tasks controller shows, and done() copies what was typed into the chosen list of the open
 * library. make builds the context before anything else. Showing fills the scratch list with an
 * empty task, or with tasks made from a context provider's dictionaries or from text, and then
 * asks the panel to appear. m_gettingContext marks an outstanding provider request; toggles made
 * during it wait in m_waitingToggles, and the controller's own scratch-list changes are made with
 * undo registration off.
 */
#include "auxiliary/quick_entry_window_controller.h"

#include "auxiliary/quick_entry_panel.h"
#include "foundation/application_delegate.h"
#include "foundation/localized_string.h"
#include "foundation/string_additions.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/fetch_request.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"

#include <QMimeData>
#include <QPointer>

namespace {

// A task is blank when its title and notes are empty after trimming and it has no subtasks.
// Because children are removed first, a parent whose children were all blank counts as blank
// itself.
bool isBlank(TDTask* task) {
    return stringByTrimming(task->title()).isEmpty() && stringByTrimming(task->notesString()).isEmpty() &&
           !task->hasSubtasks();
}

// Deepest first, so that a parent whose children were all blank goes too.
void removeBlankTasks(TDOrderedCollection* tasks, TDManagedObjectContext& context) {
    // Walking backwards means a removal never shifts an index that is still to be visited. For
    // example, in [A, blank, C] removing index 1 leaves A at index 0 for the next step.
    for (qsizetype i = tasks->count() - 1; i >= 0; --i) {
        auto* task = dynamic_cast<TDTask*>(tasks->objectAtIndex(i));
        if (!task) continue;
        removeBlankTasks(task->orderedTasks(), context);
        if (!isBlank(task)) continue;
        (void)tasks->removeObjectAtIndex(i);
        context.deleteObject(task);
    }
}

void appendTargetItems(QList<TDQuickEntryTargetItem>& items, TDGroup* group, int indentation,
                       const QString& chosen) {
    // Groups are added in preorder: each group comes just before its subgroups, one indentation
    // level deeper. The entry whose uid matches `chosen` is marked.
    items.append(
        {group->uid(), group->localizedTitle(), indentation, group->isList(), group->uid() == chosen});
    for (auto* child : group->orderedSubgroups()->objectsAs<TDGroup>())
        appendTargetItems(items, child, indentation + 1, chosen);
}

}  // namespace

std::unique_ptr<TDQuickEntryWindowController> TDQuickEntryWindowController::make(TDLibraryManager& manager,
                                                                                 TDTasksController& tasks) {
    std::unique_ptr<TDQuickEntryWindowController> controller(
        new TDQuickEntryWindowController(manager, tasks));
    // A controller without a context is never handed out; the caller gets null and the failure has
    // been logged.
    if (!controller->p_buildContext()) return nullptr;
    return controller;
}

TDQuickEntryWindowController::TDQuickEntryWindowController(TDLibraryManager& manager,
                                                           TDTasksController& tasks)
    : m_manager(manager), m_tasks(tasks) {
    // A quit files what the panel holds, shown or hidden, before the save it makes.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, TDApplicationWillSaveBeforeTerminating, nullptr, [this](const platform::Notification&) {
            // The tasks are filed only while a context exists, they were not handed to another
            // library's panel, and the scratch list holds tasks.
            if (m_context && !m_handedOver && holdsTasks()) done();
        });
}

TDQuickEntryWindowController::~TDQuickEntryWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The tasks controller outlives the context it was shown.
    m_tasks.useTemporaryContext(nullptr, nullptr, nullptr);
}

bool TDQuickEntryWindowController::p_buildContext() {
    platform::PersistentStoreCoordinator* coordinator = m_manager.persistentStoreCoordinator();
    if (!coordinator) {
        logWithLevel(TDLogError, "ERROR", "Could not fetch library for quick add window: %@",
                     QStringLiteral("no library is open"));
        return false;
    }
    m_undo = std::make_unique<platform::UndoManager>();
    m_context = std::make_unique<TDManagedObjectContext>(coordinator);
    m_context->setTemporary(true);
    m_context->setUndoManager(m_undo.get());
    const Result<QList<platform::ManagedObject*>> found =
        m_context->execute(platform::FetchRequest(QStringLiteral("Library")));
    if (!found || found->isEmpty()) {
        logWithLevel(TDLogError, "ERROR", "Could not fetch library for quick add window: %@",
                     found ? QStringLiteral("there is none") : found.error().description);
        return false;
    }
    m_library = dynamic_cast<TDLibrary*>(found->last());
    if (!m_library) return false;
    m_context->setLibrary(m_library);
    // Creating the scratch list leaves no undo step, so the person's undo never removes the list
    // itself.
    m_undo->disableUndoRegistration();
    m_scratchList = m_context->insertObject<TDGroup>(QStringLiteral("List"));
    m_scratchList->setTitle(QStringLiteral("Temp"));
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();

    // The tasks controller is only pointed at the scratch list after the context is complete.
    // Observing starts last, once group and display mode are set.
    m_tasks.useTemporaryContext(m_context.get(), m_library, m_undo.get());
    m_tasks.setGroup(m_scratchList);
    m_tasks.setDisplayMode(TDTasksController::QuickEntryMode);
    m_tasks.registerForMOCObserving();
    return true;
}

bool TDQuickEntryWindowController::isOpen() const {
    return m_panel && m_panel->isPanelVisible();
}

bool TDQuickEntryWindowController::holdsTasks() {
    return p_scratchTaskCount() > 0;
}

qsizetype TDQuickEntryWindowController::p_scratchTaskCount() {
    m_undo->disableUndoRegistration();
    // Pending inserts and deletes are processed first so the count reflects them. Undo is off, so
    // processing them records no step.
    m_context->processPendingChanges();
    const qsizetype count = m_scratchList->orderedTasks()->count();
    m_undo->enableUndoRegistration();
    return count;
}

void TDQuickEntryWindowController::showWindowWithAnimation(bool animate, bool createContextBasedTask) {
    if (isOpen()) return;
    // Tasks left from an earlier, unfinished entry are shown again as they are, and no new task is
    // added.
    if (p_scratchTaskCount() > 0) {
        if (m_panel) m_panel->showPanel(animate);
        return;
    }
    if (createContextBasedTask && m_contextProvider) {
        // A provider request is already running; this call is dropped rather than starting a
        // second import.
        if (m_gettingContext) return;
        m_gettingContext = true;
        m_contextProvider(
            [guard = QPointer(this), animate](const QList<QVariantMap>& dictionaries) {
                if (!guard) return;
                // Undo registration is turned off here and turned back on by p_placeAndShow, so
                // the tasks made from the dictionaries record no undo step.
                guard->m_undo->disableUndoRegistration();
                QList<TDTask*> made;
                for (const QVariantMap& dictionary : dictionaries)
                    if (TDTask* task = guard->m_library->createTaskFromImportDictionary(dictionary, nullptr))
                        made.append(task);
                guard->p_placeAndShow(made, animate);
            },
            [guard = QPointer(this)] {
                if (guard) guard->p_contextFinished();
            });
        return;
    }
    m_undo->disableUndoRegistration();
    p_placeAndShow({}, animate);
}

void TDQuickEntryWindowController::p_placeAndShow(QList<TDTask*> tasks, bool animate) {
    // With nothing to place, one empty task is made, so the panel always opens with a row to type
    // into.
    if (tasks.isEmpty()) {
        TDTask* empty = m_library->createOrphanTask();
        empty->setTitle(QString());
        tasks.append(empty);
    }
    QList<platform::ManagedObject*> objects(tasks.cbegin(), tasks.cend());
    // The whole list goes in at index 0 as one block, so it keeps its order above any tasks
    // already there.
    if (const Status placed = m_scratchList->orderedTasks()->insertObjects(objects, 0); !placed.ok())
        logWithLevel(TDLogWarning, "WARNING", "Could not put the tasks in quick entry: %@",
                     placed.error().description);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();
    m_tasks.reload();
    if (m_panel) m_panel->showPanel(animate);
}

void TDQuickEntryWindowController::showWindowWithTasksFromText(const QString& text, bool animate,
                                                               TextAnswer answered) {
    // Without a provider, or while a request is already running, the text is turned into tasks at
    // once with no context.
    if (!m_contextProvider || m_gettingContext) {
        const bool made = p_showTasksFromText(text, {}, animate);
        if (answered) answered(made);
        return;
    }
    m_gettingContext = true;
    // Whether the context came; a script that fails or is missing never answers.
    struct Request {
        bool shown = false;
        TextAnswer answered;
    };
    // The request is shared by both callbacks. Whichever runs first shows the tasks and answers;
    // the other finds `shown` set and does nothing.
    auto request = std::make_shared<Request>(Request{false, std::move(answered)});
    const auto show = [request, text, animate](TDQuickEntryWindowController& controller,
                                               const QList<QVariantMap>& context) {
        if (request->shown) return;
        request->shown = true;
        const bool made = controller.p_showTasksFromText(text, context, animate);
        if (request->answered) request->answered(made);
    };
    m_contextProvider(
        [guard = QPointer(this), show](const QList<QVariantMap>& dictionaries) {
            if (guard) show(*guard, dictionaries);
        },
        [guard = QPointer(this), show] {
            if (!guard) return;
            // No context: the text is not lost, its lines make the tasks.
            show(*guard, {});
            guard->p_contextFinished();
        });
}

bool TDQuickEntryWindowController::p_showTasksFromText(const QString& text, const QList<QVariantMap>& context,
                                                       bool animate) {
    m_undo->disableUndoRegistration();
    QList<TDTask*> made;
    for (QVariantMap dictionary : context) {
        // The text becomes the notes of the first dictionary that is tried while no task has been
        // made yet. If that dictionary fails, the next one gets the text.
        if (made.isEmpty() && !text.isEmpty()) dictionary.insert(QStringLiteral("notes"), text);
        if (TDTask* task = m_library->createTaskFromImportDictionary(dictionary, nullptr)) made.append(task);
    }
    if (made.isEmpty()) {
        QMimeData data;
        data.setText(text);
        // When no context task was made, the text is read as plain-text mime data; the library
        // decides how it splits into tasks.
        made = m_library->createTasksFromMimeData(&data);
    }
    // One after the other at the top, so the last made stands first.
    for (TDTask* task : made)
        if (!task->parentList() && !task->parentTask())
            (void)m_scratchList->orderedTasks()->insertObject(task, 0);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();
    m_tasks.reload();
    if (m_panel && !isOpen()) m_panel->showPanel(animate);
    // The answer is true only when at least one task was made, from context or from text. For
    // example, context [d1, d2] with text "x" makes T1 (whose notes are "x") and T2, and they
    // stand as [T2, T1].
    return !made.isEmpty();
}

void TDQuickEntryWindowController::panelDidAppear() {
    if (m_panel) m_panel->beginEditingFirstTask();
}

void TDQuickEntryWindowController::done() {
    if (m_panel) m_panel->endEditing();
    m_tasks.finishEditing();
    // Observing is paused while blanks are removed and copies are made, and it is resumed before
    // the panel is cleared or reloaded.
    m_tasks.unregisterForMOCObserving();
    m_undo->disableUndoRegistration();
    removeBlankTasks(m_scratchList->orderedTasks(), *m_context);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();

    const QList<TDTask*> typed = m_scratchList->orderedTasks()->objectsAs<TDTask>();
    TDLibrary* library = m_manager.library();
    TDGroup* target = targetGroup();
    // With no open library or no target, every typed task counts as unfiled and stays in the
    // panel.
    QList<TDTask*> unfiled = library && target ? QList<TDTask*>() : typed;
    int filed = 0;
    if (!typed.isEmpty() && library && target) {
        platform::UndoManager* undo = m_manager.undoManager();
        // All the copies form one undo group in the library's undo manager, so one undo removes
        // every filed task.
        if (undo) undo->beginUndoGrouping();
        // Last first, each at the top: they stand in the order typed.
        for (qsizetype i = typed.size() - 1; i >= 0; --i) {
            // Each task is copied through its property list into the library's own context. The
            // scratch task stays in the temporary context.
            const Result<TDLibraryObject*> made = library->createEntityNamed(
                QStringLiteral("Task"), typed[i]->propertyListRepresentationForCopying());
            Status placed = made ? target->orderedTasks()->insertObject(*made, 0) : Status(made.error());
            if (!placed.ok()) {
                logWithLevel(TDLogError, "ERROR", "Could not file a task from quick entry: %@",
                             placed.error().description);
                if (made) (*made)->deleteObject();
                // Tasks that fail are prepended while the loop runs backwards, so the unfiled ones
                // keep the typed order. For example, with typed [A, B, C] where B fails, the
                // target gets [A, C], unfiled is [B] and filed is 2.
                unfiled.prepend(typed[i]);
                continue;
            }
            ++filed;
        }
        if (undo) {
            undo->endUndoGrouping();
            // The action name is set only when something was filed, singular for one task and
            // plural for more.
            if (filed > 0)
                undo->setActionName(filed == 1 ? TDLocalizedString("Add Task")
                                               : TDLocalizedString("Add Tasks"));
        }
    }
    m_tasks.registerForMOCObserving();
    // When everything was filed, cancel empties and hides the panel. Otherwise only the failures
    // stay, and the beep tells the person.
    if (unfiled.isEmpty()) {
        cancel();
    } else {
        p_keepOnly(unfiled);
        if (m_panel) m_panel->beep();
    }
    // The signal is emitted on every path, including with 0 when nothing was filed.
    Q_EMIT tasksFiled(filed);
}

QList<QVariantMap> TDQuickEntryWindowController::typedTasks() {
    if (m_panel) m_panel->endEditing();
    m_tasks.finishEditing();
    m_undo->disableUndoRegistration();
    // Blank tasks are dropped here, as in done(), so the next panel does not get empty rows.
    removeBlankTasks(m_scratchList->orderedTasks(), *m_context);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();
    QList<QVariantMap> typed;
    for (TDTask* task : m_scratchList->orderedTasks()->objectsAs<TDTask>())
        typed.append(task->propertyListRepresentationForCopying());
    // The next library's panel has them now: a quit before this one goes must not file them here too.
    m_handedOver = true;
    // It goes as Done closes it: the window before it has the keyboard back, not a panel that goes with
    // the library.
    if (m_panel) m_panel->orderOutPanel();
    return typed;
}

void TDQuickEntryWindowController::showWindowWithTypedTasks(const QList<QVariantMap>& typed) {
    // An open panel or an empty list leaves this controller as it is.
    if (isOpen() || typed.isEmpty()) return;
    m_undo->disableUndoRegistration();
    QList<TDTask*> made;
    for (const QVariantMap& form : typed) {
        // The tasks are rebuilt from their property lists in this controller's temporary context.
        // Forms that do not make a task are logged and skipped.
        const Result<TDLibraryObject*> task = m_library->createEntityNamed(QStringLiteral("Task"), form);
        if (auto* madeTask = task ? dynamic_cast<TDTask*>(*task) : nullptr)
            made.append(madeTask);
        else
            logWithLevel(TDLogError, "ERROR", "Could not bring a task typed into quick entry back: %@",
                         task ? QStringLiteral("not a task") : task.error().description);
    }
    // Tasks that no library holds yet: the panel's own, in the order typed.
    p_placeAndShow(made, false);
}

void TDQuickEntryWindowController::p_keepOnly(const QList<TDTask*>& kept) {
    // What did not file stays in the open panel, for the person to file again or copy away.
    m_undo->disableUndoRegistration();
    // Every scratch task that is not in `kept` is deleted, whatever its position.
    for (TDTask* task : m_scratchList->orderedTasks()->objectsAs<TDTask>())
        if (!kept.contains(task)) m_context->deleteObject(task);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();
    // The undo steps of the typing name tasks that are gone.
    m_undo->removeAllActions();
    m_tasks.reload();
    if (m_panel) m_panel->beginEditingFirstTask();
}

void TDQuickEntryWindowController::cancel() {
    if (m_panel) {
        m_panel->endEditing();
        m_panel->orderOutPanel();
    }
    m_undo->disableUndoRegistration();
    // All scratch tasks are deleted, whether or not they are blank. The scratch list itself stays
    // for the next entry.
    for (TDTask* task : m_scratchList->orderedTasks()->objectsAs<TDTask>()) m_context->deleteObject(task);
    m_context->processPendingChanges();
    m_undo->enableUndoRegistration();
    // What was typed is gone: nothing of it can be undone.
    m_undo->removeAllActions();
    m_tasks.reload();
    // The panel returns to its first-shown frame after it has been hidden and emptied, so the next
    // showing starts at that frame.
    if (m_panel) m_panel->restoreInitialFrame();
}

void TDQuickEntryWindowController::p_contextFinished() {
    m_gettingContext = false;
    // A toggle may ask for context again: the rest wait for that one.
    while (!m_gettingContext && !m_waitingToggles.isEmpty()) toggle(m_waitingToggles.takeFirst());
}

void TDQuickEntryWindowController::toggle(bool withContext) {
    if (m_gettingContext) {
        // The import script of the first press still runs: its tasks would be filed twice.
        m_waitingToggles.append(withContext);
        return;
    }
    // An open panel is filed with done(); a closed one is shown with animation, asking for context
    // when `withContext` is set.
    if (isOpen())
        done();
    else
        showWindowWithAnimation(true, withContext);
}

TDGroup* TDQuickEntryWindowController::targetGroup() const {
    TDLibrary* library = m_manager.library();
    if (!library) return nullptr;
    // The stored option is used only while it names a live, unarchived list. In every other case
    // the inbox is used, which may be null.
    const QString uid = m_manager.optionForKey(TDQuickEntryTargetGroupUIDKey).toString();
    TDGroup* stored = uid.isEmpty() ? nullptr : library->groupWithUID(uid);
    if (stored && !stored->isDeleted() && !stored->isArchived() && stored->isList()) return stored;
    return library->inboxGroup();
}

QList<TDQuickEntryTargetItem> TDQuickEntryWindowController::targetMenuItems() const {
    QList<TDQuickEntryTargetItem> items;
    TDLibrary* library = m_manager.library();
    if (!library) return items;
    const TDGroup* target = targetGroup();
    const QString chosen = target ? target->uid() : QString();
    // The inbox always comes first, at indentation 0, marked when it is the target.
    if (TDGroup* inbox = library->inboxGroup())
        items.append({inbox->uid(), inbox->localizedTitle(), 0, true, inbox->uid() == chosen});
    TDGroup* folders = library->foldersGroup();
    const QList<TDGroup*> groups =
        folders ? folders->orderedSubgroups()->objectsAs<TDGroup>() : QList<TDGroup*>();
    // Without folders the menu holds only the inbox. Otherwise a default-constructed item goes
    // between the inbox and the folders' tree.
    if (groups.isEmpty()) return items;
    items.append(TDQuickEntryTargetItem{});
    for (TDGroup* group : groups) appendTargetItems(items, group, 0, chosen);
    return items;
}

void TDQuickEntryWindowController::chooseTargetGroup(const QString& uid) {
    TDLibrary* library = m_manager.library();
    TDGroup* group = library && !uid.isEmpty() ? library->groupWithUID(uid) : nullptr;
    // A folder cannot take tasks.
    if (!group || !group->isList()) return;
    // Choosing stores only the uid. targetGroup checks it again at use, so a list that is later
    // deleted or archived falls back to the inbox.
    m_manager.setOption(uid, TDQuickEntryTargetGroupUIDKey);
}
