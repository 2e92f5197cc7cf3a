#pragma once

#include "platform/base/error.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class TDLibraryManager;

// The one owner of a sync's news. A sync runs on its own thread and may end after its library began
// to close or another opened, so whose news they are is judged here, once, on the main thread, by the
// package the sync names: the open library's are told through the signals below; another library's
// error is logged and kept by value for that library (its journal keeps what was not sent). A kept error
// is never shown as it stands: the library's first sync after it opens again tells whether it is still
// true, and drops it either way. The library's beginning and end tell it which library is open.
class TDSyncNews final : public QObject {
    Q_OBJECT
public:
    explicit TDSyncNews(TDLibraryManager& manager, QObject* parent = nullptr);
    ~TDSyncNews() override;

    // The open library has loaded: news naming its package are its own from now on.
    void libraryDidBegin();
    // The open library is about to end: its news arriving from now on are kept for it.
    void libraryWillEnd();

    // Whether news of a sync of the package belong to the library open now: it is loaded and not
    // ending. A sync that names no package is taken for the open library's while none is ending.
    bool belongsToOpenLibrary(const QString& packagePath) const;
    // The error of a sync of a library that is not open now: logged, and kept for its next opening.
    void keep(const QString& packagePath, const TDError& error);
    // Whether a sync error may still be acted on: it is the open library's (or names none). Another
    // library's is kept for it.
    bool isOpenLibrarysError(const TDError& error);
    bool hasKept(const QString& packagePath) const;

Q_SIGNALS:
    // A sync of the open library has started; on the main thread.
    void syncWillStart();
    // A sync of the open library has finished, with its error, if any, and the objects it skipped (as
    // URIs); on the main thread.
    void syncDidFinish(const std::optional<TDError>& error, const QStringList& skippedObjectIDs);

private:
    void p_syncWillStart(const QVariantMap& userInfo);
    void p_syncDidFinish(const QVariantMap& userInfo);

    TDLibraryManager& m_manager;
    bool m_libraryEnding = false;
    QHash<QString, TDError> m_kept;
    // The error kept for the open library when it opened, until its first sync tells.
    std::optional<TDError> m_keptUntilFirstSync;
};
