/*
 * Gives library objects their base behaviour: finding their context and library, assigning a UID
 * and dates on insertion, and stamping modifiedDate and recording the object in the sync journal
 * when values change. Change notifications come in pairs: willChangeValue saves the old value in
 * m_oldValues, and didChangeValue compares it with the new one and then drops it, so setting an
 * equal value stamps nothing. Both pass through p_stampingGate, which is closed while the context
 * merges, restores or syncs, for entities without a modifiedDate attribute, and when
 * keysNotAffectingModifiedDate returns nullptr. Deletions and explicit calls from subclasses reach
 * the journal through the same p_recordInJournal.
 */
#include "model/library_object.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "model/uid.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/objectstore/managed_object_context.h"

TDManagedObjectContext* TDLibraryObject::libraryContext() const {
    return TDManagedObjectContext::of(this);
}

platform::UndoManager* TDLibraryObject::undoManager() const {
    // Null when the object has no context.
    return managedObjectContext() ? managedObjectContext()->undoManager() : nullptr;
}

TDLibrary* TDLibraryObject::library() const {
    TDManagedObjectContext* context = libraryContext();
    TDLibrary* library = context ? context->library() : nullptr;
    // The error is logged whenever there is no library, unless a context exists and is creating
    // one; a missing context is always logged.
    if (!library && !(context && context->isCreatingLibrary()))
        logWithLevel(TDLogError, "ERROR", "Could not get library for library object. Returning nil.");
    return library;
}

QString TDLibraryObject::persistentObjectIDURIString() const {
    return objectID().uriString();
}

const QSet<QString>& TDLibraryObject::baseKeysNotAffectingModifiedDate() {
    // Because modifiedDate is listed, setting it from didChangeValue does not stamp again.
    static const QSet<QString> keys{QStringLiteral("createdDate"), QStringLiteral("modifiedDate"),
                                    QStringLiteral("uid")};
    return keys;
}

const QSet<QString>* TDLibraryObject::keysNotAffectingModifiedDate() const {
    // Subclasses may add keys or return nullptr to turn stamping off; the base returns the shared
    // static set.
    return &baseKeysNotAffectingModifiedDate();
}

// Restores, syncs and merges of another context's save bring in what was edited elsewhere: they are no
// edits here, so they stamp nothing and journal nothing.
bool TDLibraryObject::p_isTakingChangesFromElsewhere() const {
    const platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return false;
    // A merge of another context's save counts on its own, whatever the library context's modes
    // are.
    if (context->isMergingChanges()) return true;
    const TDManagedObjectContext* modes = libraryContext();
    // Without a library context, only the merge flag counts.
    return modes && (modes->isRestoringLibrary() || modes->isSyncingLibrary());
}

// The context's modes first: a merge asks this twice for every value it sets.
bool TDLibraryObject::p_stampingGate() const {
    if (p_isTakingChangesFromElsewhere()) return false;
    // Journalling from the change path happens only behind this gate, so entities without
    // modifiedDate are kept out of the journal by their edits too.
    if (!entity()->attribute(QStringLiteral("modifiedDate"))) return false;
    return keysNotAffectingModifiedDate() != nullptr;
}

bool TDLibraryObject::p_propertyExcludedFromSync(const QString& key) const {
    const platform::PropertyDescription* property = entity()->property(key);
    // Only a property that exists and carries the flag is excluded; an unknown key is synced.
    return property && property->userInfoFlag(TDExcludeFromSyncKey);
}

void TDLibraryObject::p_recordInJournal() {
    TDManagedObjectContext* context = libraryContext();
    // Temporary contexts and contexts without a library never journal.
    if (!context || context->isTemporary() || !context->library()) return;
    // A library that never signed in has no journal: nothing to warn of at each edit.
    if (TDSyncSet* journal = context->library()->corvaneSyncSet(false)) journal->addObject(this);
}

