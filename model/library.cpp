/*
 * Serves as a library's root object: it finds and caches the special groups, answers lookups and
 * standard fetches, keeps journals of changed groups and tasks, computes the badge count, finds
 * the sync service's journal and builds a new library's tree. Special groups are found by fixed
 * UID or by special title, then kept in member pointers until the cached object is deleted. Most
 * fetches go through p_fetchAs, which turns a format string into a predicate, sends fetch errors
 * to handleError and returns an empty list on failure. The addModified methods fill the
 * "modifiedGroups" and "modifiedTasks" relationships, and processModifiedObjects drains them into
 * the smart folders. createObjectsForNewLibrary uses the factory methods to insert every starter
 * object with its fixed UID, then renumbers display orders over the whole tree.
 */
#include "model/library.h"

#include "foundation/localized_string.h"
#include "foundation/shared_predicates.h"
#include "foundation/timing.h"
#include "language/mnemonics.h"
#include "model/abbreviation_matcher.h"
#include "model/folder.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "model/smart_folder_reloading.h"
#include "model/starter_content.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/predicates/predicate_parser.h"
#include "platform/undo/undo_manager.h"

#include <QSet>

namespace {

// A format that fails to parse becomes the false predicate, so the fetch matches nothing; a null
// PredicatePtr, which p_fetchAs passes for an empty format, fetches the whole entity instead.
platform::PredicatePtr predicate(const QString& format, const QVariantList& arguments = {}) {
    auto parsed = platform::predicateWithFormat(format, arguments);
    return parsed ? *parsed : platform::Predicate::falsePredicate();
}

// A restore reloads every smart folder once the library is built, and so does a merge that quietens them;
// noting each object they fill would leave them all to be processed again, a whole library at a time.
bool notesNoModifiedObjects(const TDManagedObjectContext* context, bool smartFoldersQuiet) {
    // Returns true when nothing should be journalled. No context still journals; a temporary
    // context never does; a syncing context skips only while the smart folders are quiet;
    // otherwise only a restore skips. For example, syncing with smartFoldersQuiet false journals
    // as usual.
    if (!context) return false;
    if (context->isTemporary()) return true;
    return context->isSyncingLibrary() ? smartFoldersQuiet : context->isRestoringLibrary();
}

}  // namespace

TDLibrary::TDLibrary(const platform::EntityDescription* entity, platform::ManagedObjectContext* context)
    : TDLibraryObject(entity, context) {
}

TDLibrary::~TDLibrary() = default;

const QSet<QString>* TDLibrary::keysNotAffectingModifiedDate() const {
    // Built once and shared by every library, so the returned pointer stays valid for the
    // program's life. Changing the badge count or either journal therefore does not touch the
    // modified date.
    static const QSet<QString> keys =
        baseKeysNotAffectingModifiedDate() + QSet<QString>{QStringLiteral("dockBadgeCount"),
                                                           QStringLiteral("modifiedGroups"),
                                                           QStringLiteral("modifiedTasks")};
    return &keys;
}

void TDLibrary::awakeFromInsert() {
    TDLibraryObject::awakeFromInsert();
    // A new library points at the fixed root UID from the start; createObjectsForNewLibrary later
    // gives that UID to the root folder, so rootGroup() finds it by UID.
    setPrimitiveValue(QStringLiteral("version"), 1.0);
    setPrimitiveValue(QStringLiteral("rootGroupUID"), RootGroupUID);
}

// The badge counts the state of tasks, not kept aggregates, so it is right before the groups wake.
void TDLibrary::awakeFromFetch() {
    TDLibraryObject::awakeFromFetch();
    const TDManagedObjectContext* context = libraryContext();
    // The count is written with a primitive setter, and only when the context asks for transient
    // properties to be set up.
    if (context && context->setupTransientProperties())
        setPrimitiveValue(QStringLiteral("dockBadgeCount"), calculatedDockBadgeCount());
}

