/*
 * Tracks, from the library manager's signals, whether the open library is ending. It keeps sync
 * errors of libraries that are not open under their absolute package path until takeKept hands
 * each one out. The flag turns true when the active library will change or close, and false when
 * one loads or a change yields a library.
 */
#include "app/sync_ownership.h"

#include "platform/base/log.h"
#include "store/library_manager.h"

#include <QFileInfo>

namespace {
QString packageKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}
}  // namespace

TDSyncOwnership::TDSyncOwnership(TDLibraryManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager) {
    connect(&m_manager, &TDLibraryManager::activeLibraryWillChange, this, [this] { m_libraryEnding = true; });
    connect(&m_manager, &TDLibraryManager::libraryWillClose, this, [this] { m_libraryEnding = true; });
    connect(&m_manager, &TDLibraryManager::libraryDidLoad, this, [this] { m_libraryEnding = false; });
    // A replacement that failed leaves the library it was to replace open.
    connect(&m_manager, &TDLibraryManager::activeLibraryDidChange, this, [this](TDLibrary* library) {
        // A null library leaves the flag set, so named syncs stay foreign until a library loads.
        if (library) m_libraryEnding = false;
    });
}

bool TDSyncOwnership::belongsToOpenLibrary(const QString& packagePath) const {
    if (m_libraryEnding) return false;
    if (packagePath.isEmpty()) return true;
    return m_manager.library() && packageKey(packagePath) == packageKey(m_manager.libraryPath());
}

void TDSyncOwnership::keep(const QString& packagePath, const TDError& error) {
    logWithLevel(TDLogWarning, "WARNING",
                 "A sync of the library at '%@' failed after that library began to close; kept for its next "
                 "opening: %@",
                 packagePath, error.detailedDescription());
    m_kept.insert(packageKey(packagePath), error);
}

std::optional<TDError> TDSyncOwnership::takeKept(const QString& packagePath) {
    const auto found = m_kept.constFind(packageKey(packagePath));
    if (found == m_kept.constEnd()) return std::nullopt;
    // The error is copied out before the erase; a second call for the same package gets nullopt.
    TDError kept = *found;
    m_kept.erase(found);
    return kept;
}
