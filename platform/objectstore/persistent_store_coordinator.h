#pragma once

#include "platform/base/error.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/store_lock.h"

#include <QByteArrayView>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class ManagedObject;
class RelationshipDescription;

// What a store file says about itself, readable without a model.
struct StoreMetadata {
    QString modelVersion;  // the version identifier of the model that wrote it
    QByteArray modelHash;  // that model's version hash
    QString storeUUID;
    QVariantMap metadata;  // free entries
    // Committed saves (writes of objects) since the store was made; none in stores of older builds.
    std::optional<qint64> saveCount;
};

// Which file a path named when it was looked at: another file renamed over the path is another file.
struct StoreFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const StoreFileIdentity&, const StoreFileIdentity&) = default;
};

// How a write meets the store file locked by another connection (another process, or an operation's
// coordinator of its own): Wait gives it the busy time-out of the store's options; DontWait answers at
// once with an error that isStoreBusyError() recognises, for a caller on the main thread that tries
// again later instead of stalling the window.
enum class BusyStoreWrite { Wait, DontWait };

// The error says the store file was locked by another connection (SQLite's BUSY or LOCKED): nothing was
// written, and the same write can succeed once the other connection lets go.
bool isStoreBusyError(const TDError& error);

// Orders stored texts as readRows' `orderBy` does, by UTF-16 code unit, comparing their UTF-8 bytes.
bool storedTextLess(QByteArrayView a, QByteArrayView b);

// One SQLite store file of a model, on one connection. Contexts on any thread share it; every store
// access takes the coordinator's lock, which callers may also take themselves (the library's save uses
// tryLock to try again later while an operation holds it).
//
// Layout: one table per root entity ("t_<Entity>": "pk", "kind" and a column per stored attribute and
// foreign key), one join table per many-to-many relationship ("j_<Entity>_<relationship>"), and the
// tables "metadata" and "entities". WAL journal.
//
// An existing file is looked at through a read-only connection first, so a file that turns out not to
// be a sound store of this model is never written, checkpointed or given a journal.
class PersistentStoreCoordinator final {
public:
    struct Options {
        QVariantMap pragmas;  // extra SQLite pragmas, name -> value (for example "synchronous" = "FULL")
        int busyTimeoutMilliseconds = 5000;
        // A table with at least this many keys is read in key ranges on several threads at once, each
        // range through a read-only connection of its own; `readThreads` of them (0: one per core, at
        // most four). Fewer than two threads read it whole, as a smaller table is.
        qint64 rangeReadMinimumKeys = 20000;
        int readThreads = 0;
        // Opens only the file another coordinator has open: a file renamed over its path since then is
        // refused before any connection lays that coordinator's journal over it.
        std::optional<StoreFileIdentity> sameFileAs;
    };

    explicit PersistentStoreCoordinator(std::shared_ptr<const ObjectModel> model);
    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    const ObjectModel& model() const { return *m_model; }
    std::shared_ptr<const ObjectModel> sharedModel() const { return m_model; }

    // Opens the store at the path, creating it when no file is there. A file that is not a store of this
    // model gives a clear error and is left untouched.
    Status openStore(const QString& path);
    Status openStore(const QString& path, const Options& options);
    // Checkpoint moves the journal's saves into the store file and removes the journal, as closing
    // normally does; KeepJournal leaves both files exactly as they are (for a store that failed, whose
    // journal may hold the only copy of recent saves).
    enum class CloseMode { Checkpoint, KeepJournal };
    void closeStore(CloseMode mode = CloseMode::Checkpoint);
    bool hasStore() const { return m_db != nullptr; }
    QString storePath() const { return m_path; }
    QString storeUUID() const { return m_storeUUID; }
    // The file the store's connection has open, as it was found at open.
    std::optional<StoreFileIdentity> storeFileIdentity() const;
    // True once another file has taken the store's path (a copy renamed over it): from then on the
    // store writes nothing and closes without a checkpoint, since SQLite would lay this store's journal
    // over the other file or remove the other file's own. A store moved away with its folder, leaving
    // nothing at its path, is not replaced: it goes on in the file it has open.
    bool isStoreFileReplaced() const;
    // For a store whose path another file took: copies what the connection still reads (the replaced
    // file with its journal) into a new store at `path`, lets go of the replaced one without a
    // checkpoint, takes its own journal files away from the old path (never the other file's), and goes
    // on in the copy. On failure the store stays as it was, still refusing to write.
    Status moveStoreAside(const QString& path);
    // The file was moved away with its folder, and is now at `path`: what the store tells names it
    // there. Its connection goes on in the file it has open; the check for a replacement and its
    // journal files go on by the path it was opened at. Never waits for whoever holds the store. An empty
    // path: it is at the path it was opened at (as after every opening).
    void storeFileWasMovedTo(const QString& path);

    static Result<StoreMetadata> metadataForStore(const QString& path);
    // True when the file holds no objects: it is empty, an SQLite file without tables, or a store
    // whose tables have no rows. Read only; a file that cannot be read is an error.
    static Result<bool> storeHoldsNoObjects(const QString& path);
    // The open store's save counter, counted up in the transaction of every write of objects.
    std::optional<qint64> saveCount() const;
    // The free metadata entries; setting them writes at once.
    QVariantMap metadata() const;
    Status setMetadata(const QVariantMap& metadata);

