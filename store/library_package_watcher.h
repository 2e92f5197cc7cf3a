#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class TDErrorSink;

namespace platform {
class FileLock;
class PersistentStoreCoordinator;
}  // namespace platform

// Whether the open library's package is still the one it opened: not moved away or deleted (its held
// lock file is still at its path), and its store file not replaced by another (a copy renamed over it,
// as file syncing does). Looks on the file system's news of the package and of the folder above it, and
// whenever asked (before each save). Each loss is told once through the error sink. A package gone is
// told with its new place when that can be told; the store's own saves follow it. For a replaced store,
// the store it has open, with every save, is first copied into a package of its own beside this one,
// "<name> (kept <time>).<suffix>", where the saves go on; the other file is left as it is. Made for one
// open library, whose lock and store outlive it.
class TDLibraryPackageWatcher final : public QObject {
    Q_OBJECT
public:
    TDLibraryPackageWatcher(const QString& packagePath, const platform::FileLock& lock,
                            platform::PersistentStoreCoordinator& store, TDErrorSink& errors,
                            QObject* parent = nullptr);

    // Looks now and tells what is newly lost. Telling may close the library, and end this watcher,
    // before it returns.
    void check();
    bool isPackageGone() const { return m_packageGone; }
    bool isStoreReplaced() const { return m_storeReplaced; }
    // Whatever stands at the package's path once it is gone or its store replaced is not this library's.
    bool writesIntoPackage() const { return !m_packageGone && !m_storeReplaced; }
    // The package of the store the library is saved into: its own, or the one its store was kept in.
    QString openStorePackagePath() const;
    // Whether the library's own files (its Info.plist, options and backups) go with its saves into that
    // package: its own while it is in place or where it was moved to, the kept copy once the store went
    // on there, which makes it a whole library; none into a package deleted or out of reach, or a store
    // that could not be kept.
    bool writesIntoOpenStorePackage() const;
    // Where the library is now: its package, where that was moved to when that can be told, or the
    // kept copy its store went on in.
    QString packagePathNow() const;

Q_SIGNALS:
    // Just before a loss is told: what writes into the package on its own lets go of it now.
    void packageLost();

private:
    // Where the package was moved to, told by the lock file it holds, which goes with it however often
    // it moves; empty while it is in place, or when it was deleted or moved out of reach.
    QString p_movedTo() const;
    // Whether the package is gone from its path; the first time it is found gone the person is told.
    bool p_noticeIfPackageGone();
    // Whether the store file at its path is another than the one open; the first time it is found so,
    // the open store is kept aside and the person is told.
    bool p_noticeIfStoreReplaced();

    const QString m_packagePath;
    // The store's path in the package, as it was opened; the store's own path follows it aside.
    const QString m_storePath;
    const platform::FileLock& m_lock;
    platform::PersistentStoreCoordinator& m_store;
    TDErrorSink& m_errors;
    QFileSystemWatcher* m_fileSystemWatcher = nullptr;
    bool m_packageGone = false;
    bool m_storeReplaced = false;
    bool m_storeKeptAside = false;
};
