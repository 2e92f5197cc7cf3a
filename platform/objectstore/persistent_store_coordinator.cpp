/*
 * Maps an object model onto one SQLite file. Each root entity gets a table "t_<name>" laid out by
 * p_computeLayout, and each many-to-many relationship gets a join table
 * "j_<entity>_<relationship>"; a "metadata" table and an "entities" table sit beside them.
 * openStore first looks at an existing file through a read-only connection, then opens a
 * read-write WAL connection, creates or checks the schema and records the device and inode of the
 * file and its journal files. Writes and most reads use that one connection under m_lock, through
 * prepared statements cached by their SQL text. Every write first checks that the path still names
 * the file that was opened, and moveStoreAside copies a replaced store to a new path. Large reads
 * may instead run on their own read-only connections, split into key ranges or pinned to the same
 * save count as the main connection.
 */
#include "platform/objectstore/persistent_store_coordinator.h"

#include "platform/base/log.h"
#include "platform/objectstore/change_record.h"
#include "platform/objectstore/managed_object.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/transformers/value_transformer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace platform {

namespace {

// The collation's name as registered on the main connection, on each range-reading connection and
// on each same-state reader. p_storedRowsQuery names it in ORDER BY, so any connection that
// prepares such a query needs it registered under exactly this name, or preparing fails.
constexpr char kUtf16Collation[] = "ORDELLO_UTF16";

// Orders UTF-8 text as its UTF-16 code units order it (QString's order): as bytes, except that a
// character above U+FFFF, a surrogate pair in UTF-16, comes before U+E000 to U+FFFF. Where two texts
// first differ both are at the start of a character or in the same kind of character.
int compareAsUtf16(void*, int sizeA, const void* a, int sizeB, const void* b) {
    // Worked case: U+1F600 is F0 9F 98 80 in UTF-8 and U+FF01 is EF BC 81. The first bytes differ
    // (F0 against EF), only one is at least F0, and both are at least EE, so the result is -1 and
    // the U+1F600 text sorts first. This agrees with UTF-16, where D83D comes before FF01; plain
    // byte order would give the reverse.
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Only the shared prefix is compared byte by byte; the lengths settle the rest.
    const int common = std::min(sizeA, sizeB);
    for (int i = 0; i < common; ++i) {
        if (x[i] == y[i]) continue;
        const bool xAbove = x[i] >= 0xF0;
        const bool yAbove = y[i] >= 0xF0;
        // Lead bytes EE and EF start U+E000 to U+FFFF, and F0 and above start characters beyond
        // U+FFFF. Only this pairing is swapped. ED (up to U+D7FF) against F0 stays in byte order,
        // which is right because D7FF comes before the surrogates.
        if (xAbove != yAbove && x[i] >= 0xEE && y[i] >= 0xEE) return xAbove ? -1 : 1;
        return x[i] < y[i] ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text sorts first, and identical texts give 0.
    return sizeA < sizeB ? -1 : sizeA > sizeB ? 1 : 0;
}

// An attribute's column as objects hold it: dates as UTC times, transformable values decoded.
QVariant storedAttributeValue(sqlite3_stmt* statement, int c, const AttributeDescription* attribute) {
    switch (attribute->type()) {
        case AttributeType::String:
            // The text pointer is taken before the byte count, the order SQLite asks for. The
            // explicit size keeps any embedded NUL characters.
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                     sqlite3_column_bytes(statement, c));
        case AttributeType::Integer64:
            return qint64(sqlite3_column_int64(statement, c));
        case AttributeType::Double:
            return sqlite3_column_double(statement, c);
        case AttributeType::Boolean:
            // Booleans are stored as integers, and any nonzero value reads as true.
            return sqlite3_column_int64(statement, c) != 0;
        case AttributeType::Date:
            // Dates are held as milliseconds since the epoch, the form p_bindAttribute writes, and
            // are read back as UTC.
            return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(statement, c), Qt::UTC);
        case AttributeType::Binary:
        case AttributeType::Transformable:
            break;
    }
    // A zero-length blob comes back as a null pointer. The empty literal stands in for it, so the
    // result is an empty QByteArray and not a crash.
    const char* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
    QByteArray data(bytes ? bytes : "", sqlite3_column_bytes(statement, c));
    if (attribute->type() == AttributeType::Binary) return data;
    // Transformable columns hold the transformer's encoded bytes. Reading runs the reverse
    // transform named by the attribute.
    const auto transformer = valueTransformerForName(attribute->valueTransformerName());
    if (!transformer) {
        logWithLevel(TDLogError, "ERROR",
                     "No value transformer named \"%@\" for \"%@\"; the value is left as data.",
                     attribute->valueTransformerName(), attribute->name());
        // With no transformer registered under that name, the read does not fail. The raw bytes
        // are handed back after the error is logged.
        return data;
    }
    return transformer->reverseTransformedValue(data);
}

// Doubles every double quote and wraps the result in double quotes, so that any model name is a
// valid SQL identifier. For example, ab"c becomes "ab""c".
QString quoted(const QString& identifier) {
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Column affinity for CREATE TABLE. A property that is not an attribute is a to-one relationship
// stored as the target's integer key.
QString sqlType(const PropertyDescription* property) {
    const AttributeDescription* attribute = property->asAttribute();
    if (!attribute) return QStringLiteral("INTEGER");
    switch (attribute->type()) {
        case AttributeType::String:
            return QStringLiteral("TEXT");
        case AttributeType::Integer64:
        case AttributeType::Boolean:
        case AttributeType::Date:
            return QStringLiteral("INTEGER");
        case AttributeType::Double:
            return QStringLiteral("REAL");
        case AttributeType::Binary:
        case AttributeType::Transformable:
            return QStringLiteral("BLOB");
    }
    // Reached only for a type value outside the enumerators the switch lists.
    return QStringLiteral("BLOB");
}

// Reserved keys in the "metadata" table. readMetadata maps them onto StoreMetadata fields.
const QString kModelVersionKey = QStringLiteral("modelVersion");
const QString kModelHashKey = QStringLiteral("modelHash");
const QString kStoreUUIDKey = QStringLiteral("storeUUID");
const QString kSaveCountKey = QStringLiteral("saveCount");
// Caller metadata is stored under this prefix. setMetadata replaces all such rows together, and
// readMetadata strips the prefix again.
const QString kFreeMetadataPrefix = QStringLiteral("meta.");
// Followed by a table name, this key holds the highest key allocated for that table when a save
// last inserted rows. p_checkSchema reads it back so that keys are not reused.
const QString kPrimaryKeyPrefix = QStringLiteral("pk.");

// Keeps the raw SQLite result code in the error's user information, where isStoreBusyError looks
// for it.
TDError sqliteStoreError(int code, const QString& description, int sqliteCode) {
    return makeObjectStoreError(code, description, {{ObjectStoreSQLiteCodeKey, sqliteCode}});
}

}  // namespace

// Only errors of this domain that carry a SQLite code count. An error without the key leaves known
// false and gives false.
bool isStoreBusyError(const TDError& error) {
    if (error.domain != ObjectStoreErrorDomain) return false;
    bool known = false;
    // The primary code, whether or not the connection reports extended ones.
    const int code = error.userInfo.value(ObjectStoreSQLiteCodeKey).toInt(&known) & 0xff;
    return known && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

namespace {

// Used once a connection exists but reading it fails. It shares its error code with the failure to
// open.
TDError unreadableStoreError(const QString& path, int rc) {
    return sqliteStoreError(ObjectStoreErrorStoreCannotOpen,
                            QStringLiteral("The store \"%1\" could not be read: %2")
                                .arg(path, QString::fromUtf8(sqlite3_errstr(rc))),
                            rc);
}

// Used when sqlite3_open_v2 itself fails. The description names the path and SQLite's text for the
// code.
TDError unopenableStoreError(const QString& path, int rc) {
    return sqliteStoreError(ObjectStoreErrorStoreCannotOpen,
                            QStringLiteral("The store \"%1\" could not be opened: %2")
                                .arg(path, QString::fromUtf8(sqlite3_errstr(rc))),
                            rc);
}

// Device and inode of whatever the path names now, or nullopt when stat fails, as it does for a
// missing file. A file renamed onto the path gets a different inode, so comparing identities
// detects that the file was replaced.
std::optional<StoreFileIdentity> identityOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return StoreFileIdentity{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

// A connection that only reads and never checkpoints, closed when it goes.
struct ReadOnlyConnection {
    // `extraFlags`: SQLITE_OPEN_NOMUTEX for a connection only one thread uses.
    explicit ReadOnlyConnection(const QString& path, int extraFlags = 0) {
        // On failure rc keeps the code and db may still hold a handle. The destructor closes it in
        // either case, and sqlite3_close accepts a null handle.
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | extraFlags,
                             nullptr);
        if (rc != SQLITE_OK) return;
        // Closing this reader must never checkpoint the shared journal into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Another connection may be committing or checkpointing: wait for it as the store's own connection
        // does.
        sqlite3_busy_timeout(db, PersistentStoreCoordinator::Options().busyTimeoutMilliseconds);
    }
    // The destructor closes db whatever its state. sameStateReader sets db to null after handing
    // the handle on, so that it is not closed twice.
    ~ReadOnlyConnection() { sqlite3_close(db); }
    // Not copyable: two copies would close the same handle twice.
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
};

// Reads the "metadata" table of an open connection.
Result<StoreMetadata> readMetadata(sqlite3* db, const QString& path) {
    sqlite3_stmt* statement = nullptr;
    // Prepared with the connection's own prepare. This runs on the probing connection as well,
    // where the coordinator's statement cache does not apply.
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM metadata", -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        // Any SQLITE_ERROR at prepare time is taken to mean that the table is absent, so the file
        // is an SQLite database without our layout.
        const bool foreign = rc == SQLITE_ERROR;  // no such table
        sqlite3_finalize(statement);
        if (foreign)
            return makeObjectStoreError(ObjectStoreErrorNotAStore,
                                        QStringLiteral("The file \"%1\" is not an object store.").arg(path));
        return unreadableStoreError(path, rc);
    }
    StoreMetadata metadata;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString key =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        const QString value =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        if (key == kModelVersionKey)
            metadata.modelVersion = value;
        else if (key == kModelHashKey)
            metadata.modelHash = value.toLatin1();
        else if (key == kStoreUUIDKey)
            metadata.storeUUID = value;
        else if (key == kSaveCountKey)
            metadata.saveCount = value.toLongLong();
        else if (key.startsWith(kFreeMetadataPrefix))
            metadata.metadata.insert(key.mid(kFreeMetadataPrefix.size()),
                                     QJsonDocument::fromJson(value.toUtf8()).toVariant().toList().value(0));
    }
    // Finalized before rc is checked, so the statement is released on both the success and the
    // error path.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return unreadableStoreError(path, rc);
    // A file with a metadata table but no store UUID or model hash is treated as foreign, not as a
    // damaged store.
    if (metadata.storeUUID.isEmpty() || metadata.modelHash.isEmpty())
        return makeObjectStoreError(ObjectStoreErrorNotAStore,
                                    QStringLiteral("The file \"%1\" is not an object store.").arg(path));
    return metadata;
}

