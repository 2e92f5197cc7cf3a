#include "store/library_package_watcher.h"

#include "foundation/error_sink.h"
#include "language/date_additions.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/files/file_error.h"
#include "platform/files/file_lock.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_opening_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>

#include <cerrno>

TDLibraryPackageWatcher::TDLibraryPackageWatcher(const QString& packagePath, const platform::FileLock& lock,
                                                 platform::PersistentStoreCoordinator& store,
                                                 TDErrorSink& errors, QObject* parent)
    : QObject(parent),
      m_packagePath(packagePath),
      m_storePath(store.storePath()),
      m_lock(lock),
      m_store(store),
      m_errors(errors),
      m_fileSystemWatcher(new QFileSystemWatcher(this)) {
    // The folder above tells of the package being renamed or moved away; the package itself of being
    // deleted (its entries go first). Both also tell of every ordinary change, which costs a look.
    const QStringList watched{m_packagePath, QFileInfo(m_packagePath).absolutePath()};
    if (!m_fileSystemWatcher->addPaths(watched).isEmpty())
        logWithLevel(TDLogWarning, "WARNING",
                     "Could not watch the library at '%@'; a move is noticed at saving", m_packagePath);
    connect(m_fileSystemWatcher, &QFileSystemWatcher::directoryChanged, this,
            &TDLibraryPackageWatcher::check);
}

void TDLibraryPackageWatcher::check() {
    // A package moved away may find another store put at its old path, which the store refuses to
    // write over until its own is kept aside.
    const QPointer<TDLibraryPackageWatcher> alive(this);
    p_noticeIfPackageGone();
    if (alive) p_noticeIfStoreReplaced();
}

QString TDLibraryPackageWatcher::openStorePackagePath() const {
    if (m_storeReplaced) return QFileInfo(m_store.storePath()).absolutePath();
    const QString movedTo = p_movedTo();
    return movedTo.isEmpty() ? m_packagePath : movedTo;
}

bool TDLibraryPackageWatcher::writesIntoOpenStorePackage() const {
    // A package moved whole takes its own files with its store: the options written at the end (the
    // tabs, the window) are those its next opening finds there.
    return writesIntoPackage() || m_storeKeptAside || (!m_storeReplaced && !p_movedTo().isEmpty());
}

QString TDLibraryPackageWatcher::packagePathNow() const {
    return openStorePackagePath();
}

QString TDLibraryPackageWatcher::p_movedTo() const {
    if (!m_packageGone) return {};
    const QString lockNow = m_lock.currentPath();
    return lockNow.isEmpty() ? QString() : QFileInfo(lockNow).absolutePath();
}

bool TDLibraryPackageWatcher::p_noticeIfPackageGone() {
    if (m_packageGone || m_lock.isAtItsPath()) return m_packageGone;
    m_packageGone = true;
    // The store's open file follows the package; the lock file, in the same folder, tells where it is.
    const QString lockNow = m_lock.currentPath();
    const QString now = lockNow.isEmpty() ? QString() : QFileInfo(lockNow).absolutePath();
    if (now.isEmpty())
        logWithLevel(TDLogError, "ERROR", "The library at '%@' was deleted or moved out of reach while open",
                     m_packagePath);
    else
        logWithLevel(TDLogError, "ERROR", "The library at '%@' was moved to '%@' while open", m_packagePath,
                     now);
    // Its errors name the store where it is.
    if (!now.isEmpty())
        m_store.storeFileWasMovedTo(QDir(now).filePath(QDir(m_packagePath).relativeFilePath(m_storePath)));
    Q_EMIT packageLost();
    m_errors.handleError(TDLibraryMovedError(m_packagePath, now), QString());
    return true;
}

bool TDLibraryPackageWatcher::p_noticeIfStoreReplaced() {
    if (m_storeReplaced || !m_store.isStoreFileReplaced()) return m_storeReplaced;
    m_storeReplaced = true;
    // Beside the package, as a package of its own that Ordello opens: inside it a file syncing tool
    // would take it for one of the library's own files.
    const QFileInfo package(m_packagePath);
    const QString aside = package.dir().filePath(QStringLiteral("%1 (kept %2).%3")
                                                     .arg(package.completeBaseName(),
                                                          dates::timeStampString(TDClock::currentDateTime()),
                                                          package.suffix()));
    Status kept = QDir().mkpath(aside)
                      ? Status()
                      : platform::posixError(errno, QStringLiteral("Could not create \"%1\".").arg(aside));
    if (kept.ok()) kept = m_store.moveStoreAside(QDir(aside).filePath(QFileInfo(m_storePath).fileName()));
    m_storeKeptAside = kept.ok();
    if (kept.ok())
        logWithLevel(TDLogError, "ERROR",
                     "The library store at '%@' was replaced by another file while open; the store it had "
                     "open, with every save, is kept in '%@', and the changes go on being saved there",
                     m_storePath, aside);
    else
        logWithLevel(TDLogError, "ERROR",
                     "The library store at '%@' was replaced by another file while open, and could not be "
                     "kept in '%@': %@",
                     m_storePath, aside, kept.error().detailedDescription());
    Q_EMIT packageLost();
    m_errors.handleError(TDLibraryStoreReplacedError(m_storePath, kept.ok() ? aside : QString()), QString());
    return true;
}