// ---------------------------------------------------------------------------------------------------
// Fetches

platform::FetchRequest TDLibrary::fetchRequest(const QString& entityName,
                                               const platform::PredicatePtr& predicate,
                                               const QList<platform::SortDescriptor>& sortDescriptors) const {
    return platform::FetchRequest(entityName, predicate, sortDescriptors);
}

Result<QList<platform::ManagedObject*>> TDLibrary::fetch(
    const QString& entityName, const platform::PredicatePtr& predicate,
    const QList<platform::SortDescriptor>& sortDescriptors) {
    return managedObjectContext()->execute(fetchRequest(entityName, predicate, sortDescriptors));
}

Result<QList<platform::ManagedObject*>> TDLibrary::fetchWithTemplateNamed(const QString& name,
                                                                          const QVariantMap& variables) {
    // The request comes from a named template in the context's model, with the variables
    // substituted; an unknown template returns its error before anything is executed.
    auto request = managedObjectContext()->model().fetchRequestFromTemplate(name, variables);
    if (!request) return request.error();
    return managedObjectContext()->execute(*request);
}

template <typename T>
QList<T*> TDLibrary::p_fetchAs(const QString& entityName, const QString& format,
                               const QVariantList& arguments,
                               const QList<platform::SortDescriptor>& sortDescriptors) {
    // An empty format means no filter, so allGroups, allTasks and the like fetch every object of
    // the entity.
    auto fetched =
        fetch(entityName, format.isEmpty() ? platform::PredicatePtr() : predicate(format, arguments),
              sortDescriptors);
    // Callers get an empty list both on failure and when nothing matches; only handleError sees
    // the difference.
    if (!fetched) {
        handleError(fetched.error());
        return {};
    }
    return TDObjectsOfClass<T>(*fetched);
}

// ---------------------------------------------------------------------------------------------------
// Special groups and lookups

TDGroup* TDLibrary::p_cachedSpecial(TDGroup*& cache, const std::function<TDGroup*()>& find) {
    // A cached group that was deleted is dropped and searched for again. A failed search leaves
    // the cache null, so the next call searches once more.
    if (cache && cache->isDeleted()) cache = nullptr;
    if (!cache) cache = find();
    return cache;
}

TDGroup* TDLibrary::rootGroup() {
    return p_cachedSpecial(m_rootGroup, [this] { return groupWithUID(rootGroupUID()); });
}

void TDLibrary::setRootGroup(TDGroup* group) {
    m_rootGroup = group;
    // The cache is set directly, so the next rootGroup() call needs no fetch. A null group stores
    // an empty value in place of a UID.
    setValue(QStringLiteral("rootGroupUID"), group ? QVariant(group->uid()) : QVariant());
}

TDGroup* TDLibrary::inboxGroup() {
    // Inbox, Today, Upcoming, Folders and Tags are found by their special title; the root and the
    // archive are found by UID.
    return p_cachedSpecial(m_inboxGroup, [this] { return specialGroupNamed(QStringLiteral("Inbox")); });
}
TDGroup* TDLibrary::todayGroup() {
    return p_cachedSpecial(m_todayGroup, [this] { return specialGroupNamed(QStringLiteral("Today")); });
}
TDGroup* TDLibrary::upcomingGroup() {
    return p_cachedSpecial(m_upcomingGroup, [this] { return specialGroupNamed(QStringLiteral("Upcoming")); });
}
TDGroup* TDLibrary::foldersGroup() {
    return p_cachedSpecial(m_foldersGroup, [this] { return specialGroupNamed(QStringLiteral("Folders")); });
}
TDGroup* TDLibrary::tagsGroup() {
    return p_cachedSpecial(m_tagsGroup, [this] { return specialGroupNamed(QStringLiteral("Tags")); });
}
TDGroup* TDLibrary::archiveGroup() {
    return p_cachedSpecial(m_archiveGroup, [this] { return groupWithUID(ArchiveGroupUID); });
}