    // One stored row, for readers that need no objects (backups): values are converted when asked for.
    class StoredRow {
    public:
        const EntityDescription* entity() const { return m_entity; }
        qint64 primaryKey() const { return m_primaryKey; }
        bool isNull(const PropertyDescription* property) const;
        // The attribute's value as an object holds it after a fetch; invalid when none is stored.
        QVariant value(const AttributeDescription* attribute) const;
        // The stored integer of an attribute kept as one (integers, booleans, dates as milliseconds).
        qint64 integer(const PropertyDescription* property) const;
        double real(const AttributeDescription* attribute) const;
        // The stored UTF-8 text of a string attribute, valid until the next row.
        QByteArrayView text(const AttributeDescription* attribute) const;
        // The key of the object a to-one relationship kept in this row points at; 0 for none.
        qint64 foreignKey(const RelationshipDescription* relationship) const;

    private:
        friend class PersistentStoreCoordinator;
        int column(const PropertyDescription* property) const;
        sqlite3_stmt* m_statement = nullptr;
        const std::vector<int>* m_resultColumns = nullptr;  // by property column; -1 for one not read
        const EntityDescription* m_entity = nullptr;
        qint64 m_primaryKey = 0;
    };
    // A read transaction, under the lock: the reads until endReading() see one saved state, whatever
    // other connections commit meanwhile.
    Status beginReading();
    void endReading();
    // Every row of the table of a root entity, in the order of their keys; with `orderBy`, a text
    // attribute of the table, in the order QString gives its values first (no value as empty text).
    // With `only`, just those properties' columns are read: the others read as null.
    Status readRows(const EntityDescription* root, const std::function<void(const StoredRow&)>& row,
                    const AttributeDescription* orderBy = nullptr,
                    const std::vector<const PropertyDescription*>* only = nullptr);
    // The pairs of keys of a many-to-many relationship's join table (owner side first).
    Status readJoinRows(const RelationshipDescription* relationship,
                        const std::function<void(qint64, qint64)>& pair);

    // Bounds on the primary keys of rows read, both included.
    struct KeyRange {
        qint64 first;
        qint64 last;
    };
    // `count` ranges that together hold every key: keys are handed out one after another, so ranges of
    // equal spans of 1...largestKey hold about equal numbers of rows. The outer ranges are open.
    static std::vector<KeyRange> keyRanges(qint64 largestKey, int count);
    // Inside beginReading(): the largest primary key of the root entity's table in the state read, 0
    // when the table is empty.
    Result<qint64> largestKey(const EntityDescription* root);
    // Reads rows as readRows does, through a read-only connection of its own whose read transaction
    // sees the saved state the coordinator's read transaction sees: parts of one state read on several
    // threads at once, one thread at a time on each reader.
    class SameStateReader final {
    public:
        ~SameStateReader();
        SameStateReader(const SameStateReader&) = delete;
        SameStateReader& operator=(const SameStateReader&) = delete;
        // The rows whose keys are in `keys`, in the order of their keys; with `only`, just those
        // properties' columns are read.
        Status readRows(const EntityDescription* root, const std::function<void(const StoredRow&)>& row,
                        const std::vector<const PropertyDescription*>* only, KeyRange keys);

    private:
        friend class PersistentStoreCoordinator;
        SameStateReader(const PersistentStoreCoordinator& coordinator, sqlite3* db)
            : m_coordinator(coordinator), m_db(db) {}
        const PersistentStoreCoordinator& m_coordinator;
        sqlite3* m_db;
    };
    // Inside beginReading(), by the thread that began it: a reader of the same state, or null when none
    // can be had (a store that is no file, no count of saves, or a save committed since the read began).
    std::unique_ptr<SameStateReader> sameStateReader();

    // Asked now and then while rows are read (on the reading threads, at once) and while a context wakes
    // the objects it read: when it answers true the read stops with ObjectStoreErrorInterrupted, its
    // objects left unwoken. None: reads run to their end.
    void setReadInterruption(std::function<bool()> interrupted);

    void lock() { m_lock.lock(); }
    bool tryLock() { return m_lock.tryLock(); }
    void unlock() { m_lock.unlock(); }
    // Calls `unlocked` once no thread holds the lock (on the thread that let it go last, or at once when it
    // is free): for a caller whose tryLock failed to wait on, instead of trying again and again. Replaces
    // the call asked for before; an empty function asks for none.
    void callWhenUnlocked(std::function<void()> unlocked) { m_lock.callWhenLetGo(std::move(unlocked)); }

private:
    friend class ManagedObjectContext;
    friend class ManagedObject;

    struct Column {
        QString name;
        const PropertyDescription* property;
        bool readWhenAsked = false;  // selected as whether it holds a value; the value is read on demand
    };
    struct Statement;

