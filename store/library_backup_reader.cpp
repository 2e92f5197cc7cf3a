/*
 * Reads a backup property list in two streaming passes and never holds more than one object's
 * dictionary at a time. BackupStream stacks the file, a gzip decompressor when the path ends in
 * .gz, a BudgetedDevice and the XML reader. Each call to its nextKey restarts the byte budget, so
 * a key and the value after it must fit within maxObjectSize together. SummaryReader walks the
 * root and the objects key once. It keeps only the root keys, the Library object's form and each
 * object's UID, and records the first content problem while it reads on.
 * TDReadLibraryBackupObjects then opens the file again and passes each non-Library object's form
 * to the caller.
 */
#include "store/library_backup_reader.h"

#include "foundation/data_additions.h"
#include "foundation/gzip_input_device.h"
#include "model/library_object.h"
#include "model/record_keys.h"
#include "platform/objectstore/entity_description.h"
#include "platform/objectstore/object_model.h"
#include "platform/plist/xml_property_list_reader.h"
#include "store/library_backup.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QString kLibraryEntity = QStringLiteral("Library");
using TDRecordKeys::kUID;

// Every file and content problem is reported under TDErrorBackupUnreadable, with the quoted path
// followed by the reason after a colon.
TDError backupError(const QString& path, const QString& why) {
    return TDError::make(TDErrorBackupUnreadable,
                         QStringLiteral("The backup \"%1\" cannot be restored: %2.").arg(path, why));
}

// An entity whose user info sets the exclude-from-plist key to the string YES is one that backups
// never hold, so the summary reports it as unknown.
bool isExcluded(const platform::EntityDescription* entity) {
    return entity->userInfoValue(TDExcludeFromPlistKey) == QLatin1String("YES");
}

// Hands on the bytes of another device, but no more than a budget between two marks: what the XML
// reader holds of one value stays within it, however large the file.
class BudgetedDevice final : public QIODevice {
public:
    // The device opens itself when it is built. The source must stay open and outlive it, which
    // BackupStream's member order provides, since members are destroyed in reverse order.
    BudgetedDevice(QIODevice* source, qint64 budget) : m_source(source), m_budget(budget) {
        // Unbuffered: a buffer of its own would read ahead past a mark.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    // Past the budget the stream ends for good: the XML reader stops there instead of waiting for more.
    bool atEnd() const override { return m_exhausted || (QIODevice::atEnd() && m_source->atEnd()); }
    // Restarting the count at zero gives the next key, and the value after it, a fresh budget.
    void mark() { m_sinceMark = 0; }
    bool exhausted() const { return m_exhausted; }
    qint64 budget() const { return m_budget; }

protected:
    // Reads at most what is left of the budget. Example: with a budget of 256 and 200 bytes read
    // since the mark, a request for 4096 asks the source for only 56. The next call finds nothing
    // left, marks the device exhausted and returns -1, and it keeps doing so even after a later
    // mark.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 left = m_budget - m_sinceMark;
        if (m_exhausted || left <= 0) {
            m_exhausted = true;
            return -1;
        }
        const qint64 read = m_source->read(data, std::min(maxSize, left));
        // A failed or empty read is passed on without changing the count.
        if (read > 0) m_sinceMark += read;
        return read;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_source;
    qint64 m_budget;
    qint64 m_sinceMark = 0;
    bool m_exhausted = false;
};

// The backup file opened for one reading, through the decompressor when it is compressed.
class BackupStream final {
public:
    // A failed open leaves the decompressor, device and reader unbuilt, so callers must check
    // status() before they call reader() or nextKey().
    BackupStream(const QString& path, const TDLibraryBackupLimits& limits) : m_path(path), m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_status = backupError(path, m_file.errorString());
            return;
        }
        // Inflated a piece at a time: the budget below bounds what is held, not the whole.
        if (path.endsWith(QLatin1String(".gz")))
            m_gzip = std::make_unique<TDGzipInputDevice>(&m_file, std::numeric_limits<qint64>::max());
        // The budget wraps the decompressed bytes, so it measures the XML text itself rather than
        // its compressed size.
        m_budgeted.emplace(m_gzip ? static_cast<QIODevice*>(m_gzip.get()) : &m_file, limits.maxObjectSize);
        m_reader.emplace(&*m_budgeted);
    }

    Status status() const { return m_status; }
    platform::XmlPropertyListStreamReader& reader() { return *m_reader; }
    // The next key of the innermost dictionary; the value that follows it gets a budget of its own.
    Result<std::optional<QString>> nextKey() {
        m_budgeted->mark();
        return m_reader->nextKey();
    }

    // The error to report for a reading that failed: the budget's or the decompressor's when either
    // stopped the reading.
    TDError explained(const TDError& error) const {
        // The budget is checked first because running out of it reaches the XML reader as an early
        // end of the stream. A decompressor error comes next, and the reader's own error is used
        // only when neither applies.
        if (m_budgeted && m_budgeted->exhausted())
            return backupError(
                m_path, QStringLiteral("a value in it takes more than %1 bytes").arg(m_budgeted->budget()));
        if (!m_gzip || m_gzip->status().ok()) return error;
        const TDError stopped = m_gzip->status().error();
        // A too-large error from the decompressor keeps its own description. Any other
        // decompressor error is reported as corrupt or truncated data.
        if (stopped.code == TDDataErrorTooLarge) return backupError(m_path, stopped.description);
        return backupError(m_path, QStringLiteral("the compressed data is corrupt or cut short"));
    }