TDGroup* TDLibrary::specialGroupNamed(const QString& title) {
    const QList<TDGroup*> found = p_fetchAs<TDGroup>(
        QStringLiteral("Group"), QStringLiteral("special == YES AND title == %@"), {title});
    if (found.isEmpty()) {
        logWithLevel(TDLogError, "ERROR", "Could not find the special group named '%@'", title);
        return nullptr;
    }
    if (found.size() > 1)
        logWithLevel(TDLogWarning, "WARNING", "There's more than one of special group '%@'... WTF?", title);
    return found.last();
}

TDGroup* TDLibrary::groupTitled(const QString& title) {
    // Only a null title returns early; an empty but non-null title is still passed to the
    // template.
    if (title.isNull()) return nullptr;
    auto fetched = fetchWithTemplateNamed(QStringLiteral("groupTitled"), {{QStringLiteral("TITLE"), title}});
    if (!fetched) {
        handleError(fetched.error());
        return nullptr;
    }
    // The first fetched object that converts to a group wins; objects of any other kind are
    // skipped.
    for (platform::ManagedObject* object : *fetched)
        if (TDGroup* group = TDGroup::from(object)) return group;
    return nullptr;
}

platform::ManagedObject* TDLibrary::fetchWithEntityName(const QString& entityName, const QString& uid) {
    // The lookup goes through the context's index on the value rather than a predicate fetch; when
    // several objects share the UID, the last is returned.
    if (uid.isNull()) return nullptr;
    const auto fetched = managedObjectContext()->objectsWithIndexedValue(entityName, uid);
    if (!fetched) {
        handleError(fetched.error());
        return nullptr;
    }
    return fetched->isEmpty() ? nullptr : fetched->last();
}

TDGroup* TDLibrary::groupWithUID(const QString& uid) {
    return TDGroup::from(fetchWithEntityName(QStringLiteral("Group"), uid));
}
TDGroup* TDLibrary::folderWithUID(const QString& uid) {
    return TDGroup::from(fetchWithEntityName(QStringLiteral("Folder"), uid));
}
TDGroup* TDLibrary::smartFolderWithUID(const QString& uid) {
    return TDGroup::from(fetchWithEntityName(QStringLiteral("SmartFolder"), uid));
}
TDTag* TDLibrary::tagWithUID(const QString& uid) {
    // Tags are converted with dynamic_cast rather than a from() helper, so any object that is not
    // a TDTag gives nullptr.
    return dynamic_cast<TDTag*>(fetchWithEntityName(QStringLiteral("Tag"), uid));
}
TDTask* TDLibrary::taskWithUID(const QString& uid) {
    return TDTask::from(fetchWithEntityName(QStringLiteral("Task"), uid));
}

TDTask* TDLibrary::taskWithCalendarStoreUID(const QString& uid) {
    // When several tasks carry one calendar UID, the last fetched is returned.
    const QList<TDTask*> found =
        p_fetchAs<TDTask>(QStringLiteral("Task"), QStringLiteral("calendarStoreUID == %@"), {uid});
    return found.isEmpty() ? nullptr : found.last();
}

QList<TDGroup*> TDLibrary::allGroups() {
    // Ordered by displayOrder, and without the root, which is never shown as a group of its own.
    QList<TDGroup*> groups = p_fetchAs<TDGroup>(QStringLiteral("Group"), {}, {},
                                                {platform::SortDescriptor(QStringLiteral("displayOrder"))});
    groups.removeAll(rootGroup());
    return groups;
}

QList<TDGroup*> TDLibrary::allSubGroups() {
    QList<TDGroup*> groups = allGroups();
    const TDGroup* root = rootGroup();
    // This also drops every direct child of the root, meaning the top folders, and every tag at
    // any depth.
    groups.removeIf([root](TDGroup* group) { return group->parentGroup() == root || group->isTag(); });
    return groups;
}

