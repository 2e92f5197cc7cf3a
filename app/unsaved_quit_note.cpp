/*
 * Keeps a property-list note of a quit that lost unsaved changes, and turns it into the alert
 * shown at the next start. write stores the library path, the failure reason and the log path
 * under three keys. take reads the note back once and removes the file whether or not it parses.
 * TDUnsavedQuitAlert builds the notice from what take returned.
 */
#include "app/unsaved_quit_note.h"

#include "foundation/localized_string.h"
#include "foundation/log_files.h"
#include "platform/base/log.h"
#include "platform/plist/property_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

namespace {

const QString kLibraryKey = QStringLiteral("library");
const QString kReasonKey = QStringLiteral("reason");
const QString kLogKey = QStringLiteral("log");
// A few paths and a sentence: anything far larger is not ours.
constexpr qsizetype kMaxNoteSize = 64 * 1024;

}  // namespace

QString TDUnsavedQuitNote::defaultPath() {
    return QDir(logFolderPath()).filePath(QStringLiteral("unsaved changes"));
}

Status TDUnsavedQuitNote::write(const TDUnsavedQuit& quit) const {
    // Makes the note's folder so the write can succeed when that folder is missing. Its own result
    // is ignored: a folder that still cannot be made surfaces as the write's error.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QVariantMap note{
        {kLibraryKey, quit.libraryPath}, {kReasonKey, quit.reason}, {kLogKey, quit.logPath}};
    const Status written = platform::writePropertyListFile(m_path, note);
    if (!written.ok())
        logWithLevel(TDLogError, "ERROR", "Could not leave the note of the unsaved changes at '%@': %@",
                     m_path, written.error().detailedDescription());
    return written;
}

std::optional<TDUnsavedQuit> TDUnsavedQuitNote::take() const {
    if (!QFileInfo::exists(m_path)) return std::nullopt;
    const Result<QVariant> read = platform::readPropertyListFile(m_path, kMaxNoteSize);
    // Removed before the result is checked, so an unreadable or malformed note is dropped too and
    // cannot raise the same warning at every start.
    QFile::remove(m_path);
    // Only a dictionary root is accepted; a property list whose root is an array or a string
    // counts as unreadable.
    if (!read.ok() || read->typeId() != QMetaType::QVariantMap) {
        logWithLevel(TDLogWarning, "WARNING", "The note of unsaved changes at '%@' could not be read",
                     m_path);
        return std::nullopt;
    }
    const QVariantMap note = read->toMap();
    // Missing keys read as empty strings, so a partial note still gives a quit, with those fields
    // empty.
    TDUnsavedQuit quit{note.value(kLibraryKey).toString(), note.value(kReasonKey).toString(),
                       note.value(kLogKey).toString()};
    logWithLevel(TDLogWarning, "WARNING", "The last run quit without saving its changes to '%@': %@",
                 quit.libraryPath, quit.reason.isEmpty() ? QStringLiteral("(no reason given)") : quit.reason);
    return quit;
}

TDAlert TDUnsavedQuitAlert(const TDUnsavedQuit& quit) {
    TDAlert notice;
    notice.messageText = TDLocalizedString("Your last changes could not be saved");
    notice.informativeText =
        TDLocalizedString(
            "Ordello was asked to quit while it could not save the library \"%1\". The changes made "
            "since it was last saved are lost.")
            .arg(quit.libraryPath);
    // The reason is trimmed and given a final period if it lacks one, so " disk full " is appended
    // as "The save failed: disk full."
    if (QString reason = quit.reason.trimmed(); !reason.isEmpty()) {
        if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
        notice.informativeText += QLatin1Char(' ') + TDLocalizedString("The save failed: %1").arg(reason);
    }
    // The log sentence is added only when a path is known. The single OK button leaves the person
    // nothing to choose.
    if (!quit.logPath.isEmpty())
        notice.informativeText +=
            QLatin1Char(' ') + TDLocalizedString("The log of that run is at \"%1\".").arg(quit.logPath);
    notice.buttons = {TDLocalizedString("OK")};
    return notice;
}
