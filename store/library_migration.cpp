/*
 * Upgrades a library package's store from the version recorded in its Info.plist to the current
 * one. TDMigrateLibraryStoreIfNeeded reads the stored version, picks every step whose target lies
 * above it and lets an optional delegate decline before anything is touched. The package is then
 * copied beside itself, and each step rewrites the copy's store through a temporary file via
 * TDMigrateLibraryStore. The copy is then checked by opening it under the current model, synced,
 * stamped with the current version, and only then swapped into the package's place. The replaced
 * package ends up in "Previous Libraries" or the Trash; on any failure the copy is deleted
 * instead.
 */
#include "store/library_migration.h"

#include "foundation/paths.h"
#include "language/date_additions.h"
#include "model/library_model.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/files/atomic_save.h"
#include "platform/files/file_error.h"
#include "platform/files/trash.h"
#include "platform/objectstore/migration_manager.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/plist/property_list.h"
#include "store/library_migration_delegate.h"
#include "store/migration_policies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>

namespace {

const QString kStoreFileName = QStringLiteral("library.sqlite3");
const QString kInfoFileName = QStringLiteral("Info.plist");
const QString kLibraryVersionKey = QStringLiteral("TDLibraryVersion");
// Compared only after scaling by TDScaledLibraryVersion, so 1.0 counts as 100000.
constexpr double kCurrentLibraryVersion = 1.0;
// Size cap in bytes (1 MiB) handed to readPropertyListFile for Info.plist.
constexpr qsizetype kMaximumInfoSize = 1024 * 1024;
// SQLite's write-ahead log and shared-memory files, named by appending these to the store path.
const QStringList kStoreSideSuffixes = {QStringLiteral("-wal"), QStringLiteral("-shm")};

TDError migrationError(const QString& description) {
    return TDError::make(TDErrorMigrationFailed, description);
}

// Opens read-only only to fsync; errno is saved before close because close may change it.
Status syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return platform::posixError(errno, QStringLiteral("Could not open \"%1\".").arg(path));
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) return platform::posixError(error, QStringLiteral("Could not sync \"%1\".").arg(path));
    return {};
}

// Copies a package folder, file by file, each synced, so that the copy survives a crash once it has
// been renamed into place.
Status copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return migrationError(QStringLiteral("Could not create \"%1\".").arg(to));
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Mirrors the source layout: with from "/a/Lib" and path "/a/Lib/x/y.db", the target is to
        // + "/x/y.db".
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        // A link to a directory is not made as a directory here; it falls to isFile, which is
        // false for it, and is skipped.
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target))
                return migrationError(QStringLiteral("Could not create \"%1\".").arg(target));
            continue;
        }
        if (!info.isFile()) continue;  // sockets, pipes and dangling links are no part of a library
        // QFile::copy does not overwrite, so this relies on the copy folder being fresh.
        if (!QFile::copy(path, target))
            return migrationError(QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(path, target));
        if (Status synced = syncPath(target); !synced) return synced;
    }
    return platform::syncFolder(to);
}

// A store file and its SQLite side files move together; stale side files at the target would be read
// as part of the new store.
Status moveStoreFile(const QString& from, const QString& to) {
    for (const QString& suffix : kStoreSideSuffixes) {
        // Every side file at the target is removed even when the source has none, so the new store
        // never pairs with an old journal.
        QFile::remove(to + suffix);
        if (QFileInfo::exists(from + suffix) && !QFile::rename(from + suffix, to + suffix))
            return migrationError(QStringLiteral("Could not move \"%1\".").arg(from + suffix));
    }
    // POSIX rename replaces an existing store in one step, after its side files have already
    // moved.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return platform::posixError(errno, QStringLiteral("Could not move \"%1\" to \"%2\".").arg(from, to));
    return {};
}

// Failures are ignored; missing files are simply nothing to remove.
void removeStoreFile(const QString& path) {
    QFile::remove(path);
    for (const QString& suffix : kStoreSideSuffixes) QFile::remove(path + suffix);
}

// RENAME_EXCHANGE swaps both names at once; it fails where the file system lacks it or either path
// is missing, and callers then fall back to plain renames.
bool exchangePaths(const QString& a, const QString& b) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

// Fails when the plist can't be read or isn't a dictionary; a missing version key reads as 0,
// which selects every migration step.
Result<double> storedLibraryVersion(const QString& infoPath) {
    Result<QVariant> info = platform::readPropertyListFile(infoPath, kMaximumInfoSize);
    if (!info) return info.error();
    if (info->metaType().id() != QMetaType::QVariantMap)
        return migrationError(QStringLiteral("\"%1\" is not a dictionary.").arg(infoPath));
    // Stored versions are read as single precision, as every earlier program wrote them.
    return static_cast<double>(info->toMap().value(kLibraryVersionKey).toFloat());
}