// For example, the string "a" is stored as ["a"] and 42 as [42]. readMetadata takes element 0 back
// out.
QString metadataText(const QVariant& value) {
    // Wrapped in an array so that plain values round-trip through JSON.
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact));
}

}  // namespace

// The same order the registered collation uses, so text sorted in memory agrees with rows the
// store returns through ORDER BY.
bool storedTextLess(QByteArrayView a, QByteArrayView b) {
    return compareAsUtf16(nullptr, int(a.size()), a.data(), int(b.size()), b.data()) < 0;
}

// The layout depends only on the model, so it is computed once here and kept for every store this
// coordinator opens.
PersistentStoreCoordinator::PersistentStoreCoordinator(std::shared_ptr<const ObjectModel> model)
    : m_model(std::move(model)) {
    // Needs m_model to be set, which the initializer above does.
    p_computeLayout();
}

// Closes with the default mode, which lets SQLite checkpoint unless the file at the path has been
// replaced.
PersistentStoreCoordinator::~PersistentStoreCoordinator() {
    closeStore();
}

// Fills four tables that all later SQL is built from: column lists per root table, table names,
// per-entity column lists and join table names. The last-key counters are set to zero until
// p_checkSchema reads the real values.
void PersistentStoreCoordinator::p_computeLayout() {
    const auto& tables = m_model->tables();
    m_columns.assign(tables.size(), {});
    m_tableNames.clear();
    // The table name is "t_" followed by the root entity's name; the quoted() helper is applied
    // wherever the name is used.
    for (const EntityDescription* root : tables) m_tableNames.push_back(QStringLiteral("t_") + root->name());
    m_lastPrimaryKey.assign(tables.size(), 0);
    // First pass: for each table, how many entities declare a property of each name.
    QHash<int, QHash<QString, int>> namesPerTable;
    for (const EntityDescription* entity : m_model->entities()) {
        for (const PropertyDescription* property : entity->properties()) {
            // Inherited properties, and properties without a column, are skipped so that each
            // column is counted once, by the entity that declares it.
            if (property->entity() != entity || property->column() < 0) continue;
            namesPerTable[entity->tableIndex()][property->name()]++;
        }
    }
    for (const EntityDescription* entity : m_model->entities()) {
        auto& columns = m_columns[static_cast<size_t>(entity->tableIndex())];
        for (const PropertyDescription* property : entity->properties()) {
            if (property->entity() != entity || property->column() < 0) continue;
            // A name that sibling sub-entities share gets the entity's name in front.
            const bool shared = namesPerTable[entity->tableIndex()][property->name()] > 1;
            const QString name =
                shared ? entity->name() + QLatin1Char('_') + property->name() : property->name();
            // Column numbers come from the model. The list grows to hold the highest number seen,
            // and each entry is written at its model index.
            if (static_cast<int>(columns.size()) <= property->column())
                columns.resize(static_cast<size_t>(property->column()) + 1);
            const AttributeDescription* attribute = property->asAttribute();
            // readWhenAsked marks attributes whose values p_selectRows does not load with the row.
            columns[static_cast<size_t>(property->column())] = {name, property,
                                                                attribute && attribute->isReadWhenAsked()};
        }
    }
    // Per entity, every property with a column, including inherited ones, in the order
    // properties() gives. p_readRow walks this list.
    m_entityColumns.assign(static_cast<size_t>(m_model->entities().size()), {});
    for (const EntityDescription* entity : m_model->entities())
        for (const PropertyDescription* property : entity->properties())
            if (property->column() >= 0)
                m_entityColumns[static_cast<size_t>(entity->index())].push_back(property);
    m_joinTableNames.clear();
    // One name per model join table, in joinTables() order, so a relationship's joinTable() index
    // picks its name.
    for (const RelationshipDescription* r : m_model->joinTables())
        m_joinTableNames.push_back(QStringLiteral("j_%1_%2").arg(r->entity()->name(), r->name()));
}

// Opens with default Options.
Status PersistentStoreCoordinator::openStore(const QString& path) {
    return openStore(path, Options());
}

Status PersistentStoreCoordinator::openStore(const QString& path, const Options& options) {
    // closeStore and p_open both run while this lock is held, and closeStore takes m_lock again,
    // so this path relies on the lock being taken re-entrantly.
    QMutexLocker locker(&m_lock);
    closeStore();
    Status status = p_open(path, options);
    // After a failed open the journal files are kept: they may belong to a file that now stands at
    // the path.
    if (!status) closeStore(CloseMode::KeepJournal);
    return status;
}

Status PersistentStoreCoordinator::p_probe(const QString& path) const {
    const ReadOnlyConnection connection(path);
    if (connection.rc != SQLITE_OK) return unopenableStoreError(path, connection.rc);
    Result<StoreMetadata> metadata = readMetadata(connection.db, path);
    if (!metadata) return metadata.error();
    // A different hash means a different store shape, whatever the version names say.
    if (metadata->modelHash != m_model->versionHash()) {
        TDError error = makeObjectStoreError(
            ObjectStoreErrorIncompatibleModel,
            QStringLiteral("The store \"%1\" was made by the model version \"%2\", not \"%3\".")
                .arg(path, metadata->modelVersion, m_model->versionIdentifier()));
        // The store's own version name is kept in the user information, apart from the message
        // text.
        error.userInfo.insert(QStringLiteral("storeModelVersion"), metadata->modelVersion);
        return error;
    }
    return {};
}

Status PersistentStoreCoordinator::p_open(const QString& path, const Options& options) {
    // Before even the look through a read-only connection, which would read the other file under the
    // journal of the store that was replaced.
    if (options.sameFileAs && identityOf(path) != options.sameFileAs) return p_replacedError(path);
    const QFileInfo info(path);
    const bool exists = info.exists();
    // A directory, or a file of zero bytes, is refused as not a store instead of being opened or
    // created over.
    if (exists && (!info.isFile() || info.size() == 0))
        return makeObjectStoreError(ObjectStoreErrorNotAStore,
                                    QStringLiteral("The file \"%1\" is not an object store.").arg(path));
    if (exists)
        if (Status probed = p_probe(path); !probed) return probed;
    // Every use of the connection holds the coordinator's lock, so SQLite's own mutex is not needed.
    const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) return unopenableStoreError(path, rc);
    // Nothing has been read yet, so a connection to the wrong file has laid no journal over it.
    int moved = 0;
    // The identity is taken right after opening. It is compared both with the caller's expected
    // identity and with SQLite's own check of whether the file it opened has been unlinked or
    // renamed since.
    m_fileIdentity = identityOf(path);
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved);
    // A file that has vanished (no identity) is treated like a replaced one, and the connection is
    // closed before anything reads through it.
    if (moved || !m_fileIdentity || (options.sameFileAs && m_fileIdentity != options.sameFileAs)) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return p_replacedError(path);
    }
    // Options and path are kept only once the identity checks pass, so a refused open leaves no
    // trace of them.
    m_options = options;
    m_path = path;
    // A name recorded for an earlier store must not label errors of this one.
    storeFileWasMovedTo(QString());
    m_rangeReadMinimumKeys = options.rangeReadMinimumKeys;
    m_readThreads = options.readThreads;
    // Registered before any query, since p_storedRowsQuery orders text by this collation on this
    // connection.
    sqlite3_create_collation_v2(m_db, kUtf16Collation, SQLITE_UTF8, nullptr, compareAsUtf16, nullptr);
    sqlite3_busy_timeout(m_db, options.busyTimeoutMilliseconds);
    // Plain result codes only. isStoreBusyError masks codes anyway, so it also works with errors
    // from connections that report extended codes.
    sqlite3_extended_result_codes(m_db, 0);
    if (exists) {
        // Read again through the read-write connection, because the probe's connection has already
        // closed. A new store gets its UUID in p_createSchema instead.
        Result<StoreMetadata> metadata = readMetadata(m_db, path);
        if (!metadata) return metadata.error();
        m_storeUUID = metadata->storeUUID;
        m_metadata = metadata->metadata;
        m_saveCount = metadata->saveCount;
    }
    // WAL comes first, before any schema is written, so that the separate read-only connections
    // can read while this one holds a write transaction.
    if (Status s = p_exec("PRAGMA journal_mode=WAL"); !s) return s;
    for (auto it = options.pragmas.begin(); it != options.pragmas.end(); ++it) {
        if (Status s =
                p_exec(QStringLiteral("PRAGMA %1=%2").arg(quoted(it.key()), quoted(it.value().toString())));
            !s)
            return s;
    }
    if (!exists) {
        // A store whose schema could not be made is removed with its -wal and -shm files. The next
        // open then sees no file and creates one, instead of probing a file without metadata and
        // refusing it.
        if (Status s = p_createSchema(); !s) {
            sqlite3_close(m_db);
            m_db = nullptr;
            QFile::remove(path);
            QFile::remove(path + QLatin1String("-wal"));
            QFile::remove(path + QLatin1String("-shm"));
            return s;
        }
    }
    // Runs for new and existing stores alike, since it fills the kind maps and the last keys that
    // reads and key allocation rely on.
    if (Status s = p_checkSchema(); !s) return s;
    // Reading opened the journal and its index.
    m_walIdentity = identityOf(path + QLatin1String("-wal"));
    m_shmIdentity = identityOf(path + QLatin1String("-shm"));
    return {};
}

