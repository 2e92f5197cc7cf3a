/*
 * Models one node of the library's group tree; its kind (folder, list, smart folder or tag) is a
 * type string set from the entity name at insertion. Writes to title, parent, subgroups and tasks
 * go through setters that clean input, check moves against the tree's placement rules, and keep
 * archived state and smart-folder rules in step. Aggregate figures follow members incrementally
 * and pass up to the parent folder; tags and smart folders, whose members may nest, take their
 * counts from a distinct-task tally. Ordered collections over tasks and subgroups are made on
 * demand and told of each relationship change.
 */
#include "model/group.h"

#include "foundation/color_additions.h"
#include "foundation/localized_string.h"
#include "foundation/shared_predicates.h"
#include "language/date_additions.h"
#include "language/natural_language_time_interval_value_transformer.h"
#include "model/distinct_task_tally.h"
#include "model/folder.h"
#include "model/group_date_counts.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/smart_folder.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/transformers/value_transformer.h"
#include "platform/undo/undo_manager.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

using TDRecordKeys::kParentGroup;
using TDRecordKeys::kSubgroups;
using TDRecordKeys::kTasks;

// Inverse of entityNameFromType for the four entity names; any other name matches none of the
// kinds that isFolder, isList, isSmartFolder and isTag test.
QString typeFromEntityName(const QString& entity) {
    if (entity == QLatin1String("Folder")) return QStringLiteral("folder");
    if (entity == QLatin1String("List")) return QStringLiteral("list");
    if (entity == QLatin1String("SmartFolder")) return QStringLiteral("smart");
    if (entity == QLatin1String("Tag")) return QStringLiteral("tag");
    return {};
}

// Describes a set mutation for an ordered collection: a union becomes an Insertion listing the
// objects as new, any other mutation a Removal listing them as old.
platform::KeyChange setChange(platform::ManagedObject* object, const QString& key,
                              platform::ManagedObject::SetMutation mutation,
                              const QList<platform::ManagedObject*>& objects) {
    platform::KeyChange change{object, key, platform::KeyChange::Insertion, {}, {}, {}, {}};
    if (mutation == platform::ManagedObject::SetMutation::Union) {
        change.newObjects = objects;
    } else {
        change.kind = platform::KeyChange::Removal;
        change.oldObjects = objects;
    }
    return change;
}

// False without an undo manager; otherwise true only while it is undoing or redoing.
bool isReplayingUndo(const platform::UndoManager* undo) {
    return undo && (undo->isUndoing() || undo->isRedoing());
}

}  // namespace

TDGroup::TDGroup(const platform::EntityDescription* entity, platform::ManagedObjectContext* context)
    : TDLibraryObject(entity, context) {
}

TDGroup::~TDGroup() = default;

// Maps the stored type back to its entity name; any other type gives an empty result.
QString TDGroup::entityNameFromType(const QString& type) {
    if (type == QLatin1String("folder")) return QStringLiteral("Folder");
    if (type == QLatin1String("list")) return QStringLiteral("List");
    if (type == QLatin1String("smart")) return QStringLiteral("SmartFolder");
    if (type == QLatin1String("tag")) return QStringLiteral("Tag");
    return {};
}

// The base class's keys widened with the group's display order, derived figures, local info and
// modifiedGroupsInverse; the set is built once and shared by every group.
const QSet<QString>* TDGroup::keysNotAffectingModifiedDate() const {
    static const QSet<QString> keys =
        baseKeysNotAffectingModifiedDate() + QSet<QString>{QStringLiteral("displayOrder"),
                                                           QStringLiteral("earliestStartDate"),
                                                           QStringLiteral("earliestDueDate"),
                                                           QStringLiteral("totalEstimatedTime"),
                                                           QStringLiteral("totalEstimatedTimeComprehensive"),
                                                           QStringLiteral("actionCount"),
                                                           QStringLiteral("taskCount"),
                                                           QStringLiteral("localInfoDictionary"),
                                                           QStringLiteral("modifiedGroupsInverse")};
    return &keys;
}

// ---------------------------------------------------------------------------------------------------
// Kinds and titles

bool TDGroup::isFolder() const {
    return type() == QLatin1String("folder");
}
bool TDGroup::isList() const {
    return type() == QLatin1String("list");
}
bool TDGroup::isTag() const {
    return type() == QLatin1String("tag");
}
bool TDGroup::isSmartFolder() const {
    return type() == QLatin1String("smart");
}

// A tag bundle is a folder anywhere below the library's tags group; with no library or no tags
// group the answer is false.
bool TDGroup::isTagBundle() const {
    if (!isFolder()) return false;
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    TDGroup* tags = library ? library->tagsGroup() : nullptr;
    return tags && isDescendantOf(tags);
}

// Special groups are recognized by the special flag, the kind and the stored, untranslated title
// together, so a user group titled Inbox is not the inbox.
bool TDGroup::isInboxGroup() const {
    return isSpecial() && isList() && title() == QLatin1String("Inbox");
}
bool TDGroup::isTodayGroup() const {
    return isSpecial() && isSmartFolder() && title() == QLatin1String("Today");
}
bool TDGroup::isUpcomingGroup() const {
    return isSpecial() && isSmartFolder() && title() == QLatin1String("Upcoming");
}
bool TDGroup::isArchiveGroup() const {
    return isSpecial() && isFolder() && title() == QLatin1String("Archive");
}

bool TDGroup::isArchived() const {
    // A group without a parent is in no archive: quick entry's scratch context need not read every
    // group (and so every task) to find the archive.
    if (!parentGroup()) return false;
    // The archive is looked up through the library only once a parent has been found.
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    TDGroup* archive = library ? library->archiveGroup() : nullptr;
    return archive && isDescendantOf(archive);
}

