/*
 * Tests where the application puts its shared, per-user and temporary folders, as driven by the
 * XDG environment variables, which each test points under its own temporary folder and then
 * restores. temporaryDirectoryPath takes the temporary folder from XDG_RUNTIME_DIR, or else
 * TMPDIR, and requires a real folder owned by the user with mode 700. Anything else at that name
 * is refused with an unsafe-temporary-folder error and left untouched.
 * temporaryDirectoryForAtomicWriteToDirectory picks a folder on the target's volume, falling back
 * to a private folder beside the target when the temporary one is refused.
 */
#include "foundation/paths.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using PathsTest = testsupport::TempFoldersTest;

TEST_F(PathsTest, SharedFoldersAreTheFirstOfTheSystemsDataFolders) {
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QString first = tempPath() + QStringLiteral("/share");
    // Only the first entry of the list becomes the shared folder; with no name given,
    // applicationSupportFolder uses the application's name.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(first + QStringLiteral(":/usr/share")));
    EXPECT_EQ(localLibraryFolder(), first);
    EXPECT_EQ(applicationSupportFolder(QStringLiteral("Helper")), first + QStringLiteral("/Helper"));
    EXPECT_EQ(applicationSupportFolder(), first + QLatin1Char('/') + applicationName());
    // A null saved value means the variable was unset before, so it is unset again rather than set
    // to empty.
    if (dataDirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
    else
        qputenv("XDG_DATA_DIRS", dataDirs);
}

TEST_F(PathsTest, SandboxedOnlyWhenTheDataFolderIsAPerApplicationOne) {
    EXPECT_FALSE(isSandboxed());
    // A data folder under .var/app/<identifier>/data marks a per-application data home, and the
    // application support path then lies inside it.
    const QString flatpakData = tempPath() + QStringLiteral("/.var/app/com.vantorel.Ordello/data");
    QDir().mkpath(flatpakData);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(flatpakData));
    EXPECT_TRUE(isSandboxed());
    EXPECT_TRUE(applicationSupportPath().startsWith(flatpakData));
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST_F(PathsTest, TemporaryFolderForAtomicWritesIsOnTheTargetsVolume) {
    // A target folder that does not exist gives an empty string.
    EXPECT_EQ(temporaryDirectoryForAtomicWriteToDirectory(tempPath() + QStringLiteral("/missing")),
              QString());

    const QString folder = applicationSupportPath();
    const QString temporary = temporaryDirectoryForAtomicWriteToDirectory(folder);
    ASSERT_TRUE(QFileInfo(temporary).isDir());
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(temporary).constData(), &b), 0);
    // The same device number means a file written in the temporary folder can be renamed onto the
    // target without crossing volumes.
    EXPECT_EQ(a.st_dev, b.st_dev);
}

QFileDevice::Permissions ownerOnly() {
    // Qt sets the User flags alongside the Owner flags when the current user owns the file, so a
    // mode 700 folder reads back as all six flags.
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser | QFileDevice::ExeUser;
}

TEST_F(PathsTest, TheTemporaryFolderIsPrivateToTheUser) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The test environment points XDG_RUNTIME_DIR into the test's own temporary folder.
    ASSERT_TRUE(runtime.startsWith(tempPath()));
    const Result<QString> inRuntime = temporaryDirectoryPath();
    ASSERT_TRUE(inRuntime.ok()) << inRuntime.error().description.toStdString();
    EXPECT_EQ(*inRuntime, runtime + QStringLiteral("/com.vantorel.Ordello"));
    EXPECT_TRUE(QFileInfo(*inRuntime).isDir());
    EXPECT_EQ(QFile::permissions(*inRuntime), ownerOnly());
    EXPECT_EQ(temporaryDirectoryPath().value(), *inRuntime);  // the second time it is there already

    const QByteArray temporary = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tempPath()));
    const Result<QString> inTemporary = temporaryDirectoryPath();
    // Both variables are restored before the asserts, so a failing assert does not leave them
    // changed for later tests.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", temporary);
    ASSERT_TRUE(inTemporary.ok()) << inTemporary.error().description.toStdString();
    EXPECT_EQ(*inTemporary,
              tempPath() + QStringLiteral("/com.vantorel.Ordello-") + QString::number(::geteuid()));
    EXPECT_EQ(QFile::permissions(*inTemporary), ownerOnly());
}

