/*
 * Keeps a group's task membership in step with a predicate. The predicate is built lazily and
 * cached until resetPredicate. It comes either from fixed date windows (Today, Upcoming) or from
 * the stored rule, translated against the library and joined with a not-archived test. Full
 * reloads and the incremental tasksDidChange both diff the wanted tasks against those held and
 * apply the difference with the plain add and remove mutators. The rule lives on a separate
 * SmartFolderRule object that setRule creates and deletes. Property-list forms carry archived rule
 * data in its place.
 */
#include "model/smart_folder.h"

#include "foundation/data_additions.h"
#include "foundation/timing.h"
#include "language/date_additions.h"
#include "model/library.h"
#include "model/library_rule_group_lookup.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/property_list_update.h"
#include "model/record_keys.h"
#include "model/rule_archiving.h"
#include "model/rule_predicate_translator.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/predicates/compound_predicate.h"
#include "platform/predicates/predicate_parser.h"

namespace {

using TDRecordKeys::kTasks;
// Relationship key of the separate object that holds the rule.
const QString kSmartFolderRule = QStringLiteral("smartFolderRule");
// Attribute on that object holding the rule value. It is also the key for the archived rule in
// property-list forms.
const QString kRule = QStringLiteral("rule");

platform::PredicatePtr parsed(const QString& format, const QVariantList& arguments = {}) {
    auto predicate = platform::predicateWithFormat(format, arguments);
    // The formats are fixed in this file, so a failed parse asserts in debug builds. Otherwise a
    // false predicate is returned, and the folder then matches nothing instead of holding null.
    Q_ASSERT(predicate.ok());
    return predicate.ok() ? *predicate : platform::Predicate::falsePredicate();
}

const platform::PredicatePtr& notArchived() {
    // Parsed on the first call and shared by every folder afterwards.
    static const platform::PredicatePtr predicate = parsed(QStringLiteral("archived != YES"));
    return predicate;
}

}  // namespace

TDSmartFolder::TDSmartFolder(const platform::EntityDescription* entity,
                             platform::ManagedObjectContext* context)
    : TDGroup(entity, context) {
}

TDSmartFolder::~TDSmartFolder() = default;

const QSet<QString>* TDSmartFolder::keysNotAffectingModifiedDate() const {
    // Membership follows the tasks; it is never an edit of the folder.
    static const QSet<QString> keys =
        *TDGroup::keysNotAffectingModifiedDate() + QSet<QString>{kTasks, QStringLiteral("orderedTasks")};
    // Points at a function-level static, so the set stays valid for the rest of the program.
    return &keys;
}

// ---------------------------------------------------------------------------------------------------
// Predicates

platform::PredicatePtr TDSmartFolder::todayPredicate(const QDateTime& now) {
    const QDateTime today = dates::dateAtStartOfDay(now);
    // The horizon lies one day past this count, so tasks due at any time on the last near-future
    // day still count.
    const qint64 nearFuture =
        platform::UserDefaults::standard().integer(QStringLiteral("nearFutureNumberOfDays"));
    const QDateTime yesterday = dates::dateByAddingDays(today, -1);
    const QDateTime tomorrow = dates::dateByAddingDays(today, 1);
    const QDateTime horizon = dates::dateByAddingDays(today, nearFuture + 1);
    // Example: now is day 10 at 14:00 and the count is 2, giving yesterday day 9, tomorrow day 11
    // and horizon day 13. Tasks completed from day 9 up to the start of day 11 match. Incomplete
    // tasks match if they start before day 11, or have no start and are due before day 13.
    return parsed(
        QStringLiteral("((%@ <= completedDate AND completedDate < %@) OR "
                       "(completedDate = NIL AND ((startDate = NIL AND dueDate < %@) OR startDate < %@))) "
                       "AND archived != YES"),
        {yesterday, tomorrow, horizon, tomorrow});
}

