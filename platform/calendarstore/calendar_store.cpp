/*
 * Keeps calendar tasks as iCalendar files, one folder per calendar under a root path, with
 * optional displayname and color files for each folder. Reads go through p_readTaskFile, which
 * compares the file's state before and after reading and warns once per file version through a
 * program-wide ledger. When several files hold one uid, a fixed ranking picks the one followed,
 * and m_pathsByUid caches uid to path, checked before each use. saveTask merges into the file as
 * it stands now, writes atomically and moves files between calendar folders. With watching on,
 * folder changes start a debounced check that compares a snapshot of file states with a fresh scan
 * and announces inserted, updated and deleted uids; the store's own writes are entered into the
 * snapshot so they are not announced.
 */
#include "platform/calendarstore/calendar_store.h"

#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/calendarstore/calendar_store_error.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/atomic_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <tuple>
#include <utility>

namespace platform {

namespace {

// The store set through setDefaultStore, not owned; while non-null it is returned instead of the
// shared one.
CalendarStore* g_installed = nullptr;

const QString kDisplayNameFile = QStringLiteral("displayname");
const QString kColorFile = QStringLiteral("color");
// A metadata file above this size reads as empty.
constexpr qint64 kMaximumMetadataSize = 4096;
// Bursts of changes by other programs (a sync tool writing many files) become one announcement.
constexpr int kCheckDelayMilliseconds = 250;

// Names new calendar folders, new task uids and fallback file names.
QString newUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Names other programs may give: anything but hidden files and paths.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'));
}

// Uids that can name their own file without escaping.
bool isFileNameSafe(const QString& uid) {
    // A uid longer than 200 characters, or with any character outside ASCII letters, digits and
    // -_.@+=, gets a random file name instead. Such a uid is then found only by scanning.
    if (!isPlainName(uid) || uid.size() > 200) return false;
    return std::all_of(uid.cbegin(), uid.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("-_.@+=").contains(c);
    });
}

bool isValidColor(const QString& color) {
    // A '#' followed by 6 or 8 hex digits in either case: "#ff8800" passes, "ff8800" and "#ff880"
    // do not.
    if (!color.startsWith(QLatin1Char('#')) || (color.size() != 7 && color.size() != 9)) return false;
    return std::all_of(color.cbegin() + 1, color.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

QString readMetadata(const QString& path) {
    QFile file(path);
    // Missing, unreadable or oversized files give an empty string, so callers fall back.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumMetadataSize) return {};
    return QString::fromUtf8(file.read(kMaximumMetadataSize)).trimmed();
}

// Reads of a file that keeps changing under them before it counts as half written.
constexpr int kReadAttempts = 3;

// A failure is rewrapped as a calendar store error naming the path; full durability is the
// default.
Status writeAtomically(const QString& path, const QByteArray& data,
                       WriteDurability durability = WriteDurability::Full) {
    const Status written = writeFileAtomically(path, data, durability);
    if (!written.ok()) {
        return calendarStoreError(
            CalendarStoreErrorWriteFailed,
            QStringLiteral("Could not write \"%1\": %2").arg(path, written.error().description));
    }
    return {};
}

}  // namespace

// Warnings about the files of the calendar folders are given once per file and version of it in the whole
// program, however many stores read it: each sync pass reads the folder through a store of its own.
struct CalendarStore::WarningLedger {
    // Guards both maps; every store reaches them through shared().
    std::mutex mutex;
    QHash<QString, FileState> unreadable;  // path -> the file as it was when warned about
    QHash<QString, QString> shadowed;      // path -> the file with the same uid that is followed instead

    static WarningLedger& shared() {
        // A function-local static, made once for the whole program on first use.
        static WarningLedger ledger;
        return ledger;
    }
};

CalendarStore::CalendarStore(const QString& rootPath, QObject* parent)
    : QObject(parent), m_rootPath(rootPath) {
}

CalendarStore::~CalendarStore() = default;

CalendarStore& CalendarStore::defaultStore() {
    if (g_installed) return *g_installed;
    // Made on first use with the root chosen then, and never deleted; later changes to the chosen
    // root do not move it.
    static CalendarStore* shared = new CalendarStore(chosenRootPath());
    return *shared;
}

void CalendarStore::setDefaultStore(CalendarStore* store) {
    g_installed = store;
}

QString CalendarStore::defaultRootPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Ordello/Calendars");
}

