/*
 * Names, claims, lists, prunes and deletes the per-run log files, and redirects standard error
 * into one of them. logFilePath claims this run's file once, through claimLogFileForMoment, which
 * tries the moment's name and then numbered variants with exclusive creation. Listing sorts by
 * name, and the date-and-seconds naming makes that oldest first, which pruning and
 * latestLogFilePath rely on.
 */
#include "foundation/log_files.h"

#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

namespace {
constexpr int kKeptLogFiles = 9;
}

QString logFolderPath() {
    return applicationSupportPath() + QStringLiteral("/Logs");
}

QString logFileNamePrefix() {
    // Falls back to a fixed name when no application object exists yet.
    const QString exe =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("Ordello");
    return exe + QLatin1Char(' ');
}

QString logFileNameForMoment(const QString& prefix, const QDateTime& moment) {
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Seconds since midnight, zero-padded to six digits so that names sort by time: 13:05:09 gives
    // 47109, written as 047109.
    const int seconds = t.hour() * 3600 + t.minute() * 60 + t.second();
    return QStringLiteral("%1%2-%3-%4-%5.log")
        .arg(prefix)
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(seconds, 6, 10, QLatin1Char('0'));
}

QString claimLogFileForMoment(const QString& folder, const QString& prefix, const QDateTime& moment) {
    // A run refused at start (the library held by another) must not write into the running one's log.
    constexpr int kMostRunsInOneSecond = 100;
    if (!QDir().mkpath(folder)) return {};
    const QString name = logFileNameForMoment(prefix, moment);
    const QString stem = name.chopped(4);
    for (int run = 1; run <= kMostRunsInOneSecond; ++run) {
        const QString candidate = run == 1 ? name : QStringLiteral("%1_%2.log").arg(stem).arg(run);
        QFile file(QDir(folder).filePath(candidate));
        // NewOnly makes the open fail when the file already exists, so two runs in the same second
        // never share a file; the file is left created and empty when it closes at the end of
        // scope.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
    }
    return {};
}

QString logFilePath() {
    static std::once_flag once;
    static QString path;
    // call_once makes the claim happen exactly once, even when threads race to the first call.
    // When nothing could be claimed, the plain name for the moment is used anyway.
    std::call_once(once, [] {
        const QDateTime now = QDateTime::currentDateTime();
        path = claimLogFileForMoment(logFolderPath(), logFileNamePrefix(), now);
        if (path.isEmpty())
            path = logFolderPath() + QLatin1Char('/') + logFileNameForMoment(logFileNamePrefix(), now);
    });
    return path;
}

QStringList logFilesWithPrefix(const QString& prefix, const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.startsWith(prefix)) paths << dir.filePath(name);
    std::sort(paths.begin(), paths.end());
    return paths;
}

void pruneLogFiles(const QString& prefix, const QString& folder) {
    // Drops the oldest names first until at most kKeptLogFiles remain; a file whose removal fails
    // still leaves the count.
    QStringList files = logFilesWithPrefix(prefix, folder);
    while (files.size() > kKeptLogFiles) QFile::remove(files.takeFirst());
}

QString latestLogFilePath() {
    const QStringList files = logFilesWithPrefix(logFileNamePrefix());
    // The last name in sorted order belongs to the newest run.
    return files.isEmpty() ? QString() : files.last();
}

void deleteAllLogFiles(const QString& folder) {
    QDirIterator files(folder, {QStringLiteral("*.log")}, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) QFile::remove(files.next());
}

bool redirectStandardErrorToFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    // Limits the folder to its owner, so other users cannot read what is written to standard
    // error.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Append mode keeps whatever the file already holds.
    return std::freopen(QFile::encodeName(path).constData(), "a", stderr) != nullptr;
}