// Used both when opening is refused and when a write finds the path taken by another file; in
// either case nothing was written.
TDError PersistentStoreCoordinator::p_replacedError(const QString& path) const {
    return makeObjectStoreError(
        ObjectStoreErrorStoreReplaced,
        QStringLiteral("The store \"%1\" was replaced by another file; nothing was written to it.")
            .arg(path));
}

// Guarded by its own mutex, not m_lock, so it can be called while a read or write holds the store.
void PersistentStoreCoordinator::storeFileWasMovedTo(const QString& path) {
    QMutexLocker locker(&m_movedToMutex);
    m_movedTo = path;
}

// The name shown in error texts: the moved-to path when one was recorded, otherwise the path the
// store was opened at.
QString PersistentStoreCoordinator::p_namedPath() const {
    QMutexLocker locker(&m_movedToMutex);
    return m_movedTo.isEmpty() ? m_path : m_movedTo;
}

// True when nothing is open or no identity was recorded. Otherwise the path must still name the
// same file; a missing file counts as not being there.
bool PersistentStoreCoordinator::p_isStoreFileAtItsPath() const {
    return !m_db || !m_fileIdentity || identityOf(m_path) == m_fileIdentity;
}

// Unlike p_isStoreFileAtItsPath, a missing file does not count. Only another file standing at the
// path does, so a store whose file was only deleted is still written to.
bool PersistentStoreCoordinator::p_isStoreFileReplaced() const {
    if (!m_db || !m_fileIdentity) return false;
    const std::optional<StoreFileIdentity> atPath = identityOf(m_path);
    return atPath && atPath != m_fileIdentity;
}

bool PersistentStoreCoordinator::isStoreFileReplaced() const {
    // Never waits for an operation that holds the store: the main thread asks before each save, and a
    // write checks again under the lock.
    auto& lock = const_cast<PersistentStoreCoordinator*>(this)->m_lock;
    // A busy store gives "not replaced" instead of a wait. The write itself checks again under the
    // lock, so the answer only needs to be right most of the time.
    if (!lock.tryLock()) return false;
    const bool replaced = p_isStoreFileReplaced();
    lock.unlock();
    return replaced;
}

// p_stepRows calls this every 1024 rows. An empty function means reads are never interrupted.
void PersistentStoreCoordinator::setReadInterruption(std::function<bool()> interrupted) {
    QMutexLocker locker(&m_lock);
    m_readInterruption = std::move(interrupted);
}

// nullopt while no store is open, even though the last identity may still be held.
std::optional<StoreFileIdentity> PersistentStoreCoordinator::storeFileIdentity() const {
    QMutexLocker locker(&const_cast<PersistentStoreCoordinator*>(this)->m_lock);
    return m_db ? m_fileIdentity : std::nullopt;
}

// Copies the store as the open connection sees it, journal contents included, to path. It then
// closes the replaced store and reopens the copy. The old path may by now belong to another file,
// so the copy is made only through our connection.
Status PersistentStoreCoordinator::moveStoreAside(const QString& path) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    // The connection still reads the replaced file through its journal: the copy holds every save.
    sqlite3* copy = nullptr;
    // Created fresh: the copy must not already exist as another store.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", m_db, "main");
        if (!backup) {
            rc = sqlite3_errcode(copy);
        } else {
            // -1 copies every page in one step, so success is SQLITE_DONE. sqlite3_backup_finish's
            // result then decides whether the copy as a whole succeeded.
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    // The copy is closed on every path, and a failure to close counts as a failure of the copy.
    const int closed = sqlite3_close(copy);
    if (rc == SQLITE_OK) rc = closed;
    if (rc != SQLITE_OK) {
        // A failed copy leaves nothing behind at the new path, including any journal SQLite made
        // for it.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        return sqliteStoreError(ObjectStoreErrorStoreIO,
                                QStringLiteral("Could not copy the store \"%1\" to \"%2\": %3")
                                    .arg(p_namedPath(), path, QString::fromUtf8(sqlite3_errstr(rc))),
                                rc);
    }
    // Saved before closeStore clears them, since the cleanup and the reopen below still need them.
    const QString replacedPath = m_path;
    const auto wal = m_walIdentity;
    const auto shm = m_shmIdentity;
    const Options options = m_options;
    // A replaced store closes without a checkpoint, which would remove the journal files at the path
    // whoever they belong to now; ours go here, once no connection of ours uses them.
    closeStore();
    // Removed only if the file at that name is still the journal opened with the store, so another
    // store's journal at the same name is left alone.
    if (wal && identityOf(replacedPath + QLatin1String("-wal")) == wal)
        QFile::remove(replacedPath + QLatin1String("-wal"));
    if (shm && identityOf(replacedPath + QLatin1String("-shm")) == shm)
        QFile::remove(replacedPath + QLatin1String("-shm"));
    Options aside = options;
    // The copy is a different file from the one sameFileAs described, so that check is dropped for
    // this open.
    aside.sameFileAs.reset();
    Status opened = p_open(path, aside);
    // As in openStore, a failed reopen closes without a checkpoint.
    if (!opened) closeStore(CloseMode::KeepJournal);
    return opened;
}

Status PersistentStoreCoordinator::p_createSchema() {
    // The whole schema and its first metadata go into one immediate transaction, so a failure
    // leaves no half-made store.
    if (Status s = p_exec("BEGIN IMMEDIATE"); !s) return s;
    auto fail = [this](Status s) {
        // SQLite may have rolled back already (a full disk does); the first error is the one to report.
        (void)p_exec("ROLLBACK");
        return s;
    };
    QStringList statements;
    // key is the primary key, so each metadata key appears once. p_write's ON CONFLICT (key)
    // upsert relies on this.
    statements << QStringLiteral("CREATE TABLE metadata (key TEXT PRIMARY KEY, value TEXT)");
    // Maps the kind numbers stored in each row to entity names, so kinds can be resolved by name
    // when the store is opened.
    statements << QStringLiteral(
        "CREATE TABLE entities (kind INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)");
    const auto& tables = m_model->tables();
    for (int t = 0; t < tables.size(); ++t) {
        // pk INTEGER PRIMARY KEY aliases the rowid. kind tells which entity of the root's tree a
        // row belongs to.
        QString sql = QStringLiteral("CREATE TABLE %1 (pk INTEGER PRIMARY KEY, kind INTEGER NOT NULL")
                          .arg(quoted(m_tableNames[static_cast<size_t>(t)]));
        for (const Column& column : m_columns[static_cast<size_t>(t)])
            sql += QStringLiteral(", %1 %2").arg(quoted(column.name), sqlType(column.property));
        statements << sql + QLatin1Char(')');
    }
    for (const QString& join : m_joinTableNames) {
        // A pair is its own key, so a pair is stored at most once, without a rowid. The index on b
        // serves lookups and deletes made from the other side.
        statements << QStringLiteral(
                          "CREATE TABLE %1 (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b)) "
                          "WITHOUT ROWID")
                          .arg(quoted(join));
        statements << QStringLiteral("CREATE INDEX %1 ON %2 (b)")
                          .arg(quoted(join + QLatin1String("_b")), quoted(join));
    }
    for (const QString& sql : statements)
        if (Status s = p_exec(sql); !s) return fail(s);
    // A new UUID for every new store, written in upper case without braces.
    m_storeUUID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QList<std::pair<QString, QString>> entries = {
        {kModelVersionKey, m_model->versionIdentifier()},
        {kModelHashKey, QString::fromLatin1(m_model->versionHash())},
        {kStoreUUIDKey, m_storeUUID},
        {kSaveCountKey, QStringLiteral("0")}};
    for (const auto& [key, value] : entries) {
        sqlite3_stmt* statement =
            p_statement(QStringLiteral("INSERT INTO metadata (key, value) VALUES (?, ?)"));
        // A failed prepare has left its error on the connection.
        if (!statement)
            return fail(p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("preparing the metadata")));
        const QByteArray k = key.toUtf8(), v = value.toUtf8();
        sqlite3_bind_text(statement, 1, k.constData(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        // Reset straight away, so the cached statement is ready for the next key and keeps no read
        // state.
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) return fail(p_sqliteError(rc, QStringLiteral("writing the metadata")));
    }
    for (const EntityDescription* entity : m_model->entities()) {
        if (Status s =
                p_exec(QStringLiteral("INSERT INTO entities (kind, name) VALUES (%1, '%2')")
                           .arg(entity->index() + 1)
                           .arg(QString(entity->name()).replace(QLatin1Char('\''), QLatin1String("''"))));
            !s)
            return fail(s);
    }
    if (Status s = p_exec("COMMIT"); !s) return fail(s);
    // A new store starts with no saves, matching the "0" written above.
    m_saveCount = 0;
    return {};
}