QList<TDGroup*> TDLibrary::allLists() {
    QList<TDGroup*> lists =
        p_fetchAs<TDGroup>(QStringLiteral("List"), {}, {},
                           {platform::SortDescriptor(QStringLiteral("title"), true,
                                                     platform::SortDescriptor::Comparison::CaseInsensitive)});
    // removeAll returns how many copies it removed, so the Inbox is moved to the front only when
    // it was among the lists. For example, [Alpha, Inbox, Someday] becomes [Inbox, Alpha,
    // Someday].
    if (TDGroup* inbox = inboxGroup(); inbox && lists.removeAll(inbox)) lists.prepend(inbox);
    return lists;
}

QList<TDGroup*> TDLibrary::allSmartFolders() {
    return p_fetchAs<TDGroup>(QStringLiteral("SmartFolder"), {}, {},
                              {platform::SortDescriptor(QStringLiteral("displayOrder"))});
}

QList<TDTask*> TDLibrary::allTasks() {
    return p_fetchAs<TDTask>(QStringLiteral("Task"), {}, {},
                             {platform::SortDescriptor(QStringLiteral("uid"))});
}

QList<TDTask*> TDLibrary::unsyncedTasks() {
    // Tasks that were never given a calendar store UID.
    return p_fetchAs<TDTask>(QStringLiteral("Task"), QStringLiteral("calendarStoreUID == nil"));
}

QList<TDTag*> TDLibrary::allTags() {
    return p_fetchAs<TDTag>(QStringLiteral("Tag"), {}, {},
                            {platform::SortDescriptor(QStringLiteral("title"))});
}

QList<TDTag*> TDLibrary::tagsWithTitlePrefix(const QString& prefix) {
    // An empty prefix returns every tag sorted by title. Otherwise the match ignores case and
    // diacritics, and no sort is given.
    if (prefix.isEmpty()) return allTags();
    return p_fetchAs<TDTag>(QStringLiteral("Tag"), QStringLiteral("title BEGINSWITH[cd] %@"), {prefix});
}

QList<TDTag*> TDLibrary::tagsWithoutTitlePrefix(const QString& prefix) {
    // An empty prefix also returns every tag here, not none.
    if (prefix.isEmpty()) return allTags();
    return p_fetchAs<TDTag>(QStringLiteral("Tag"), QStringLiteral("NOT title BEGINSWITH[cd] %@"), {prefix});
}

TDTag* TDLibrary::tagWithTitle(const QString& title) {
    TDManagedObjectContext* context = libraryContext();
    // The cache key is the title prefixed with "tag:". A cached tag that has since been deleted is
    // ignored, so the store is fetched again.
    const QString key = QStringLiteral("tag:%1").arg(title);
    if (context)
        if (auto* cached = dynamic_cast<TDTag*>(context->cachedObjectForUID(key));
            cached && !cached->isDeleted())
            return cached;
    // A null title looks for tags with no title, which is not the same as an empty one.
    const QList<TDTag*> found =
        title.isNull() ? p_fetchAs<TDTag>(QStringLiteral("Tag"), QStringLiteral("title == nil"))
                       : p_fetchAs<TDTag>(QStringLiteral("Tag"), QStringLiteral("title == %@"), {title});
    if (found.isEmpty()) return nullptr;
    TDTag* survivor = found.first();
    // Duplicates are folded into the first fetched tag. For example, three tags titled "work"
    // leave the first, with the second and third merged into it. Only the survivor is cached.
    for (qsizetype i = 1; i < found.size(); ++i) survivor->mergeWithTag(found.at(i));
    if (context) context->cacheObject(survivor, key);
    return survivor;
}

// ---------------------------------------------------------------------------------------------------
// Journals and processing

void TDLibrary::addModifiedGroupsObject(TDGroup* group) {
    addModifiedGroups({group});
}

