/*
 * Keeps, per library package, a memory of which UIDs each abbreviation led to (an ordered list,
 * first ranking highest) and how often each UID was reached by each abbreviation, stored as a
 * property list inside the package. Loading reads that file, falls back to a bundled seed when it
 * is absent or refused, and keeps unknown top-level entries so writing puts them back. Changes to
 * the abbreviation lists are written at once, while count changes restart a single-shot timer;
 * switching packages and destruction flush a pending write first.
 */
#include "language/mnemonics.h"

#include "platform/base/log.h"
#include "platform/plist/property_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <limits>

namespace {

const QString kFileName = QStringLiteral("mnemonics.plist");
const QString kSeedPath = QStringLiteral(":/language/DefaultMnemonics.plist");
const QString kAbbreviationKey = QStringLiteral("abbreviation");
const QString kImpliedKey = QStringLiteral("implied");
const QString kDefinedKey = QStringLiteral("defined");

// The file as read: ordered UID lists per abbreviation, counts per UID keyed by abbreviation, and
// every other top-level entry, kept for writing back.
struct MnemonicTables {
    QHash<QString, QStringList> abbreviations;
    QHash<QString, QHash<QString, int>> implied;
    QVariantMap otherEntries;
};

TDError malformed(const QString& path, const QString& what) {
    return platform::propertyListError(
        platform::TDPropertyListErrorMalformed,
        QStringLiteral("The abbreviation memory \"%1\" is malformed: %2").arg(path, what));
}

// A file with anything of the wrong type is refused whole, so that no half-understood memory is
// written back over it.
Result<MnemonicTables> readTables(const QString& path) {
    Result<QVariant> read = platform::readPropertyListFile(path, QSMnemonics::kMaxFileSize);
    if (!read) return read.error();
    // A missing "abbreviation" or "implied" key is allowed and leaves that table empty; a root
    // that is not a dictionary is not.
    if (read->typeId() != QMetaType::QVariantMap) return malformed(path, QStringLiteral("not a dictionary"));
    MnemonicTables tables;
    tables.otherEntries = read->toMap();
    // The "defined" entry is dropped, so it is neither kept nor written back.
    tables.otherEntries.remove(kDefinedKey);
    const QVariant abbreviations = tables.otherEntries.take(kAbbreviationKey);
    const QVariant implied = tables.otherEntries.take(kImpliedKey);

    if (abbreviations.isValid()) {
        if (abbreviations.typeId() != QMetaType::QVariantMap)
            return malformed(path, QStringLiteral("\"abbreviation\" is not a dictionary"));
        const QVariantMap map = abbreviations.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantList)
                return malformed(path, QStringLiteral("the UIDs of \"%1\" are not an array").arg(it.key()));
            QStringList uids;
            for (const QVariant& uid : it.value().toList()) {
                if (uid.typeId() != QMetaType::QString)
                    return malformed(path, QStringLiteral("a UID of \"%1\" is not a string").arg(it.key()));
                // Older files could hold a UID twice; the first place is the one that ranks.
                if (!uids.contains(uid.toString())) uids.append(uid.toString());
            }
            tables.abbreviations.insert(it.key(), uids);
        }
    }
    if (implied.isValid()) {
        if (implied.typeId() != QMetaType::QVariantMap)
            return malformed(path, QStringLiteral("\"implied\" is not a dictionary"));
        const QVariantMap map = implied.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (it.value().typeId() != QMetaType::QVariantMap)
                return malformed(path,
                                 QStringLiteral("the counts of \"%1\" are not a dictionary").arg(it.key()));
            QHash<QString, int> counts;
            const QVariantMap countMap = it.value().toMap();
            for (auto c = countMap.cbegin(); c != countMap.cend(); ++c) {
                const QVariant& count = c.value();
                // Only 64-bit integer values within int range pass; a count stored as a real or a
                // string, or beyond 32 bits, refuses the whole file.
                if (count.typeId() != QMetaType::LongLong ||
                    count.toLongLong() < std::numeric_limits<int>::min() ||
                    count.toLongLong() > std::numeric_limits<int>::max())
                    return malformed(path,
                                     QStringLiteral("the count of \"%1\" for \"%2\" is not a 32-bit integer")
                                         .arg(c.key(), it.key()));
                counts.insert(c.key(), int(count.toLongLong()));
            }
            tables.implied.insert(it.key(), counts);
        }
    }
    return tables;
}

}  // namespace

