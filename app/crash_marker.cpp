/*
 * Keeps a marker file holding the process id of the run that wrote it. noteStart first checks
 * whether another live instance owns the marker, reports a leftover marker as a crash, then
 * rewrites it with this run's id. noteCleanQuit removes the marker only if this run wrote it.
 * TDCrashNoticeAlert builds the alert shown after such a crash, with or without a Contact Support
 * button.
 */
#include "app/crash_marker.h"

#include "foundation/localized_string.h"
#include "foundation/log_files.h"
#include "platform/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The running program that wrote the marker, if it still runs: the same executable under that id.
bool heldByAnotherRunningOrdello(const QString& markerPath) {
    QFile marker(markerPath);
    if (!marker.open(QIODevice::ReadOnly)) return false;
    bool isNumber = false;
    // Only the first 32 bytes are read. A non-number, a non-positive id or this process's own id
    // means there is no other holder.
    const qint64 pid = marker.read(32).trimmed().toLongLong(&isNumber);
    if (!isNumber || pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
    const QString process = QStringLiteral("/proc/%1/exe").arg(pid);
    // An ended process has no entry, so its target is empty. The id counts as held only when the
    // target matches this program's own executable.
    const QString executable = QFileInfo(process).symLinkTarget();
    return !executable.isEmpty() && executable == QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

}  // namespace

bool TDCrashMarker::noteStart(const QString& previousLogPath) {
    if (heldByAnotherRunningOrdello(m_path)) {
        logWithLevel(TDLogInfo, "INFO", "Another Ordello is running; its marker '%@' is left alone", m_path);
        return false;
    }
    // The marker's presence alone signals the crash, and it is checked before the marker is
    // rewritten.
    const bool crashed = QFileInfo::exists(m_path);
    if (crashed)
        // The support window takes this offer to the user when it exists.
        logWithLevel(TDLogWarning, "WARNING",
                     "The last run of Ordello ended unexpectedly; its log '%@' can be "
                     "sent with a report",
                     previousLogPath.isEmpty() ? QStringLiteral("(none)") : previousLogPath);
    // A failed mkpath shows up as the open failure below.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile marker(m_path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logWithLevel(TDLogWarning, "WARNING", "Could not write '%@'", m_path);
        // The crash is still reported, but m_written stays false, so the quit will not remove a
        // file this run never wrote.
        return crashed;
    }
    marker.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    m_written = true;
    return crashed;
}

void TDCrashMarker::noteCleanQuit() {
    if (m_written) QFile::remove(m_path);
}

QString TDCrashMarker::defaultPath() {
    return QDir(logFolderPath()).filePath(QStringLiteral("running"));
}

TDAlert TDCrashNoticeAlert(const QString& logPath, bool canContactSupport) {
    TDAlert notice;
    notice.messageText = TDLocalizedString("Ordello quit unexpectedly");
    notice.informativeText =
        TDLocalizedString("Changes made in the last few seconds before it quit may be missing.");
    if (canContactSupport) {
        notice.informativeText +=
            QLatin1Char(' ') +
            TDLocalizedString("You can tell us what happened; the log of that run goes with it.");
        notice.buttons = {TDLocalizedString("Contact Support…"), TDLocalizedString("Dismiss")};
    } else {
        // Without Contact Support, the log's path is the only pointer to the log, and it is left
        // out when empty.
        if (!logPath.isEmpty())
            notice.informativeText +=
                QLatin1Char(' ') + TDLocalizedString("The log of that run is at \"%1\".").arg(logPath);
        notice.buttons = {TDLocalizedString("Dismiss")};
    }
    return notice;
}