void TDLibrary::addModifiedGroups(const QList<TDGroup*>& groups) {
    // Unlike the task journal, groups are not checked for duplicates here before being added.
    if (groups.isEmpty() || notesNoModifiedObjects(libraryContext(), m_smartFoldersShouldIgnoreMOCChange))
        return;
    addObjects(QStringLiteral("modifiedGroups"),
               QList<platform::ManagedObject*>(groups.begin(), groups.end()));
}

void TDLibrary::addModifiedTasksObject(TDTask* task) {
    // A task already in the journal is not added twice, so each task appears at most once in a
    // batch.
    if (!task || notesNoModifiedObjects(libraryContext(), m_smartFoldersShouldIgnoreMOCChange) ||
        objects(QStringLiteral("modifiedTasks")).contains(task))
        return;
    addObject(QStringLiteral("modifiedTasks"), task);
}

void TDLibrary::removeModifiedTasksObject(TDTask* task) {
    // Removal is not gated by the context checks, so a task can be dropped from the journal even
    // where it could not be added.
    removeObject(QStringLiteral("modifiedTasks"), task);
}

QList<TDTask*> TDLibrary::modifiedTasks() const {
    return TDObjectsOfClass<TDTask>(objects(QStringLiteral("modifiedTasks")));
}

QList<TDGroup*> TDLibrary::modifiedGroups() const {
    return TDObjectsOfClass<TDGroup>(objects(QStringLiteral("modifiedGroups")));
}

void TDLibrary::processModifiedObjects() {
    const TDManagedObjectContext* context = libraryContext();
    // The flag guards against re-entry. Processing is skipped when smart folders are told to
    // ignore context changes, in a temporary context, or once the library itself is deleted.
    if (m_dontProcessModifiedObjects || m_smartFoldersShouldIgnoreMOCChange ||
        (context && context->isTemporary()) || isDeleted())
        return;
    // Smart folder updates can change the context again; without the flag those changes would call
    // back into this method halfway through.
    m_dontProcessModifiedObjects = true;
    const QList<TDGroup*> groups = modifiedGroups();
    // When a smart folder itself changed, every folder is rebuilt from scratch rather than fed
    // task by task. Only this branch empties the group journal; the task journal stays for a later
    // pass.
    if (std::any_of(groups.begin(), groups.end(), [](TDGroup* group) { return group->isSmartFolder(); })) {
        reloadAllSmartFolders();
        removeObjects(QStringLiteral("modifiedGroups"), objectList(QStringLiteral("modifiedGroups")));
    } else {
        const QList<TDGroup*> smartFolders = allSmartFolders();
        // Folders can journal further tasks while handling a batch, so the loop repeats until the
        // journal is empty. Each batch is removed only after every folder has seen it.
        while (!objects(QStringLiteral("modifiedTasks")).isEmpty()) {
            const QList<TDTask*> batch = modifiedTasks();
            for (TDGroup* folder : smartFolders) folder->tasksDidChange(batch);
            removeObjects(QStringLiteral("modifiedTasks"),
                          QList<platform::ManagedObject*>(batch.begin(), batch.end()));
        }
    }
    m_dontProcessModifiedObjects = false;
}

// One fetch of the unarchived tasks serves every ordinary smart folder; the special ones query the store.
void TDLibrary::reloadAllSmartFolders() {
    // The timestamp is pushed here and popped after the reload, to log how long the whole reload
    // took.
    pushTimestamp();
    QList<TDSmartFolder*> special;
    QList<TDSmartFolder*> ordinary;
    for (TDGroup* group : allSmartFolders())
        if (TDSmartFolder* folder = TDSmartFolder::from(group))
            (folder->isSpecial() ? special : ordinary).append(folder);
    // Every predicate is reset before any folder reloads, so no reload runs against a predicate
    // that is out of date.
    for (TDSmartFolder* folder : special) folder->resetPredicate();
    for (TDSmartFolder* folder : ordinary) folder->resetPredicate();
    for (TDSmartFolder* folder : special) folder->reloadTasks();
    // The ordinary folders share one fetch of the unarchived tasks, done in
    // TDReloadOrdinarySmartFolders; the special folders reload one by one above.
    TDReloadOrdinarySmartFolders(this, ordinary);
    const double seconds = popElapsedSeconds();
    logWithLevel(TDLogDebug, "DEBUG", "Reloading all smart folders took %lf", seconds);
}