// Tag bundle is tested before folder because every tag bundle is also a folder and would otherwise
// get the plain folder name.
QString TDGroup::typeDisplayName() const {
    if (isList()) return TDLocalizedString("List");
    if (isTag()) return TDLocalizedString("Tag");
    if (isSmartFolder()) return TDLocalizedString("Smart Folder");
    if (isTagBundle()) return TDLocalizedString("Tag Bundle");
    if (isFolder()) return TDLocalizedString("Folder");
    logWithLevel(TDLogWarning, "WARNING", "Asked for display name of unknown group type: %@", type());
    return {};
}

QString TDGroup::tabType() const {
    // Today and Upcoming are smart folders, so they are tested before the general kinds.
    if (isTodayGroup()) return QStringLiteral("today");
    if (isUpcomingGroup()) return QStringLiteral("upcoming");
    if (isFolder()) return QStringLiteral("folder");
    if (isList()) return QStringLiteral("list");
    if (isSmartFolder()) return QStringLiteral("smart");
    if (isTag()) return QStringLiteral("tag");
    logWithLevel(TDLogError, "ERROR", "Unknown tab type for this group!");
    return {};
}

// Each scheme gives five colors, matched by position to the five keys below; tag tabs share the
// smart scheme, and any unknown tab type takes the list scheme.
QVariantMap TDGroup::displayOptionsForTabType(const QString& tabType) {
    struct Scheme {
        const char* colors[5];
        double highlight;
    };
    static const Scheme folder{{"87aee4", "90b8ed", "90b8ed", "9ac2f7", "c8dcf7"}, 0.25};
    static const Scheme today{{"a1d066", "abda70", "abda70", "b5e47a", "c4e59b"}, 0};
    static const Scheme upcoming{{"9c94e4", "a69eed", "a69eed", "b0a8f7", "c5c3e2"}, 0.25};
    static const Scheme smart{{"c6a7e6", "ceb1e8", "ceb1e8", "c8abe2", "dcc9f2"}, 0.15};
    static const Scheme list{{"d9dae3", "e3e4ed", "e3e4ed", "edeef7", "fafafd"}, 0};
    const Scheme& scheme = tabType == QLatin1String("folder")                                       ? folder
                           : tabType == QLatin1String("today")                                      ? today
                           : tabType == QLatin1String("upcoming")                                   ? upcoming
                           : (tabType == QLatin1String("smart") || tabType == QLatin1String("tag")) ? smart
                                                                                                    : list;
    static const char* const keys[5] = {"tabBackgroundGradientTopColor", "tabBackgroundGradientBottomColor",
                                        "tasksViewHeaderBackgroundGradientTopColor",
                                        "tasksViewHeaderBackgroundGradientBottomColor",
                                        "tabBorderHighlightColor"};
    QVariantMap options;
    for (int i = 0; i < 5; ++i) {
        // A hex string that fails to parse leaves a default QColor. With a highlight of 0.25, a
        // channel of 0.5 becomes 0.5 + 0.5 × 0.25 = 0.625; a highlight of 0 keeps the color as
        // parsed.
        QColor color = colorWithHexString(QString::fromLatin1(scheme.colors[i]), 1.0).value_or(QColor());
        // Lightened toward white by the highlight level.
        if (scheme.highlight > 0)
            color.setRgbF(color.redF() + (1 - color.redF()) * scheme.highlight,
                          color.greenF() + (1 - color.greenF()) * scheme.highlight,
                          color.blueF() + (1 - color.blueF()) * scheme.highlight, 1.0);
        options.insert(QString::fromLatin1(keys[i]), color);
    }
    return options;
}

// Special groups group by date according to kind (Today, Upcoming, or a special group inside the
// archive) and otherwise not at all; folders group by subgroup, smart folders and tags by list,
// and lists not at all.
QString TDGroup::defaultGroupingAttribute() const {
    if (isSpecial()) {
        if (isTodayGroup()) return QStringLiteral("dueOrStartDate");
        if (isUpcomingGroup()) return QStringLiteral("nextActionDate");
        if (isArchived()) return QStringLiteral("completedDate");
        return {};
    }
    if (isFolder()) return QStringLiteral("subgroup");
    if (isSmartFolder() || isTag()) return QStringLiteral("list");
    return {};
}

// Only Today, Upcoming and special groups inside the archive have a sorting attribute of their
// own.
QString TDGroup::defaultSortingAttribute() const {
    if (isTodayGroup()) return QStringLiteral("dueOrStartDate");
    if (isUpcomingGroup()) return QStringLiteral("nextActionDate");
    if (isSpecial() && isArchived()) return QStringLiteral("completedDate");
    return {};
}

// Only special groups titled Today or Inbox always show a count.
bool TDGroup::alwaysShowsItemCount() const {
    return isSpecial() && (title() == QLatin1String("Today") || title() == QLatin1String("Inbox"));
}

// Folders never take tasks, nor do smart folders other than Today; any group inside the archive
// refuses too.
bool TDGroup::canAddTask() const {
    if (isFolder() || (isSmartFolder() && !isTodayGroup())) return false;
    return !isArchived();
}

// Only the fixed titles below go through translation; any other title comes back unchanged.
QString TDGroup::localizedTitle(const QString& title) {
    static const QSet<QString> localized{QStringLiteral("Inbox"),    QStringLiteral("Today"),
                                         QStringLiteral("Upcoming"), QStringLiteral("INBOX"),
                                         QStringLiteral("Ordellos"), QStringLiteral("Folders"),
                                         QStringLiteral("Archive")};
    if (!localized.contains(title)) return title;
    return TDLocalizedString(title.toUtf8().constData());
}

// A user group's title is never translated, even when it matches one of the fixed titles.
QString TDGroup::localizedTitle() const {
    return isSpecial() ? localizedTitle(title()) : title();
}