private:
    QString m_path;
    QFile m_file;
    std::unique_ptr<TDGzipInputDevice> m_gzip;
    std::optional<BudgetedDevice> m_budgeted;
    std::optional<platform::XmlPropertyListStreamReader> m_reader;
    Status m_status;
};

// Makes the first pass over a backup: it checks the shape and types, and collects a
// TDLibraryBackupSummary holding only the root keys, the Library object's form and the UIDs.
class SummaryReader final {
public:
    SummaryReader(const QString& path, const platform::ObjectModel& model,
                  const TDLibraryBackupLimits& limits)
        : m_path(path), m_model(model), m_limits(limits), m_stream(path, limits) {}

    // The summary is moved out, so only the first call returns what was read. A failure that stops
    // the reading becomes the problem only when no content problem was noted earlier.
    TDLibraryBackupSummary read() {
        const Status read = p_read();
        if (!read.ok()) p_note(read.error());
        return std::move(m_summary);
    }

private:
    // Problems of content are noted and the reading goes on, so that the version is still found;
    // problems of the file end it.
    void p_note(const TDError& error) {
        // Only the first problem is kept, so the reported reason is the earliest one in file
        // order.
        if (m_summary.problem.ok()) m_summary.problem = error;
    }
    void p_note(const QString& why) { p_note(backupError(m_path, why)); }

    // Returns an error only for problems that stop the reading. Content problems go through
    // p_note, and this pass still returns success.
    Status p_read() {
        if (!m_stream.status().ok()) return m_stream.status();
        platform::XmlPropertyListStreamReader& xml = m_stream.reader();
        if (Status s = xml.begin(); !s.ok()) return m_stream.explained(s.error());
        if (!xml.atDictionary()) return backupError(m_path, QStringLiteral("its root is not a dictionary"));
        if (Status s = xml.enterDictionary(); !s.ok()) return s;
        // These are the only root keys the summary accepts, each with the one type it must have.
        // Any other key is noted as unknown and left out of the header.
        const QHash<QString, int> rootTypes{
            {TDBackupApplicationShortVersionKey, QMetaType::QString},
            {TDBackupApplicationVersionKey, QMetaType::QString},
            {TDBackupLibraryVersionKey, QMetaType::Double},
            {TDBackupSavedDateKey, QMetaType::QDateTime},
            {TDBackupSaveIdentifierKey, QMetaType::QString},
        };
        // The objects key counts as present only when its value is a dictionary. A wrong-typed one
        // is noted here, and the version check below then also finds the objects missing.
        bool sawEntities = false;
        while (true) {
            Result<std::optional<QString>> key = m_stream.nextKey();
            if (!key) return m_stream.explained(key.error());
            if (!*key) break;
            if (**key == TDBackupEntitiesKey && xml.atDictionary()) {
                sawEntities = true;
                if (Status s = p_readEntities(); !s.ok()) return s;
                continue;
            }
            Result<QVariant> value = xml.readValue();
            if (!value) return m_stream.explained(value.error());
            if (**key == TDBackupEntitiesKey) {
                p_note(QStringLiteral("\"%1\" has the wrong type").arg(**key));
                continue;
            }
            if (!rootTypes.contains(**key)) {
                p_note(QStringLiteral("unknown key \"%1\"").arg(**key));
                continue;
            }
            int type = value->metaType().id();
            // A version written as a whole number is still a version.
            if (**key == TDBackupLibraryVersionKey && type == QMetaType::LongLong) type = QMetaType::Double;
            if (type != rootTypes.value(**key)) {
                p_note(QStringLiteral("\"%1\" has the wrong type").arg(**key));
                continue;
            }
            m_summary.header.insert(**key, *value);
        }
        if (Status s = xml.end(); !s.ok()) return m_stream.explained(s.error());

        const QVariant version = m_summary.header.value(TDBackupLibraryVersionKey);
        // Example: a version of 0, -1 or a non-finite real is noted, and libraryVersion stays 0. A
        // version of 1 written as an integer is accepted as 1.0.
        if (!version.isValid() || !sawEntities) {
            p_note(QStringLiteral("the version or the objects are missing"));
        } else if (const double number = version.toDouble(); !std::isfinite(number) || number <= 0.0) {
            p_note(QStringLiteral("the version is not a positive number"));
        } else {
            m_summary.libraryVersion = number;
        }
        // Noted after the version checks, so a version problem, when there is one, is the one
        // reported.
        if (m_libraries == 0) p_note(QStringLiteral("it holds no library"));
        return {};
    }