QString CalendarStore::chosenRootPath() {
    const QString chosen = UserDefaults::standard().string(QStringLiteral("calendarStoreRootPath")).trimmed();
    // A blank or whitespace-only setting falls back to the default folder.
    return chosen.isEmpty() ? defaultRootPath() : chosen;
}

QString CalendarStore::rootPath() const {
    return m_rootPath;
}

void CalendarStore::setRootPath(const QString& rootPath) {
    if (rootPath == m_rootPath) return;
    const bool watching = m_watcher != nullptr;
    setWatchingForChanges(false);
    m_rootPath = rootPath;
    // The cache and both snapshots belong to the old root. With m_hasSnapshot false, turning
    // watching back on takes a fresh baseline instead of announcing every file under the new root
    // as inserted.
    m_pathsByUid.clear();
    m_hasSnapshot = false;
    m_seenTasks.clear();
    m_seenCalendars.clear();
    setWatchingForChanges(watching);
}

QString CalendarStore::p_calendarFolder(const QString& calendarUid) const {
    // Empty for a name that is not plain or a folder that does not exist; callers take empty as no
    // such calendar.
    if (!isPlainName(calendarUid)) return {};
    const QString folder = m_rootPath + QLatin1Char('/') + calendarUid;
    return QFileInfo(folder).isDir() ? folder : QString();
}

Calendar CalendarStore::p_calendarAt(const QString& folderName) const {
    const QString folder = m_rootPath + QLatin1Char('/') + folderName;
    QString title = readMetadata(folder + QLatin1Char('/') + kDisplayNameFile);
    // A missing or empty displayname file titles the calendar with its folder name; an invalid
    // colour becomes none.
    if (title.isEmpty()) title = folderName;
    QString color = readMetadata(folder + QLatin1Char('/') + kColorFile);
    if (!isValidColor(color)) color.clear();
    return Calendar(folderName, title, color, QFileInfo(folder).isWritable());
}

QList<Calendar> CalendarStore::calendars() const {
    QList<Calendar> result;
    // Folder-name order, which is uid order, not title order.
    const QStringList names = QDir(m_rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) result.append(p_calendarAt(name));
    return result;
}

std::optional<Calendar> CalendarStore::calendarWithUid(const QString& uid) const {
    if (p_calendarFolder(uid).isEmpty()) return std::nullopt;
    return p_calendarAt(uid);
}

Result<Calendar> CalendarStore::createCalendar(const QString& title, const QString& color) {
    // Checked before anything is made, so a bad colour leaves no folder behind.
    if (!color.isEmpty() && !isValidColor(color)) {
        return calendarStoreError(CalendarStoreErrorWriteFailed,
                                  QStringLiteral("\"%1\" is not a calendar colour.").arg(color));
    }
    const QString uid = newUid();
    const QString folder = m_rootPath + QLatin1Char('/') + uid;
    if (!QDir().mkpath(folder)) {
        return calendarStoreError(CalendarStoreErrorWriteFailed,
                                  QStringLiteral("Could not make the calendar folder \"%1\".").arg(folder));
    }
    syncFolderLogged(m_rootPath);
    // Title and colour files are written only when given.
    if (!title.isEmpty()) {
        const Status status = writeAtomically(folder + QLatin1Char('/') + kDisplayNameFile, title.toUtf8());
        if (!status) return status.error();
    }
    if (!color.isEmpty()) {
        const Status status = writeAtomically(folder + QLatin1Char('/') + kColorFile, color.toUtf8());
        if (!status) return status.error();
    }
    // Takes the new folder into the snapshot and the watched folders, so the next check does not
    // report it as external.
    p_noteOwnCalendarChange();
    return p_calendarAt(uid);
}