Status PersistentStoreCoordinator::p_checkSchema() {
    // m_kindOfEntity is indexed by entity index, with -1 until the store names that entity.
    // m_entityOfKind maps the other way.
    m_kindOfEntity.assign(static_cast<size_t>(m_model->entities().size()), -1);
    m_entityOfKind.clear();
    sqlite3_stmt* statement = p_statement(QStringLiteral("SELECT kind, name FROM entities"));
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading the entities"));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const int kind = sqlite3_column_int(statement, 0);
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        // Rows naming entities the model lacks are skipped here. A data row of such a kind later
        // fails in p_stepRows as being of an unknown kind.
        if (const EntityDescription* entity = m_model->entity(name)) {
            m_kindOfEntity[static_cast<size_t>(entity->index())] = kind;
            m_entityOfKind.insert(kind, entity);
        }
    }
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("reading the entities"));
    // A model entity the store does not list makes the store incompatible, even though the hashes
    // matched.
    for (int kind : m_kindOfEntity)
        if (kind < 0)
            return makeObjectStoreError(
                ObjectStoreErrorIncompatibleModel,
                QStringLiteral("The store \"%1\" lacks entities of its model.").arg(p_namedPath()));
    // Keys are never handed out twice: the highest one used or ever allocated and saved.
    for (size_t t = 0; t < m_tableNames.size(); ++t) {
        // For example, a table whose largest pk is 40 with a stored "pk.t_Group" of 55 gives 55.
        // Keys 41 to 55, allocated by an earlier save but now unused, are not handed out again.
        sqlite3_stmt* max =
            p_statement(QStringLiteral("SELECT max(ifnull((SELECT max(pk) FROM %1), 0), ifnull((SELECT "
                                       "CAST(value AS INTEGER) FROM metadata WHERE key = '%2'), 0))")
                            .arg(quoted(m_tableNames[t]), kPrimaryKeyPrefix + m_tableNames[t]));
        if (!max) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading the keys"));
        rc = sqlite3_step(max);
        // With no row, 0 is kept, and the error is returned just after the statement is reset.
        m_lastPrimaryKey[t] = rc == SQLITE_ROW ? sqlite3_column_int64(max, 0) : 0;
        sqlite3_reset(max);
        if (rc != SQLITE_ROW) return p_sqliteError(rc, QStringLiteral("reading the keys"));
    }
    return {};
}

void PersistentStoreCoordinator::closeStore(CloseMode mode) {
    QMutexLocker locker(&m_lock);
    // Statements are finalized first, since SQLite refuses to close a connection that still has
    // unfinalized statements.
    for (sqlite3_stmt* statement : std::as_const(m_statements)) sqlite3_finalize(statement);
    m_statements.clear();
    // A checkpoint on close ends with removing the journal files by their path, where another file's
    // may stand once the store was replaced.
    if (m_db && (mode == CloseMode::KeepJournal || p_isStoreFileReplaced()))
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Clearing every field below leaves the coordinator as if no store had been opened, even when
    // the close itself failed.
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    m_fileIdentity.reset();
    m_walIdentity.reset();
    m_shmIdentity.reset();
    m_path.clear();
    storeFileWasMovedTo(QString());
    m_storeUUID.clear();
    m_metadata.clear();
    m_saveCount.reset();
}

// nullopt while no store is open. It is updated only after a save commits.
std::optional<qint64> PersistentStoreCoordinator::saveCount() const {
    QMutexLocker locker(&const_cast<PersistentStoreCoordinator*>(this)->m_lock);
    return m_saveCount;
}

// Looks through a read-only connection and changes nothing. A path that exists but is not a
// non-empty file is NotAStore, and a missing path is StoreCannotOpen.
Result<StoreMetadata> PersistentStoreCoordinator::metadataForStore(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return makeObjectStoreError(
            info.exists() ? ObjectStoreErrorNotAStore : ObjectStoreErrorStoreCannotOpen,
            QStringLiteral("There is no object store at \"%1\".").arg(path));
    const ReadOnlyConnection connection(path);
    if (connection.rc != SQLITE_OK) return unopenableStoreError(path, connection.rc);
    return readMetadata(connection.db, path);
}

// An existing empty file counts as holding nothing. A missing path is an error.
Result<bool> PersistentStoreCoordinator::storeHoldsNoObjects(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return makeObjectStoreError(ObjectStoreErrorStoreCannotOpen,
                                    QStringLiteral("There is no object store at \"%1\".").arg(path));
    if (info.size() == 0) return true;
    const ReadOnlyConnection connection(path);
    if (connection.rc != SQLITE_OK) return unopenableStoreError(path, connection.rc);
    QStringList tables;
    sqlite3_stmt* statement = nullptr;
    // Every table the file has, ours or not, is checked.
    int rc = sqlite3_prepare_v2(connection.db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                                &statement, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    // A failed prepare leaves rc other than SQLITE_DONE, which also reports the file as
    // unreadable.
    if (rc != SQLITE_DONE) return unreadableStoreError(path, rc);
    // The store's own bookkeeping is there from its first moment; any other row is somebody's data.
    tables.removeAll(QStringLiteral("metadata"));
    tables.removeAll(QStringLiteral("entities"));
    for (const QString& table : std::as_const(tables)) {
        // EXISTS stops at the first row, so a large table costs no more than a small one.
        const QByteArray sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quoted(table)).toUtf8();
        rc = sqlite3_prepare_v2(connection.db, sql.constData(), -1, &statement, nullptr);
        const bool found = rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW &&
                           sqlite3_column_int(statement, 0) != 0;
        sqlite3_finalize(statement);
        // Reached only when the EXISTS query failed, since it always returns a row.
        if (rc != SQLITE_ROW) return unreadableStoreError(path, rc);
        // The first non-empty table settles the answer.
        if (found) return false;
    }
    return true;
}

QVariantMap PersistentStoreCoordinator::metadata() const {
    QMutexLocker locker(&const_cast<PersistentStoreCoordinator*>(this)->m_lock);
    return m_metadata;
}

// Replaces all caller metadata together: the old "meta." rows are deleted and the new map is
// written in one transaction, so keys missing from the map are removed.
Status PersistentStoreCoordinator::setMetadata(const QVariantMap& metadata) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    if (p_isStoreFileReplaced()) return p_replacedError(m_path);
    if (Status s = p_exec("BEGIN IMMEDIATE"); !s) return s;
    // The LIKE pattern matches the "meta." prefix and leaves the reserved keys alone.
    Status status = p_exec(QStringLiteral("DELETE FROM metadata WHERE key LIKE 'meta.%'"));
    for (auto it = metadata.begin(); status && it != metadata.end(); ++it) {
        sqlite3_stmt* statement =
            p_statement(QStringLiteral("INSERT INTO metadata (key, value) VALUES (?, ?)"));
        // Keys get the "meta." prefix, and values are written as one-element JSON arrays.
        const QByteArray k = (kFreeMetadataPrefix + it.key()).toUtf8(), v = metadataText(it.value()).toUtf8();
        sqlite3_bind_text(statement, 1, k.constData(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) status = p_sqliteError(rc, QStringLiteral("writing the metadata"));
    }
    // COMMIT runs only when every insert succeeded, and its own failure is handled like any other.
    if (status) status = p_exec("COMMIT");
    if (!status) {
        // SQLite may have rolled back already (a full disk does); the first error is the one to report.
        (void)p_exec("ROLLBACK");
        return status;
    }
    // The cache changes only after the commit, so it never shows metadata the store lacks.
    m_metadata = metadata;
    return {};
}

// Runs SQL that needs no bindings or results. SQLite's message is preferred over the generic text
// for the code, and its memory is freed.
Status PersistentStoreCoordinator::p_exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    // A file that is not a database, or a corrupt one, counts as unopenable. Every other failure
    // is an I/O error.
    const int code = (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) ? ObjectStoreErrorStoreCannotOpen
                                                                   : ObjectStoreErrorStoreIO;
    return sqliteStoreError(code, QStringLiteral("The store \"%1\" failed: %2").arg(p_namedPath(), text), rc);
}

// The converted text lives until sqlite3_exec returns.
Status PersistentStoreCoordinator::p_exec(const QString& sql) {
    return p_exec(sql.toUtf8().constData());
}

// Statements are cached by their exact SQL text and are returned still holding their last
// bindings. Every caller therefore binds all parameters, steps and resets, and never finalizes
// what it gets.
sqlite3_stmt* PersistentStoreCoordinator::p_statement(const QString& sql) {
    if (sqlite3_stmt* cached = m_statements.value(sql)) return cached;
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // The persistent flag marks statements that are kept for the life of the connection.
    if (sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        logWithLevel(TDLogError, "ERROR", "Could not prepare \"%@\": %@", sql,
                     QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(statement);
        // A failed prepare is not cached, so the same text is prepared again on its next use.
        // Callers turn the null result into an error through sqlite3_errcode.
        return nullptr;
    }
    m_statements.insert(sql, statement);
    return statement;
}

// Takes its message from the connection that failed, which for range reads and same-state readers
// is not m_db. SQLite's generic text is used when no connection is given and none is open.
TDError PersistentStoreCoordinator::p_sqliteError(int code, const QString& context, sqlite3* db) const {
    if (!db) db = m_db;
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return sqliteStoreError(
        ObjectStoreErrorStoreIO,
        QStringLiteral("The store \"%1\" failed while %2: %3").arg(p_namedPath(), context, message), code);
}

// Guarded by m_keyMutex, not m_lock, so keys can be allocated while a read or write holds the
// store. For example, a last key of 55 gives 56. The new high mark reaches the store only through
// a save that inserts.
qint64 PersistentStoreCoordinator::p_allocatePrimaryKey(int table) {
    QMutexLocker locker(&m_keyMutex);
    return ++m_lastPrimaryKey[static_cast<size_t>(table)];
}

// Columns follow pk and kind in table order, so column c is result column c + 2, the offset
// p_readRow uses.
QString PersistentStoreCoordinator::p_selectRows(int table) const {
    QString sql = QStringLiteral("SELECT pk, kind");
    // SQLite answers typeof() from the row's header, without reading the value.
    for (const Column& column : m_columns[static_cast<size_t>(table)])
        sql += column.readWhenAsked ? QStringLiteral(", nullif(typeof(%1), 'null')").arg(quoted(column.name))
                                    : QStringLiteral(", ") + quoted(column.name);
    return sql + QStringLiteral(" FROM ") + quoted(m_tableNames[static_cast<size_t>(table)]);
}

Status PersistentStoreCoordinator::p_readTable(int table, const MakeObject& make,
                                               const ForeignKey& foreignKey, const QList<qint64>* keys) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    QString sql = p_selectRows(table);
    // With keys, the same statement is run once per key instead of once with a list, so the SQL
    // text and its cached statement never change.
    if (keys) sql += QStringLiteral(" WHERE pk = ?");
    sqlite3_stmt* statement = p_statement(sql);
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
    Status status;
    if (!keys) {
        status = p_stepRows(statement, m_db, table, make, foreignKey);
        sqlite3_reset(statement);
        return status;
    }
    for (qint64 key : *keys) {
        sqlite3_bind_int64(statement, 1, key);
        status = p_stepRows(statement, m_db, table, make, foreignKey);
        sqlite3_reset(statement);
        // Stops at the first failure. An empty key list reads nothing and succeeds.
        if (!status) break;
    }
    return status;
}