    Status p_readEntities() {
        platform::XmlPropertyListStreamReader& xml = m_stream.reader();
        if (Status s = xml.enterDictionary(); !s.ok()) return s;
        while (true) {
            Result<std::optional<QString>> name = m_stream.nextKey();
            if (!name) return m_stream.explained(name.error());
            if (!*name) return {};
            const platform::EntityDescription* entity = m_model.entity(**name);
            // Objects of an unknown entity are still read, counted against the limit and checked
            // for UIDs, but they are left out of the identifiers.
            const bool known = entity && !isExcluded(entity);
            if (!known) p_note(QStringLiteral("unknown entity \"%1\"").arg(**name));
            // A value that is not a dictionary is consumed whole by readValue, under the budget
            // started by the nextKey that named it.
            if (!xml.atDictionary()) {
                p_note(QStringLiteral("the objects of \"%1\" are not a dictionary").arg(**name));
                if (Result<QVariant> skipped = xml.readValue(); !skipped)
                    return m_stream.explained(skipped.error());
                continue;
            }
            if (Status s = xml.enterDictionary(); !s.ok()) return s;
            // Library objects are the only ones read whole. For every other object, the whole
            // dictionary is skipped except for its UID.
            const bool isLibrary = **name == kLibraryEntity;
            QStringList identifiers;
            while (true) {
                Result<std::optional<QString>> identifier = m_stream.nextKey();
                if (!identifier) return m_stream.explained(identifier.error());
                if (!*identifier) break;
                // Counts every object of every entity, known or not, before reading it; this
                // bounds m_seen and the identifier lists. Example: with maxObjectCount 2, the
                // third object ends the reading.
                if (++m_objects > m_limits.maxObjectCount)
                    return backupError(
                        m_path, QStringLiteral("it holds more than %1 objects").arg(m_limits.maxObjectCount));
                if (isLibrary) {
                    Result<QVariant> form = xml.readValue();
                    if (!form) return m_stream.explained(form.error());
                    p_checkObject(**name, **identifier, *form);
                    // Each Library object after the first is noted. The last one read becomes the
                    // summary's library, since its identifier and form overwrite the earlier ones.
                    if (++m_libraries > 1) p_note(QStringLiteral("it holds %1 libraries").arg(m_libraries));
                    m_summary.libraryIdentifier = **identifier;
                    m_summary.library = form->toMap();
                    continue;
                }
                // Only the object's own UID is read: its values are read and checked when it is filled.
                Result<QVariant> uid = p_readUID();
                if (!uid) return m_stream.explained(uid.error());
                p_checkObject(**name, **identifier, *uid);
                identifiers.append(**identifier);
            }
            // An entity with no objects adds no entry, so identifiers lists only entities that
            // hold something.
            if (known && !identifiers.isEmpty()) {
                m_summary.objectCount += identifiers.size();
                m_summary.identifiers.append({**name, std::move(identifiers)});
            }
        }
    }

    // The "uid" value of the object dictionary the reader stands at: none when it has no such key, an
    // invalid variant (not a dictionary) when it is something else.
    Result<QVariant> p_readUID() {
        platform::XmlPropertyListStreamReader& xml = m_stream.reader();
        // An object that is not a dictionary is skipped and returned as an invalid variant, which
        // p_checkObject then notes as not a dictionary.
        if (!xml.atDictionary()) {
            if (Status s = xml.skipValue(); !s.ok()) return s.error();
            return QVariant();
        }
        if (Status s = xml.enterDictionary(); !s.ok()) return s.error();
        QVariantMap found;
        while (true) {
            // Keys here go straight to the XML reader rather than through BackupStream::nextKey,
            // so the whole object shares the one budget started at its identifier key.
            Result<std::optional<QString>> key = xml.nextKey();
            if (!key) return key.error();
            // An object with no uid key gives an empty map, which p_checkObject accepts. When uid
            // appears twice, the last value is kept.
            if (!*key) return QVariant(found);
            if (**key != kUID) {
                if (Status s = xml.skipValue(); !s.ok()) return s.error();
                continue;
            }
            Result<QVariant> uid = xml.readValue();
            if (!uid) return uid;
            found.insert(kUID, *uid);
        }
    }

