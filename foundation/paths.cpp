/*
 * Works out the program's folders: the application-support folder, the system's shared data
 * folders and private temporary folders. Temporary folders go through privateFolder, which creates
 * a folder with mode 0700 and then uses lstat to check that what stands there is a real folder
 * owned by this user and closed to everyone else. temporaryDirectoryForAtomicWriteToDirectory runs
 * that check up to twice: it prefers the runtime or system temporary folder, and when that folder
 * is on another device or refused, it turns to a hidden folder beside the target.
 */
#include "foundation/paths.h"

#include "platform/base/log.h"
#include "platform/files/file_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBundleIdentifier = QStringLiteral("com.vantorel.Ordello");

TDError unsafeFolderError(const QString& path, const QString& why) {
    return TDError::make(TDErrorUnsafeTemporaryFolder,
                         QStringLiteral("The temporary folder \"%1\" %2.").arg(path, why),
                         QStringLiteral("Remove it, or set XDG_RUNTIME_DIR to a folder only you can use."));
}

// Makes the folder with mode 0700 when missing. Others may create names in a shared temporary folder,
// so an existing one is used only when it is a real folder of this user that no one else can enter.
Result<QString> privateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is let through because the folder may already exist; the checks below decide whether
    // it can be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return platform::posixError(
            errno, QStringLiteral("Could not create the temporary folder \"%1\".").arg(path));
    struct stat info {};
    // lstat rather than stat, so a symbolic link is seen as a link and refused instead of being
    // followed.
    if (::lstat(name.constData(), &info) != 0)
        return platform::posixError(
            errno, QStringLiteral("Could not look at the temporary folder \"%1\".").arg(path));
    if (S_ISLNK(info.st_mode)) return unsafeFolderError(path, QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(info.st_mode)) return unsafeFolderError(path, QStringLiteral("is not a folder"));
    if (info.st_uid != ::geteuid()) return unsafeFolderError(path, QStringLiteral("belongs to another user"));
    // Any group or other permission bit refuses the folder: mode 0750 gives the message "open to
    // other users (mode 750)".
    if ((info.st_mode & 077) != 0)
        return unsafeFolderError(path, QStringLiteral("is open to other users (mode %1)")
                                           .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return path;
}

bool onDevice(const QString& path, dev_t device) {
    struct stat info {};
    // Compares device ids, because a rename cannot move an item across devices.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == device;
}

}  // namespace

QString applicationName() {
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty()) return name;
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString applicationSupportPath() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With no writable data location, a folder under the system temporary folder stands in.
    if (path.isEmpty()) path = QDir::tempPath() + QStringLiteral("/Ordello");
    // Permissions are set only on a folder this call created, so an existing folder keeps its
    // mode.
    if (!QDir(path).exists() && QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString localLibraryFolder() {
    // The first location is the user's own data folder; the system's shared ones follow it.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Returns the first entry that differs from the writable location, and empty when the list
    // holds nothing else.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (folder != own) return folder;
    return {};
}

QString applicationSupportFolder(const QString& name) {
    const QString folder = localLibraryFolder();
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(name.isEmpty() ? applicationName() : name);
}

QString unitTestApplicationSupportPath() {
    return QDir::tempPath() + QStringLiteral("/ODL-UnitTest-Application-Support");
}

bool isRunningUnitTests() {
    // Only the exact value "1" counts; any other value, or none, means this is not a test run.
    return qEnvironmentVariable("ORDELLO_TESTING") == QLatin1String("1");
}

bool isSandboxed() {
    const QStringList parts = QDir::cleanPath(applicationSupportPath()).split(QLatin1Char('/'));
    // The path is cleaned first, so doubled or trailing slashes add no empty parts between ".var"
    // and "app".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == QLatin1String(".var") && parts[i + 1] == QLatin1String("app")) return true;
    }
    return false;
}

Result<QString> temporaryDirectoryPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Inside XDG_RUNTIME_DIR the name needs no user id, because that folder already belongs to one
    // user; in the shared temporary folder, the effective user id keeps each user's folder apart.
    if (!runtime.isEmpty()) return privateFolder(QDir(runtime).filePath(kBundleIdentifier));
    return privateFolder(
        QDir(QDir::tempPath()).filePath(kBundleIdentifier + QLatin1Char('-') + QString::number(::geteuid())));
}

QString temporaryDirectoryForAtomicWriteToDirectory(const QString& folder) {
    struct stat target {};
    // Both checks must pass, and stat also supplies the device id that is compared below.
    if (!QFileInfo(folder).isDir() || ::stat(QFile::encodeName(folder).constData(), &target) != 0) return {};
    const Result<QString> temporary = temporaryDirectoryPath();
    if (temporary && onDevice(*temporary, target.st_dev)) return *temporary;
    // The temporary folder is on another volume (often a tmpfs) or refused: use a hidden folder beside
    // the target instead.
    const Result<QString> beside = privateFolder(QDir(folder).absoluteFilePath(
        QStringLiteral(".") + kBundleIdentifier + QStringLiteral(".temporary")));
    // The folder beside the target is used only when it too is on the target's device.
    if (beside && onDevice(*beside, target.st_dev)) return *beside;
    // A private folder on another device is still returned rather than nothing.
    if (temporary) return *temporary;
    // This line is reached only when temporary failed. If the folder beside the target was made
    // but is on another device, temporary's error is the one reported; otherwise the error of the
    // folder beside the target is reported.
    const TDError& refused = beside ? temporary.error() : beside.error();
    logWithLevel(TDLogError, "ERROR", "No temporary folder for writing into \"%@\": %@", folder,
                 refused.description);
    return {};
}
