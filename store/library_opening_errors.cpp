/*
 * Builds the errors shown when a library cannot be opened, created or kept at its place. Each is a
 * TDError with a title, a suggestion that names the cause and, for opening errors, recovery
 * options. The damaged and lost-saves errors go through addRecoveryInformation, which attaches the
 * package path, the copies kept aside and the newest backup that reads back, or adds a sentence
 * saying that none does. TDLibraryEnvironmentError looks at the folder and its disk, using the
 * underlying error and the free space, to tell those causes apart from faults in the library's
 * contents.
 */
#include "store/library_opening_errors.h"

#include "foundation/localized_string.h"
#include "platform/files/file_error.h"
#include "platform/objectstore/object_store_error.h"
#include "store/library_backup.h"
#include "store/library_backup_check.h"
#include "store/library_files_aside.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>

namespace {

// The single option most errors here offer; TDLostSavesLibraryError may append
// TDOpenAsItIsOption() after it.
QStringList quitOnly() {
    return {TDLocalizedString("Quit")};
}

// Below this much room a failed write is taken for a full disk.
constexpr qint64 kNearlyFullBytes = 1024 * 1024;

// The folder itself, or the nearest folder above it that exists (a library not made yet).
QString existingFolder(const QString& folder) {
    // Climbs one parent at a time until a folder exists, the root is reached, or the parent path
    // equals the path itself. For example, a missing "/a/b/new" whose parent "/a/b" exists gives
    // "/a/b".
    QFileInfo info(folder);
    while (!info.exists() && !info.isRoot() && info.absolutePath() != info.absoluteFilePath())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}

bool saysDiskFull(const TDError& error) {
    // A missing SQLite code converts to 0, which never equals SQLITE_FULL. Quota exhaustion
    // (EDQUOT) counts as a full disk just like ENOSPC.
    if (error.userInfo.value(platform::ObjectStoreSQLiteCodeKey).toInt() == SQLITE_FULL) return true;
    return error.domain == platform::TDPosixErrorDomain && (error.code == ENOSPC || error.code == EDQUOT);
}

// A failure to read or write a file, which a full disk explains, as opposed to contents found wrong.
bool isInputOutputFailure(const TDError& error) {
    // Every POSIX-domain and file-domain error counts here, not only SQLite's I/O and cannot-open
    // codes. The caller takes one for a full disk only when the free space is also known and
    // small.
    const int sqliteCode = error.userInfo.value(platform::ObjectStoreSQLiteCodeKey).toInt();
    return sqliteCode == SQLITE_IOERR || sqliteCode == SQLITE_CANTOPEN ||
           error.domain == platform::TDPosixErrorDomain || error.domain == platform::TDFileErrorDomain;
}

qint64 bytesAvailable(const QString& folder) {
    // Returns -1 when statvfs fails, so the caller can skip an unknown size. Otherwise the result
    // is blocks available to unprivileged users times the fragment size: 200 blocks of 4096 bytes
    // give 819200, which is below kNearlyFullBytes.
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

// What follows the first sentence when the store's files were, or could not be, copied aside.
QString keptAsideSentence(const Result<QStringList>& keptAside) {
    if (keptAside.ok())
        return TDLocalizedString("Its files were copied, unchanged, to \"%1\".").arg(keptAside->value(0));
    return TDLocalizedString("Its files could not be copied aside (%1); nothing in them was changed.")
        .arg(keptAside.error().description);
}

void addRecoveryInformation(TDError& error, const QString& packagePath, const Result<QStringList>& keptAside,
                            const QStringList& notToOffer) {
    // The copies are recorded only when copying succeeded; a failure shows up only in the
    // suggestion sentence.
    error.userInfo.insert(TDLibraryPathKey, packagePath);
    if (keptAside.ok()) error.userInfo.insert(TDKeptAsideFilesKey, *keptAside);
    const QStringList backups = TDLibraryBackupPathsNewestFirst(packagePath);
    QStringList others;
    for (const QString& backup : backups)
        if (!notToOffer.contains(backup)) others.append(backup);
    // A backup cut short would fail the restore and be offered again: only one that reads back is offered.
    for (const QString& backup : others) {
        if (!TDBackupFileReadsBack(backup)) continue;
        // Uses the date encoded in the backup's file name, falling back to its modification time
        // when the name gives no valid date.
        QDateTime made = TDBackupDateFromFileName(QFileInfo(backup).fileName());
        if (!made.isValid()) made = QFileInfo(backup).lastModified();
        error.userInfo.insert(TDNewestBackupKey, backup);
        error.userInfo.insert(TDNewestBackupDateKey, made);
        return;
    }
    QString none;
    // Three cases arise when nothing was offered. With some backups excluded, the sentence says
    // either that none is left or how many others were tried. With none excluded, it counts every
    // backup tried. With no backups at all, nothing is added. Example: 3 backups, 1 excluded, 2
    // unreadable gives "(2 tried)".
    if (others.size() < backups.size())
        none =
            others.isEmpty()
                ? TDLocalizedString("It has no other backup to restore from.")
                : TDLocalizedString(
                      "No other backup of it reads back whole (%1 tried), so it cannot be restored from one.")
                      .arg(others.size());
    else if (!backups.isEmpty())
        none = TDLocalizedString(
                   "No backup of it reads back whole (%1 tried), so it cannot be restored from one.")
                   .arg(backups.size());
    // Appended with a space so it follows the suggestion's last sentence.
    if (!none.isEmpty()) error.recoverySuggestion += QLatin1Char(' ') + none;
}

}  // namespace

TDError TDLibraryOpeningError(int code, const QString& suggestion, const QStringList& options) {
    // The title is the same for every opening error; only the code, suggestion and options differ.
    TDError error = TDError::make(code, TDLocalizedString("Cannot open library"), suggestion);
    error.recoveryOptions = options;
    return error;
}

TDError TDCorruptLibraryError() {
    return TDLibraryOpeningError(
        TDErrorLibraryCannotOpen,
        TDLocalizedString("The library you're trying to open is corrupted or invalid. "
                          "Contact Vantorel support if you need help."),
        quitOnly());
}

TDError TDLibraryPermissionError() {
    return TDLibraryOpeningError(
        TDErrorLibraryCannotOpen,
        TDLocalizedString("Ordello does not have permission to access your library."), quitOnly());
}

// Both the title and the suggestion depend on whether the new place is known. Unlike the opening
// errors, no recovery options are set.
TDError TDLibraryMovedError(const QString& packagePath, const QString& nowAt) {
    const QString suggestion =
        nowAt.isEmpty()
            ? TDLocalizedString(
                  "The library \"%1\" was deleted or moved where Ordello cannot see it while it was open. "
                  "Changes from now on may be lost, and nothing is written at its old place. Quit Ordello "
                  "and choose the library at its new place, or restore it from a backup.")
                  .arg(packagePath)
            : TDLocalizedString(
                  "The library \"%1\" was moved to \"%2\" while it was open. Changes go on being saved "
                  "there, and nothing is written at its old place. Quit Ordello and choose the library at "
                  "its new place.")
                  .arg(packagePath, nowAt);
    return TDError::make(TDErrorLibraryMoved,
                         nowAt.isEmpty() ? TDLocalizedString("The library is gone")
                                         : TDLocalizedString("The library has moved"),
                         suggestion);
}

TDError TDLibraryStoreReplacedError(const QString& storePath, const QString& keptIn) {
    const QString suggestion =
        keptIn.isEmpty()
            ? TDLocalizedString(
                  "Another file took the place of \"%1\" while the library was open. Ordello leaves that "
                  "file as it is and writes nothing to it, but could not keep the library it had open "
                  "elsewhere: changes from now on may be lost.")
                  .arg(storePath)
            : TDLocalizedString(
                  "Another file took the place of \"%1\" while the library was open. Ordello leaves that "
                  "file as it is and writes nothing to it. The library it had open, with all its changes, "
                  "is kept in \"%2\", and changes go on being saved there. Quit Ordello and choose the "
                  "library to go on with.")
                  .arg(storePath, keptIn);
    TDError error =
        TDError::make(TDErrorLibraryMoved, TDLocalizedString("The library file was replaced"), suggestion);
    // The package that holds the kept library is recorded only when one exists, so a recovery step
    // can find it.
    if (!keptIn.isEmpty()) error.userInfo.insert(TDLibraryPathKey, keptIn);
    return error;
}

TDError TDLibraryInUseError(const QString& packagePath, qint64 holderProcessID) {
    // A process ID of 0 or below is treated as unknown and left out of the message. The two arg
    // calls fill %1 with the path and then %2 with the ID.
    const QString suggestion =
        holderProcessID > 0
            ? TDLocalizedString(
                  "The library \"%1\" is open in another Ordello (process %2). Quit that Ordello, then open "
                  "the library again.")
                  .arg(packagePath)
                  .arg(holderProcessID)
            : TDLocalizedString(
                  "The library \"%1\" is open in another Ordello. Quit that Ordello, then open the library "
                  "again.")
                  .arg(packagePath);
    TDError error = TDLibraryOpeningError(TDErrorLibraryInUse, suggestion, quitOnly());
    // The path goes with the error for every holder ID, even when the message omits the ID.
    error.userInfo.insert(TDLibraryPathKey, packagePath);
    return error;
}

TDError TDDamagedLibraryError(const QString& packagePath, const Result<QStringList>& keptAside,
                              const QStringList& notToOffer) {
    TDError error = TDLibraryOpeningError(
        TDErrorLibraryCannotOpen,
        TDLocalizedString(
            "The library you're trying to open is corrupted or invalid. %1 Contact Vantorel support if you "
            "need help.")
            .arg(keptAsideSentence(keptAside)),
        quitOnly());
    // The suggestion already holds the kept-aside sentence, and any sentence about backups is
    // appended after it.
    addRecoveryInformation(error, packagePath, keptAside, notToOffer);
    return error;
}

TDError TDLostSavesLibraryError(const QString& packagePath, qint64 storedSaves, qint64 recordedSaves,
                                const Result<QStringList>& keptAside, const QStringList& notToOffer) {
    // The missing count is recorded minus stored saves. For example, 10 recorded and 7 stored
    // reads "3 of the 10 saves".
    TDError error =
        TDLibraryOpeningError(TDErrorLibraryLostSaves,
                              TDLocalizedString("The library has lost its most recent changes: %1 of the %2 "
                                                "saves made to it are missing from its "
                                                "store. %3 Contact Vantorel support if you need help.")
                                  .arg(recordedSaves - storedSaves)
                                  .arg(recordedSaves)
                                  .arg(keptAsideSentence(keptAside)),
                              quitOnly());
    // This must run before the check below, because only it inserts TDNewestBackupKey.
    addRecoveryInformation(error, packagePath, keptAside, notToOffer);
    // Without a backup to go back to, what the store still holds is the best there is.
    if (!error.userInfo.contains(TDNewestBackupKey)) {
        error.recoveryOptions.append(TDOpenAsItIsOption());
        error.recoverySuggestion +=
            QLatin1Char(' ') + TDLocalizedString("You may open the library as it is.");
    }
    return error;
}

QString TDOpenAsItIsOption() {
    return TDLocalizedString("Open as it is");
}

std::optional<TDError> TDLibraryEnvironmentError(const QString& folder, const TDError& underlying) {
    // The read-only check comes first and tests the nearest existing folder, so a library not yet
    // created is judged by its parent. errno is read right after access fails, and EROFS picks the
    // sentence about the disk.
    const QString existing = existingFolder(folder);
    std::optional<TDError> error;
    if (::access(QFile::encodeName(existing).constData(), W_OK) != 0) {
        const QString suggestion =
            errno == EROFS
                ? TDLocalizedString(
                      "Ordello cannot write in the folder \"%1\": the disk holding it is read-only.")
                : TDLocalizedString("Ordello cannot write in the folder \"%1\": it is read-only.");
        error = TDLibraryOpeningError(TDErrorLibraryFolderReadOnly, suggestion.arg(existing), quitOnly());
    } else if (saysDiskFull(underlying) ||
               (isInputOutputFailure(underlying) && bytesAvailable(existing) >= 0 &&
                bytesAvailable(existing) < kNearlyFullBytes)) {
        error = TDLibraryOpeningError(
            TDErrorLibraryDiskFull,
            TDLocalizedString("The disk holding \"%1\" is full. Make room on it, then open Ordello again.")
                .arg(existing),
            quitOnly());
    }
    if (error) {
        // Stores the folder as given, not the existing ancestor, along with the underlying error's
        // full description.
        error->userInfo.insert(TDLibraryPathKey, folder);
        error->userInfo.insert(QStringLiteral("underlyingError"), underlying.detailedDescription());
    }
    return error;
}