// Where a library made without a path goes in a test is the test's own: the test processes run side by
// side, and what one test leaves there must not reach another.
TEST_F(PathsTest, TheUnitTestApplicationSupportIsTheTestsOwn) {
    ASSERT_TRUE(isRunningUnitTests());
    EXPECT_TRUE(unitTestApplicationSupportPath().startsWith(tempPath() + QLatin1Char('/')))
        << unitTestApplicationSupportPath().toStdString();
}

// Whatever someone else left at the folder's name is refused, and left as it was.
TEST_F(PathsTest, AnUnsafeTemporaryFolderIsRefused) {
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.vantorel.Ordello");
    const QString elsewhere = tempPath() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, ownerOnly()));
    const struct {
        const char* what;
        std::function<bool()> arrange;
        const char* why;
        // Only a case marked this way may fail to arrange, which happens when the test is not run
        // as the superuser.
        bool needsSuperuser = false;
    } cases[] = {
        {"a symbolic link to a private folder", [&] { return QFile::link(elsewhere, path); },
         "is a symbolic link"},
        {"a file",
         [&] {
             QFile file(path);
             return file.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
        {"a folder others may enter", [&] { return ::mkdir(QFile::encodeName(path).constData(), 0755) == 0; },
         "is open to other users (mode 755)"},
        {"a folder anyone may write into",
         [&] {
             // mkdir's mode is reduced by the umask, so 777 is set afterwards with chmod.
             return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
                    ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
         },
         "is open to other users (mode 777)"},
        {"another user's folder",
         [&] {
             // Only the superuser can give a folder away.
             return ::geteuid() == 0 && ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
         },
         "belongs to another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.arrange()) {
            // rmdir clears a folder left by an arrangement that failed halfway, such as a refused
            // chown.
            QDir().rmdir(path);
            EXPECT_TRUE(c.needsSuperuser) << "could not arrange the case";
            continue;
        }
        struct stat before {};
        // lstat does not follow links, so the mode and owner of the link or folder itself are
        // compared before and after.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        const Result<QString> refused = temporaryDirectoryPath();
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().isInDomain(TDErrorUnsafeTemporaryFolder));
        EXPECT_EQ(refused.error().description,
                  QStringLiteral("The temporary folder \"%1\" %2.").arg(path, QString::fromLatin1(c.why)));
        EXPECT_FALSE(refused.error().recoverySuggestion.isEmpty());
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // Each case frees the name for the next one: files and links go with remove, folders with
        // rmdir.
        ASSERT_TRUE(QFile::remove(path) || QDir().rmdir(path));
    }
    // The link's target survives, so refusing a link never deletes what it points to.
    EXPECT_TRUE(QFileInfo(elsewhere).isDir());
}

// With the temporary folder refused, atomic writes go beside their target, and nowhere when that place
// is unsafe as well.
TEST_F(PathsTest, AtomicWritesNeverUseARefusedTemporaryFolder) {
    const QString refused = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.vantorel.Ordello");
    // A link at the temporary folder's name makes temporaryDirectoryPath refuse it.
    ASSERT_TRUE(QFile::link(tempPath(), refused));
    const QString folder = tempPath() + QStringLiteral("/target");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString beside = folder + QStringLiteral("/.com.vantorel.Ordello.temporary");
    // The fallback is a hidden folder inside the target, created with owner-only permissions.
    EXPECT_EQ(temporaryDirectoryForAtomicWriteToDirectory(folder), beside);
    EXPECT_EQ(QFile::permissions(beside), ownerOnly());

    ASSERT_TRUE(QDir().rmdir(beside));
    // Replacing that folder with a link makes it unsafe as well, so no folder is returned and an
    // error is logged.
    ASSERT_TRUE(QFile::link(tempPath(), beside));
    testing::internal::CaptureStderr();
    EXPECT_EQ(temporaryDirectoryForAtomicWriteToDirectory(folder), QString());
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: No temporary folder for writing into")))
        << log.toStdString();
}

TEST(ApplicationName, IsTheApplicationsName) {
    EXPECT_EQ(applicationName(), QStringLiteral("Ordello"));
}

}  // namespace
