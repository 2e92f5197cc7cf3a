#pragma once

#include "platform/base/error.h"

#include <QStringList>

#include <optional>

// Codes of TDErrorDomain for opening a library, beside those of platform/base/error.h.
enum TDLibraryOpeningErrorCode : int {
    TDErrorLibraryInUse = 103,      // another Ordello process has the library open
    TDErrorLibraryLostSaves = 104,  // the store holds fewer saves than were recorded for it
    TDErrorLibraryFolderReadOnly = 105,
    TDErrorLibraryDiskFull = 106,
    TDErrorLibraryOpeningInterrupted = 107,  // the opening was asked to stop (a quit signal came)
    TDErrorLibraryUpgradeDeclined = 108,     // the person chose Quit in the upgrade question
};

// Keys of the user information of the errors below.
// The copies of the store files made before anything else touched them (QStringList, main file first).
inline const QString TDKeptAsideFilesKey = QStringLiteral("TDKeptAsideFiles");
// The package's newest property-list backup that reads back whole (path), absent when none does: what a
// restore would use; and the time it was made (QDateTime), which is what it restores.
inline const QString TDNewestBackupKey = QStringLiteral("TDNewestBackup");
inline const QString TDNewestBackupDateKey = QStringLiteral("TDNewestBackupDate");
inline const QString TDLibraryPathKey = QStringLiteral("TDLibraryPath");

// The errors of opening and creating a library: "Cannot open library", a suggestion that names the
// cause, and "Quit". The library manager names its error sink as their recovery attempter.
TDError TDLibraryOpeningError(int code, const QString& suggestion, const QStringList& options);
TDError TDCorruptLibraryError();
TDError TDLibraryPermissionError();
TDError TDLibraryInUseError(const QString& packagePath, qint64 holderProcessID);
// The open library's package went from its place while open: moved to `nowAt`, or (empty) deleted or
// out of reach. Not an opening error, but told at the same level: the next start cannot find it.
TDError TDLibraryMovedError(const QString& packagePath, const QString& nowAt);
// The open library's store file was replaced by another file while open; what the library had saved
// and saves from now on is kept in the package `keptIn` (empty: it could not be kept, and the changes
// live only in memory).
TDError TDLibraryStoreReplacedError(const QString& storePath, const QString& keptIn);

// A store that failed to open or lost saves. `keptAside` is the result of copying its files aside
// (the copies, or why that failed); the package's newest backup that reads back, apart from those
// `notToOffer` names (their restore failed), goes with the error, and when it has backups but none of
// the others reads back, the error says so.
TDError TDDamagedLibraryError(const QString& packagePath, const Result<QStringList>& keptAside,
                              const QStringList& notToOffer = {});
// With no backup to offer it offers TDOpenAsItIsOption() beside "Quit".
TDError TDLostSavesLibraryError(const QString& packagePath, qint64 storedSaves, qint64 recordedSaves,
                                const Result<QStringList>& keptAside, const QStringList& notToOffer = {});

// The answer to a store that lost saves and has no backup that reads back: open what it holds.
QString TDOpenAsItIsOption();

// When a failed open, creation or write in `folder` came from the folder or its disk rather than from
// the library: the read-only folder or the full disk, named with its path.
std::optional<TDError> TDLibraryEnvironmentError(const QString& folder, const TDError& underlying);