platform::PredicatePtr TDSmartFolder::upcomingPredicate(const QDateTime& now) {
    const QDateTime tomorrow = dates::dateByAddingDays(dates::dateAtStartOfDay(now), 1);
    // An incomplete task that started yesterday and is due next week matches both this and the
    // Today predicate.
    return parsed(
        QStringLiteral("completedDate = NIL AND (dueDate >= %@ OR startDate >= %@) AND archived != YES"),
        {tomorrow, tomorrow});
}

platform::PredicatePtr TDSmartFolder::predicate() {
    // A separate flag is needed because null is a valid cached result (no rule). Testing the
    // pointer alone would rebuild the predicate on every call.
    if (!m_hasPredicate) {
        m_predicate = p_buildPredicate();
        m_hasPredicate = true;
    }
    return m_predicate;
}

void TDSmartFolder::resetPredicate() {
    // Reloads call this so that the Today and Upcoming windows move with the clock. setRule calls
    // it after each rule change.
    m_predicate.reset();
    m_hasPredicate = false;
}

platform::PredicatePtr TDSmartFolder::p_buildPredicate() {
    // The clock is read when the predicate is built, so these windows stay fixed until the next
    // reset.
    if (isTodayGroup()) return todayPredicate(TDClock::currentDateTime());
    if (isUpcomingGroup()) return upcomingPredicate(TDClock::currentDateTime());
    const TRRulePtr rule = this->rule();
    // Null when there is no rule or the translation fails. matchesTask then answers false and
    // reloads empty the folder.
    if (!rule) return nullptr;
    const platform::PredicatePtr translated = translateRulePredicate(rule->predicate());
    if (!translated) return nullptr;
    return platform::CompoundPredicate::andPredicate({translated, notArchived()});
}

platform::PredicatePtr TDSmartFolder::translateRulePredicate(const platform::PredicatePtr& predicate) const {
    const TDLibraryRuleGroupLookup lookup(library());
    // The translator resolves group references through this library and also receives this
    // folder's uid.
    TDRulePredicateTranslator translator(lookup, uid());
    return translator.translate(predicate);
}

QList<TDGroup*> TDSmartFolder::sourceGroups() const {
    const TRRulePtr rule = this->rule();
    if (!rule) return {};
    const TDLibraryRuleGroupLookup lookup(library());
    const TDRulePredicateTranslator translator(lookup, uid());
    QList<TDGroup*> groups;
    for (const QVariant& group : translator.sourceGroups(rule->predicate()))
        if (TDGroup* found = TDGroup::from(platform::managedObjectFromVariant(group))) groups.append(found);
    return groups;
}

bool TDSmartFolder::hasRelativeDateRules() const {
    // A fresh visited set per call, so earlier answers never carry over.
    QSet<const TDSmartFolder*> seen;
    return p_hasRelativeDateRules(&seen);
}

bool TDSmartFolder::p_hasRelativeDateRules(QSet<const TDSmartFolder*>* seen) const {
    // Special folders answer true before any rule is read.
    if (isSpecial()) return true;
    // A folder met again answers false. This ends cycles between folders that name each other, and
    // the answer then comes from its first visit.
    if (seen->contains(this)) return false;
    seen->insert(this);
    const TRRulePtr rule = this->rule();
    if (!rule) return false;
    if (rule->hasRelativeDateRule()) return true;
    TDLibrary* library = this->library();
    if (!library) return false;
    for (const QVariant& value : rule->ruleValuesForKeyPath(QStringLiteral("group"))) {
        // Only string values are looked up as group uids; any other value is skipped.
        if (value.metaType().id() != QMetaType::QString) continue;
        TDGroup* named = library->groupWithUID(value.toString());
        if (!named) continue;
        // A smart folder is named itself; a folder brings in those below it, as the rule's predicate does.
        for (TDGroup* group : named->descendentSmartFolders())
            if (const TDSmartFolder* folder = TDSmartFolder::from(group);
                folder && folder->p_hasRelativeDateRules(seen))
                return true;
    }
    return false;
}