// Without a package path saveURL is empty, so loading uses only the seed and writing fails.
QSMnemonics::QSMnemonics(std::chrono::milliseconds writeDelay, QObject* parent)
    : QSMnemonics(QString(), writeDelay, parent) {
}

QSMnemonics::QSMnemonics(const QString& packagePath, std::chrono::milliseconds writeDelay, QObject* parent)
    : QObject(parent), m_packagePath(packagePath), m_writeTimer(new QTimer(this)) {
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(writeDelay);
    // Single-shot: each p_setWriteTimer call restarts it, so a burst of count changes is written
    // once, writeDelay after the last.
    connect(m_writeTimer, &QTimer::timeout, this, [this] { p_writeNow(); });
    p_load();
}

QSMnemonics::~QSMnemonics() {
    if (isWritePending()) p_writeNow();
}

void QSMnemonics::setLibraryPackagePath(const QString& packagePath) {
    // The same path reloads nothing and leaves the tables as they are.
    if (packagePath == m_packagePath) return;
    // What was learnt in the old library belongs to its package, not to the next one.
    if (isWritePending()) p_writeNow();
    m_packagePath = packagePath;
    p_load();
}

void QSMnemonics::forgetLibraryPackage() {
    // A pending write is dropped rather than flushed and the tables stay in memory; later writes
    // fail without a log until a package is set.
    m_writeTimer->stop();
    m_packagePath.clear();
}

QString QSMnemonics::saveURL() const {
    if (m_packagePath.isEmpty()) return {};
    return QDir(m_packagePath).filePath(kFileName);
}

void QSMnemonics::addAbbrevMnemonic(const QString& abbreviation, const QString& uid,
                                    const QString& relativeToID, bool immediately) {
    if (abbreviation.isEmpty() || uid.isEmpty()) return;
    QStringList& list = m_abbreviations[abbreviation];
    // True when this UID was also the last one recorded for the abbreviation since the last load,
    // so choosing it twice running promotes it.
    const bool chosenLast = m_recentMnemonics.value(abbreviation) == uid;
    const qsizetype relative = relativeToID.isEmpty() ? -1 : list.indexOf(relativeToID);
    if (relative >= 0 && relativeToID != uid) {
        // Inserted next to the relative item and taken from wherever it stood, so it is listed once.
        qsizetype position = (chosenLast && !immediately) ? relative : relative + 1;
        const qsizetype old = list.indexOf(uid);
        if (old >= 0) {
            list.removeAt(old);
            if (old < position) --position;
        }
        list.insert(position, uid);
    } else if (chosenLast || immediately) {
        list.removeAll(uid);
        list.prepend(uid);
    } else if (!list.contains(uid)) {
        list.append(uid);
    }
    m_recentMnemonics.insert(abbreviation, uid);
    p_writeNow();
}

void QSMnemonics::removeAbbrevMnemonic(const QString& abbreviation, const QString& uid) {
    if (abbreviation.isEmpty()) return;
    auto it = m_abbreviations.find(abbreviation);
    if (it != m_abbreviations.end()) {
        it->removeAll(uid);
        if (it->isEmpty()) m_abbreviations.erase(it);
    }
    // Written even when nothing was removed.
    p_writeNow();
}

void QSMnemonics::addObjectMnemonic(const QString& abbreviation, const QString& uid) {
    if (uid.isEmpty()) return;
    // A missing abbreviation counts under "" (a null and an empty key are the same).
    int& count = m_implied[uid][abbreviation];
    // The count stops at the int maximum instead of wrapping.
    if (count < std::numeric_limits<int>::max()) ++count;
    p_setWriteTimer();
}

