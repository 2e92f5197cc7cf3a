/*
 * Judges, on the main thread, whose news each sync start or finish notification carries. It
 * re-emits the open library's news as signals and keeps other libraries' errors by package. The
 * constructor's observers post each notification to this object with a queued call, so the private
 * handlers run on its thread. libraryDidBegin and libraryWillEnd must bracket each library:
 * m_libraryEnding makes every named sync foreign while one closes, and a kept error moves from
 * m_kept into m_keptUntilFirstSync when its library opens again.
 */
#include "app/sync_news.h"

#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/object_id.h"
#include "store/library_manager.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_sync_operation.h"

#include <QFileInfo>

namespace {
// Absolute paths make the key, so a relative spelling of the open package still matches it and its
// kept error.
QString packageKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
}  // namespace

TDSyncNews::TDSyncNews(TDLibraryManager& manager, QObject* parent) : QObject(parent), m_manager(manager) {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Posted on the sync's thread; judged on the main thread, where libraries begin and end.
    center.addObserver(this, TDSyncWillStart, nullptr, [this](const platform::Notification& notification) {
        // The userInfo is copied into the lambda because the handler runs later, on this object's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, info = notification.userInfo] { p_syncWillStart(info); }, Qt::QueuedConnection);
    });
    center.addObserver(this, TDSyncDidFinish, nullptr, [this](const platform::Notification& notification) {
        QMetaObject::invokeMethod(
            this, [this, info = notification.userInfo] { p_syncDidFinish(info); }, Qt::QueuedConnection);
    });
}

TDSyncNews::~TDSyncNews() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void TDSyncNews::libraryDidBegin() {
    m_libraryEnding = false;
    // An error kept while this library last closed leaves m_kept here; only the outcome of its
    // first sync decides it.
    const auto kept = m_kept.constFind(packageKey(m_manager.libraryPath()));
    if (kept == m_kept.constEnd()) return;
    m_keptUntilFirstSync = *kept;
    m_kept.erase(kept);
    logWithLevel(TDLogInfo, "INFO", "A sync error kept for this library waits for its first sync: %@",
                 m_keptUntilFirstSync->description);
}

void TDSyncNews::libraryWillEnd() {
    m_libraryEnding = true;
    // Not yet told by a sync: still the library's, kept as it was.
    if (m_keptUntilFirstSync && m_manager.library())
        m_kept.insert(packageKey(m_manager.libraryPath()), *m_keptUntilFirstSync);
    m_keptUntilFirstSync.reset();
}

bool TDSyncNews::belongsToOpenLibrary(const QString& packagePath) const {
    // While a library ends, every sync is foreign, even one naming that same library or naming
    // none.
    if (m_libraryEnding) return false;
    if (packagePath.isEmpty()) return true;
    return m_manager.library() && packageKey(packagePath) == packageKey(m_manager.libraryPath());
}

void TDSyncNews::keep(const QString& packagePath, const TDError& error) {
    logWithLevel(TDLogWarning, "WARNING",
                 "A sync of the library at '%@' failed after that library began to close; kept for its next "
                 "opening: %@",
                 packagePath, error.detailedDescription());
    m_kept.insert(packageKey(packagePath), error);
}

bool TDSyncNews::isOpenLibrarysError(const TDError& error) {
    const QString library = error.userInfo.value(TDSyncLibraryPathKey).toString();
    // An error naming a package that is not open, or naming any package while the open library
    // ends, is kept; an error naming none is treated as actionable here.
    if (library.isEmpty() || belongsToOpenLibrary(library)) return true;
    keep(library, error);
    return false;
}

bool TDSyncNews::hasKept(const QString& packagePath) const {
    return m_kept.contains(packageKey(packagePath));
}

void TDSyncNews::p_syncWillStart(const QVariantMap& userInfo) {
    if (belongsToOpenLibrary(userInfo.value(TDSyncLibraryPathKey).toString())) Q_EMIT syncWillStart();
}

void TDSyncNews::p_syncDidFinish(const QVariantMap& userInfo) {
    const QVariant error = userInfo.value(TDSyncError);
    const std::optional<TDError> failure =
        error.canConvert<TDError>() ? std::optional<TDError>(error.value<TDError>()) : std::nullopt;
    const QString library = userInfo.value(TDSyncLibraryPathKey).toString();
    // Another library's news: its error waits for it, its skipped objects are not in this one.
    if (!belongsToOpenLibrary(library)) {
        // A sync naming no package can only reach this branch while a library ends, so its error
        // is kept under that ending library's path.
        if (failure) keep(library.isEmpty() ? m_manager.libraryPath() : library, *failure);
        return;
    }
    if (m_keptUntilFirstSync) {
        logWithLevel(
            TDLogInfo, "INFO", "The sync error kept for this library is dropped: %@",
            failure ? QStringLiteral("its first sync failed on its own") : QStringLiteral("it synced"));
        m_keptUntilFirstSync.reset();
    }
    QStringList skipped;
    // Skipped objects leave as URI strings; a missing entry gives an empty list.
    const auto ids = userInfo.value(QStringLiteral("skippedObjectIDs")).value<QList<platform::ObjectID>>();
    for (const platform::ObjectID& id : ids) skipped << id.uriString();
    Q_EMIT syncDidFinish(failure, skipped);
}