std::vector<PersistentStoreCoordinator::KeyRange> PersistentStoreCoordinator::p_readRanges(int table) const {
    // No split while a transaction is open on the main connection, because other connections would
    // not see its uncommitted changes. There is also no split without a named file to reopen, or
    // when the path no longer names the store's file.
    if (!m_db || m_path.isEmpty() || !sqlite3_get_autocommit(m_db) || !p_isStoreFileAtItsPath()) return {};
    const char* file = sqlite3_db_filename(m_db, "main");
    if (!file || !*file) return {};
    qint64 lastKey = 0;
    {
        QMutexLocker locker(&m_keyMutex);
        lastKey = m_lastPrimaryKey[static_cast<size_t>(table)];
    }
    // Without a configured count, up to four threads are used, depending on the machine.
    const int threads = m_readThreads > 0 ? m_readThreads : std::min(QThread::idealThreadCount(), 4);
    // For example, with 4 threads and a minimum of 1000 keys, a largest key of 500 reads the table
    // in one piece.
    if (threads < 2 || lastKey < std::max<qint64>(m_rangeReadMinimumKeys, threads)) return {};
    return keyRanges(lastKey, threads);
}

// Splits keys up to largestKey into count consecutive ranges. For example, 100 and 4 give [min,
// 25], [26, 50], [51, 75] and [76, max]. The outer ends are open, so negative keys and keys above
// largestKey still fall into a range.
std::vector<PersistentStoreCoordinator::KeyRange> PersistentStoreCoordinator::keyRanges(qint64 largestKey,
                                                                                        int count) {
    std::vector<KeyRange> ranges;
    qint64 first = std::numeric_limits<qint64>::min();
    for (int i = 1; i < count; ++i) {
        // The product is computed in 128 bits, so largestKey * i cannot overflow.
        const auto next = qint64(1 + __int128(largestKey) * i / count);
        ranges.push_back({first, next - 1});
        first = next;
    }
    ranges.push_back({first, std::numeric_limits<qint64>::max()});
    return ranges;
}

// Without its own connection, a range is read on the main connection under m_lock with a cached
// statement. With its own connection, the read takes no lock and uses a read-only connection and a
// statement prepared and finalized here, so several ranges can run at once.
Status PersistentStoreCoordinator::p_readTableRange(int table, KeyRange range, bool ownConnection,
                                                    const MakeObject& make, const ForeignKey& foreignKey) {
    const QString sql = p_selectRows(table) + QStringLiteral(" WHERE pk BETWEEN ? AND ?");
    auto read = [&](sqlite3_stmt* statement, sqlite3* db) {
        sqlite3_bind_int64(statement, 1, range.first);
        sqlite3_bind_int64(statement, 2, range.last);
        const Status status = p_stepRows(statement, db, table, make, foreignKey);
        sqlite3_reset(statement);
        return status;
    };
    if (!ownConnection) {
        QMutexLocker locker(&m_lock);
        sqlite3_stmt* statement = p_statement(sql);
        if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
        return read(statement, m_db);
    }
    // Opened without SQLite's mutex: only the thread running this call uses the connection.
    const ReadOnlyConnection connection(m_path, SQLITE_OPEN_NOMUTEX);
    if (connection.rc != SQLITE_OK) return unreadableStoreError(m_path, connection.rc);
    // Replaced since the ranges were planned: this connection would read the other file under our journal.
    if (!p_isStoreFileAtItsPath()) return p_replacedError(m_path);
    // Registered here as on every connection of the store.
    sqlite3_create_collation_v2(connection.db, kUtf16Collation, SQLITE_UTF8, nullptr, compareAsUtf16,
                                nullptr);
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.db, utf8.constData(), static_cast<int>(utf8.size()),
                                      &statement, nullptr);
    Status status = rc == SQLITE_OK ? read(statement, connection.db)
                                    : Status(p_sqliteError(rc, QStringLiteral("reading"), connection.db));
    sqlite3_finalize(statement);
    return status;
}

Status PersistentStoreCoordinator::p_stepRows(sqlite3_stmt* statement, sqlite3* db, int table,
                                              const MakeObject& make, const ForeignKey& foreignKey) const {
    const EntityDescription* lastEntity = nullptr;
    int lastKind = -1;
    int rc;
    // Asked once every so many rows: often enough to stop within moments, rarely enough to cost nothing.
    constexpr unsigned kRowsBetweenInterruptionChecks = 1024;
    unsigned rows = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // rows is counted before the test, so the check falls on rows 1024, 2048 and so on. A read
        // of fewer rows is never interrupted.
        if (++rows % kRowsBetweenInterruptionChecks == 0 && m_readInterruption && m_readInterruption())
            return makeObjectStoreError(
                ObjectStoreErrorInterrupted,
                QStringLiteral("Reading the store \"%1\" was interrupted.").arg(p_namedPath()));
        const qint64 pk = sqlite3_column_int64(statement, 0);
        const int kind = sqlite3_column_int(statement, 1);
        // Rows of one kind tend to come in runs, so the kind is looked up only when it changes.
        if (kind != lastKind) {
            lastKind = kind;
            lastEntity = m_entityOfKind.value(kind);
        }
        // A kind the store did not list, or one belonging to another root's table, means the rows
        // do not match the schema. The read fails without making an object.
        if (!lastEntity || lastEntity->tableIndex() != table)
            return makeObjectStoreError(ObjectStoreErrorStoreCannotOpen,
                                        QStringLiteral("The store \"%1\" holds a row of unknown kind %2.")
                                            .arg(p_namedPath())
                                            .arg(kind));
        // make gives the object for this entity and key, and the row's values are then read into
        // it.
        p_readRow(statement, make(lastEntity, pk), foreignKey);
    }
    if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("reading"), db);
    return {};
}

void PersistentStoreCoordinator::p_readRow(sqlite3_stmt* statement, ManagedObject* object,
                                           const ForeignKey& foreignKey) const {
    // The row's values are gathered first, so that the object takes room for those it holds only.
    thread_local std::vector<std::pair<int, QVariant>> values;
    values.clear();
    const auto& columns = m_columns[static_cast<size_t>(object->entity()->tableIndex())];
    for (const PropertyDescription* property :
         m_entityColumns[static_cast<size_t>(object->entity()->index())]) {
        // Plus two for the pk and kind columns every row query puts first.
        const int c = property->column() + 2;
        const int type = sqlite3_column_type(statement, c);
        // NULL columns add nothing, so the object holds no value for them.
        if (type == SQLITE_NULL) continue;
        const AttributeDescription* attribute = property->asAttribute();
        if (!attribute) {
            // A to-one relationship is handed over as the target's key, and the callback resolves
            // it.
            foreignKey(object, property->asRelationship(), sqlite3_column_int64(statement, c));
            continue;
        }
        if (columns[static_cast<size_t>(property->column())].readWhenAsked) {
            // A StoredText with a null pointer marks a value that the store holds but that has not
            // been loaded. The nullif query gave a type name, not the value.
            values.emplace_back(attribute->slot(), QVariant::fromValue(StoredText{nullptr, 0}));
            continue;
        }
        if (attribute->type() == AttributeType::String) {
            // Kept as UTF-8 in the context's arena, decoded when first read; an empty text and one read
            // outside a load are decoded at once.
            const int size = sqlite3_column_bytes(statement, c);
            // The arena gives no room outside a load, and none is asked for empty text. Both fall
            // through to being decoded at once.
            if (void* bytes =
                    size > 0 ? object->m_context->p_slotArena(static_cast<size_t>(size)) : nullptr) {
                // Copied because SQLite's pointer is valid only until the next step.
                std::memcpy(bytes, sqlite3_column_text(statement, c), static_cast<size_t>(size));
                values.emplace_back(attribute->slot(),
                                    QVariant::fromValue(StoredText{static_cast<const char*>(bytes), size}));
                continue;
            }
        }
        values.emplace_back(attribute->slot(), storedAttributeValue(statement, c, attribute));
    }
    // Derived values are written as the object wakes.
    object->p_adoptStoredValues(values, object->entity()->transientAttributeCount());
}