// Keeps the other Info.plist keys, replaces only the version, and writes the file atomically.
Status stampCurrentVersion(const QString& infoPath) {
    Result<QVariant> info = platform::readPropertyListFile(infoPath, kMaximumInfoSize);
    if (!info) return info.error();
    QVariantMap map = info->toMap();
    map.insert(kLibraryVersionKey, kCurrentLibraryVersion);
    Result<QByteArray> bytes = platform::writePropertyList(map);
    if (!bytes) return bytes.error();
    return platform::writeFileAtomically(infoPath, *bytes);
}

QString previousLibrariesPath() {
    return QDir(applicationSupportPath()).filePath(QStringLiteral("Previous Libraries"));
}

// Where the replaced package goes: "Previous Libraries", or the Trash when that folder cannot be had.
void putAwayOldPackage(const QString& oldPackage) {
    const QString folder = previousLibrariesPath();
    const QFileInfo info(folder);
    bool usable = info.isDir();
    // A file in the way is trashed but usable stays false, so on this run the old package goes to
    // the Trash as well.
    if (info.exists() && !info.isDir()) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Found file (not a directory) with name 'Previous Libraries' in Application Support "
                     "folder. Deleting it.");
        if (Result<QString> trashed = platform::trashItem(folder); !trashed)
            logWithLevel(TDLogWarning, "WARNING", "%@", trashed.error().description);
    } else if (!info.exists()) {
        usable = QDir().mkpath(folder);
    }
    if (usable) {
        const QString stamp = dates::dateStampString(TDClock::currentDateTime());
        QString target = QDir(folder).filePath(QStringLiteral("Ordello Library %1.odllibrary").arg(stamp));
        // Name clashes add a counter after the stamp: 1, then 2, and so on until a free name is
        // found.
        for (long n = 1; QFileInfo::exists(target); ++n)
            target =
                QDir(folder).filePath(QStringLiteral("Ordello Library %1 %2.odllibrary").arg(stamp).arg(n));
        // rename fails across file systems or on permissions; either way the code falls through to
        // trashing.
        if (::rename(QFile::encodeName(oldPackage).constData(), QFile::encodeName(target).constData()) == 0) {
            platform::syncFolderLogged(folder);
            return;
        }
    }
    logWithLevel(TDLogWarning, "WARNING",
                 "Could not move old library to 'Previous Libraries' folder. Trashing it instead");
    if (Result<QString> trashed = platform::trashItem(oldPackage); !trashed)
        logWithLevel(TDLogWarning, "WARNING", "%@", trashed.error().description);
}

// Puts the migrated copy (a sibling of the package) in the package's place. Where the file system can
// exchange two names the package path never stands empty; elsewhere the old package waits aside until the new
// one is in. Answers where the old package now lies.
Result<QString> swapInMigratedCopy(const QString& copy, const QString& package) {
    // After an exchange the copy's path holds the old package, which is why copy is answered.
    if (exchangePaths(copy, package)) {
        platform::syncFolderLogged(QFileInfo(package).absolutePath());
        return copy;
    }
    QString aside = package + QStringLiteral(".old");
    // Picks the first free of ".old", ".old1", ".old2" and so on.
    for (int n = 1; QFileInfo::exists(aside); ++n) aside = package + QStringLiteral(".old%1").arg(n);
    if (!QFile::rename(package, aside))
        return migrationError(QStringLiteral("Could not move \"%1\" aside.").arg(package));
    if (!QFile::rename(copy, package)) {
        // The package goes back under its own name before the error is reported, so the caller
        // sees it where it was.
        QFile::rename(aside, package);
        return migrationError(QStringLiteral("Could not move the migrated library to \"%1\".").arg(package));
    }
    platform::syncFolderLogged(QFileInfo(package).absolutePath());
    return aside;
}

// Runs the steps in order and stops at the first failing one, leaving the copy for the caller to
// remove.
Status runSteps(const QString& copy, const QList<TDLibraryMigrationStep>& steps,
                TDLibraryMigrationDelegate* delegate, TDErrorSink& errors) {
    for (const TDLibraryMigrationStep& step : steps)
        if (Status s = TDMigrateLibraryStore(copy, step.sourceModelName, step.destinationModelName, delegate,
                                             errors);
            !s)
            return s;
    // The migrated store must open under the current model, and closing it folds its journal in.
    Result<std::shared_ptr<const platform::ObjectModel>> model = TDLibraryObjectModel();
    if (!model) return model.error();
    platform::PersistentStoreCoordinator check(*model);
    // Opening under the current model fails if the last step did not produce a store that model
    // can read.
    if (Status opened = check.openStore(QDir(copy).filePath(kStoreFileName)); !opened) return opened;
    check.closeStore();
    // Synced after close so the folded-in journal is on disk before the copy can replace the
    // package.
    if (Status synced = syncPath(QDir(copy).filePath(kStoreFileName)); !synced) return synced;
    // Stamping comes last, so the current version is written only once the store has passed the
    // open check.
    return stampCurrentVersion(QDir(copy).filePath(kInfoFileName));
}

}  // namespace