bool TDGroup::p_isRestoring() const {
    const TDManagedObjectContext* context = libraryContext();
    return context && context->isRestoringLibrary();
}

// Line breaks and tabs become spaces, so two words split by a line break are stored with a single
// space between them. A special group keeps its title unless the context is restoring or syncing
// the library.
void TDGroup::setTitle(const QString& title) {
    QString cleaned = title;
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\t'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const TDManagedObjectContext* context = libraryContext();
    if (isSpecial() && !(context && (context->isRestoringLibrary() || context->isSyncingLibrary()))) {
        logWithLevel(TDLogWarning, "WARNING", "Tried to set the title of special group '%@' to '%@'",
                     this->title(), cleaned);
        return;
    }
    TDLibraryObject::setValue(QStringLiteral("title"), cleaned);
}

// An empty dictionary is stored as no value at all rather than as an empty map.
void TDGroup::setLocalInfoDictionary(const QVariantMap& dictionary) {
    TDLibraryObject::setValue(QStringLiteral("localInfoDictionary"),
                              dictionary.isEmpty() ? QVariant() : QVariant(dictionary));
}

// The two keys that validateValue acts on.
const QSet<QString>* TDGroup::validatedKeys() const {
    static const QSet<QString> keys{QStringLiteral("title"), kParentGroup};
    return &keys;
}

Status TDGroup::validateValue(const QString& key, QVariant& value) const {
    // A null title is replaced by a localized default before validation goes on.
    if (key == QLatin1String("title") && value.toString().isNull()) value = TDLocalizedString("New Group");
    if (key == kParentGroup) {
        const TDGroup* parent = TDGroup::from(platform::managedObjectFromVariant(value));
        // A group that has not moved since the last save passed when it was placed there. A group
        // without a parent is left to validation and repair, which find orphans and put them back.
        const TDGroup* saved = TDGroup::from(
            platform::managedObjectFromVariant(committedValues({kParentGroup}).value(kParentGroup)));
        // Only an insertion or a move away from the saved parent is checked, and then with the
        // saved parent as the former one; clearing the parent is not refused here.
        if (parent && (isInserted() || parent != saved) && !p_mayMove(parent, saved))
            return TDError::make(
                TDErrorGroupPlacementInvalid,
                QStringLiteral("The group \"%1\" cannot be placed in \"%2\".").arg(title(), parent->title()),
                QString());
    }
    return {};
}