// Loads one column on demand, by key. A missing row or NULL gives an invalid QVariant, and SQLite
// failures are logged, not returned.
QVariant PersistentStoreCoordinator::p_readValueWhenAsked(const ManagedObject* object,
                                                          const AttributeDescription* attribute) {
    QMutexLocker locker(&m_lock);
    const auto table = static_cast<size_t>(object->entity()->tableIndex());
    if (!m_db) {
        logWithLevel(TDLogError, "ERROR", "Could not read \"%@\" of %@: no store is open.", attribute->name(),
                     object->objectID().uriString());
        return {};
    }
    sqlite3_stmt* statement =
        p_statement(QStringLiteral("SELECT %1 FROM %2 WHERE pk = ?")
                        .arg(quoted(m_columns[table][static_cast<size_t>(attribute->column())].name),
                             quoted(m_tableNames[table])));
    if (!statement) return {};
    // The object's own key picks the row. The column name comes from the table layout, not from
    // the attribute name.
    sqlite3_bind_int64(statement, 1, object->primaryKey());
    const int rc = sqlite3_step(statement);
    QVariant value;
    if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        value = storedAttributeValue(statement, 0, attribute);
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        logWithLevel(TDLogError, "ERROR", "Could not read \"%@\" of %@: %@", attribute->name(),
                     object->objectID().uriString(),
                     p_sqliteError(rc, QStringLiteral("reading")).description);
    return value;
}

// On the owner side the object is column a and its members come from column b; otherwise it is the
// reverse. For example, owner 7 with pairs (7, 3) and (7, 9) gives [3, 9].
Result<QList<qint64>> PersistentStoreCoordinator::p_readJoinMembers(int join, bool ownerSide, qint64 key) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    const QString table = quoted(m_joinTableNames[static_cast<size_t>(join)]);
    sqlite3_stmt* statement =
        p_statement(ownerSide ? QStringLiteral("SELECT b FROM %1 WHERE a = ?").arg(table)
                              : QStringLiteral("SELECT a FROM %1 WHERE b = ?").arg(table));
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
    sqlite3_bind_int64(statement, 1, key);
    QList<qint64> members;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) members.append(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("reading"));
    return members;
}

// Hands over every stored pair as (a, b), in whatever order SQLite returns them.
Status PersistentStoreCoordinator::p_readJoinTable(int join,
                                                   const std::function<void(qint64, qint64)>& pair) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    sqlite3_stmt* statement = p_statement(
        QStringLiteral("SELECT a, b FROM %1").arg(quoted(m_joinTableNames[static_cast<size_t>(join)])));
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        pair(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("reading"));
    return {};
}

// Buffers are bound with SQLITE_STATIC, so each one is moved into bytes, which keeps the buffer
// where it is until the caller's step has run. An invalid value is bound as NULL.
Status PersistentStoreCoordinator::p_bindAttribute(sqlite3_stmt* statement, int index,
                                                   const AttributeDescription* attribute,
                                                   const QVariant& value, const ManagedObject* object,
                                                   std::vector<QByteArray>& bytes) {
    if (!value.isValid()) {
        sqlite3_bind_null(statement, index);
        return {};
    }
    switch (attribute->type()) {
        case AttributeType::String: {
            // Text is encoded where it lies, without a copy of the string first.
            QByteArray utf8 = value.metaType().id() == QMetaType::QString
                                  ? static_cast<const QString*>(value.constData())->toUtf8()
                                  : value.toString().toUtf8();
            sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                              SQLITE_STATIC);
            bytes.push_back(std::move(utf8));
            break;
        }
        case AttributeType::Integer64:
            sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case AttributeType::Double:
            sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case AttributeType::Boolean:
            sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
            break;
        case AttributeType::Date:
            // Dates are stored as milliseconds since the epoch, the form storedAttributeValue
            // reads back.
            sqlite3_bind_int64(statement, index,
                               value.metaType().id() == QMetaType::QDateTime
                                   ? static_cast<const QDateTime*>(value.constData())->toMSecsSinceEpoch()
                                   : value.toDateTime().toMSecsSinceEpoch());
            break;
        case AttributeType::Binary: {
            // toByteArray gives an empty array for a value that cannot be converted, so the column
            // holds an empty blob, not NULL.
            QByteArray data = value.toByteArray();
            sqlite3_bind_blob(statement, index, data.constData(), static_cast<int>(data.size()),
                              SQLITE_STATIC);
            bytes.push_back(std::move(data));
            break;
        }
        case AttributeType::Transformable: {
            const auto transformer = valueTransformerForName(attribute->valueTransformerName());
            // A missing transformer gives an invalid QVariant, which fails the byte-array test
            // below like any encoding that does not produce bytes.
            const QVariant data = transformer ? transformer->transformedValue(value) : QVariant();
            if (data.metaType().id() != QMetaType::QByteArray) {
                TDError error = makeObjectStoreError(
                    ObjectStoreErrorTransformFailed,
                    QStringLiteral("The value of \"%1\" of %2 could not be encoded by \"%3\".")
                        .arg(attribute->name(), object->objectID().uriString(),
                             attribute->valueTransformerName()));
                // The attribute's name goes into the user information under "key", apart from the
                // message text.
                error.userInfo.insert(QStringLiteral("key"), attribute->name());
                return error;
            }
            QByteArray encoded = data.toByteArray();
            sqlite3_bind_blob(statement, index, encoded.constData(), static_cast<int>(encoded.size()),
                              SQLITE_STATIC);
            bytes.push_back(std::move(encoded));
            break;
        }
    }
    return {};
}

// Binds the given table columns in the order given, starting at parameter firstIndex. Each column
// gets the object's attribute value, its to-one target's key, or NULL.
Status PersistentStoreCoordinator::p_bindRow(sqlite3_stmt* statement, int firstIndex,
                                             const ManagedObject* object, const std::vector<int>& columns,
                                             std::vector<QByteArray>& bytes) {
    const auto& tableColumns = m_columns[static_cast<size_t>(object->entity()->tableIndex())];
    int index = firstIndex;
    for (int c : columns) {
        const PropertyDescription* property = tableColumns[static_cast<size_t>(c)].property;
        // A column declared by a sibling sub-entity is NULL for this object. For example, a Book
        // row gets NULL in "Film_title".
        if (!object->entity()->isKindOfEntity(property->entity())) {
            sqlite3_bind_null(statement, index++);
            continue;
        }
        if (const AttributeDescription* attribute = property->asAttribute()) {
            if (Status s = p_bindAttribute(statement, index++, attribute,
                                           object->p_attribute(attribute->slot()), object, bytes);
                !s)
                return s;
        } else {
            // The target's key is bound even if the target was inserted in this same save, since
            // keys are allocated before saving.
            const ManagedObject* target = object->m_toOne[static_cast<size_t>(property->slot())];
            if (target)
                sqlite3_bind_int64(statement, index++, target->primaryKey());
            else
                sqlite3_bind_null(statement, index++);
        }
    }
    return {};
}