std::optional<CalendarTask> CalendarStore::p_readTaskFile(const QString& path, const QString& calendarUid) {
    WarningLedger& ledger = WarningLedger::shared();
    // Warns only about a file version (state) not yet warned about. A file whose state cannot be
    // read is warned about every time.
    const auto warn = [&](const QString& reason) {
        const std::optional<FileState> state = p_fileState(path);
        {
            const std::lock_guard lock(ledger.mutex);
            const auto warned = ledger.unreadable.constFind(path);
            if (state && warned != ledger.unreadable.cend() && *warned == *state) return;
            if (state) ledger.unreadable.insert(path, *state);
        }
        logWithLevel(TDLogWarning, "WARNING", "Skipped the calendar task file \"%@\": %@", path, reason);
    };
    QFile file(path);
    // Anything but a regular file is skipped without a warning.
    if (!QFileInfo(path).isFile()) return std::nullopt;  // not a regular file: never open a pipe
    if (file.size() > CalendarTask::maximumFileSize) {
        warn(QStringLiteral("The file is larger than %1 bytes.").arg(CalendarTask::maximumFileSize));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        warn(file.errorString());
        return std::nullopt;
    }
    // The content and the time it is stamped with must be of one version of the file: a time read after
    // the content may be that of a change made meanwhile, which would then pass for the older content.
    // A file that changes while it is read is read again; one still changing counts as half written.
    QByteArray data;
    std::optional<FileState> read;
    // Up to kReadAttempts reads, each bracketed by fstat of the open descriptor; equal states
    // before and after make that version the one read. A failed seek ends the tries.
    for (int attempt = 0; attempt < kReadAttempts && !read; ++attempt) {
        const std::optional<FileState> before = p_openFileState(file.handle());
        if (!file.seek(0)) break;
        // One byte past the limit, in case the file grew since it was measured.
        data = file.read(CalendarTask::maximumFileSize + 1);
        if (before && before == p_openFileState(file.handle())) read = before;
    }
    // A file still changing after every attempt is skipped without a warning, so a half-written
    // file is not reported as broken.
    if (!read) return std::nullopt;
    Result<CalendarTask> task = CalendarTask::fromICalendarData(data);
    if (!task) {
        warn(task.error().description);
        return std::nullopt;
    }
    {
        const std::lock_guard lock(ledger.mutex);
        // A file that reads again leaves the ledger, so breaking it later warns anew.
        ledger.unreadable.remove(path);
    }
    // Uses the state of the version actually read, not a fresh stat of the path.
    p_advanceDateStamp(*task, *read);
    task->m_calendarUid = calendarUid;
    task->m_filePath = path;
    return std::move(task).value();
}

Result<QList<CalendarTask>> CalendarStore::tasksInCalendar(const Calendar& calendar,
                                                           QStringList* skippedFiles) {
    const QString folder = p_calendarFolder(calendar.uid());
    if (folder.isEmpty()) {
        return calendarStoreError(
            CalendarStoreErrorNoSuchCalendar,
            QStringLiteral("The calendar \"%1\" does not exist.").arg(calendar.title()));
    }
    const QDir dir(folder);
    if (!dir.isReadable()) {
        return calendarStoreError(CalendarStoreErrorFolderUnreadable,
                                  QStringLiteral("The calendar folder \"%1\" cannot be read.").arg(folder));
    }
    QList<CalendarTask> tasks;
    QHash<QString, qsizetype> indexByUid;
    QList<QPair<QString, QString>> shadowed;  // path, uid
    const QStringList names = dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // Files go in name order. When a uid repeats, the file ranked first by p_isFollowedBefore
    // takes the slot of the first one seen, and the other is recorded as shadowed.
    for (const QString& name : names) {
        std::optional<CalendarTask> task = p_readTaskFile(dir.filePath(name), calendar.uid());
        if (!task) {
            if (skippedFiles) skippedFiles->append(dir.filePath(name));
            continue;
        }
        const auto known = indexByUid.constFind(task->uid());
        if (known == indexByUid.cend()) {
            indexByUid.insert(task->uid(), tasks.size());
            tasks.append(std::move(*task));
            continue;
        }
        CalendarTask& followed = tasks[*known];
        if (p_isFollowedBefore(task->filePath(), followed.filePath(), task->uid()))
            std::swap(*task, followed);
        shadowed.append({task->filePath(), task->uid()});
    }
    // Warned after the loop, since a later file may still displace the followed one; the followed
    // path is looked up only now.
    for (const auto& [path, uid] : std::as_const(shadowed))
        p_warnAboutShadowedFile(path, tasks[indexByUid.value(uid)].filePath(), uid);
    // Only the followed file of each uid enters the cache.
    for (const CalendarTask& task : std::as_const(tasks)) m_pathsByUid.insert(task.uid(), task.filePath());
    return tasks;
}