void QSMnemonics::removeObjectMnemonic(const QString& abbreviation, const QString& uid) {
    if (uid.isEmpty()) return;
    auto it = m_implied.find(uid);
    if (it != m_implied.end()) {
        it->remove(abbreviation);
        if (it->isEmpty()) m_implied.erase(it);
    }
    p_writeNow();
}

bool QSMnemonics::isWritePending() const {
    return m_writeTimer->isActive();
}

Status QSMnemonics::writeItems() {
    m_writeTimer->stop();
    const QString path = saveURL();
    if (path.isEmpty())
        return platform::propertyListError(
            platform::TDPropertyListErrorFile,
            QStringLiteral("No library is open to keep the abbreviation memory."));
    if (!QDir().mkpath(m_packagePath))
        return platform::propertyListError(
            platform::TDPropertyListErrorFile,
            QStringLiteral("The folder \"%1\" could not be made.").arg(m_packagePath));
    // A file refused at load is renamed to the ".refused" name before the first write over it; an
    // older copy under that name is removed first so the rename has a free name.
    if (m_refusedFileInPlace) {
        const QString aside = path + QStringLiteral(".refused");
        QFile::remove(aside);
        if (QFile::exists(path) && !QFile::rename(path, aside))
            return platform::propertyListError(
                platform::TDPropertyListErrorFile,
                QStringLiteral("The refused file \"%1\" could not be moved aside.").arg(path));
        m_refusedFileInPlace = false;
    }
    QVariantMap abbreviations;
    for (auto it = m_abbreviations.cbegin(); it != m_abbreviations.cend(); ++it)
        abbreviations.insert(it.key(), QVariant(it.value()).toList());
    QVariantMap implied;
    for (auto it = m_implied.cbegin(); it != m_implied.cend(); ++it) {
        QVariantMap counts;
        // Counts are written as 64-bit integers, the type readTables accepts.
        for (auto c = it->cbegin(); c != it->cend(); ++c) counts.insert(c.key(), qint64(c.value()));
        implied.insert(it.key(), counts);
    }
    // Entries not understood at load are written back beside the two tables.
    QVariantMap root = m_otherEntries;
    root.insert(kAbbreviationKey, abbreviations);
    root.insert(kImpliedKey, implied);
    return platform::writePropertyListFile(path, root);
}

void QSMnemonics::p_load() {
    m_writeTimer->stop();
    // Recent choices belong to the previous package and are not carried over.
    m_recentMnemonics.clear();
    m_loadError.reset();
    m_refusedFileInPlace = false;
    std::optional<MnemonicTables> tables;
    const QString path = saveURL();
    // A missing file is not an error; only a file that exists and fails to read is marked refused.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        Result<MnemonicTables> read = readTables(path);
        if (read) {
            tables = std::move(read).value();
        } else {
            m_loadError = read.error();
            m_refusedFileInPlace = true;
            logWithLevel(TDLogWarning, "WARNING", "Could not read the abbreviation memory: %@",
                         read.error().description);
        }
    }
    if (!tables) {
        Result<MnemonicTables> seed = readTables(kSeedPath);
        // If the seed cannot be read either, the memory starts empty.
        tables = seed ? std::move(seed).value() : MnemonicTables{};
    }
    m_abbreviations = std::move(tables->abbreviations);
    m_implied = std::move(tables->implied);
    m_otherEntries = std::move(tables->otherEntries);
}

void QSMnemonics::p_setWriteTimer() {
    m_writeTimer->start();
}

void QSMnemonics::p_writeNow() {
    Status written = writeItems();
    // Failures are logged only while a package is set, so writes with no library open produce no
    // log.
    if (!written && !m_packagePath.isEmpty())
        logWithLevel(TDLogWarning, "WARNING", "Could not write the abbreviation memory: %@",
                     written.error().description);
}