// Five decimal places compared as integers: 0.903 becomes 90300, and a float-read 0.905 (about
// 0.90499997) rounds back to 90500.
qint64 TDScaledLibraryVersion(double version) {
    return std::llround(version * 100000.0);
}

const QList<TDLibraryMigrationStep>& TDLibraryMigrationSteps() {
    // Built once on first use; step i maps "Library <v[i-1]>" to "Library <v[i]>" with threshold
    // v[i] scaled, giving eight steps, such as 0.903 to 0.904 at 90400.
    static const QList<TDLibraryMigrationStep> steps = [] {
        const QStringList versions = {
            QStringLiteral("0.903"), QStringLiteral("0.904"), QStringLiteral("0.905"),
            QStringLiteral("0.906"), QStringLiteral("0.907"), QStringLiteral("0.908"),
            QStringLiteral("0.909"), QStringLiteral("0.910"), QStringLiteral("1.000")};
        QList<TDLibraryMigrationStep> list;
        for (qsizetype i = 1; i < versions.size(); ++i)
            list.append({TDScaledLibraryVersion(versions[i].toDouble()),
                         QStringLiteral("Library ") + versions[i - 1],
                         QStringLiteral("Library ") + versions[i]});
        return list;
    }();
    return steps;
}

// Keeps steps whose target is above the stored version: a stored 0.905 (90500) yields the six
// steps ending at 0.906 through 1.000, and a stored 1.0 yields none.
QList<TDLibraryMigrationStep> TDLibraryMigrationStepsForVersion(double storedVersion) {
    const qint64 scaled = TDScaledLibraryVersion(storedVersion);
    QList<TDLibraryMigrationStep> steps;
    for (const TDLibraryMigrationStep& step : TDLibraryMigrationSteps())
        if (scaled < step.threshold) steps.append(step);
    return steps;
}