bool CalendarStore::p_isFollowedBefore(const QString& path, const QString& other, const QString& uid) {
    const auto rank = [&uid](const QString& filePath) {
        const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
        const QString name = filePath.mid(slash + 1);
        // Ranks by folder path first, then a file named exactly "<uid>.ics" before any other, then
        // by name. For uid ABC in one folder, "ABC.ics" is followed before "a.ics".
        return std::make_tuple(filePath.left(slash), name != uid + QStringLiteral(".ics"), name);
    };
    return rank(path) < rank(other);
}

void CalendarStore::p_warnAboutShadowedFile(const QString& path, const QString& followed,
                                            const QString& uid) {
    WarningLedger& ledger = WarningLedger::shared();
    {
        const std::lock_guard lock(ledger.mutex);
        const auto warned = ledger.shadowed.constFind(path);
        // One warning per pair of shadowed and followed path; if another file becomes followed, it
        // warns again.
        if (warned != ledger.shadowed.cend() && *warned == followed) return;
        ledger.shadowed.insert(path, followed);
    }
    logWithLevel(TDLogWarning, "WARNING",
                 "Left the calendar task file \"%@\" alone: it holds the UID %@ of \"%@\", which is followed",
                 path, uid, followed);
}

// The task in the file at the path, when it is the one with the uid.
std::optional<CalendarTask> CalendarStore::p_taskAt(const QString& path, const QString& uid) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
    // The calendar uid is the name of the folder holding the file.
    const QString calendarUid = QFileInfo(path).dir().dirName();
    std::optional<CalendarTask> task = p_readTaskFile(path, calendarUid);
    // The file may now hold another task, so a uid mismatch counts as not found and leaves the
    // cache alone.
    if (!task || task->uid() != uid) return std::nullopt;
    m_pathsByUid.insert(uid, path);
    return task;
}

std::optional<CalendarTask> CalendarStore::p_findTask(const QString& uid) {
    if (uid.isEmpty()) return std::nullopt;
    // Cheapest first: the cached path, then "<uid>.ics" in each calendar when the uid can name a
    // file. Last comes a full read of every calendar, which also refreshes the cache.
    if (std::optional<CalendarTask> task = p_taskAt(m_pathsByUid.value(uid), uid)) return task;
    const QList<Calendar> all = calendars();
    if (isFileNameSafe(uid)) {
        for (const Calendar& calendar : all) {
            const QString path =
                p_calendarFolder(calendar.uid()) + QLatin1Char('/') + uid + QStringLiteral(".ics");
            if (std::optional<CalendarTask> task = p_taskAt(path, uid)) return task;
        }
    }
    // Files named otherwise by other programs.
    for (const Calendar& calendar : all) {
        const Result<QList<CalendarTask>> tasks = tasksInCalendar(calendar);
        // A calendar that cannot be read is passed over.
        if (!tasks) continue;
        for (const CalendarTask& task : *tasks) {
            if (task.uid() == uid) return task;
        }
    }
    return std::nullopt;
}