// Writes one save in a single transaction: deletes, then inserts, then updates, then the key high
// marks and the save count, then the commit. Any failure rolls the whole save back.
Status PersistentStoreCoordinator::p_write(const std::vector<ManagedObject*>& inserted,
                                           const std::vector<ManagedObject*>& updated,
                                           const std::vector<ManagedObject*>& deleted, BusyStoreWrite busy) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    // Checked under the lock, right before writing, so a file put at the path since
    // isStoreFileReplaced last answered is still caught.
    if (p_isStoreFileReplaced()) return p_replacedError(m_path);
    // The connection is used by no other thread while the lock is held, so its time-out can be lifted for
    // this write alone: the others who write through it keep waiting.
    struct BusyTimeout {
        sqlite3* db;
        int milliseconds;
        ~BusyTimeout() { sqlite3_busy_timeout(db, milliseconds); }
    };
    std::optional<BusyTimeout> restored;
    if (busy == BusyStoreWrite::DontWait) {
        restored.emplace(BusyTimeout{m_db, m_options.busyTimeoutMilliseconds});
        // With no wait, BEGIN IMMEDIATE fails at once with SQLITE_BUSY while another connection
        // writes, and isStoreBusyError recognizes that error.
        sqlite3_busy_timeout(m_db, 0);
    }
    // IMMEDIATE takes the write lock at the start, so the save cannot fail halfway for want of it.
    if (Status s = p_exec("BEGIN IMMEDIATE"); !s) return s;

    auto step = [this](sqlite3_stmt* statement, const QString& what) -> Status {
        // A null statement means the prepare failed, and its error is still on the connection.
        if (!statement) return p_sqliteError(sqlite3_errcode(m_db), what);
        // Bindings stay: every statement binds all its parameters again before its next step.
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) return p_sqliteError(rc, what);
        return {};
    };
    // Statements are looked up once per table and save: a restore inserts a hundred thousand rows.
    std::vector<sqlite3_stmt*> joinInsertStatements(m_joinTableNames.size(), nullptr);
    std::vector<sqlite3_stmt*> joinDeleteStatements(m_joinTableNames.size(), nullptr);
    // Looks up one statement per join table and direction, once per save. Inserting uses OR
    // IGNORE, so a pair already stored is not an error.
    auto joinPair = [&, this](const RelationshipDescription* r, const ManagedObject* a,
                              const ManagedObject* b, bool insert) -> Status {
        const auto join = static_cast<size_t>(r->joinTable());
        sqlite3_stmt*& statement = insert ? joinInsertStatements[join] : joinDeleteStatements[join];
        if (!statement)
            statement = p_statement(insert ? QStringLiteral("INSERT OR IGNORE INTO %1 (a, b) VALUES (?, ?)")
                                                 .arg(quoted(m_joinTableNames[join]))
                                           : QStringLiteral("DELETE FROM %1 WHERE a = ? AND b = ?")
                                                 .arg(quoted(m_joinTableNames[join])));
        if (statement) {
            sqlite3_bind_int64(statement, 1, a->primaryKey());
            sqlite3_bind_int64(statement, 2, b->primaryKey());
        }
        return step(statement, QStringLiteral("writing relationships"));
    };

    // The bytes the row being written binds; every statement that binds them is bound again before its
    // next step, and cleared at the end.
    std::vector<QByteArray> rowBytes;
    std::vector<sqlite3_stmt*> insertStatements(m_tableNames.size(), nullptr);
    std::vector<std::vector<int>> insertColumns(m_tableNames.size());
    std::optional<qint64> saveCount;
    auto write = [&]() -> Status {
        // Each deleted row goes together with its join rows, matched on a when the relationship
        // owns the join table and on b otherwise.
        for (const ManagedObject* object : deleted) {
            const int t = object->entity()->tableIndex();
            sqlite3_stmt* statement = p_statement(QStringLiteral("DELETE FROM %1 WHERE pk = ?")
                                                      .arg(quoted(m_tableNames[static_cast<size_t>(t)])));
            if (statement) sqlite3_bind_int64(statement, 1, object->primaryKey());
            if (Status s = step(statement, QStringLiteral("deleting")); !s) return s;
            for (const RelationshipDescription* r : object->entity()->relationships()) {
                if (r->storage() != RelationshipDescription::Storage::JoinTable) continue;
                const QString& table = m_joinTableNames[static_cast<size_t>(r->joinTable())];
                sqlite3_stmt* join =
                    p_statement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                    .arg(quoted(table),
                                         r->isJoinTableOwner() ? QStringLiteral("a") : QStringLiteral("b")));
                if (join) sqlite3_bind_int64(join, 1, object->primaryKey());
                if (Status s = step(join, QStringLiteral("deleting relationships")); !s) return s;
            }
        }
        // Inserts bind every column of the table, so one statement per table serves every object
        // of the save.
        for (const ManagedObject* object : inserted) {
            const auto t = static_cast<size_t>(object->entity()->tableIndex());
            const auto& columns = m_columns[t];
            std::vector<int>& all = insertColumns[t];
            if (all.size() != columns.size()) {
                all.resize(columns.size());
                std::iota(all.begin(), all.end(), 0);
            }
            sqlite3_stmt*& statement = insertStatements[t];
            if (!statement) {
                QString sql = QStringLiteral("INSERT INTO %1 (pk, kind").arg(quoted(m_tableNames[t]));
                QString values = QStringLiteral("?, ?");
                for (const Column& column : columns) {
                    sql += QStringLiteral(", ") + quoted(column.name);
                    values += QStringLiteral(", ?");
                }
                sql += QStringLiteral(") VALUES (") + values + QLatin1Char(')');
                statement = p_statement(sql);
            }
            if (statement) {
                sqlite3_bind_int64(statement, 1, object->primaryKey());
                // The stored kind comes from the store's entities table, not from the model's
                // entity index.
                sqlite3_bind_int(statement, 2,
                                 m_kindOfEntity[static_cast<size_t>(object->entity()->index())]);
                // The previous row has already been stepped, so its buffers can go.
                rowBytes.clear();
                if (Status s = p_bindRow(statement, 3, object, all, rowBytes); !s) {
                    // After a failed bind no binding is left pointing at released buffers.
                    sqlite3_clear_bindings(statement);
                    return s;
                }
            }
            if (Status s = step(statement, QStringLiteral("inserting")); !s) return s;
            // Join rows are written from the owner side only, so each pair is stored once.
            for (const RelationshipDescription* r : object->entity()->relationships()) {
                if (r->storage() != RelationshipDescription::Storage::JoinTable || !r->isJoinTableOwner())
                    continue;
                for (const ManagedObject* member : object->m_toMany[static_cast<size_t>(r->slot())])
                    if (Status s = joinPair(r, object, member, true); !s) return s;
            }
        }
        // Only objects with a change record are written. The columns written are those of changed
        // attributes and of committed to-one changes.
        for (const ManagedObject* object : updated) {
            const ChangeRecord* changes = object->m_changes.get();
            if (!changes) continue;
            std::vector<int> columns;
            for (const auto& [slot, value] : changes->attributes) {
                const AttributeDescription* a = object->entity()->attributes()[slot];
                if (a->column() >= 0) columns.push_back(a->column());
            }
            for (const RelationshipDescription* r : object->entity()->relationships()) {
                if (r->column() >= 0 && changes->committedToOne(r->slot())) columns.push_back(r->column());
                // Removals run before additions, so a member removed and added again in one save
                // ends up stored.
                if (r->storage() == RelationshipDescription::Storage::JoinTable && r->isJoinTableOwner()) {
                    if (const ChangeRecord::ToMany* delta = changes->toManyDelta(r->slot())) {
                        for (const ManagedObject* member : delta->removed)
                            if (Status s = joinPair(r, object, member, false); !s) return s;
                        for (const ManagedObject* member : delta->added)
                            if (Status s = joinPair(r, object, member, true); !s) return s;
                    }
                }
            }
            // An object whose changes touched only join tables needs no UPDATE, and its join rows
            // are already written.
            if (columns.empty()) continue;
            // Sorting makes the same set of columns always produce the same SQL. For example,
            // changes to columns 5 and 2 in either order give "SET c2 = ?, c5 = ?", and one cached
            // statement.
            std::sort(columns.begin(), columns.end());
            const int t = object->entity()->tableIndex();
            QString sql = QStringLiteral("UPDATE %1 SET ").arg(quoted(m_tableNames[static_cast<size_t>(t)]));
            for (size_t i = 0; i < columns.size(); ++i)
                sql += (i ? QStringLiteral(", ") : QString()) +
                       quoted(m_columns[static_cast<size_t>(t)][static_cast<size_t>(columns[i])].name) +
                       QStringLiteral(" = ?");
            sqlite3_stmt* statement = p_statement(sql + QStringLiteral(" WHERE pk = ?"));
            if (statement) {
                rowBytes.clear();
                if (Status s = p_bindRow(statement, 1, object, columns, rowBytes); !s) {
                    sqlite3_clear_bindings(statement);
                    return s;
                }
                // The key is the parameter after the last column.
                sqlite3_bind_int64(statement, static_cast<int>(columns.size()) + 1, object->primaryKey());
            }
            const Status stepped = step(statement, QStringLiteral("updating"));
            // Update statements are not in the insert list cleared at the end, so their bindings
            // are cleared here.
            if (statement) sqlite3_clear_bindings(statement);
            if (!stepped) return stepped;
        }
        if (!inserted.empty()) {
            // The marks are written under m_keyMutex, so key allocation cannot change them while
            // they are written. They can be higher than the largest key stored, since objects not
            // yet saved hold keys too.
            QMutexLocker keys(&m_keyMutex);
            for (size_t t = 0; t < m_tableNames.size(); ++t) {
                sqlite3_stmt* statement =
                    p_statement(QStringLiteral("INSERT OR REPLACE INTO metadata (key, value) VALUES (?, ?)"));
                const QByteArray key = (kPrimaryKeyPrefix + m_tableNames[t]).toUtf8();
                const QByteArray value = QByteArray::number(m_lastPrimaryKey[t]);
                if (statement) {
                    sqlite3_bind_text(statement, 1, key.constData(), static_cast<int>(key.size()),
                                      SQLITE_TRANSIENT);
                    sqlite3_bind_text(statement, 2, value.constData(), static_cast<int>(value.size()),
                                      SQLITE_TRANSIENT);
                }
                if (Status s = step(statement, QStringLiteral("writing the keys")); !s) return s;
            }
        }
        // Counted in the same transaction, so the count says which saves the store really holds.
        sqlite3_stmt* counter = p_statement(
            QStringLiteral("INSERT INTO metadata (key, value) VALUES ('%1', 1) ON CONFLICT (key) DO UPDATE "
                           "SET value = CAST(value AS INTEGER) + 1 RETURNING CAST(value AS INTEGER)")
                .arg(kSaveCountKey));
        if (!counter) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("counting the save"));
        int rc = sqlite3_step(counter);
        if (rc == SQLITE_ROW) {
            saveCount = sqlite3_column_int64(counter, 0);
            rc = sqlite3_step(counter);
        }
        sqlite3_reset(counter);
        if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("counting the save"));
        return p_exec("COMMIT");
    };
    // COMMIT runs inside write, so a failed commit is rolled back and reported like any other
    // failure.
    Status status = write();
    // No statement may keep pointers into the row's bytes past this write.
    for (sqlite3_stmt* statement : insertStatements)
        if (statement) sqlite3_clear_bindings(statement);
    if (!status)
        // SQLite may have rolled back already (a full disk does); the first error is the one to report.
        (void)p_exec("ROLLBACK");
    else
        m_saveCount = saveCount;
    return status;
}

}  // namespace platform

namespace platform {

// Without a selection, property column c is result column c + 2. With one, the map gives the
// result column, or -1 for a column that was not selected.
int PersistentStoreCoordinator::StoredRow::column(const PropertyDescription* property) const {
    // The columns after "pk" and "kind", as readRows selects them.
    return m_resultColumns ? (*m_resultColumns)[size_t(property->column())] : property->column() + 2;
}

bool PersistentStoreCoordinator::StoredRow::isNull(const PropertyDescription* property) const {
    // A property without a column, a column that was not selected and an SQL NULL all read as
    // null.
    return property->column() < 0 || column(property) < 0 ||
           sqlite3_column_type(m_statement, column(property)) == SQLITE_NULL;
}

QVariant PersistentStoreCoordinator::StoredRow::value(const AttributeDescription* attribute) const {
    if (isNull(attribute)) return {};
    return storedAttributeValue(m_statement, column(attribute), attribute);
}

qint64 PersistentStoreCoordinator::StoredRow::integer(const PropertyDescription* property) const {
    // No null check: SQLite returns 0 for NULL, so callers test isNull first when it matters.
    return sqlite3_column_int64(m_statement, column(property));
}

double PersistentStoreCoordinator::StoredRow::real(const AttributeDescription* attribute) const {
    return sqlite3_column_double(m_statement, column(attribute));
}

QByteArrayView PersistentStoreCoordinator::StoredRow::text(const AttributeDescription* attribute) const {
    // The view points into SQLite's buffer and is valid only until the next step.
    const int c = column(attribute);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, c));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, c));
}