// ---------------------------------------------------------------------------------------------------
// Badge

qint64 TDLibrary::calculatedDockBadgeCount() {
    // For example, mode 1 returns the Today group's stored actionCount, and a missing Today group
    // gives 0. Any mode other than 1 or 2 gives 0.
    const int mode = platform::UserDefaults::standard().integer(QStringLiteral("dockBadgeMode"));
    if (mode == 1) {
        TDGroup* today = todayGroup();
        return today ? today->calculatedAggregates().actionCount : 0;
    }
    if (mode != 2) return 0;
    // Collected in a set, so a task that is in both Today and the Inbox counts once. For example,
    // 3 open tasks in Today and 2 in the Inbox, with one shared, give 4.
    QSet<TDTask*> open;
    for (TDGroup* group : {todayGroup(), inboxGroup()}) {
        if (!group) continue;
        for (TDTask* task : group->allTasksInTree())
            if (TDOpenLeafTaskPredicate()->evaluate(task)) open.insert(task);
    }
    return open.size();
}

void TDLibrary::recalculateTransientProperties() {
    const qint64 count = calculatedDockBadgeCount();
    // Nothing is written when the count is unchanged. Undo registration is turned off around the
    // write, so a badge change never becomes an undoable step.
    if (count == dockBadgeCount()) return;
    platform::UndoManager* undo = undoManager();
    if (undo) undo->disableUndoRegistration();
    setValue(QStringLiteral("dockBadgeCount"), count);
    if (undo) undo->enableUndoRegistration();
}

// ---------------------------------------------------------------------------------------------------
// Sync journal

void TDLibrary::setCorvaneSyncSetManagedObjectContext(platform::ManagedObjectContext* context) {
    // Setting the same context again keeps the cached set.
    if (context == m_syncSetContext) return;
    m_syncSetContext = context;
    // The cached set lived in the context being replaced.
    m_corvaneSyncSet = nullptr;
}

TDSyncSet* TDLibrary::corvaneSyncSet(bool warn) {
    if (m_corvaneSyncSet) return m_corvaneSyncSet;
    const TDManagedObjectContext* context = libraryContext();
    // A temporary library context, or no journal context at all, gives nullptr without a fetch.
    if ((context && context->isTemporary()) || !m_syncSetContext) return nullptr;
    // The predicate is parsed once and shared by every library.
    static const platform::PredicatePtr corvane =
        predicate(QStringLiteral("syncType == %@"), {QStringLiteral("corvane")});
    auto fetched = m_syncSetContext->execute(platform::FetchRequest(QStringLiteral("SyncSet"), corvane));
    if (!fetched) {
        logWithLevel(TDLogError, "ERROR", "Could not fetch Corvane Sync Set: %@",
                     fetched.error().description);
        return nullptr;
    }
    // More than one set gives nullptr and caches nothing, so each later call fetches and warns
    // again.
    if (fetched->size() > 1) {
        logWithLevel(TDLogWarning, "WARNING", "There should be only one Corvane SyncSet object!");
        return nullptr;
    }
    // When no set is found nothing is cached, so the next call fetches again; warn only decides
    // whether that case is logged.
    if (fetched->size() == 1) m_corvaneSyncSet = dynamic_cast<TDSyncSet*>(fetched->first());
    if (!m_corvaneSyncSet && warn)
        logWithLevel(TDLogWarning, "WARNING", "Library could not find the Corvane SyncSet object!");
    return m_corvaneSyncSet;
}

// ---------------------------------------------------------------------------------------------------
// The new library and the factories