std::optional<CalendarTask> CalendarStore::taskWithUid(const QString& uid) {
    return p_findTask(uid);
}

QString CalendarStore::p_newFilePath(const QString& folder, const QString& uid) const {
    if (isFileNameSafe(uid)) {
        const QString path = folder + QLatin1Char('/') + uid + QStringLiteral(".ics");
        // An existing file with that name is never overwritten; a random name is used instead.
        if (!QFileInfo::exists(path)) return path;
    }
    return folder + QLatin1Char('/') + newUid() + QStringLiteral(".ics");
}

Status CalendarStore::saveTask(CalendarTask& task, WriteDurability durability) {
    const QString folder = p_calendarFolder(task.calendarUid());
    if (folder.isEmpty()) {
        return calendarStoreError(
            CalendarStoreErrorNoSuchCalendar,
            QStringLiteral("The calendar \"%1\" does not exist.").arg(task.calendarUid()));
    }
    // The caller's task is replaced only after every step succeeds; the copy carries a new uid
    // when one is made.
    CalendarTask saving = task;
    // The source text as read. For a task found on disk it is replaced by the file's current text,
    // and the task's fields are then written into it with the current time.
    QByteArray base = task.m_source;
    QString oldPath;
    if (task.uid().isEmpty()) {
        saving.m_uid = newUid();
    } else if (std::optional<CalendarTask> onDisk = p_findTask(task.uid())) {
        // The file as it stands now, with whatever another program wrote since it was read.
        base = onDisk->m_source;
        oldPath = onDisk->m_filePath;
    } else if (QFileInfo::exists(task.filePath())) {
        return calendarStoreError(
            CalendarStoreErrorWriteFailed,
            QStringLiteral("The task file \"%1\" cannot be read now, so it is not overwritten.")
                .arg(task.filePath()));
    }
    // Otherwise the file is gone: it is written anew from what was read.

    const Result<QByteArray> data = saving.toICalendarData(base, TDClock::currentDateTime());
    if (!data) return data.error();
    // Parsing the data just made gives the caller the task as a later read would see it, and
    // rejects data that would not read back.
    Result<CalendarTask> written = CalendarTask::fromICalendarData(*data);
    if (!written) return written.error();

    // A task whose folder is unchanged keeps its file. Otherwise it gets a new path in the target
    // folder, and the old file is removed only after the new one is written, so a failed write
    // leaves the old file.
    const bool staysInFolder = !oldPath.isEmpty() && QFileInfo(oldPath).dir() == QDir(folder);
    const QString path = staysInFolder ? oldPath : p_newFilePath(folder, saving.m_uid);
    const Status status = writeAtomically(path, *data, durability);
    if (!status) return status;
    p_noteOwnWrite(path, saving.m_uid);
    if (!oldPath.isEmpty() && !staysInFolder) {
        // Moved to another calendar.
        if (QFile::remove(oldPath)) {
            syncFolderLogged(QFileInfo(oldPath).absolutePath());
            p_noteOwnRemoval(oldPath);
        } else {
            logWithLevel(TDLogWarning, "WARNING",
                         "Could not remove \"%@\" after moving its task to another calendar.", oldPath);
        }
    }

    // The stamp can only move later, to the new file's modification time.
    p_advanceDateStamp(*written, path);
    written->m_calendarUid = task.calendarUid();
    written->m_filePath = path;
    m_pathsByUid.insert(saving.m_uid, path);
    // The caller's task becomes the read-back version, with its calendar and path set.
    task = std::move(written).value();
    return {};
}