// Derived keys are answered here; every other key goes to the base class.
QVariant TDGroup::computedValue(const QString& key) const {
    if (key == QLatin1String("parentObject")) return platform::objectVariant(parentObject());
    if (key == QLatin1String("localizedTitle")) return localizedTitle();
    if (key == QLatin1String("isInboxGroup")) return isInboxGroup();
    if (key == QLatin1String("syncIdentifier")) return syncIdentifier();
    if (key == QLatin1String("totalEstimatedTimeSummary")) return totalEstimatedTimeSummary();
    return TDLibraryObject::computedValue(key);
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

void TDGroup::awakeFromInsert() {
    TDLibraryObject::awakeFromInsert();
    // The kind is fixed here from the entity, so every later kind test reads it.
    setPrimitiveValue(QStringLiteral("type"), typeFromEntityName(entity()->name()));
    // A new group starts with zeroed figures; a distinct-counting group also builds its tally when
    // aggregates are maintained.
    TDAggregates().storePrimitive(this);
    if (p_countsDistinctTasks() && p_maintainsAggregates()) p_buildTally();
}

// Members that a group contains wake first; the tasks of tags and smart folders may not have, so
// those are counted from scratch.
void TDGroup::awakeFromFetch() {
    TDLibraryObject::awakeFromFetch();
    // Date counts describe members in memory and are dropped at every fetch.
    m_dateCounts.reset();
    TDManagedObjectContext* context = libraryContext();
    // Contexts that do not derive values on fetch keep the figures as stored.
    if (!context || !context->derivesValuesOnFetch()) return;
    if (context->isMergingChanges()) {
        // Merged in from another context: the parent folder is awake already and hears of it.
        if (p_countsDistinctTasks()) {
            // The tally would describe stale trees, so it is dropped and a full recount is
            // scheduled.
            p_dropTally();
            context->scheduleRecalculationOfTransientProperties(this);
        } else
            p_setAggregates(calculatedAggregates());
        return;
    }
    // Folders and lists store the figures p_aggregatesOnWake gives.
    if (!isTag() && !isSmartFolder()) {
        p_aggregatesOnWake().storePrimitive(this);
        return;
    }
    TDAggregates sums;
    // Members may nest (a smart folder holds a task and its subtasks): each tree is summed once.
    QHash<const TDTask*, TDAggregates> treeSums;
    for (TDTask* task : tasks()) sums.include(TDTask::recalculatedTreeAggregates(task, &treeSums));
    // With a tally, its distinct counts replace the summed task and action counts; the other sums
    // stay.
    if (p_maintainsAggregates()) {
        p_buildTally();
        p_withTalliedCounts(sums).storePrimitive(this);
        return;
    }
    // Without a tally, the counts come from calculatedAggregates, which walks the trees and counts
    // each task once; the other sums stay.
    const TDAggregates counted = calculatedAggregates();
    sums.taskCount = counted.taskCount;
    sums.actionCount = counted.actionCount;
    sums.storePrimitive(this);
}

void TDGroup::willDelete() {
    TDLibraryObject::willDelete();
    // Posting and rule cleanup happen only while the group is not yet marked deleted.
    if (!isDeleted()) {
        platform::NotificationCenter::defaultCenter().post(TDGroupWillDeleteNotification, this);
        TDSmartFolder::removeRuleLeavesNamingGroup(this);
    }
    // The tasks' collection stays with the group object: a view may show its rows until it leaves the
    // deleted group (a person typing there when a sync deleted it). The source list hears the subgroups
    // go while it can still tell where their rows are.
    if (m_orderedSubgroups) m_orderedSubgroups->withdrawPublishedObjects();
    m_orderedSubgroups.reset();
    // Dropping the tally also reports the group untallied to the context.
    p_dropTally();
}

// ---------------------------------------------------------------------------------------------------
// Key routing

void TDGroup::setValue(const QString& key, const QVariant& value) {
    // Title and local info go through their setters, so cleaning and the special-title rule apply
    // to generic writes too.
    if (key == QLatin1String("title")) return setTitle(value.toString());
    if (key == QLatin1String("localInfoDictionary")) return setLocalInfoDictionary(value.toMap());
    if (key == kParentGroup) {
        // A parent written by key goes through setParentGroup, so the placement rules apply.
        setParentGroup(TDGroup::from(platform::managedObjectFromVariant(value)));
        return;
    }
    if (key == kSubgroups) {
        const auto wanted = TDObjectsOfClass<TDGroup>(platform::managedObjectsFromVariantList(value));
        // Subgroups missing from the new list lose their parent first, then each wanted group is
        // moved here through setParentGroup; a refused move leaves that group where it was.
        for (TDGroup* group : TDMembersNotWanted(subgroups(), wanted)) group->setParentGroup(nullptr);
        for (TDGroup* group : wanted) group->setParentGroup(this);
        return;
    }
    // Groups without a tasks relationship fall through to the base class.
    if (key == kTasks && hasTasks()) {
        const auto wanted = TDObjectsOfClass<TDTask>(platform::managedObjectsFromVariantList(value));
        // Unwanted tasks leave first, then the wanted ones join; addTasks ignores those already
        // present.
        removeTasks(TDMembersNotWanted(tasks(), wanted));
        addTasks(wanted);
        return;
    }
    TDLibraryObject::setValue(key, value);
}

void TDGroup::addObjects(const QString& key, const QList<platform::ManagedObject*>& objects) {
    if (key == kSubgroups) {
        for (TDGroup* group : TDObjectsOfClass<TDGroup>(objects)) group->setParentGroup(this);
        return;
    }
    if (key == kTasks) return addTasks(TDObjectsOfClass<TDTask>(objects));
    TDLibraryObject::addObjects(key, objects);
}

void TDGroup::removeObjects(const QString& key, const QList<platform::ManagedObject*>& objects) {
    if (key == kSubgroups) {
        // Only groups whose parent is this one are detached; naming another group's child leaves
        // it alone.
        for (TDGroup* group : TDObjectsOfClass<TDGroup>(objects))
            if (group->parentGroup() == this) group->setParentGroup(nullptr);
        return;
    }
    if (key == kTasks) return removeTasks(TDObjectsOfClass<TDTask>(objects));
    TDLibraryObject::removeObjects(key, objects);
}

void TDGroup::addTasks(const QList<TDTask*>& tasks) {
    QList<platform::ManagedObject*> added;
    QSet<TDTask*> seen;  // a set: one call may add a whole library's tasks
    // Null tasks, current members and repeats are skipped: [A, A, B] with B already a member adds
    // only A.
    for (TDTask* task : tasks)
        if (task && !objects(kTasks).contains(task) && !seen.contains(task)) {
            seen.insert(task);
            added.append(task);
        }
    if (added.isEmpty()) return;
    TDLibraryObject::addObjects(kTasks, added);
    // tasksWereAdded hears only of the tasks that actually joined.
    tasksWereAdded(TDObjectsOfClass<TDTask>(added));
}

void TDGroup::removeTasks(const QList<TDTask*>& tasks) {
    // An empty list makes no change call at all.
    if (tasks.isEmpty()) return;
    TDLibraryObject::removeObjects(kTasks, QList<platform::ManagedObject*>(tasks.begin(), tasks.end()));
}

// ---------------------------------------------------------------------------------------------------
// The tree

QList<TDGroup*> TDGroup::subgroups() const {
    return TDObjectsOfClass<TDGroup>(objects(kSubgroups));
}

QList<TDTask*> TDGroup::tasks() const {
    return TDObjectsOfClass<TDTask>(objects(kTasks));
}

// Walks up through parents only, so a group is not its own descendant; a null argument gives
// false.
bool TDGroup::isDescendantOf(const TDGroup* group) const {
    for (const TDGroup* ancestor = parentGroup(); ancestor; ancestor = ancestor->parentGroup())
        if (ancestor == group) return true;
    return false;
}

bool TDGroup::setParentGroup(TDGroup* parent) {
    // A group can never be its own parent; the current parent is accepted without any change.
    if (parent == this) return false;
    if (parent == parentGroup()) return true;
    // A refused move is logged and leaves the parent unchanged.
    if (!validateParentGroup(parent)) {
        if (parent)
            logWithLevel(TDLogWarning, "WARNING", "Refused to move group '%@' into '%@'", title(),
                         parent->title());
        else
            logWithLevel(TDLogWarning, "WARNING", "Refused to take group '%@' out of the group tree",
                         title());
        return false;
    }
    // Whether smart folders need upkeep is read once, before the parent changes.
    const bool upkeep = p_maintainsSmartFolders();
    // First placement of a parentless group: only the smart folders whose sources lie in its tree
    // are marked modified.
    if (!parentGroup()) {
        TDLibraryObject::setValue(kParentGroup, platform::objectVariant(parent));
        // A new group inside a folder that a rule names changes that rule's translation.
        if (upkeep)
            if (const QList<TDGroup*> referencing = p_smartFoldersReferencingGroup(); !referencing.isEmpty())
                libraryContext()->library()->addModifiedGroups(referencing);
        return true;
    }
    // Archived state and rule references are read before the move so they can be compared after
    // it.
    const bool wasArchived = isArchived();
    const bool wasReferenced = upkeep && isReferencedInSmartFolderRule();
    TDLibraryObject::setValue(kParentGroup, platform::objectVariant(parent));
    // Crossing the archive boundary in either direction rewrites the archived flag of every task
    // in the tree.
    if (isArchived() != wasArchived) setTasksInTreeToArchived(isArchived());
    // When a rule referenced the group before or after the move, the library reloads every smart
    // folder.
    if (upkeep && (wasReferenced || isReferencedInSmartFolderRule()))
        libraryContext()->library()->reloadAllSmartFolders();
    return true;
}

bool TDGroup::validateParentGroup(const TDGroup* parent) const {
    return p_mayMove(parent, parentGroup());
}

// A parent that is not a TDFolder, null included, is refused unless this group is the root, found
// by its uid or as the library's root group; so only the root may stand outside the tree.
bool TDGroup::p_mayMove(const TDGroup* parent, const TDGroup* formerParent) const {
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    if (!dynamic_cast<const TDFolder*>(parent)) {
        const bool isRoot = uid() == TDLibrary::RootGroupUID || (library && library->rootGroup() == this);
        if (!isRoot) return false;
    }
    if (parent) {
        // A group may not go inside itself or its own subtree, which would make a cycle.
        if (parent == this || parent->isDescendantOf(this)) return false;
        // The group's side first: it spares the archive's lookup while a new library is being built.
        if ((isSmartFolder() || (isFolder() && containsSmartFolder())) &&
            (parent->isArchiveGroup() || parent->isArchived()))
            return false;
    }
    // With no former parent or no change of parent, the later rules about special groups, tags and
    // bundles do not apply.
    if (!formerParent || parent == formerParent) return true;
    if (isSpecial()) return false;
    if (!parent) return true;
    TDGroup* folders = library ? library->foldersGroup() : nullptr;
    TDGroup* tags = library ? library->tagsGroup() : nullptr;
    TDGroup* archive = library ? library->archiveGroup() : nullptr;
    // Among special parents, only Folders, the tags group and the archive accept groups.
    if (parent->isSpecial() && parent != folders && parent != tags && parent != archive) return false;
    // Where the group stood before the move (at a save, it stands under the new parent already).
    auto stoodBelow = [formerParent](const TDGroup* ancestor) {
        return ancestor && (formerParent == ancestor || formerParent->isDescendantOf(ancestor));
    };
    // wasTagBundle judges by the former place, since isTagBundle would read the new one.
    const bool wasTagBundle = isFolder() && stoodBelow(tags);
    // Tags and bundles stay among the tags: under Folders itself as much as under anything inside it.
    if (folders && (parent == folders || parent->isDescendantOf(folders)) && (isTag() || wasTagBundle))
        return false;
    // Example of the rule above: a tag moved into a folder under Folders is refused, and so is a
    // bundle taken from the tags into Folders itself. Here, nothing from the folders or the
    // archive may enter a tag bundle.
    if (parent->isTagBundle() && (stoodBelow(folders) || stoodBelow(archive))) return false;
    return true;
}

bool TDGroup::isReferencedInSmartFolderRule() const {
    return !p_smartFoldersReferencingGroup().isEmpty();
}

// A folder counts as referenced when a rule names it or any group in its subtree; other kinds
// count only themselves. Deleted smart folders are skipped.
QList<TDGroup*> TDGroup::p_smartFoldersReferencingGroup() const {
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    if (!library) return {};
    QSet<const TDGroup*> tree;
    if (isFolder())
        for (const TDGroup* group : allGroupsInTree()) tree.insert(group);
    else
        tree.insert(this);
    QList<TDGroup*> referencing;
    for (TDGroup* candidate : library->allSmartFolders()) {
        const TDSmartFolder* smartFolder = TDSmartFolder::from(candidate);
        if (!smartFolder || smartFolder->isDeleted()) continue;
        const QList<TDGroup*> sources = smartFolder->sourceGroups();
        if (std::any_of(sources.begin(), sources.end(),
                        [&tree](TDGroup* source) { return tree.contains(source); }))
            referencing.append(candidate);
    }
    return referencing;
}

// Smart-folder upkeep needs a library, a non-temporary context, and a library not asked to ignore
// context changes.
bool TDGroup::p_maintainsSmartFolders() const {
    const TDManagedObjectContext* context = libraryContext();
    const TDLibrary* library = context ? context->library() : nullptr;
    return library && !context->isTemporary() && !library->smartFoldersShouldIgnoreMOCChange();
}

// Nearest folder first, stopping below any special group or the Folders group: a list in F2,
// inside F1, inside Folders gives [F2, F1].
QList<TDGroup*> TDGroup::parentFolders() const {
    TDGroup* parent = parentGroup();
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    if (!parent || parent->isSpecial() || (library && parent == library->foldersGroup())) return {};
    QList<TDGroup*> folders{parent};
    folders.append(parent->parentFolders());
    return folders;
}

// Pre-order walk that includes this group when it is a list; the smart-folder and tag walks below
// follow the same shape.
QList<TDGroup*> TDGroup::descendentLists() const {
    QList<TDGroup*> found;
    if (isList()) found.append(const_cast<TDGroup*>(this));
    for (TDGroup* group : subgroups()) found.append(group->descendentLists());
    return found;
}

QList<TDGroup*> TDGroup::descendentSmartFolders() const {
    QList<TDGroup*> found;
    if (isSmartFolder()) found.append(const_cast<TDGroup*>(this));
    for (TDGroup* group : subgroups()) found.append(group->descendentSmartFolders());
    return found;
}

QList<TDGroup*> TDGroup::descendentTags() const {
    QList<TDGroup*> found;
    if (isTag()) found.append(const_cast<TDGroup*>(this));
    for (TDGroup* group : subgroups()) found.append(group->descendentTags());
    return found;
}

bool TDGroup::containsSmartFolder() const {
    return !descendentSmartFolders().isEmpty();
}

// This group first, then each subtree in turn.
QList<TDGroup*> TDGroup::allGroupsInTree() const {
    QList<TDGroup*> all{const_cast<TDGroup*>(this)};
    for (TDGroup* group : subgroups()) all.append(group->allGroupsInTree());
    return all;
}

QList<TDTask*> TDGroup::allTasksInTree() const {
    QList<TDTask*> all;
    // A member inside a tree walked before is skipped with its own tree, which was walked with it.
    QSet<const TDTask*> seen;
    for (TDTask* task : tasks()) {
        // Deleted direct members are skipped along with their subtrees; seen is shared with the
        // task walk, so a member already met inside another's tree is not listed twice.
        if (task->isDeleted() || seen.contains(task)) continue;
        seen.insert(task);
        all.append(task);
        task->appendSubtasksInTree(all, &seen);
    }
    return all;
}

QList<TDTask*> TDGroup::allOrderedTasksInTree() {
    QList<TDTask*> all;
    // Empty for groups without a tasks relationship; otherwise each task, in collection order,
    // contributes what its own allOrderedTasksInTree returns.
    if (TDOrderedCollection* ordered = orderedTasks())
        for (TDTask* task : ordered->objectsAs<TDTask>()) all.append(task->allOrderedTasksInTree());
    return all;
}

void TDGroup::setTasksInTreeToArchived(bool archived) {
    for (TDTask* task : tasks()) task->setTasksInTreeToArchived(archived);
}

TDOrderedCollection* TDGroup::orderedSubgroups() {
    // Made on first use with no sort descriptors, and kept until willDelete withdraws it.
    if (!m_orderedSubgroups)
        m_orderedSubgroups = std::make_unique<TDOrderedCollection>(
            this, kSubgroups, QList<platform::SortDescriptor>(), TDOrderedCollection::Tracking::ByOwner);
    return m_orderedSubgroups.get();
}

TDOrderedCollection* TDGroup::orderedTasks() {
    // Null for groups without a tasks relationship.
    if (!hasTasks()) return nullptr;
    if (!m_orderedTasks) {
        m_orderedTasks = std::make_unique<TDOrderedCollection>(
            this, kTasks, QList<platform::SortDescriptor>(), TDOrderedCollection::Tracking::ByOwner);
        // Ordering a tag's or a smart folder's tasks never rewrites the tasks' own order.
        if (isTag() || isSmartFolder()) m_orderedTasks->setModifiesDisplayOrder(false);
    }
    return m_orderedTasks.get();
}

// ---------------------------------------------------------------------------------------------------
// Aggregates

bool TDGroup::p_maintainsAggregates() const {
    const TDManagedObjectContext* context = libraryContext();
    // Aggregates are kept only in contexts that set up transient properties, and not while a
    // library is being restored.
    return context && context->setupTransientProperties() && !context->isRestoringLibrary();
}

TDAggregates TDGroup::calculatedAggregates() const {
    // A folder sums its subgroups' figures; every other kind sums its tasks'.
    if (isFolder()) return TDAggregates::sumOf(objects(kSubgroups));
    TDAggregates a = TDAggregates::sumOf(objects(kTasks));
    if (isTag() || isSmartFolder()) {
        // A task and its subtask may both be members: count each task of the trees once.
        const QList<TDTask*> all = allTasksInTree();
        a.taskCount = all.size();
        a.actionCount = TDTask::openLeafCount(all);
    }
    return a;
}

void TDGroup::memberAggregatesDidChange(const platform::ManagedObject* member, const TDAggregates& old,
                                        const TDAggregates& now) {
    // Outside upkeep, only the date counts are dropped, so they are rebuilt from the members when
    // next needed.
    if (!p_maintainsAggregates()) {
        m_dateCounts.reset();
        return;
    }
    if (p_countsDistinctTasks()) {
        // A distinct-counting group without a tally cannot follow the change, so it drops its date
        // counts and schedules a full recount.
        if (!m_tally) {
            m_dateCounts.reset();
            libraryContext()->scheduleRecalculationOfTransientProperties(this);
            return;
        }
        p_setAggregates(p_withTalliedCounts(p_followingMember(aggregates(), member, old, now)));
        return;
    }
    p_setAggregates(p_followingMember(aggregates(), member, old, now));
}

// Called after the member joined, changed or left: whether it is a member now says which.
TDAggregates TDGroup::p_followingMember(const TDAggregates& current, const platform::ManagedObject* member,
                                        const TDAggregates& old, const TDAggregates& now) {
    // A folder sums its few subgroups again.
    if (isFolder()) return current.following(old, now, [this] { return calculatedAggregates(); });
    // Kept date counts that no longer match the current figures are discarded; missing ones are
    // rebuilt from all task members, and their sum serves as the full recount.
    if (m_dateCounts && !m_dateCounts->describe(current)) m_dateCounts.reset();
    if (!m_dateCounts)
        return current.following(old, now, [this] {
            TDAggregates sum;
            m_dateCounts = std::make_unique<TDGroupDateCounts>(objects(kTasks), &sum);
            return sum;
        });
    // A member still present is recorded with its new figures; one that left is removed.
    if (objects(kTasks).contains(const_cast<platform::ManagedObject*>(member)))
        m_dateCounts->set(member, now);
    else
        m_dateCounts->remove(member);
    // Counts and estimated time move by the member's difference: 10 actions, with a member going
    // from 2 to 3, become 11. The date fields come from the date counts.
    TDAggregates next = current;
    next.actionCount += now.actionCount - old.actionCount;
    next.taskCount += now.taskCount - old.taskCount;
    next.totalEstimatedTime += now.totalEstimatedTime - old.totalEstimatedTime;
    m_dateCounts->copyTo(next);
    return next;
}

void TDGroup::taskTreeDidChange(const TDTask* task, const QList<platform::ManagedObject*>& moved) {
    // Only tallied groups track task trees.
    if (!m_tally) return;
    if (isDeleted() || !p_maintainsAggregates()) {
        // Its trees go on changing unseen: counted afresh if it comes back.
        p_dropTally();
        return;
    }
    // A change touching neither the task nor any moved object in the tally leaves the counts
    // alone.
    bool touched = m_tally->contains(task);
    for (qsizetype i = 0; !touched && i < moved.size(); ++i)
        touched = m_tally->contains(TDTask::from(moved.at(i)));
    if (!touched) return;
    // Moved trees are recounted before the task is refreshed, and the counts are applied once at
    // the end.
    m_tally->recountTrees(moved);
    m_tally->refresh(task);
    p_setAggregates(p_withTalliedCounts(aggregates()));
}

void TDGroup::dropTallies(TDManagedObjectContext* context) {
    if (!context) return;
    // Copied before the loop, as each p_dropTally reports its group untallied to the context.
    const QSet<TDGroup*> tallied = context->talliedGroups();
    for (TDGroup* group : tallied) {
        group->p_dropTally();
        // Each dropped tally is followed by a scheduled full recount.
        context->scheduleRecalculationOfTransientProperties(group);
    }
}

void TDGroup::p_buildTally() {
    // An existing tally is reused and rebuilt in place; each caller first checks
    // p_maintainsAggregates, which requires the context used below.
    if (!m_tally) m_tally = std::make_unique<TDDistinctTaskTally>(this);
    m_tally->rebuild();
    libraryContext()->setGroupTallied(this, true);
}

void TDGroup::p_dropTally() {
    // Date counts go even when no tally exists.
    m_dateCounts.reset();
    if (!m_tally) return;
    m_tally.reset();
    if (TDManagedObjectContext* context = libraryContext()) context->setGroupTallied(this, false);
}

TDAggregates TDGroup::p_withTalliedCounts(TDAggregates sums) const {
    // Callers must hold a tally; only the two counts change, and the other sums stay.
    sums.taskCount = m_tally->taskCount();
    sums.actionCount = m_tally->openLeafCount();
    return sums;
}

void TDGroup::p_setAggregates(const TDAggregates& aggregates) {
    const TDAggregates old = this->aggregates();
    // Unchanged figures stop here, so neither the parent nor the library hears of them.
    if (old == aggregates) return;
    aggregates.store(this);
    // Only a folder parent sums its members, so only it is told.
    if (TDGroup* parent = parentGroup(); parent && parent->isFolder())
        parent->memberAggregatesDidChange(this, old, aggregates);
    // A change in Today's or the Inbox's action count schedules the library's own recount.
    if (old.actionCount != aggregates.actionCount && (isTodayGroup() || isInboxGroup()))
        if (TDLibrary* library = libraryContext()->library())
            libraryContext()->scheduleRecalculationOfTransientProperties(library);
}

// A tally, once built, follows every change; only a dropped one is counted afresh.
void TDGroup::recalculateTransientProperties() {
    m_dateCounts.reset();
    if (!p_maintainsAggregates() || isDeleted()) return;
    // Groups that do not count distinct tasks recount from scratch; the others build a tally if it
    // was dropped and take its counts over the task sums.
    if (!p_countsDistinctTasks()) return p_setAggregates(calculatedAggregates());
    if (!m_tally) p_buildTally();
    p_setAggregates(p_withTalliedCounts(TDAggregates::sumOf(objects(kTasks))));
}

void TDGroup::didChangeSet(const QString& key, SetMutation mutation,
                           const QList<platform::ManagedObject*>& objects) {
    TDLibraryObject::didChangeSet(key, mutation, objects);
    const bool tasksChanged = key == kTasks;
    // Only the tasks and subgroups relationships matter here.
    if (!tasksChanged && key != kSubgroups) return;
    // The ordered collection hears of the change before any figures move.
    if (TDOrderedCollection* collection = tasksChanged ? m_orderedTasks.get() : m_orderedSubgroups.get())
        collection->relationshipDidChange(setChange(this, key, mutation, objects));
    // Outside upkeep, the date counts go, and a tasks change also drops the tally, which no longer
    // describes the members.
    if (!p_maintainsAggregates()) {
        m_dateCounts.reset();
        if (tasksChanged) p_dropTally();
        return;
    }
    if (tasksChanged && p_countsDistinctTasks()) {
        if (!m_tally) {
            m_dateCounts.reset();
            libraryContext()->scheduleRecalculationOfTransientProperties(this);
            return;
        }
        // The tally recounts the changed trees once for the whole batch.
        m_tally->recountTrees(objects);
        // The members' sums follow each one; the counts of the distinct tasks come once at the end.
        TDAggregates sums = aggregates();
        // Zero figures are the other side of each change: a joining member goes from none to its
        // own figures, a leaving one the reverse.
        const TDAggregates none;
        for (platform::ManagedObject* object : objects) {
            const TDAggregates member = TDAggregates::of(object);
            sums = mutation == SetMutation::Union ? p_followingMember(sums, object, none, member)
                                                  : p_followingMember(sums, object, member, none);
        }
        p_setAggregates(p_withTalliedCounts(sums));
        return;
    }
    const TDAggregates none;
    // Reached for subgroup changes of a distinct-counting group, which pass through
    // memberAggregatesDidChange one member at a time.
    if (p_countsDistinctTasks()) {
        for (platform::ManagedObject* object : objects)
            if (mutation == SetMutation::Union)
                memberAggregatesDidChange(object, none, TDAggregates::of(object));
            else
                memberAggregatesDidChange(object, TDAggregates::of(object), none);
        return;
    }
    // Summed over every member first and stored once: a list taking thousands of tasks would otherwise
    // store its figures, and have its folders sum theirs again, for each one.
    TDAggregates sums = aggregates();
    for (platform::ManagedObject* object : objects) {
        const TDAggregates member = TDAggregates::of(object);
        sums = mutation == SetMutation::Union ? p_followingMember(sums, object, none, member)
                                              : p_followingMember(sums, object, member, none);
    }
    p_setAggregates(sums);
}

// Undo and redo put a group back without setParentGroup; the smart folders that depended on it before
// or depend on it after are reloaded on the library's next pass, not in the middle of the replay.
void TDGroup::willChangeValue(const QString& key) {
    TDLibraryObject::willChangeValue(key);
    // The smart folders referencing the group before the replayed move are captured here, to be
    // joined by those referencing it after.
    if (key == kParentGroup && isReplayingUndo(undoManager()) && p_maintainsSmartFolders())
        m_referencingBeforeReplayedMove = p_smartFoldersReferencingGroup();
}

void TDGroup::didChangeValue(const QString& key) {
    TDLibraryObject::didChangeValue(key);
    if (key == kParentGroup && isReplayingUndo(undoManager()) && p_maintainsSmartFolders()) {
        const QList<TDGroup*> referencing =
            m_referencingBeforeReplayedMove + p_smartFoldersReferencingGroup();
        // Cleared so the next replay starts empty.
        m_referencingBeforeReplayedMove.clear();
        if (!referencing.isEmpty()) libraryContext()->library()->addModifiedGroups(referencing);
    }
    // A whole-relationship change tells the collection of a Setting, drops the tally for tasks,
    // and recounts everything.
    if (key == kTasks || key == kSubgroups) {
        TDOrderedCollection* collection = key == kTasks ? m_orderedTasks.get() : m_orderedSubgroups.get();
        if (collection)
            collection->relationshipDidChange({this, key, platform::KeyChange::Setting, {}, {}, {}, {}});
        if (key == kTasks) p_dropTally();
        recalculateTransientProperties();
    } else if (TDGroup* parent = parentGroup()) {
        // For any other key, a group inside a parent tells the parent's subgroup collection, if
        // made, that this member changed.
        if (TDOrderedCollection* siblings = parent->m_orderedSubgroups.get())
            siblings->membersDidChange({this});
    }
}

// Work time: weeks and days of the work week and work day, moved past the end of the work day before
// weekends are skipped, so the answer never falls on a Saturday or Sunday.
QDateTime TDGroup::estimatedCompletionDate() const {
    // Example with a day length of 28,800 seconds and a week of 144,000: 93,600 seconds gives 0
    // weeks, 3 days and 7,200 seconds, so 3 days and 2 hours are added to now.
    const double total = totalEstimatedTime();
    if (total == 0) return {};
    const auto transformer = TDNaturalLanguageTimeIntervalValueTransformer::shared();
    const double secondsPerDay = double(transformer->dayLength());
    const double secondsPerWeek = double(transformer->weekLength());
    // Whole work weeks first, then whole work days from what is left, then the remaining seconds.
    const qint64 weeks = qint64(std::floor(total / (secondsPerWeek + 1e-10)));
    const double rest = total - double(weeks) * secondsPerWeek;
    const qint64 days = qint64(std::floor(rest / (secondsPerDay + 1e-10)));
    const qint64 seconds = qint64(rest - double(days) * secondsPerDay);
    // Weekday 1 moves one day ahead, and weekday 7 two days.
    auto skipWeekend = [](QDateTime date) {
        const int weekday = dates::weekday(date);
        if (weekday == 1) return dates::dateByAddingDays(date, 1);
        if (weekday == 7) return dates::dateByAddingDays(date, 2);
        return date;
    };
    // Counting starts from the current time, moved off a weekend first.
    QDateTime date = skipWeekend(TDClock::currentDateTime());
    date = dates::dateByAddingDays(date, weeks * 7 + days).addSecs(seconds);
    const qint64 endOfDay = platform::UserDefaults::standard().integer(QStringLiteral("endOfDay"));
    // endOfDay is seconds after the start of the day: with 64,800 and a result 19 hours into its
    // day, the date moves to the next day.
    if (dates::dateAtStartOfDay(date).secsTo(date) > endOfDay) date = dates::dateByAddingDays(date, 1);
    return skipWeekend(date);
}

QString TDGroup::totalEstimatedTimeSummary() const {
    QString text;
    // Mode 0 shows the total as a duration; any other mode shows the completion date through the
    // named transformer, or nothing if none is registered.
    if (platform::UserDefaults::standard().integer(QStringLiteral("totalEstimatedTimeSummaryDisplayMode")) ==
        0) {
        text =
            TDNaturalLanguageTimeIntervalValueTransformer::shared()->stringFromSeconds(totalEstimatedTime());
    } else if (const auto transformer =
                   platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageDate"))) {
        // An estimate of zero gives an invalid date, which the transformer receives as no value.
        const QDateTime date = estimatedCompletionDate();
        text = transformer->transformedValue(date.isValid() ? QVariant(date) : QVariant()).toString();
    }
    // A '+' marks a total that is not comprehensive, unless the text is empty.
    if (totalEstimatedTimeComprehensive() || text.isEmpty()) return text;
    return text + QLatin1Char('+');
}