void TDLibrary::createObjectsForNewLibrary() {
    // The lambda is generic, so each call returns the same pointer type it was given and can be
    // assigned directly to a TDFolder, TDList or task.
    auto withUID = [](auto* object, const QString& uid) {
        object->setPrimitiveValue(QStringLiteral("uid"), uid);
        return object;
    };
    // The root is created first with displayOrder 0, and cached at once, because every other
    // starter group is placed under it.
    TDFolder* root = withUID(createFolder(QStringLiteral("Root Group"), nullptr, true), RootGroupUID);
    root->setValue(QStringLiteral("displayOrder"), 0.0);
    m_rootGroup = root;
    TDFolder* inboxFolder = withUID(createFolder(QStringLiteral("INBOX"), root, true), InboxFolderUID);
    TDFolder* ordellos = withUID(createFolder(QStringLiteral("Ordellos"), root, true), OrdellosFolderUID);
    m_foldersGroup = withUID(createFolder(QStringLiteral("Folders"), root, true), FoldersGroupUID);
    m_archiveGroup = withUID(createFolder(QStringLiteral("Archive"), root, true), ArchiveGroupUID);
    m_tagsGroup = withUID(createFolder(QStringLiteral("Tags"), root, true), TagsGroupUID);
    m_inboxGroup = withUID(createList(QStringLiteral("Inbox"), inboxFolder, true), InboxListUID);
    // createTodaySmartFolder and createUpcomingSmartFolder set their own caches; both folders are
    // then placed under Ordellos.
    for (TDGroup* smart : {createTodaySmartFolder(), createUpcomingSmartFolder()})
        (void)ordellos->orderedSubgroups()->addObject(smart);  // the collection logs a refusal
    // Projects and On Hold get localized titles and are not special, unlike the groups above.
    TDFolder* projects =
        withUID(createFolder(TDLocalizedString("Projects"), m_foldersGroup), ProjectsFolderUID);
    withUID(TDCreateQuickGuideList(this, projects), QuickGuideListUID);
    TDFolder* onHold = withUID(createFolder(TDLocalizedString("On Hold"), m_foldersGroup), OnHoldFolderUID);
    withUID(createList(TDLocalizedString("Someday"), onHold), SomedayListUID);
    // The starter task is read from a resource into the Inbox, and gets its UID only when it was
    // actually created.
    if (TDTask* starter = createTaskFromImportDictionary(
            TDStarterResource(QStringLiteral("odl_starter_task")), m_inboxGroup))
        withUID(starter, StarterTaskUID);
    // Renumbering runs once the whole tree exists, so display orders follow the order in which the
    // groups and tasks were added.
    TDResetDisplayOrdersInTree(root);
}

TDFolder* TDLibrary::createFolder(const QString& title, TDGroup* parent, bool special) {
    auto* folder = managedObjectContext()->insertObject<TDFolder>(QStringLiteral("Folder"));
    folder->setTitle(title);
    folder->setSpecial(special);
    if (parent) (void)parent->orderedSubgroups()->addObject(folder);  // the collection logs a refusal
    return folder;
}

TDFolder* TDLibrary::createFolder() {
    // The parent is the Folders group; when that group cannot be found the folder is left without
    // a parent, because createFolder adds it only to a parent it has.
    return createFolder(TDLocalizedString("New Folder"), foldersGroup());
}

TDList* TDLibrary::createList(const QString& title, TDGroup* parent, bool special) {
    auto* list = managedObjectContext()->insertObject<TDList>(QStringLiteral("List"));
    list->setTitle(title);
    list->setSpecial(special);
    if (parent) (void)parent->orderedSubgroups()->addObject(list);  // the collection logs a refusal
    return list;
}

TDList* TDLibrary::createList() {
    return createList(TDLocalizedString("New List"), foldersGroup());
}