Status CalendarStore::removeTask(const CalendarTask& task) {
    // Located by uid rather than by the task's own path, so a file renamed or moved since it was
    // read is still the one removed.
    std::optional<CalendarTask> onDisk = p_findTask(task.uid());
    if (!onDisk) {
        return calendarStoreError(CalendarStoreErrorNoSuchTask,
                                  QStringLiteral("The calendar task \"%1\" does not exist.").arg(task.uid()));
    }
    const QString path = onDisk->filePath();
    QFile file(path);
    if (!file.remove()) {
        return calendarStoreError(
            CalendarStoreErrorRemoveFailed,
            QStringLiteral("Could not remove \"%1\": %2").arg(path, file.errorString()));
    }
    // Dropped from the snapshot as well, so the next check does not announce the removal as
    // external.
    syncFolderLogged(QFileInfo(path).absolutePath());
    m_pathsByUid.remove(task.uid());
    p_noteOwnRemoval(path);
    return {};
}

// A sync failure is rewrapped as a write error naming the folder.
Status CalendarStore::syncCalendarFolder(const QString& calendarUid) const {
    const QString folder = p_calendarFolder(calendarUid);
    if (folder.isEmpty()) {
        return calendarStoreError(CalendarStoreErrorNoSuchCalendar,
                                  QStringLiteral("The calendar \"%1\" does not exist.").arg(calendarUid));
    }
    const Status synced = syncFolder(folder);
    if (!synced.ok()) {
        return calendarStoreError(
            CalendarStoreErrorWriteFailed,
            QStringLiteral("Could not sync \"%1\": %2").arg(folder, synced.error().description));
    }
    return {};
}

// Records writes and removals made around the store as its own, so the next check does not
// announce them.
void CalendarStore::takeNoteOfWrites(const QList<CalendarTask>& written, const QStringList& removedPaths) {
    // Paths by uid are checked before use, so a removed one may stay.
    for (const QString& path : removedPaths) p_noteOwnRemoval(path);
    for (const CalendarTask& task : written) {
        // A task with no path is skipped.
        if (task.filePath().isEmpty()) continue;
        m_pathsByUid.insert(task.uid(), task.filePath());
        p_noteOwnWrite(task.filePath(), task.uid());
    }
}

void CalendarStore::p_advanceDateStamp(CalendarTask& task, const QString& path) {
    if (const std::optional<FileState> state = p_fileState(path)) p_advanceDateStamp(task, *state);
}

void CalendarStore::p_advanceDateStamp(CalendarTask& task, const FileState& state) {
    // Tools that leave LAST-MODIFIED alone still change the file: its time counts too.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(state.modifiedNanoseconds / 1000000, Qt::UTC);
    // Nanoseconds become milliseconds by division, so 5,250,000,000 ns gives 5,250 ms; the stamp
    // only ever moves later.
    if (!task.m_dateStamp.isValid() || modified > task.m_dateStamp) task.m_dateStamp = modified;
}

namespace {

// Named by the store's own members, whose state type is theirs alone.
template <typename State>
State fileStateOf(const struct stat& info) {
    // Both times are in nanoseconds since the epoch; the change time also moves on metadata
    // changes such as permissions.
    State state;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.changedNanoseconds = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return state;
}

}  // namespace

// fstat of the open descriptor describes the file actually read, even if the path is replaced
// meanwhile.
std::optional<CalendarStore::FileState> CalendarStore::p_openFileState(int descriptor) {
    struct stat info;
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) return std::nullopt;
    return fileStateOf<FileState>(info);
}

std::optional<CalendarStore::FileState> CalendarStore::p_fileState(const QString& path) {
    struct stat info;
    // Follows symlinks; a missing path gives none.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return fileStateOf<FileState>(info);
}

void CalendarStore::p_noteOwnWrite(const QString& path, const QString& uid) {
    // Before the first snapshot there is nothing to update; the baseline scan will take the file
    // in.
    if (!m_hasSnapshot) return;
    // The uid is stored with the new state, so the next scan finds the entry unchanged and does
    // not reread it.
    if (const std::optional<FileState> state = p_fileState(path))
        m_seenTasks.insert(path, SeenTask{*state, uid});
}