    // `form` holds at least the object's "uid", when it has one.
    void p_checkObject(const QString& entity, const QString& identifier, const QVariant& form) {
        if (form.metaType().id() != QMetaType::QVariantMap) {
            p_note(QStringLiteral("an object of \"%1\" is not a dictionary").arg(entity));
            return;
        }
        const QVariant uid = form.toMap().value(kUID);
        // Example: under the identifier key "A", a uid of "B" is a bad UID and a missing uid is
        // accepted. An empty identifier is always bad.
        if (identifier.isEmpty() || (uid.isValid() && uid != QVariant(identifier)))
            p_note(QStringLiteral("an object of \"%1\" has a bad UID").arg(entity));
        // Uniqueness is checked across every entity, so the same UID under two entities is noted
        // as well.
        if (m_seen.contains(identifier))
            p_note(QStringLiteral("the UID \"%1\" is used twice").arg(identifier));
        m_seen.insert(identifier);
    }

    const QString m_path;
    const platform::ObjectModel& m_model;
    const TDLibraryBackupLimits m_limits;
    BackupStream m_stream;
    TDLibraryBackupSummary m_summary;
    // Holds every identifier seen so far, which is why maxObjectCount bounds memory.
    QSet<QString> m_seen;
    qsizetype m_objects = 0;
    qsizetype m_libraries = 0;
};

}  // namespace

// Each call builds a fresh reader, so the file is opened and parsed again.
TDLibraryBackupSummary TDReadLibraryBackupSummary(const QString& path, const platform::ObjectModel& model,
                                                  const TDLibraryBackupLimits& limits) {
    return SummaryReader(path, model, limits).read();
}

// The second pass. It expects the shape the summary checked, so a structure that differs now is
// reported as the file having changed, without further detail.
Status TDReadLibraryBackupObjects(const QString& path, const TDLibraryBackupLimits& limits,
                                  const TDLibraryBackupObjectHandler& take) {
    BackupStream stream(path, limits);
    if (!stream.status().ok()) return stream.status();
    platform::XmlPropertyListStreamReader& xml = stream.reader();
    // Every reader error is routed through explained, so a spent budget or a decompressor failure
    // is named in place of the XML error it caused.
    const auto failed = [&](const TDError& error) { return Status(stream.explained(error)); };
    const TDError notDictionary =
        backupError(path, QStringLiteral("it is not the backup it was a moment ago"));
    if (Status s = xml.begin(); !s.ok()) return failed(s.error());
    // A root, objects value or entity value that is no longer a dictionary means the file differs
    // from the one summarized.
    if (Status s = xml.enterDictionary(); !s.ok()) return notDictionary;
    while (true) {
        Result<std::optional<QString>> key = stream.nextKey();
        if (!key) return failed(key.error());
        if (!*key) break;
        // Root keys other than the objects key are read and dropped, within the budget started by
        // the nextKey above.
        if (**key != TDBackupEntitiesKey) {
            if (Result<QVariant> skipped = xml.readValue(); !skipped) return failed(skipped.error());
            continue;
        }
        if (Status s = xml.enterDictionary(); !s.ok()) return notDictionary;
        while (true) {
            Result<std::optional<QString>> entity = stream.nextKey();
            if (!entity) return failed(entity.error());
            if (!*entity) break;
            if (Status s = xml.enterDictionary(); !s.ok()) return notDictionary;
            while (true) {
                Result<std::optional<QString>> uid = stream.nextKey();
                if (!uid) return failed(uid.error());
                if (!*uid) break;
                Result<QVariant> form = xml.readValue();
                if (!form) return failed(form.error());
                // The Library object is read only to move past it; the summary already carries its
                // form.
                if (**entity == kLibraryEntity) continue;
                if (form->metaType().id() != QMetaType::QVariantMap) return notDictionary;
                // An error from take is returned as it is, not wrapped as a backup error, and
                // stops the reading. No model is consulted here, so objects of every entity under
                // the objects key reach take.
                if (Status taken = take(**entity, **uid, form->toMap()); !taken.ok()) return taken;
            }
        }
    }
    if (Status s = xml.end(); !s.ok()) return failed(s.error());
    return {};
}