    // Used by contexts, under the lock.
    qint64 p_allocatePrimaryKey(int table);
    using MakeObject = std::function<ManagedObject*(const EntityDescription*, qint64)>;
    using ForeignKey = std::function<void(ManagedObject*, const RelationshipDescription*, qint64)>;
    // Reads every row of a table, or only the rows with the given keys.
    Status p_readTable(int table, const MakeObject& make, const ForeignKey& foreignKey,
                       const QList<qint64>* keys = nullptr);
    // The key ranges that cover a table, one per thread, when reading it in ranges is safe and pays: a
    // file store, no transaction open on the connection (the ranges could not see its writes), a large
    // table and more than one thread; otherwise none. Under the lock.
    std::vector<KeyRange> p_readRanges(int table) const;
    // The table's rows with keys in the range, in key order. With `ownConnection`, through a read-only
    // connection of its own, so that worker threads read ranges at once while the calling thread holds
    // the lock and reads one on the coordinator's connection.
    Status p_readTableRange(int table, KeyRange range, bool ownConnection, const MakeObject& make,
                            const ForeignKey& foreignKey);
    // The keys on the other side of a join table for one object.
    Result<QList<qint64>> p_readJoinMembers(int join, bool ownerSide, qint64 key);
    Status p_readJoinTable(int join, const std::function<void(qint64, qint64)>& pair);
    Status p_write(const std::vector<ManagedObject*>& inserted, const std::vector<ManagedObject*>& updated,
                   const std::vector<ManagedObject*>& deleted, BusyStoreWrite busy);

    Status p_stepRows(sqlite3_stmt* statement, sqlite3* db, int table, const MakeObject& make,
                      const ForeignKey& foreignKey) const;
    void p_readRow(sqlite3_stmt* statement, ManagedObject* object, const ForeignKey& foreignKey) const;
    // The stored value of an attribute read when asked for; invalid when the row holds none or is gone.
    QVariant p_readValueWhenAsked(const ManagedObject* object, const AttributeDescription* attribute);
    QString p_selectRows(int table) const;
    // readRows' query, its columns by property column (left empty when all are read) and its rows.
    QString p_storedRowsQuery(const EntityDescription* root, const AttributeDescription* orderBy,
                              const std::vector<const PropertyDescription*>* only,
                              std::vector<int>& resultColumns, const QString& where = {}) const;
    Status p_stepStoredRows(sqlite3_stmt* statement, sqlite3* db, int table,
                            const std::function<void(const StoredRow&)>& row,
                            const std::vector<int>* resultColumns) const;
    Status p_open(const QString& path, const Options& options);
    TDError p_replacedError(const QString& path) const;
    // The path the store's errors name: where its file is now.
    QString p_namedPath() const;
    // The path names the file the connection has open: only then may a new connection be opened by it.
    bool p_isStoreFileAtItsPath() const;
    bool p_isStoreFileReplaced() const;
    Status p_probe(const QString& path) const;
    Status p_createSchema();
    Status p_checkSchema();
    void p_computeLayout();
    Status p_exec(const char* sql);
    Status p_exec(const QString& sql);
    sqlite3_stmt* p_statement(const QString& sql);
    // The message comes from `db`, the coordinator's connection when null.
    TDError p_sqliteError(int code, const QString& context, sqlite3* db = nullptr) const;
    // Texts and blobs are bound without a copy: their bytes go into `bytes`, which must keep them until
    // the row is stepped, and the statement must be bound again or cleared before they go.
    Status p_bindAttribute(sqlite3_stmt* statement, int index, const AttributeDescription* attribute,
                           const QVariant& value, const ManagedObject* object,
                           std::vector<QByteArray>& bytes);
    Status p_bindRow(sqlite3_stmt* statement, int firstIndex, const ManagedObject* object,
                     const std::vector<int>& columns, std::vector<QByteArray>& bytes);

    std::shared_ptr<const ObjectModel> m_model;
    StoreLock m_lock;
    sqlite3* m_db = nullptr;
    QString m_path;
    // Where the file went when it was moved while open; its own lock, as whoever tells of the move
    // must not wait for an operation that holds the store.
    mutable QMutex m_movedToMutex;
    QString m_movedTo;
    QString m_storeUUID;
    QVariantMap m_metadata;
    std::optional<qint64> m_saveCount;
    Options m_options;
    std::function<bool()> m_readInterruption;
    // The store file and its journal files at open; a journal file is taken away only when it is ours.
    std::optional<StoreFileIdentity> m_fileIdentity;
    std::optional<StoreFileIdentity> m_walIdentity;
    std::optional<StoreFileIdentity> m_shmIdentity;
    qint64 m_rangeReadMinimumKeys = 0;
    int m_readThreads = 0;
    std::vector<std::vector<Column>> m_columns;  // per table, by column index
    std::vector<std::vector<const PropertyDescription*>>
        m_entityColumns;  // per entity: its stored properties
    std::vector<QString> m_tableNames;
    std::vector<QString> m_joinTableNames;
    std::vector<int> m_kindOfEntity;  // by entity index
    QHash<int, const EntityDescription*> m_entityOfKind;
    QHash<QString, sqlite3_stmt*> m_statements;
    mutable QMutex m_keyMutex;
    std::vector<qint64> m_lastPrimaryKey;  // per table
};

}  // namespace platform
