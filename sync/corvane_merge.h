#pragma once

#include "platform/base/error.h"
#include "platform/notifications/notification.h"
#include "sync/corvane_change_set.h"
#include "sync/corvane_download_check.h"
#include "sync/corvane_upload.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class TDGroup;
class TDLibrary;
class TDLibraryManager;
class TDLibraryObject;
class TDList;
class TDManagedObjectContext;
class TDSyncSet;
class TDTask;
class TDTaskNotes;

// Posted on the main thread before a merge made in the background is carried into the main-thread
// library; the user information is the did-save notification's.
inline const QString TDSyncMainThreadMergeWillStart = QStringLiteral("TDSyncMainThreadMergeWillStart");

// Applies the server's changes of one sync to a library and commits them with the new sync token.
//
// With the library manager given, the library is its main-thread library: the merge first saves it
// without syncing (so that a failed commit takes back the merge and nothing else) and runs without
// undo. Without one, the library lives in an operation's own context.
//
// Records of objects changed here since the upload (their journal item added or renewed after it was
// read) are not applied: this side's version goes up with the next sync. A parent's list of members
// moves nothing either: each child's own record says where it lives. An object a person is editing
// (the manager's editors say which) is not deleted, nor taken with a deleted parent, and neither is
// anything under it (notes, sub-tasks at every depth): the tree is journalled as changed here; the other
// records of its objects are applied. Whatever the merge journals (a tree it kept and moved, notes it
// settled, tags it joined) goes up with a sync the manager schedules after the merge, as after a change.
class TDCorvaneMerge {
public:
    TDCorvaneMerge(TDLibrary* library, TDCorvaneSyncType syncType, TDLibraryManager* manager = nullptr);

    // Checks the download whole, merges it and commits; once started it runs to its end. With a token
    // the sync set takes it and the date, and the uploaded journal items that were not renewed since are
    // deleted; without one only the library is saved. On an error the library, the journal and the
    // token are as they were before the call.
    Status mergeAndCommit(const ODLCorvaneChangeSet& changes, const std::optional<QString>& token,
                          const QList<TDCorvaneJournalEntry>& uploaded);

    // A task of an applied record and the parents the record names (none: it names none), linked once
    // every record is in.
    struct WantedParents {
        TDLibraryObject* object = nullptr;
        std::optional<QString> parentTask;
        std::optional<QString> parentList;
    };

    // Set during a merge: a new tag has the title of one already here; a new task has a recurrence.
    bool mergeTags() const { return m_mergeTags; }
    bool cleanUpRecurrences() const { return m_cleanUpRecurrences; }

private:
    Status p_saveMainContextFirst();
    QSet<QString> p_uidsChangedSinceUpload(const QList<TDCorvaneJournalEntry>& uploaded) const;
    QSet<QString> p_journalledUIDs() const;
    Status p_mergeChanges(const ODLCorvaneChangeSet& changes, TDCorvanePreparedDownload prepared);
    void p_prepareLookups();
    void p_holdBackEditedTrees(const ODLCorvaneChangeSet& changes);
    Status p_mergeEntity(const QString& entityName, std::vector<TDCorvanePreparedRecord>& records);
    void p_settleNotesOfOneTask(const QString& uid, QVariantMap& record);
    void p_rememberNotesUIDOnServer(platform::ManagedObject* task);
    void p_addNewTasksToTheirLists();
    void p_relinkGroups(const ODLCorvaneChangeSet& changes);
    void p_relinkTasks();
    void p_deleteKeepingLocalChildren(TDLibraryObject* object);
    void p_rescueLocalChildren(TDLibraryObject* object);
    void p_sweepGroups();
    void p_sweepTasksAndNotes(const ODLCorvaneChangeSet& changes);
    void p_mergeTagsWithOneTitle();
    void p_cleanUpRecurrences();
    void p_journal(TDLibraryObject* object);
    void p_journalTree(TDLibraryObject* object);
    static void p_forEachInTree(TDLibraryObject* object, const std::function<void(TDLibraryObject*)>& visit);
    Status p_commit(const std::optional<QString>& token, const QList<TDCorvaneJournalEntry>& uploaded);
    void p_rollback();
    TDLibraryObject* p_cached(const QString& uid) const;

    TDLibrary* m_library;
    TDManagedObjectContext* m_context;
    TDCorvaneSyncType m_syncType;
    TDLibraryManager* m_manager;
    bool m_mergeTags = false;
    bool m_cleanUpRecurrences = false;
    // Per merge: records not applied, records applied, what they delete and what lost its parent here.
    QSet<QString> m_changedHere;
    // Changed here since the last sync (in the journal when the merge began), and being edited.
    QSet<QString> m_journalled;
    QSet<QString> m_edited;
    // Edited objects the download deletes, or the list or task holding them: their deletions and those
    // of everything under them are not applied; the trees go up whole.
    QList<TDLibraryObject*> m_heldBackTrees;
    QSet<QString> m_heldBack;
    // What the merge itself journalled: changes here that no save will find, which the commit keeps in
    // the journal even when their item reads the time of the upload.
    QSet<QString> m_journalledByMerge;
    // Trees kept from a deletion there (held back for an edit, or rescued from a deleted parent): the
    // service holds them elsewhere, so a sync follows at once. Tags joined and notes settled, which both
    // sides settle alike, go up with the next sync.
    bool m_keptTrees = false;
    QSet<QString> m_applied;
    // Their objects, in the order the records came (some deleted since).
    QList<TDLibraryObject*> m_appliedObjects;
    // The tasks of applied records with their parents, in the order the records came.
    QList<WantedParents> m_wantedTaskParents;
    QSet<QString> m_deletedByDownload;
    // Tasks whose notes two sides made (their notes UID follows the notes kept), and the downloaded
    // notes that lost.
    QList<TDTask*> m_tasksWithSettledNotes;
    QSet<QString> m_notesLosingConflict;
    // Tasks whose notes the download names or deletes, with the notes UID the server holds for them: a
    // task whose notes UID the merge leaves otherwise goes up.
    QHash<TDTask*, QString> m_notesUIDsOnServer;
    const QMap<QString, QJsonObject>* m_downloadedTasks = nullptr;
    QList<TDLibraryObject*> m_toDelete;
    QList<TDLibraryObject*> m_rescued;
    QList<TDTaskNotes*> m_displacedNotes;
    // New tasks by the UID of the list their record names, in the order the records came.
    QList<std::pair<QString, QList<TDTask*>>> m_newTasksByList;
    QHash<QString, qsizetype> m_newTasksListIndex;
    QSet<QString> m_tagTitles;
};

// Carries a save of a background merge into the main-thread library: without undo, without starting
// an autosave, journalling nothing; values changed here and not saved stay.
void TDCorvaneMergeMainThreadLibrary(TDLibraryManager& manager, const platform::Notification& didSave);
