#pragma once

#include "platform/base/error.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class TDLibraryManager;

// Which library the news of a sync belong to. A sync runs on its own thread and may end after its
// library began to close or another opened: its error is then that library's alone, logged and kept
// for its next opening in this run (its journal keeps what was not sent), never told as the open one's.
// Lives on the main thread.
class TDSyncOwnership final : public QObject {
    Q_OBJECT
public:
    explicit TDSyncOwnership(TDLibraryManager& manager, QObject* parent = nullptr);

    // Whether news of a sync of the package belong to the library open now: it is loaded and not
    // closing. A sync that names no package is taken for the open library's while none is closing.
    bool belongsToOpenLibrary(const QString& packagePath) const;
    // The error of a sync of a library that is not open now: logged, and kept for its next opening.
    void keep(const QString& packagePath, const TDError& error);
    // The error kept for the package, once.
    std::optional<TDError> takeKept(const QString& packagePath);

private:
    TDLibraryManager& m_manager;
    bool m_libraryEnding = false;
    QHash<QString, TDError> m_kept;
};