bool TDSmartFolder::matchesTask(TDTask* task) {
    // Deleted and archived tasks are turned away before the predicate is built or evaluated.
    if (!task || task->isDeleted() || task->isArchived()) return false;
    const platform::PredicatePtr predicate = this->predicate();
    return predicate && predicate->evaluate(task);
}

// ---------------------------------------------------------------------------------------------------
// The rule

TRRulePtr TDSmartFolder::rule() const {
    const platform::ManagedObject* stored = object(kSmartFolderRule);
    // Null when no rule holder exists.
    return stored ? stored->value(kRule).value<TRRulePtr>() : nullptr;
}

void TDSmartFolder::setRule(const TRRulePtr& rule) {
    platform::ManagedObject* stored = object(kSmartFolderRule);
    if (rule) {
        if (!stored) {
            stored = managedObjectContext()->insertObject(QStringLiteral("SmartFolderRule"));
            setObject(kSmartFolderRule, stored);
        }
        // The folder stores its own copy with the parent cleared, so later edits to the caller's
        // rule tree do not reach it.
        TRRulePtr copy = rule->copy();
        copy->setParentRule(nullptr);
        stored->setValue(kRule, QVariant::fromValue(copy));
        addToSyncQueueAfterChangingKeyIfNecessary(kSmartFolderRule);
    } else if (stored) {
        // A null rule detaches and deletes the holder. With no holder there is nothing to delete,
        // yet the predicate is still reset and the group still marked modified.
        setObject(kSmartFolderRule, nullptr);
        managedObjectContext()->deleteObject(stored);
    }
    resetPredicate();
    if (TDLibrary* library = this->library()) library->addModifiedGroupsObject(this);
}

QVariantMap TDSmartFolder::p_withRule(QVariantMap form) const {
    // The stored rule object is an implementation detail; the forms carry the rule itself.
    form.remove(kSmartFolderRule);
    if (const TRRulePtr rule = this->rule()) {
        const auto data = TRArchivedRuleData(*rule);
        // If archiving fails, the form carries no rule key at all.
        if (data.ok()) form.insert(kRule, *data);
    }
    return form;
}

QVariantMap TDSmartFolder::propertyListRepresentation() const {
    return p_withRule(TDGroup::propertyListRepresentation());
}

QVariantMap TDSmartFolder::propertyListRepresentationForCopying() const {
    return p_withRule(TDGroup::propertyListRepresentationForCopying());
}

Status TDSmartFolder::updateFromPropertyListRepresentation(const QVariantMap& dictionary) {
    TRRulePtr rule;
    const QVariant value = dictionary.value(kRule);
    // The rule is decoded before the base update, so a malformed rule returns an error with the
    // folder left untouched.
    if (value.isValid()) {
        // Starts as empty data, and each branch below replaces it.
        Result<QByteArray> data = QByteArray();
        if (value.metaType().id() == QMetaType::QString)
            data = dataWithBase64EncodedStringStrict(value.toString());
        else if (value.metaType().id() == QMetaType::QByteArray)
            data = value.toByteArray();
        else
            data = TDError::make(TDDictionaryRepresentationErrorMalformed,
                                 QStringLiteral("The rule of a smart folder is neither data nor text."));
        Result<TRRulePtr> decoded =
            data.ok() ? TRRuleFromArchivedData(*data) : Result<TRRulePtr>(data.error());
        if (!decoded.ok()) {
            TDError error = decoded.error();
            // Any decoding failure, base64 or archive, is reported as a malformed-representation
            // error.
            error.domain = TDDictionaryRepresentationErrorDomain;
            error.code = TDDictionaryRepresentationErrorMalformed;
            return error;
        }
        rule = *decoded;
    }
    QVariantMap rest = dictionary;
    // Both rule keys are removed so the base class never handles them.
    rest.remove(kRule);
    rest.remove(kSmartFolderRule);
    const Status updated = TDGroup::updateFromPropertyListRepresentation(rest);
    if (!updated.ok()) return updated;
    // A form without a rule clears an existing rule. When neither the form nor the folder has one,
    // setRule is skipped, so the folder is not marked modified.
    if (rule || this->rule()) setRule(rule);
    return {};
}