TDGroup* TDLibrary::createSmartFolder() {
    // A smart folder is made with no parent, title or UID, for the caller to set.
    return managedObjectContext()->insertObject<TDGroup>(QStringLiteral("SmartFolder"));
}

TDGroup* TDLibrary::createTodaySmartFolder() {
    TDGroup* today = createSmartFolder();
    // The UID is fixed, but todayGroup() finds the folder by its special title "Today".
    today->setPrimitiveValue(QStringLiteral("uid"), TodayGroupUID);
    today->setValue(QStringLiteral("title"), QStringLiteral("Today"));
    today->setSpecial(true);
    m_todayGroup = today;
    return today;
}

TDGroup* TDLibrary::createUpcomingSmartFolder() {
    TDGroup* upcoming = createSmartFolder();
    upcoming->setPrimitiveValue(QStringLiteral("uid"), UpcomingGroupUID);
    upcoming->setValue(QStringLiteral("title"), QStringLiteral("Upcoming"));
    upcoming->setSpecial(true);
    m_upcomingGroup = upcoming;
    return upcoming;
}

TDTask* TDLibrary::createOrphanTask() {
    return managedObjectContext()->insertObject<TDTask>(QStringLiteral("Task"));
}

TDTask* TDLibrary::createTask() {
    // When there is no Inbox the task stays an orphan; otherwise it goes in at index 0, so it
    // appears first.
    TDTask* task = createOrphanTask();
    // The collection logs a refusal.
    if (TDGroup* inbox = inboxGroup()) (void)inbox->orderedTasks()->insertObject(task, 0);
    return task;
}

TDTag* TDLibrary::createTagWithTitle(const QString& title, TDGroup* parent) {
    // tagWithTitle also merges existing duplicates and caches the survivor before this check.
    if (tagWithTitle(title)) return nullptr;
    auto* tag = managedObjectContext()->insertObject<TDTag>(QStringLiteral("Tag"));
    tag->setTitle(title, false);
    if (parent) (void)parent->orderedSubgroups()->addObject(tag);  // the collection logs a refusal
    return tag;
}

TDTag* TDLibrary::createTagWithTitle(const QString& title) {
    return createTagWithTitle(title, tagsGroup());
}

TDTag* TDLibrary::createTagWithNoParent() {
    QString title = TDLocalizedString("new-tag");
    // Tries the plain localized title, then numbers from 1 upward until a title is free. For
    // example, when "new-tag" and "new-tag-1" exist, the new tag is titled "new-tag-2".
    for (qint64 n = 1; tagWithTitle(title); ++n) title = TDLocalizedString("new-tag-%1").arg(n);
    auto* tag = managedObjectContext()->insertObject<TDTag>(QStringLiteral("Tag"));
    tag->setTitle(title, false);
    return tag;
}

void TDResetDisplayOrdersInTree(TDLibraryObject* object) {
    // A group that is neither a folder nor a list is left unchanged. Each level is renumbered
    // before its children are visited.
    if (auto* group = dynamic_cast<TDGroup*>(object)) {
        if (group->isFolder()) {
            TDOrderedCollection* subgroups = group->orderedSubgroups();
            subgroups->resetDisplayOrders();
            for (TDGroup* child : subgroups->objectsAs<TDGroup>()) TDResetDisplayOrdersInTree(child);
        } else if (group->isList()) {
            TDOrderedCollection* tasks = group->orderedTasks();
            tasks->resetDisplayOrders();
            for (TDTask* task : tasks->objectsAs<TDTask>()) TDResetDisplayOrdersInTree(task);
        }
    } else if (auto* task = dynamic_cast<TDTask*>(object)) {
        // Tasks hold subtasks in their own ordered collection, so the recursion carries on down to
        // every nested task.
        TDOrderedCollection* tasks = task->orderedTasks();
        tasks->resetDisplayOrders();
        for (TDTask* child : tasks->objectsAs<TDTask>()) TDResetDisplayOrdersInTree(child);
    }
}