Result<std::shared_ptr<const platform::ObjectModel>> TDLibraryMigrationModel(const QString& name) {
    // Models are read from the Qt resource ":/model/<name>.json".
    QFile file(QStringLiteral(":/model/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return migrationError(QStringLiteral("No model named \"%1\".").arg(name));
    // Invalid JSON gives a null document, whose object() is empty, leaving ObjectModel::fromJson
    // to reject it.
    QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QJsonObject root = document.object();
    QJsonArray entities = root.value(QLatin1String("entities")).toArray();
    // Assigning through QJsonValueRef writes back into the local array, which must then be put
    // back into root because root holds its own copy.
    for (QJsonValueRef entity : entities) {
        QJsonObject object = entity.toObject();
        object.remove(QLatin1String("class"));
        entity = object;
    }
    root.insert(QLatin1String("entities"), entities);
    TDRegisterLibraryModelClasses();  // the value transformers of archived attributes
    return platform::ObjectModel::fromJson(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

Status TDMigrateLibraryStore(const QString& packagePath, const QString& sourceModelName,
                             const QString& destinationModelName, TDLibraryMigrationDelegate* delegate,
                             TDErrorSink& errors) {
    logWithLevel(TDLogInfo, "INFO", "Migrating from %@ to %@", sourceModelName, destinationModelName);
    Result<std::shared_ptr<const platform::ObjectModel>> source = TDLibraryMigrationModel(sourceModelName);
    if (!source) return source.error();
    Result<std::shared_ptr<const platform::ObjectModel>> destination =
        TDLibraryMigrationModel(destinationModelName);
    if (!destination) return destination.error();
    // A mapping failure is both reported to the error sink and returned; later failures are only
    // returned.
    Result<platform::MappingModel> mapping = TDLibraryMappingModel(**source, **destination);
    if (!mapping) {
        errors.handleError(mapping.error(), QStringLiteral("Could not upgrade library"));
        return mapping.error();
    }
    const QString storePath = QDir(packagePath).filePath(kStoreFileName);
    // The temporary store lives inside the package under a time-stamped name; any leftover from an
    // earlier run is cleared first.
    const QString temporaryPath = QDir(packagePath)
                                      .filePath(QStringLiteral("Library Migration Temporary File %1")
                                                    .arg(dates::timeStampString(TDClock::currentDateTime())));
    removeStoreFile(temporaryPath);
    platform::MigrationManager manager(*source, *destination, std::move(mapping).value());
    if (delegate) delegate->willRunMigration(manager, sourceModelName, destinationModelName);
    // The progress callback captures the delegate pointer by value and checks it on every call.
    Status status = manager.migrateStore(storePath, temporaryPath, [delegate](double progress) {
        if (delegate) delegate->migrationProgressChanged(progress);
    });
    // The temporary store replaces the real one, side files included, only after migrateStore
    // succeeded.
    if (status) status = moveStoreFile(temporaryPath, storePath);
    // Whatever failed, the error is logged as "{key = value; ...}" and rewrapped in the migration
    // domain with its userInfo kept.
    if (!status) {
        QStringList userInfo;
        for (auto it = status.error().userInfo.cbegin(); it != status.error().userInfo.cend(); ++it)
            userInfo << it.key() + QStringLiteral(" = ") + it.value().toString();
        logWithLevel(TDLogError, "ERROR", "Error userInfo: %@",
                     QStringLiteral("{") + userInfo.join(QStringLiteral("; ")) + QStringLiteral("}"));
        TDError error = migrationError(status.error().description);
        error.userInfo = status.error().userInfo;
        status = error;
    }
    // After success the temporary files have already been moved, so this matters only after a
    // failure.
    removeStoreFile(temporaryPath);
    if (delegate) delegate->didRunMigration(manager, sourceModelName, destinationModelName);
    return status;
}

Result<TDLibraryMigrationOutcome> TDMigrateLibraryStoreIfNeeded(const QString& packagePath,
                                                                TDLibraryMigrationDelegate* delegate,
                                                                TDErrorSink& errors) {
    const QString infoPath = QDir(packagePath).filePath(kInfoFileName);
    // A package without a store or an Info.plist, such as one not yet written, has nothing to
    // migrate.
    if (!QFileInfo::exists(QDir(packagePath).filePath(kStoreFileName)) || !QFileInfo::exists(infoPath))
        return TDLibraryMigrationOutcome::NotNeeded;
    Result<double> stored = storedLibraryVersion(infoPath);
    if (!stored) return stored.error();
    // A stored version equal to or newer than the current one also counts as not needed.
    if (TDScaledLibraryVersion(*stored) >= TDScaledLibraryVersion(kCurrentLibraryVersion))
        return TDLibraryMigrationOutcome::NotNeeded;
    const QList<TDLibraryMigrationStep> steps = TDLibraryMigrationStepsForVersion(*stored);
    // The delegate is told the stored version, the current one and the step count; without a
    // delegate the migration goes ahead unasked.
    if (delegate &&
        !delegate->shouldMigratePersistentStore(*stored, kCurrentLibraryVersion, int(steps.size()))) {
        logWithLevel(TDLogInfo, "INFO", "User cancelled library upgrade.");
        return TDLibraryMigrationOutcome::Declined;
    }

    // Made absolute so the sibling copy lands in the package's real parent folder even for a
    // relative path.
    const QString package = QFileInfo(packagePath).absoluteFilePath();
    // Beside the package, so that the finished copy takes the package's place by a rename.
    const QString copy = QDir(QFileInfo(package).absolutePath())
                             .filePath(QStringLiteral("Migrating Library %1")
                                           .arg(dates::timeStampString(TDClock::currentDateTime())));
    Status status = copyFolder(package, copy);
    if (status) status = runSteps(copy, steps, delegate, errors);
    // The swap is tried only when copying and every step succeeded; otherwise the earlier error is
    // carried on.
    Result<QString> oldPackage = status ? swapInMigratedCopy(copy, package) : Result<QString>(status.error());
    if (!oldPackage) {
        // Removing the copy leaves the package as it was before the migration began.
        QDir(copy).removeRecursively();
        logWithLevel(TDLogError, "ERROR", "Failed to migrate library");
        if (delegate) delegate->failedMigratingPersistentStore();
        TDError error = oldPackage.error();
        // File errors from other domains become migration errors with the same description,
        // dropping their userInfo.
        if (!error.isInDomain(TDErrorMigrationFailed)) error = migrationError(error.description);
        return error;
    }
    // Failing to put the old package away is only logged; the outcome is still Migrated.
    putAwayOldPackage(*oldPackage);
    logWithLevel(TDLogInfo, "INFO", "Successfully migrated library");
    if (delegate) delegate->didFinishMigratingPersistentStore();
    return TDLibraryMigrationOutcome::Migrated;
}