void TDSmartFolder::removeRuleLeavesNamingGroup(TDGroup* group) {
    TDLibrary* library = group ? group->library() : nullptr;
    if (!library) return;
    // Tags are named under the "tag" key path and other groups under "group".
    const QString key = group->isTag() ? QStringLiteral("tag") : QStringLiteral("group");
    const QVariant uid = group->uid();
    for (TDGroup* candidate : library->allSmartFolders()) {
        auto* smartFolder = TDSmartFolder::from(candidate);
        // Skips the named group itself and deleted folders.
        if (!smartFolder || smartFolder == group || smartFolder->isDeleted()) continue;
        const TRRulePtr rule = smartFolder->rule();
        if (rule && rule->hasRuleWithKeyPath(key, uid))
            smartFolder->setRule(rule->ruleByRemovingSubruleWithKeyPath(key, uid));
    }
}

// ---------------------------------------------------------------------------------------------------
// Membership

void TDSmartFolder::reloadTasks() {
    TDLibrary* library = this->library();
    if (!library || library->smartFoldersShouldIgnoreMOCChange()) return;
    // Paired with popElapsedSeconds for the debug timing below.
    pushTimestamp();
    resetPredicate();
    // Pending changes are processed before the fetch, and again after the membership change.
    managedObjectContext()->processPendingChanges();
    if (isSpecial()) {
        // Special folders fetch with their own predicate. Other folders fetch every non-archived
        // task and test each one in memory.
        const auto fetched = library->fetch(QStringLiteral("Task"), predicate());
        if (fetched.ok()) {
            QList<platform::ManagedObject*> matches = *fetched;
            QList<platform::ManagedObject*> added;
            // Set of the fetched tasks, used to find held tasks that no longer match.
            QSet<platform::ManagedObject*> matching(matches.begin(), matches.end());
            for (platform::ManagedObject* task : matches)
                if (!objects(kTasks).contains(task)) added.append(task);
            QList<platform::ManagedObject*> removed;
            for (platform::ManagedObject* task : objects(kTasks))
                if (!matching.contains(task)) removed.append(task);
            p_changeMembership(added, removed);
        } else {
            logWithLevel(TDLogError, "ERROR", "Could not reload special smart folder: %@",
                         fetched.error().detailedDescription());
        }
    } else {
        const auto fetched = library->fetch(QStringLiteral("Task"), notArchived());
        if (fetched.ok()) {
            QList<TDTask*> candidates;
            candidates.reserve(fetched->size());
            for (platform::ManagedObject* object : *fetched)
                if (TDTask* task = TDTask::from(object)) candidates.append(task);
            reloadTasksFromCandidates(candidates);
        } else {
            logWithLevel(TDLogError, "ERROR", "Could not reload smart folder: %@",
                         fetched.error().detailedDescription());
        }
    }
    managedObjectContext()->processPendingChanges();
    logWithLevel(TDLogDebug, "DEBUG", "Reloading smart folder '%@' took %lf seconds", title(),
                 popElapsedSeconds());
}

void TDSmartFolder::reloadTasksFromCandidates(const QList<TDTask*>& candidates) {
    QSet<platform::ManagedObject*> matching;
    QList<platform::ManagedObject*> added;
    const platform::PredicatePtr predicate = this->predicate();
    // With no predicate nothing matches, so every held task is removed.
    if (predicate) {
        const platform::ObjectSet& held = objects(kTasks);
        for (TDTask* task : candidates) {
            if (task->isDeleted() || task->isArchived() || !predicate->evaluate(task)) continue;
            matching.insert(task);
            if (!held.contains(task)) added.append(task);
        }
    }
    // Held tasks that are no longer candidates (archived since) leave as well.
    QList<platform::ManagedObject*> removed;
    for (platform::ManagedObject* task : objects(kTasks))
        if (!matching.contains(task)) removed.append(task);
    p_changeMembership(added, removed);
}