void CalendarStore::p_noteOwnRemoval(const QString& path) {
    // A path no longer in the snapshot is not listed as deleted by the next check.
    m_seenTasks.remove(path);
}

void CalendarStore::p_noteOwnCalendarChange() {
    if (m_hasSnapshot) m_seenCalendars = p_scanCalendars();
    if (m_watcher) p_updateWatchedFolders();
}

QHash<QString, CalendarStore::SeenTask> CalendarStore::p_scanTasks() {
    // Only *.ics files directly inside each calendar folder are scanned.
    QHash<QString, SeenTask> seen;
    const QStringList calendarNames = QDir(m_rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& calendarUid : calendarNames) {
        const QDir dir(m_rootPath + QLatin1Char('/') + calendarUid);
        const QStringList names = dir.entryList({QStringLiteral("*.ics")}, QDir::Files);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            const std::optional<FileState> state = p_fileState(path);
            if (!state) continue;
            const auto previous = m_seenTasks.constFind(path);
            // An unchanged state reuses the previous entry without rereading the file.
            if (previous != m_seenTasks.cend() && previous->state == *state) {
                seen.insert(path, *previous);
            } else if (std::optional<CalendarTask> task = p_readTaskFile(path, calendarUid)) {
                seen.insert(path, SeenTask{*state, task->uid()});
            } else if (previous != m_seenTasks.cend() && !previous->uid.isEmpty()) {
                // Unreadable for now (perhaps half written): counts as unchanged until it reads again, so
                // that a broken file never reads as a deleted task.
                seen.insert(path, *previous);
            } else {
                // An unreadable new file is kept with no uid, so it does not count as a task; once
                // it is written again its state changes and it is read.
                seen.insert(path, SeenTask{*state, QString()});
            }
        }
    }
    return seen;
}

QHash<QString, CalendarStore::FileState> CalendarStore::p_scanCalendars() const {
    QHash<QString, FileState> seen;
    const QStringList names = QDir(m_rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // Each folder is a key with an empty state, so adding or removing one changes the map;
        // metadata keys are "folder/displayname" and "folder/color".
        seen.insert(name, FileState{});
        for (const QString& metadata : {kDisplayNameFile, kColorFile}) {
            const QString path = name + QLatin1Char('/') + metadata;
            if (const std::optional<FileState> state = p_fileState(m_rootPath + QLatin1Char('/') + path))
                seen.insert(path, *state);
        }
    }
    return seen;
}

void CalendarStore::checkForExternalChanges() {
    QHash<QString, SeenTask> tasksNow = p_scanTasks();
    QHash<QString, FileState> calendarsNow = p_scanCalendars();
    const bool hadSnapshot = m_hasSnapshot;
    const bool calendarsChanged = calendarsNow != m_seenCalendars;
    // The old snapshot is kept for the comparison below; the new one is in place before any
    // signal.
    const QHash<QString, SeenTask> tasksBefore = std::exchange(m_seenTasks, std::move(tasksNow));
    m_seenCalendars = std::move(calendarsNow);
    m_hasSnapshot = true;
    if (m_watcher) p_updateWatchedFolders();

    // A uid counts as changed when the file followed for it changed.
    const auto followedByUid = [](const QHash<QString, SeenTask>& seen) {
        QHash<QString, QString> paths;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            if (it->uid.isEmpty()) continue;
            const auto known = paths.constFind(it->uid);
            if (known == paths.cend() || p_isFollowedBefore(it.key(), *known, it->uid))
                paths.insert(it->uid, it.key());
        }
        return paths;
    };
    const auto statesByUid = [](const QHash<QString, QString>& paths, const QHash<QString, SeenTask>& seen) {
        QHash<QString, FileState> states;
        for (auto it = paths.cbegin(); it != paths.cend(); ++it)
            states.insert(it.key(), seen.value(*it).state);
        return states;
    };
    // For each uid, the path of the followed file among the snapshot's entries with a uid, by the
    // same ranking as tasksInCalendar.
    const QHash<QString, QString> followed = followedByUid(m_seenTasks);
    // The cache follows the fresh scan, even on the first call.
    for (auto it = followed.cbegin(); it != followed.cend(); ++it) m_pathsByUid.insert(it.key(), *it);
    // The first call only takes the baseline and announces nothing.
    if (!hadSnapshot) return;

    const QHash<QString, FileState> before = statesByUid(followedByUid(tasksBefore), tasksBefore);
    const QHash<QString, FileState> after = statesByUid(followed, m_seenTasks);
    QStringList inserted, updated, deleted;
    // A uid is inserted when new, and updated when its followed file's state differs, including
    // when another file takes over. It is deleted when no file in the snapshot holds it. Example:
    // a sync tool rewriting X.ics changes its modification time, so X is listed as updated.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend())
            inserted.append(it.key());
        else if (*old != it.value())
            updated.append(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key())) deleted.append(it.key());
    }
    // Calendars are announced even when no task changed; the uid lists are sorted before the task
    // signal.
    if (calendarsChanged) Q_EMIT calendarsChangedExternally();
    if (inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty()) return;
    inserted.sort();
    updated.sort();
    deleted.sort();
    Q_EMIT tasksChangedExternally(inserted, updated, deleted);
}