qint64 PersistentStoreCoordinator::StoredRow::foreignKey(const RelationshipDescription* relationship) const {
    // 0 means no target.
    return isNull(relationship) ? 0 : sqlite3_column_int64(m_statement, column(relationship));
}

// On success the lock stays held until endReading, and calls made in between, on this same thread,
// run inside one read transaction. On failure the lock is released before returning.
Status PersistentStoreCoordinator::beginReading() {
    m_lock.lock();
    if (!m_db) {
        m_lock.unlock();
        return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    }
    // Deferred: the snapshot is taken by the first read and held until the end.
    if (Status begun = p_exec("BEGIN"); !begun) {
        m_lock.unlock();
        return begun;
    }
    return {};
}

void PersistentStoreCoordinator::endReading() {
    // Ends the transaction begun in beginReading. The lock is released even if ending it fails, so
    // the coordinator is not left locked.
    if (m_db)
        if (const Status ended = p_exec("ROLLBACK"); !ended)
            logWithLevel(TDLogError, "ERROR", "Could not end a read of the store: %@",
                         ended.error().description);
    m_lock.unlock();
}

// Builds a row query for one root table with rows in a fixed order. With only, just the listed
// columns are selected, and resultColumns records where each one landed.
QString PersistentStoreCoordinator::p_storedRowsQuery(const EntityDescription* root,
                                                      const AttributeDescription* orderBy,
                                                      const std::vector<const PropertyDescription*>* only,
                                                      std::vector<int>& resultColumns,
                                                      const QString& where) const {
    const int table = root->tableIndex();
    const auto& columns = m_columns[static_cast<size_t>(table)];
    QString sql = QStringLiteral("SELECT pk, kind");
    if (only) {
        // A row decodes every column it selects: a reader of a few columns selects only those.
        resultColumns.assign(columns.size(), -1);
        // For example, only = {column 4, column 1, column 4} selects pk, kind, c4, c1 and sets
        // resultColumns[4] = 2 and resultColumns[1] = 3. All other entries stay -1, and the
        // repeated column is skipped.
        int next = 2;
        for (const PropertyDescription* property : *only) {
            const int c = property->column();
            if (c < 0 || c >= int(columns.size()) || resultColumns[size_t(c)] >= 0) continue;
            resultColumns[size_t(c)] = next++;
            sql += QStringLiteral(", ") + quoted(columns[size_t(c)].name);
        }
    } else {
        for (const Column& column : columns) sql += QStringLiteral(", ") + quoted(column.name);
    }
    sql += QStringLiteral(" FROM ") + quoted(m_tableNames[static_cast<size_t>(table)]);
    // No text and empty text sort alike, as the same empty QString.
    const bool ordered = orderBy && orderBy->column() >= 0 && orderBy->column() < int(columns.size());
    const QString orderText =
        ordered ? QStringLiteral("coalesce(%1, '') COLLATE %2")
                      .arg(quoted(columns[size_t(orderBy->column())].name), QLatin1String(kUtf16Collation))
                : QString();
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ");
    if (ordered) sql += orderText + QStringLiteral(", ");
    // The key always ends the ordering, so rows with equal sort text come in a repeatable order.
    return sql + QStringLiteral("pk");
}

Status PersistentStoreCoordinator::p_stepStoredRows(sqlite3_stmt* statement, sqlite3* db, int table,
                                                    const std::function<void(const StoredRow&)>& row,
                                                    const std::vector<int>* resultColumns) const {
    // One StoredRow is reused for every row and points at the statement's current row, so the
    // callback must not keep it or its text views.
    StoredRow stored;
    stored.m_statement = statement;
    stored.m_resultColumns = resultColumns;
    int lastKind = -1;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        stored.m_primaryKey = sqlite3_column_int64(statement, 0);
        if (const int kind = sqlite3_column_int(statement, 1); kind != lastKind) {
            lastKind = kind;
            stored.m_entity = m_entityOfKind.value(kind);
        }
        // The kind is resolved as in p_stepRows, and a kind foreign to the table fails the whole
        // read.
        if (!stored.m_entity || stored.m_entity->tableIndex() != table)
            return makeObjectStoreError(ObjectStoreErrorStoreCannotOpen,
                                        QStringLiteral("The store \"%1\" holds a row of unknown kind %2.")
                                            .arg(p_namedPath())
                                            .arg(lastKind));
        row(stored);
    }
    if (rc != SQLITE_DONE) return p_sqliteError(rc, QStringLiteral("reading"), db);
    return {};
}

Status PersistentStoreCoordinator::readRows(const EntityDescription* root,
                                            const std::function<void(const StoredRow&)>& row,
                                            const AttributeDescription* orderBy,
                                            const std::vector<const PropertyDescription*>* only) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    std::vector<int> resultColumns;
    sqlite3_stmt* statement = p_statement(p_storedRowsQuery(root, orderBy, only, resultColumns));
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
    const Status status =
        p_stepStoredRows(statement, m_db, root->tableIndex(), row, only ? &resultColumns : nullptr);
    sqlite3_reset(statement);
    return status;
}

namespace {

// The count of saves as the connection's read transaction sees it (a read that fixes its state).
std::optional<QByteArray> savesSeen(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql =
        QStringLiteral("SELECT value FROM metadata WHERE key = '%1'").arg(kSaveCountKey).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::optional<QByteArray> count;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        count = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                           sqlite3_column_bytes(statement, 0));
    sqlite3_finalize(statement);
    return count;
}

}  // namespace

std::unique_ptr<PersistentStoreCoordinator::SameStateReader> PersistentStoreCoordinator::sameStateReader() {
    QMutexLocker locker(&m_lock);
    // Works only while the main connection holds a transaction, as between beginReading and
    // endReading, so there is a fixed state to match.
    if (!m_db || m_path.isEmpty() || sqlite3_get_autocommit(m_db)) return nullptr;
    // Every write of objects counts up the saves in its own transaction: two read transactions that see
    // the same count see the same objects.
    const std::optional<QByteArray> seen = savesSeen(m_db);
    // Identity is checked before opening and again after, so the new connection is known to have
    // opened the store's own file.
    if (!seen || !p_isStoreFileAtItsPath()) return nullptr;
    auto connection = std::make_unique<ReadOnlyConnection>(m_path, SQLITE_OPEN_NOMUTEX);
    if (connection->rc != SQLITE_OK || !p_isStoreFileAtItsPath()) return nullptr;
    sqlite3_create_collation_v2(connection->db, kUtf16Collation, SQLITE_UTF8, nullptr, compareAsUtf16,
                                nullptr);
    // BEGIN followed by the count read fixes the new connection's snapshot. Equal counts mean the
    // same saves, so both connections see the same objects; otherwise there is no reader and the
    // caller reads on the main connection.
    if (sqlite3_exec(connection->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        savesSeen(connection->db) != seen)
        return nullptr;
    // The reader takes the handle, and clearing it keeps ReadOnlyConnection's destructor from
    // closing it.
    std::unique_ptr<SameStateReader> reader(new SameStateReader(*this, connection->db));
    connection->db = nullptr;  // the reader closes it
    return reader;
}

PersistentStoreCoordinator::SameStateReader::~SameStateReader() {
    // Ends the read transaction and closes the connection. The connection was set by
    // ReadOnlyConnection not to checkpoint on close.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

// Runs on the reader's own connection without m_lock, so several readers can each read a key range
// at once. The statement is prepared and finalized per call.
Status PersistentStoreCoordinator::SameStateReader::readRows(
    const EntityDescription* root, const std::function<void(const StoredRow&)>& row,
    const std::vector<const PropertyDescription*>* only, KeyRange keys) {
    std::vector<int> resultColumns;
    const QByteArray sql =
        m_coordinator
            .p_storedRowsQuery(root, nullptr, only, resultColumns, QStringLiteral("pk BETWEEN ?1 AND ?2"))
            .toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return m_coordinator.p_sqliteError(rc, QStringLiteral("reading"), m_db);
    }
    sqlite3_bind_int64(statement, 1, keys.first);
    sqlite3_bind_int64(statement, 2, keys.last);
    const Status status = m_coordinator.p_stepStoredRows(statement, m_db, root->tableIndex(), row,
                                                         only ? &resultColumns : nullptr);
    sqlite3_finalize(statement);
    return status;
}

// SQLite's max over an empty table is NULL, which reads as 0. The value can be lower than the key
// high mark kept for allocation.
Result<qint64> PersistentStoreCoordinator::largestKey(const EntityDescription* root) {
    QMutexLocker locker(&m_lock);
    if (!m_db) return makeObjectStoreError(ObjectStoreErrorNoStore, QStringLiteral("No store is open."));
    sqlite3_stmt* statement = p_statement(QStringLiteral("SELECT max(pk) FROM ") +
                                          quoted(m_tableNames[static_cast<size_t>(root->tableIndex())]));
    if (!statement) return p_sqliteError(sqlite3_errcode(m_db), QStringLiteral("reading"));
    const int rc = sqlite3_step(statement);
    const qint64 largest = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW) return p_sqliteError(rc, QStringLiteral("reading"));
    return largest;
}

// Reads a relationship's whole join table under m_lock, by the relationship's join table index.
Status PersistentStoreCoordinator::readJoinRows(const RelationshipDescription* relationship,
                                                const std::function<void(qint64, qint64)>& pair) {
    return p_readJoinTable(relationship->joinTable(), pair);
}

}  // namespace platform