void TDSmartFolder::p_changeMembership(const QList<platform::ManagedObject*>& added,
                                       const QList<platform::ManagedObject*>& removed) {
    // Returns early when nothing changes, so counts are not recalculated.
    if (added.isEmpty() && removed.isEmpty()) return;
    logWithLevel(TDLogDebug, "DEBUG", "setting smart folder tasks");
    // The plain mutators: an automatic update runs none of the drop rules.
    if (!removed.isEmpty()) TDLibraryObject::removeObjects(kTasks, removed);
    if (!added.isEmpty()) TDLibraryObject::addObjects(kTasks, added);
    didFinishTaskReloading();
}

// The counts are those of the distinct tasks in the members' trees, as on every other path.
void TDSmartFolder::didFinishTaskReloading() {
    // Only the full-reload path comes here. tasksDidChange applies its changes without calling
    // this.
    recalculateTransientProperties();
}

void TDSmartFolder::tasksDidChange(const QList<TDTask*>& tasks) {
    QList<platform::ManagedObject*> added;
    QList<platform::ManagedObject*> removed;
    const platform::ObjectSet& held = objects(kTasks);
    // A task's move changes the list of every task below it, and those are not journalled themselves.
    // A walk stops at a task met before, whose tree was walked with it: a chain whose every task
    // changed is walked once.
    QList<TDTask*> affected;
    // Shared by all walks: a subtask reached from an earlier changed task is not walked again.
    QSet<const TDTask*> seen;
    for (TDTask* task : tasks) {
        if (!task || task->isDeleted() || seen.contains(task)) continue;
        seen.insert(task);
        affected.append(task);
        // Appends the subtasks of the tree and marks them as seen.
        task->appendSubtasksInTree(affected, &seen);
    }
    for (TDTask* task : affected) {
        // Checked again because subtasks appended by the walk were never tested for deletion.
        if (task->isDeleted()) continue;
        const bool isHeld = held.contains(task);
        const bool matches = matchesTask(task);
        if (isHeld && !matches) removed.append(task);
        if (!isHeld && matches) added.append(task);
    }
    if (!removed.isEmpty()) TDLibraryObject::removeObjects(kTasks, removed);
    // Unlike p_changeMembership, no recalculation follows these changes.
    if (!added.isEmpty()) TDLibraryObject::addObjects(kTasks, added);
}

void TDSmartFolder::dropTasks(const QList<TDTask*>& tasks) {
    // Every folder adds the dropped tasks. Only Today and Upcoming go on to adjust dates so that
    // their predicate matches.
    addTasks(tasks);
    const bool today = isTodayGroup();
    if (!today && !isUpcomingGroup()) return;
    TDLibrary* library = this->library();
    const QDateTime startOfToday = dates::dateAtStartOfDay(TDClock::currentDateTime());
    // Example: an undated, incomplete task dropped onto Upcoming gets a start at midnight
    // tomorrow, which meets "startDate >= tomorrow".
    const QDateTime start = today ? startOfToday : dates::dateByAddingDays(startOfToday, 1);
    for (TDTask* task : tasks) {
        if (!task || task->isDeleted()) continue;
        const bool qualifies =
            today ? (!task->isIncomplete() || task->isDueSoon() || task->isPastDue() || task->isPastStart())
                  : (task->startDate().isValid() || task->dueDate().isValid());
        if (qualifies) continue;
        // Only tasks that would not qualify get a new start date. Existing dates on other tasks
        // are kept.
        task->setStartDate(start);
        // A subtask belongs to its tree's list even though it has no list of its own.
        if (!task->list() && library)
            // The collection logs a refusal.
            if (TDGroup* inbox = library->inboxGroup()) (void)inbox->orderedTasks()->insertObject(task, 0);
    }
}