void CalendarStore::setWatchingForChanges(bool watching) {
    // Turning it on or off twice does nothing. Turning it off deletes the watcher and timer but
    // keeps the snapshot.
    if (watching == (m_watcher != nullptr)) return;
    if (!watching) {
        delete m_watcher;
        delete m_checkTimer;
        m_watcher = nullptr;
        m_checkTimer = nullptr;
        return;
    }
    QDir().mkpath(m_rootPath);  // a folder that does not exist cannot be watched
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    // Each folder change restarts the single-shot timer, so a burst ends in one check 250 ms after
    // its last change.
    m_checkTimer->setInterval(kCheckDelayMilliseconds);
    connect(m_checkTimer, &QTimer::timeout, this, [this] {
        // While checks are held, the check is only marked as waiting for releaseChecks.
        if (m_checkHolds > 0)
            m_checkWaiting = true;
        else
            checkForExternalChanges();
    });
    m_watcher = new QFileSystemWatcher(this);
    // Folders only: files renamed into place, added or removed show there. A file rewritten in place is
    // noticed with the next change of its folder.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_checkTimer, qOverload<>(&QTimer::start));
    // An existing snapshot is kept and only the watched folders are refreshed; otherwise the
    // baseline is taken now.
    if (m_hasSnapshot)
        p_updateWatchedFolders();
    else
        checkForExternalChanges();
}

void CalendarStore::holdChecks() {
    // Holds nest: checks resume only when every hold is released.
    ++m_checkHolds;
}

void CalendarStore::releaseChecks() {
    // A release without a hold is ignored. The last release restarts the timer only if a check was
    // put off; if watching has stopped by then, the waiting check is dropped.
    if (m_checkHolds == 0 || --m_checkHolds > 0 || !m_checkWaiting) return;
    m_checkWaiting = false;
    if (m_checkTimer) m_checkTimer->start();
}

void CalendarStore::p_updateWatchedFolders() {
    // Watches the root, to see calendars added or removed, and each calendar folder; only the
    // difference from what is already watched is removed or added.
    QStringList wanted{m_rootPath};
    const QStringList names = QDir(m_rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) wanted.append(m_rootPath + QLatin1Char('/') + name);
    const QStringList watched = m_watcher->directories();
    QStringList toRemove;
    for (const QString& path : watched) {
        if (!wanted.contains(path)) toRemove.append(path);
    }
    if (!toRemove.isEmpty()) m_watcher->removePaths(toRemove);
    QStringList toAdd;
    for (const QString& path : wanted) {
        if (!watched.contains(path)) toAdd.append(path);
    }
    if (!toAdd.isEmpty()) m_watcher->addPaths(toAdd);
}

}  // namespace platform