void TDLibraryObject::awakeFromInsert() {
    TDManagedObjectContext* context = libraryContext();
    // A null string means no UID was handed over for this insertion, so a new one is made below.
    const QString given = context ? context->takeUIDForInsertion() : QString();
    if (const platform::AttributeDescription* uid = entity()->attribute(QStringLiteral("uid")))
        setPrimitiveValue(uid, given.isNull() ? TDNewUID() : given);
    // The object of a record takes its dates from the record (the present when it has none).
    if (!given.isNull()) return;
    const QDateTime now = TDClock::currentDateTime();
    // Both dates get the same instant, so a new object's createdDate equals its modifiedDate.
    for (const QString& key : {QStringLiteral("createdDate"), QStringLiteral("modifiedDate")})
        if (entity()->attribute(key)) setPrimitiveValue(key, now);
}

void TDLibraryObject::willChangeValue(const QString& key) {
    // Nothing is saved for keys that never stamp or for an invalid current value; didChangeValue
    // then treats the change as coming from no value.
    if (!p_stampingGate() || keysNotAffectingModifiedDate()->contains(key)) return;
    const QVariant current = value(key);
    if (current.isValid()) m_oldValues.insert(key, current);
}

void TDLibraryObject::didChangeValue(const QString& key) {
    if (!p_stampingGate()) return;
    const QVariant newValue = value(key);
    const auto old = m_oldValues.constFind(key);
    const bool hadOld = old != m_oldValues.cend();
    // No old value and an invalid new one (nil to nil) does nothing. Nil to "x" has no saved old
    // value but a valid new one, so it stamps.
    if (hadOld || newValue.isValid()) {
        const bool notStamping = keysNotAffectingModifiedDate()->contains(key);
        // "x" to "x": the saved value equals the new one, so nothing is stamped or journalled.
        if (hadOld && *old == newValue) {
            // An equal value is no change.
        } else if (!notStamping) {
            setValue(QStringLiteral("modifiedDate"), TDClock::currentDateTime());
            p_addToSyncQueueAfterChangingKeyIfNecessary(key);
        } else if (key == QLatin1String("displayOrder")) {
            // A reordering reaches the sync service without counting as an edit.
            p_addToSyncQueueAfterChangingKeyIfNecessary(key);
        }
    }
    // The saved value is dropped once compared, so the next pair for this key starts fresh.
    m_oldValues.remove(key);
}

void TDLibraryObject::didChangeSet(const QString& key, SetMutation, const QList<platform::ManagedObject*>&) {
    // A set mutation has no old value to compare, so any add or remove on a stamping key stamps
    // and journals.
    if (!p_stampingGate() || keysNotAffectingModifiedDate()->contains(key)) return;
    setValue(QStringLiteral("modifiedDate"), TDClock::currentDateTime());
    p_addToSyncQueueAfterChangingKeyIfNecessary(key);
}

void TDLibraryObject::p_addToSyncQueueAfterChangingKeyIfNecessary(const QString& key) {
    // Deleted objects are not journalled here; willDelete records them.
    if (isDeleted() || p_propertyExcludedFromSync(key)) return;
    p_recordInJournal();
}

void TDLibraryObject::addToSyncQueueAfterChangingKeyIfNecessary(const QString& key) {
    // Repeats the checks the gate would make, since this is called outside the change path. Unlike
    // the private version, it also honours the object's own isExcludedFromSync.
    if (isDeleted() || p_isTakingChangesFromElsewhere()) return;
    if (isExcludedFromSync() || p_propertyExcludedFromSync(key)) return;
    p_recordInJournal();
}

void TDLibraryObject::willDelete() {
    if (p_isTakingChangesFromElsewhere()) return;
    // Here exclusion is read from the entity's user info as the text "YES", not from
    // isExcludedFromSync.
    if (entity()->userInfoValue(TDExcludeFromSyncKey) == QLatin1String("YES")) return;
    // Recorded so that the deletion is sent.
    p_recordInJournal();
}

void TDLibraryObject::deleteObject() {
    // Without a context nothing happens.
    if (managedObjectContext()) managedObjectContext()->deleteObject(this);
}

void TDLibraryObject::handleError(const TDError& error) const {
    // The error goes to the sink of this object's context, under the title "Problem".
    TDManagedObjectContext::errorSinkOf(this).handleError(error, QStringLiteral("Problem"));
}
