/*
 * Tests the application delegate's launch: choosing or creating a library when none is stored or
 * usable, the Alt key and option that force the question, a library handed over at start, newer,
 * corrupt and older libraries, restore offers from backups (including cut-short and failing ones),
 * quits while a question or restore is up, and upgrades of user defaults from earlier builds. Each
 * test scripts the prompter's answers and the chooser's paths, drives AppDelegateTest::launch,
 * then checks the alerts shown, the window calls, the manager's open library, the stored defaults
 * and the files on disk. A launch returns nullopt when it goes on with a library open, or an exit
 * status: 0 for a quit, 1 for a failure. Answers are used in order, one per alert.
 */
#include "app/user_defaults_upgrade.h"
#include "foundation/data_additions.h"
#include "model/library.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/plist/property_list.h"
#include "store/import_progress.h"
#include "store/library_backup_check.h"
#include "store/library_files_aside.h"
#include "store/library_manager.h"
#include "store/library_opening_errors.h"
#include "store/library_update_progress.h"
#include "tests/app/app_delegate_fixture.h"
#include "tests/store/migration_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <unistd.h>

#include <optional>

namespace apptest {
namespace {

// The alert title of the library question; tests compare alert messageText against it.
const QString kChooseQuestion = QStringLiteral("Choose Ordello Library");

// An ASSERT failing inside this void helper returns only from the helper, so the calling test
// carries on after a failed open.
void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST_F(AppDelegateTest, WithoutAStoredLibraryTheUserCreatesOneWhichTheNextLaunchOpens) {
    const QString path = packagePath(QStringLiteral("Mine"));
    prompter.answers = {1};  // Create Library...
    chooser.created = {path};
    // The launch goes on (nullopt) with the newly created library open.
    ASSERT_EQ(launch(), std::nullopt);

    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, kChooseQuestion);
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Choose Library..."), QStringLiteral("Create Library..."),
                           QStringLiteral("Quit")}));
    ASSERT_TRUE(manager->library());
    EXPECT_EQ(manager->libraryPath(), path);
    EXPECT_EQ(defaults().string(QStringLiteral("libraryURL")), QUrl::fromLocalFile(path).toString());
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("clear")));
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("menus")));
    // A new library ends with the source list expanded; the second launch below does not expand
    // it.
    EXPECT_EQ(windows.calls.last(), QStringLiteral("expand")) << "a new library shows all its groups";
    const QString uid = manager->library()->uid();

    // Closing and clearing the records means the second launch starts from the stored libraryURL
    // alone.
    ASSERT_TRUE(manager->close().ok());
    prompter.shown.clear();
    windows.calls.clear();
    ASSERT_EQ(launch(), std::nullopt);
    EXPECT_TRUE(prompter.shown.isEmpty());
    ASSERT_TRUE(manager->library());
    EXPECT_EQ(manager->library()->uid(), uid);
    EXPECT_FALSE(windows.calls.contains(QStringLiteral("expand")));
}

TEST_F(AppDelegateTest, QuitInTheQuestionEndsAtOnceAndCancelledPanelsAskAgain) {
    prompter.answers = {1, 0, 2};  // Create (cancelled), Choose (cancelled), Quit
    // Both chooser scripts are empty, so each panel returns nullopt and the question comes back;
    // three answers give three questions, and the last (Quit) ends with status 0.
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(alertMessages(), QStringList(3, kChooseQuestion));
    EXPECT_FALSE(manager->library());
    EXPECT_FALSE(windows.calls.contains(QStringLiteral("show")));
}

TEST_F(AppDelegateTest, AltAloneOrTheOptionAsksEvenWhenTheStoredLibraryIsUsable) {
    const QString stored = packagePath(QStringLiteral("Stored"));
    const QString other = packagePath(QStringLiteral("Other"));
    createLibraryAt(other);
    createLibraryAt(stored);
    storeLocation(stored);
    struct Case {
        const char* name;
        Qt::KeyboardModifiers held;
        bool chooseLibrary;
        QString opened;
    };
    // Only Alt alone (with the keypad flag allowed) or the option brings the question; Alt with
    // Shift or Ctrl counts as nothing held. When asked, answer 0 picks Choose and the chooser
    // returns other.
    const Case cases[] = {{"nothing held", Qt::NoModifier, false, stored},
                          {"Alt held", Qt::AltModifier, false, other},
                          {"Alt on the keypad", Qt::AltModifier | Qt::KeypadModifier, false, other},
                          {"Alt with Shift", Qt::AltModifier | Qt::ShiftModifier, false, stored},
                          {"Alt with Ctrl", Qt::AltModifier | Qt::ControlModifier, false, stored},
                          {"Shift alone", Qt::ShiftModifier, false, stored},
                          {"--choose-library", Qt::NoModifier, true, other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.answers = {0};  // Choose Library...
        chooser.existing = {other};
        TDLaunchOptions options;
        options.chooseLibrary = c.chooseLibrary;
        options.heldModifiers = [&c] { return c.held; };
        ASSERT_EQ(launch(options), std::nullopt);
        // Exactly one alert is shown when, and only when, the other library was opened.
        EXPECT_EQ(prompter.shown.size(), c.opened == other ? 1 : 0);
        EXPECT_EQ(manager->libraryPath(), c.opened);
        ASSERT_TRUE(manager->close().ok());
        prompter.shown.clear();
        // The stored location is set again in case the previous case's choice replaced it.
        storeLocation(stored);
    }
}

TEST_F(AppDelegateTest, AMissingFolderOrAPackageWithoutStoreLeadsToTheQuestionAndIsLeftAlone) {
    const QString missing = packagePath(QStringLiteral("Gone"));
    const QString empty = packagePath(QStringLiteral("Hollow"));
    ASSERT_TRUE(QDir().mkpath(empty));
    overwrite(QDir(empty).filePath(QStringLiteral("notes.txt")), "mine");
    const QString created = packagePath(QStringLiteral("Fresh"));

    storeLocation(missing);
    prompter.answers = {1, 1};
    // The first choice names the package without a store: it must not be built over.
    chooser.created = {empty, created};
    // The first Create names a package that holds files but no store, which is refused and brings
    // the question back; the second Create builds at created.
    ASSERT_EQ(launch(), std::nullopt);
    EXPECT_EQ(alertMessages(), QStringList(2, kChooseQuestion));
    EXPECT_EQ(manager->libraryPath(), created);
    // The missing stored path is not created by the launch.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The hollow package still holds only the user's file.
    EXPECT_EQ(QDir(empty).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("notes.txt")});
}

// The start of the question's informative text, shared by every case below.
const QString kChooseText = QStringLiteral(
    "Ordello needs a library to continue. You may choose an existing library or create a new one");

// The question's text when it names the stored library and why it cannot be used.
QString namingTheLibrary(const QString& path, const QString& why) {
    // For instance a path /t/Gone with the reason "it is missing" gives kChooseText followed by a
    // blank line and: The library "/t/Gone" cannot be used: it is missing.
    return kChooseText + QStringLiteral("\n\nThe library \"%1\" cannot be used: %2.").arg(path, why);
}

TEST_F(AppDelegateTest, TheQuestionNamesTheStoredLibraryThatCannotBeUsedAndWhy) {
    const QString usable = packagePath(QStringLiteral("Usable"));
    createLibraryAt(usable);
    const QString hollow = packagePath(QStringLiteral("Hollow"));
    ASSERT_TRUE(QDir().mkpath(hollow));
    overwrite(QDir(hollow).filePath(QStringLiteral("notes.txt")), "mine");
    const QString folderStore = packagePath(QStringLiteral("Odd"));
    // mkpath makes library.sqlite3 a directory, the case of a store that is a folder.
    ASSERT_TRUE(QDir().mkpath(QDir(folderStore).filePath(QStringLiteral("library.sqlite3"))));
    struct Case {
        const char* name;
        QString stored;
        bool chooseLibrary;
        QString text;
    };
    // The last case stores a usable library but forces the question, so the text names no library.
    const Case cases[] = {
        {"missing", packagePath(QStringLiteral("Gone")), false,
         namingTheLibrary(packagePath(QStringLiteral("Gone")), QStringLiteral("it is missing"))},
        {"without a store", hollow, false, namingTheLibrary(hollow, QStringLiteral("it holds no library"))},
        {"a folder for a store", folderStore, false,
         namingTheLibrary(folderStore,
                          QStringLiteral("its store \"%1/library.sqlite3\" is a folder").arg(folderStore))},
        {"usable, asked for", usable, true, kChooseText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeLocation(c.stored);
        prompter.shown.clear();
        prompter.answers = {2};  // Quit
        TDLaunchOptions options;
        options.chooseLibrary = c.chooseLibrary;
        EXPECT_EQ(launch(options), 0);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown.first().messageText, kChooseQuestion);
        EXPECT_EQ(prompter.shown.first().informativeText, c.text);
        EXPECT_EQ(prompter.shown.first().buttons.size(), 3);
    }
    // No case creates the missing package.
    EXPECT_FALSE(QFileInfo::exists(packagePath(QStringLiteral("Gone"))));
}

TEST_F(AppDelegateTest, TheQuestionSaysWhenTheStoredLibrarysStoreMayNotBeWritten) {
    const QString path = packagePath(QStringLiteral("Locked"));
    createLibraryAt(path);
    storeLocation(path);
    const QString store = QDir(path).filePath(QStringLiteral("library.sqlite3"));
    // Root writes whatever the permissions say, but not into an immutable file.
    QProcess chattr;
    // As root, permission bits do not stop writes, so the immutable flag is used; the test is
    // skipped when the file system refuses it.
    if (::geteuid() == 0) {
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), store});
        if (!chattr.waitForFinished() || chattr.exitStatus() != QProcess::NormalExit ||
            chattr.exitCode() != 0)
            GTEST_SKIP() << "root, on a file system that does not take chattr +i";
    } else {
        // Others get read-only owner permission on the store.
        ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner));
    }
    prompter.answers = {2};
    const std::optional<int> ended = launch();
    // The flag is cleared before any expectation, so the temporary folder can be removed even when
    // a check fails.
    if (::geteuid() == 0) {
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("-i"), store});
        chattr.waitForFinished();
    }
    EXPECT_EQ(ended, 0);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().informativeText,
              namingTheLibrary(path, QStringLiteral("Ordello may not write to its store \"%1\"").arg(store)));
}

TEST_F(AppDelegateTest, OnFirstLaunchAPackageWithoutStoreAtTheDefaultPlaceIsNotCreatedOver) {
    // On a first launch a library would normally be made at the default place; a package there
    // that holds only a Backup folder must lead to the question instead.
    defaults().setValue(QStringLiteral("firstLaunch"), true);
    const QString hollow = TDLibraryManager::defaultLibraryPath();
    ASSERT_TRUE(QDir().mkpath(QDir(hollow).filePath(QStringLiteral("Backup"))));
    prompter.answers = {2};
    EXPECT_EQ(launch(), 0);
    EXPECT_EQ(alertMessages(), QStringList{kChooseQuestion});
    EXPECT_FALSE(QFileInfo::exists(QDir(hollow).filePath(QStringLiteral("library.sqlite3"))));
}

// A library handed to the program at start (a double-click on its package) is the one opened: whatever
// the stored location holds, nothing is asked, created or reported of it first.
TEST_F(AppDelegateTest, ALibraryHandedOverAtStartOpensInPlaceOfTheStoredOne) {
    const QString handed = packagePath(QStringLiteral("Handed"));
    createLibraryAt(handed);
    const QString corrupt = packagePath(QStringLiteral("Corrupt"));
    ASSERT_TRUE(QDir().mkpath(corrupt));
    // A store holding plain text, used as the stored library that fails to open.
    overwrite(QDir(corrupt).filePath(QStringLiteral("library.sqlite3")), "not a library");
    struct Case {
        const char* name;
        bool firstLaunch;
        std::optional<QString> stored;
        Qt::KeyboardModifiers held;
    };
    const Case cases[] = {
        {"first start: a library would be made at the default place", true, std::nullopt, Qt::NoModifier},
        {"no stored library: the question would come", false, std::nullopt, Qt::NoModifier},
        {"a stored library that fails to open", false, corrupt, Qt::NoModifier},
        {"Alt held", false, corrupt, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setValue(QStringLiteral("firstLaunch"), c.firstLaunch);
        if (c.stored)
            storeLocation(*c.stored);
        else
            defaults().removeValue(QStringLiteral("libraryURL"));
        prompter.shown.clear();
        // Answers are scripted in case anything is asked, so a wrong question ends the launch
        // instead of blocking it.
        prompter.answers = {2, 0};  // Quit, were anything asked
        TDLaunchOptions options;
        options.libraryToOpen = handed;
        options.heldModifiers = [&c] { return c.held; };
        // Standard error is captured to check that the launch logs the handed-over library's URL.
        testing::internal::CaptureStderr();
        const std::optional<int> ended = launch(options);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(ended, std::nullopt);
        // The streamed message is evaluated only when the expectation fails, so first() is not
        // reached on an empty list.
        EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.first().messageText.toStdString();
        ASSERT_TRUE(manager->library());
        EXPECT_EQ(manager->libraryPath(), handed);
        EXPECT_TRUE(log.contains(
            QStringLiteral("Launching with library at URL: %1").arg(QUrl::fromLocalFile(handed).toString())))
            << log.toStdString();
        // The handed-over library becomes the stored location.
        EXPECT_EQ(defaults().string(QStringLiteral("libraryURL")), QUrl::fromLocalFile(handed).toString());
        // Not even the first-launch case creates a library at the default place.
        EXPECT_FALSE(QFileInfo::exists(TDLibraryManager::defaultLibraryPath()));
        EXPECT_FALSE(windows.calls.contains(QStringLiteral("expand"))) << "nothing was created";
        // Closing lets the next case start without a library open.
        ASSERT_TRUE(manager->close().ok());
    }
}

// A library handed over that cannot be opened is said, and the program ends with status 1 without
// opening another (the stored library here opens well). A path without a library gets nothing written.
TEST_F(AppDelegateTest, ALibraryHandedOverThatFailsToOpenIsPresentedAndEndsTheProgram) {
    const QString stored = packagePath(QStringLiteral("Stored"));
    createLibraryAt(stored);
    const QString corrupt = packagePath(QStringLiteral("Corrupt"));
    ASSERT_TRUE(QDir().mkpath(corrupt));
    overwrite(QDir(corrupt).filePath(QStringLiteral("library.sqlite3")), "not a library");
    const QString hollow = packagePath(QStringLiteral("Hollow"));
    ASSERT_TRUE(QDir().mkpath(hollow));
    overwrite(QDir(hollow).filePath(QStringLiteral("notes.txt")), "mine");
    const struct {
        const char* name;
        QString path;
        QString why;  // in the suggestion; empty: the store's own error
    } cases[] = {
        {"a damaged store", corrupt, {}},
        {"a folder without a library", hollow, QStringLiteral("it holds no library")},
        {"nothing there", packagePath(QStringLiteral("Gone")), QStringLiteral("it is missing")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeLocation(stored);
        prompter.shown.clear();
        // Answer 0 is Quit in the error alert; the 2 would only be used if the library question
        // came.
        prompter.answers = {0, 2};  // Quit in the error; Quit, were the library asked for
        TDLaunchOptions options;
        options.libraryToOpen = c.path;
        testing::internal::CaptureStderr();
        const std::optional<int> ended = launch(options);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        // A handed-over library that fails ends the program with status 1, not the 0 of a quit.
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(manager->library());
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Cannot open library")});
        if (!c.why.isEmpty())
            EXPECT_TRUE(prompter.shown.first().informativeText.startsWith(
                QStringLiteral("The library \"%1\" cannot be used: %2.").arg(c.path, c.why)))
                << prompter.shown.first().informativeText.toStdString();
        // The failure line is logged exactly once for each case.
        EXPECT_EQ(log.count(QStringLiteral("Could not open library (Ye9gv9)")), 1) << log.toStdString();
        // The stored library, which would open, is not tried.
        EXPECT_FALSE(log.contains(QStringLiteral("Opening library at '%1'").arg(stored)));
        // The stored location is left as it was.
        EXPECT_EQ(defaults().string(QStringLiteral("libraryURL")), QUrl::fromLocalFile(stored).toString());
    }
    // Hidden entries are listed too, so no hidden build folder or lock was left in the hollow
    // package.
    EXPECT_EQ(QDir(hollow).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QStringLiteral("notes.txt")});
    EXPECT_FALSE(QFileInfo::exists(packagePath(QStringLiteral("Gone"))));
}

// Only library.lock and .new-library-* folders count as leftovers of an interrupted first start;
// any other file or folder blocks creation and leads to the question.
TEST_F(AppDelegateTest, AFolderLeftByAnInterruptedFirstStartIsMadeIntoALibraryAndNothingElseIs) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList folders;
        bool created;
    };
    const QList<Case> cases{
        {"the lock and an unfinished build",
         {QStringLiteral("library.lock")},
         {QStringLiteral(".new-library-a1b2c3")},
         true},
        {"only the lock", {QStringLiteral("library.lock")}, {}, true},
        {"two unfinished builds",
         {},
         {QStringLiteral(".new-library-x"), QStringLiteral(".new-library-y")},
         true},
        {"a file of the person's beside them",
         {QStringLiteral("library.lock"), QStringLiteral("notes.txt")},
         {QStringLiteral(".new-library-a1b2c3")},
         false},
        {"an Info.plist without store",
         {QStringLiteral("library.lock"), QStringLiteral("Info.plist")},
         {},
         false},
        {"a folder of another name", {QStringLiteral("library.lock")}, {QStringLiteral("Backup")}, false},
    };
    for (const Case& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        // Each case gets its own package, named after the case.
        const QString path = packagePath(QString::fromLatin1(leftover.name));
        for (const QString& folder : leftover.folders)
            ASSERT_TRUE(QDir().mkpath(QDir(path).filePath(folder + QStringLiteral("/sub"))));
        // Needed for cases with no folders, where the package would not exist otherwise.
        ASSERT_TRUE(QDir().mkpath(path));
        for (const QString& file : leftover.files) overwrite(QDir(path).filePath(file), "left");
        storeLocation(path);
        prompter.shown.clear();
        prompter.answers = {2};  // Quit, when asked
        const std::optional<int> ended = launch();
        if (leftover.created) {
            EXPECT_EQ(ended, std::nullopt);
            EXPECT_TRUE(prompter.shown.isEmpty());
            ASSERT_TRUE(manager->library());
            EXPECT_EQ(manager->libraryPath(), path);
            // Once the folder is made into a library, no hidden build folder is left.
            const QStringList hidden = QDir(path).entryList({QStringLiteral(".new-library-*")},
                                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
            ASSERT_TRUE(manager->close().ok());
        } else {
            EXPECT_EQ(ended, 0);
            EXPECT_EQ(alertMessages(), QStringList{kChooseQuestion});
            EXPECT_FALSE(QFileInfo::exists(QDir(path).filePath(QStringLiteral("library.sqlite3"))));
            // When creation is refused, the folders and their contents stay.
            for (const QString& folder : leftover.folders)
                EXPECT_TRUE(QFileInfo::exists(QDir(path).filePath(folder + QStringLiteral("/sub"))));
        }
    }
}

TEST_F(AppDelegateTest, ALibraryOfANewerVersionAsksOnceAndQuits) {
    const QString path = packagePath(QStringLiteral("Newer"));
    createLibraryAt(path);
    storeLocation(path);
    const QString infoPath = QDir(path).filePath(QStringLiteral("Info.plist"));
    auto info = platform::readPropertyListFile(infoPath);
    ASSERT_TRUE(info.ok());
    QVariantMap newer = info->toMap();
    // Version 99 is far above anything this build reads.
    newer.insert(QStringLiteral("TDLibraryVersion"), 99.0);
    ASSERT_TRUE(platform::writePropertyListFile(infoPath, newer).ok());

    struct Case {
        const char* name;
        int answer;
        QStringList messages;
    };
    // In the first alert Upgrade is button 0 and Quit button 1. Quit shows one alert; Upgrade
    // leads to a second, answered 0, and both end with status 0.
    const Case cases[] = {
        {"Quit", 1, {QStringLiteral("Cannot open library")}},
        {"Upgrade Ordello",
         0,
         {QStringLiteral("Cannot open library"), QStringLiteral("A newer Ordello is needed")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        windows.calls.clear();
        prompter.answers = {c.answer, 0};
        EXPECT_EQ(launch(), 0);
        EXPECT_EQ(alertMessages(), c.messages);
        EXPECT_EQ(prompter.shown.first().buttons,
                  (QStringList{QStringLiteral("Upgrade Ordello"), QStringLiteral("Quit")}));
        EXPECT_FALSE(manager->library());
        EXPECT_FALSE(windows.calls.contains(QStringLiteral("show")));
        // The upgrading flag is set only when the upgrade button was chosen.
        EXPECT_EQ(delegate->isUpgradingAfterLibraryLoadError(), c.answer == 0);
        if (c.answer == 0) {
            // What is true of a build installed from its sources: no package manager has one.
            EXPECT_TRUE(prompter.shown.last().informativeText.contains(
                QStringLiteral("Build and install the newest Ordello")))
                << prompter.shown.last().informativeText.toStdString();
        }
    }
}

TEST_F(AppDelegateTest, ACorruptLibraryShowsErrorOneHundredTwoAndQuits) {
    const QString path = packagePath(QStringLiteral("Corrupt"));
    ASSERT_TRUE(QDir().mkpath(path));
    overwrite(QDir(path).filePath(QStringLiteral("library.sqlite3")), "not a library");
    storeLocation(path);
    EXPECT_EQ(launch(), 0);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Cannot open library"));
    EXPECT_TRUE(prompter.shown.first().informativeText.startsWith(
        QStringLiteral("The library you're trying to open is corrupted or invalid.")));
    // With no backup in the package, Quit is the only button.
    EXPECT_EQ(prompter.shown.first().buttons, QStringList{QStringLiteral("Quit")}) << "no backup to offer";
    EXPECT_FALSE(manager->library());
}

class AppDelegateMigrationTest : public AppDelegateTest {
protected:
    // Before each test, an old package at version 0.907 is written at path and stored as the
    // location.
    void SetUp() override {
        AppDelegateTest::SetUp();
        storetest::ensureArchiveTransformers();
        path = packagePath(QStringLiteral("Old"));
        storetest::writeOldPackage(path, QStringLiteral("Library 0.907"), 0.907);
        storeLocation(path);
    }
    QString path;
};

TEST_F(AppDelegateMigrationTest, AnOlderLibraryIsUpgradedAfterAskingWithItsProgressShown) {
    // The delegate is made first so the progress signal can be connected before
    // applicationDidFinishLaunching runs.
    makeDelegate();
    QList<bool> shown;
    QObject::connect(&delegate->updateProgress(), &TDLibraryUpdateProgress::shownChanged,
                     &delegate->updateProgress(), [&shown](bool s) { shown << s; });
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), std::nullopt);
    ASSERT_EQ(alertMessages(), QStringList{QStringLiteral("Upgrade library?")});
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Upgrade Library"), QStringLiteral("Quit")}));
    ASSERT_TRUE(manager->library());
    // The progress is shown once while migrating and hidden once the library is loaded.
    EXPECT_EQ(shown, (QList<bool>{true, false})) << "shown while migrating, closed once loaded";
    EXPECT_EQ(delegate->updateProgress().totalMigrations(), 4);
    EXPECT_EQ(delegate->updateProgress().migrationCount(), 5);
}

TEST_F(AppDelegateMigrationTest, QuitInTheUpgradeQuestionEndsWithTheLibraryUntouched) {
    const auto before = storetest::folderContents(path);
    // "Quit" in the question ends the launch at once: no report of a failed open follows it, and the
    // question is not asked again.
    prompter.answers = {1, 0, 1, 0};
    testing::internal::CaptureStderr();
    const std::optional<int> status = launch();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Upgrade library?")});
    EXPECT_EQ(log.count(QStringLiteral("User cancelled library upgrade.")), 1) << log.toStdString();
    EXPECT_FALSE(manager->library());
    auto after = storetest::folderContents(path);
    after.remove(QStringLiteral("library.lock"));  // held while it was looked at
    // Apart from the lock, the package's contents are byte for byte as before.
    EXPECT_EQ(after, before);
}

TEST_F(AppDelegateMigrationTest, AFailedUpgradeIsToldAndEndsWithStatusOne) {
    QDir(path).removeRecursively();
    storetest::OldLibraryContents broken;
    // An old package without a root group number makes the migration fail.
    broken.withRootGroupNumber = false;
    storetest::writeOldPackage(path, QStringLiteral("Library 0.907"), 0.907, broken);
    // 0 is Upgrade Library in the question, then the button of the failure alert; the launch ends
    // with status 1 and the progress hidden.
    prompter.answers = {0, 0};
    EXPECT_EQ(launch(), 1);
    EXPECT_EQ(alertMessages().first(), QStringLiteral("Upgrade library?"));
    EXPECT_TRUE(alertMessages().contains(QStringLiteral("Could not upgrade the library")));
    EXPECT_FALSE(delegate->updateProgress().isShown());
}

// A library whose store is damaged or lost saves: the newest backup is offered, and restoring it
// opens the library as the backup held it.
class AppDelegateRestoreTest : public AppDelegateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppDelegateRestoreTest, TheNewestBackupIsOfferedAndRestoringItOpensTheLibrary) {
    // false overwrites the store with junk; true raises the save count in Info.plist by 5, so the
    // store looks five saves behind.
    const bool lostSaves = GetParam();
    const QString path = packagePath(QStringLiteral("Backed"));
    const QString uid = backedUpLibraryAt(path);
    ASSERT_FALSE(uid.isEmpty());
    ASSERT_FALSE(TDNewestLibraryBackupPath(path).isEmpty());
    if (lostSaves) {
        const QString infoPath = QDir(path).filePath(QStringLiteral("Info.plist"));
        QVariantMap info = platform::readPropertyListFile(infoPath)->toMap();
        info.insert(QStringLiteral("TDSaveCount"),
                    info.value(QStringLiteral("TDSaveCount")).toLongLong() + 5);
        ASSERT_TRUE(platform::writePropertyListFile(infoPath, info).ok());
    } else {
        overwrite(QDir(path).filePath(QStringLiteral("library.sqlite3")), QByteArray(4096, 'x'));
    }

    prompter.answers = {1, 0};  // Restore Backup, then OK to "Finished restoring library"
    ASSERT_EQ(launch(), std::nullopt);
    ASSERT_GE(prompter.shown.size(), 2);
    // Quit comes first, so answer 1 picks Restore Backup.
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Quit"), QStringLiteral("Restore Backup")}));
    EXPECT_EQ(prompter.shown[1].messageText, QStringLiteral("Finished restoring library"));
    ASSERT_TRUE(manager->library());
    EXPECT_EQ(manager->library()->uid(), uid);
    // Once the restore finishes, the delegate no longer reports a restore under way.
    EXPECT_FALSE(delegate->isRestoringLibrary());
}

// Backups cut short, as a kill or a full disk leaves them, are passed over for the newest that reads
// back; with none left the alert says so and offers only what remains.
TEST_F(AppDelegateTest, TheRestoreOfferPassesOverBackupsThatDoNotReadBack) {
    struct Case {
        const char* name;
        QList<int> goodDays;  // days of January 2020 whose backups read back; a cut one is always newest
    };
    // The second case has only the cut backup, so nothing can be restored.
    for (const Case& c : {Case{"older good ones", {1, 2, 3, 4}}, Case{"none good", {}}}) {
        SCOPED_TRACE(c.name);
        const QString path = packagePath(QString::fromLatin1(c.name));
        const QString uid = backedUpLibraryAt(path);
        ASSERT_FALSE(uid.isEmpty());
        const QString made = TDNewestLibraryBackupPath(path);
        ASSERT_FALSE(made.isEmpty());
        QFile madeFile(made);
        ASSERT_TRUE(madeFile.open(QIODevice::ReadOnly));
        const QByteArray whole = madeFile.readAll();
        madeFile.close();
        // "backup-" and a 21-character stamp, then the extensions.
        const QString extensions = QFileInfo(made).fileName().mid(7 + 21);
        const QDir backups = QFileInfo(made).dir();
        // Every backup the launch made is removed, so only those written below exist.
        for (const QString& name : backups.entryList({QStringLiteral("backup-*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(backups.filePath(name)));
        auto backupNamed = [&](const QString& stamp) {
            return backups.filePath(QStringLiteral("backup-") + stamp + extensions);
        };
        // Good backups are whole copies of the real one, named by day at noon.
        for (int day : c.goodDays)
            overwrite(backupNamed(QStringLiteral("2020-01-%1-120000.000").arg(day, 2, 10, QLatin1Char('0'))),
                      whole);
        // The cut backup is half of the real one and, on day 5, is newest by name.
        overwrite(backupNamed(QStringLiteral("2020-01-05-120000.000")), whole.left(whole.size() / 2));
        // A damaged store brings the restore offer.
        overwrite(QDir(path).filePath(QStringLiteral("library.sqlite3")), QByteArray(4096, 'x'));

        prompter.shown.clear();
        // Restore Backup, then OK to "Finished restoring library"; Quit when nothing can be restored.
        prompter.answers = c.goodDays.isEmpty() ? QList<int>{0} : QList<int>{1, 0};
        const auto ended = launch();
        ASSERT_FALSE(prompter.shown.isEmpty());
        const TDAlert& offer = prompter.shown.first();
        if (c.goodDays.isEmpty()) {
            EXPECT_EQ(ended, 0);
            // Only Quit remains, and the text counts the single cut backup as tried.
            EXPECT_EQ(offer.buttons, QStringList{QStringLiteral("Quit")});
            EXPECT_TRUE(
                offer.informativeText.contains(QStringLiteral("No backup of it reads back whole (1 tried)")))
                << offer.informativeText.toStdString();
            EXPECT_FALSE(manager->library());
            continue;
        }
        EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Restore Backup")}));
        // The newest good backup is day 4, passed back from the cut day-5 one.
        const QString newestGood = QFileInfo(backupNamed(QStringLiteral("2020-01-04-120000.000"))).fileName();
        EXPECT_TRUE(offer.informativeText.contains(newestGood)) << offer.informativeText.toStdString();
        // The offer gives the backup's time, a UTC stamp, in the local zone and long locale
        // format.
        const QDateTime restores(QDate(2020, 1, 4), QTime(12, 0), QTimeZone::utc());
        EXPECT_TRUE(
            offer.informativeText.contains(QLocale().toString(restores.toLocalTime(), QLocale::LongFormat)))
            << offer.informativeText.toStdString();
        ASSERT_EQ(ended, std::nullopt);
        ASSERT_GE(prompter.shown.size(), 2);
        EXPECT_EQ(prompter.shown[1].messageText, QStringLiteral("Finished restoring library"));
        ASSERT_TRUE(manager->library());
        EXPECT_EQ(manager->library()->uid(), uid);
        ASSERT_TRUE(manager->close().ok());
    }
}

// A store behind its save count with no backup: what it holds is reachable, and once opened as it is
// the count follows it, so the next start asks nothing.
TEST_F(AppDelegateTest, AStoreThatLostSavesWithoutABackupOpensAsItIsAndThenWithoutAsking) {
    const QString path = packagePath(QStringLiteral("Behind"));
    createLibraryAt(path);
    storeLocation(path);
    ASSERT_EQ(launch(), std::nullopt);
    const QString uid = manager->library()->uid();
    ASSERT_TRUE(manager->close().ok());
    // Removing the Backup folder leaves no backup to offer.
    ASSERT_TRUE(QDir(QDir(path).filePath(QStringLiteral("Backup"))).removeRecursively());
    const QString infoPath = QDir(path).filePath(QStringLiteral("Info.plist"));
    QVariantMap info = platform::readPropertyListFile(infoPath)->toMap();
    const qint64 held = info.value(QStringLiteral("TDSaveCount")).toLongLong();
    // Raising the save count by 22 makes the store look 22 saves behind.
    info.insert(QStringLiteral("TDSaveCount"), held + 22);
    ASSERT_TRUE(platform::writePropertyListFile(infoPath, info).ok());

    prompter.shown.clear();
    prompter.answers = {1};  // Open as it is
    ASSERT_EQ(launch(), std::nullopt);
    ASSERT_EQ(prompter.shown.size(), 1);
    const TDAlert& offer = prompter.shown.first();
    EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Quit"), QStringLiteral("Open as it is")}));
    // For example, with held at 3 the text reads "22 of the 25 saves".
    EXPECT_TRUE(offer.informativeText.contains(QStringLiteral("22 of the %1 saves").arg(held + 22)))
        << offer.informativeText.toStdString();
    ASSERT_TRUE(manager->library());
    EXPECT_EQ(manager->library()->uid(), uid);
    EXPECT_EQ(QDir(path).entryList({QStringLiteral("library-*.sqlite3")}).size(), 1) << "kept aside";
    // The count is set back to what the store holds, which is why the next launch asks nothing.
    EXPECT_EQ(
        platform::readPropertyListFile(infoPath)->toMap().value(QStringLiteral("TDSaveCount")).toLongLong(),
        held);
    ASSERT_TRUE(manager->close().ok());

    prompter.shown.clear();
    ASSERT_EQ(launch(), std::nullopt);
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.first().informativeText.toStdString();
    ASSERT_TRUE(manager->library());
    EXPECT_EQ(manager->library()->uid(), uid);
}

// Backups of the library at `path` made on days of January 2020, in place of every other one: those of
// `good` read back whole and restore it, those of `failing` read back whole but hold no library, so
// their restore fails. Their file names by day.
QMap<int, QString> backupsOnDays(const QString& path, const QList<int>& good, const QList<int>& failing) {
    QMap<int, QString> names;
    const QString made = TDNewestLibraryBackupPath(path);
    EXPECT_FALSE(made.isEmpty());
    QFile madeFile(made);
    EXPECT_TRUE(madeFile.open(QIODevice::ReadOnly));
    const QByteArray whole = madeFile.readAll();
    madeFile.close();
    // An empty dictionary plist, which reads back as a backup file but holds no library.
    const QByteArray plainNotALibrary(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n");
    // It is gzipped when the real backup is, so the failing files read back under the same
    // extensions.
    const QByteArray notALibrary =
        made.endsWith(QLatin1String(".gz")) ? gzipCompressedData(plainNotALibrary).value() : plainNotALibrary;
    // "backup-" and a 21-character stamp, then the extensions.
    const QString extensions = QFileInfo(made).fileName().mid(7 + 21);
    const QDir backups = QFileInfo(made).dir();
    // Every backup the launch made is removed, so only the days written below exist.
    for (const QString& name : backups.entryList({QStringLiteral("backup-*")}, QDir::Files))
        EXPECT_TRUE(QFile::remove(backups.filePath(name)));
    auto write = [&](int day, const QByteArray& bytes) {
        const QString name =
            QStringLiteral("backup-2020-01-%1-120000.000").arg(day, 2, 10, QLatin1Char('0')) + extensions;
        overwrite(backups.filePath(name), bytes);
        // Each written file must pass the read-back check, so any failure comes from the restore,
        // not from reading.
        EXPECT_TRUE(TDBackupFileReadsBack(backups.filePath(name)));
        names.insert(day, name);
    };
    for (int day : good) write(day, whole);
    for (int day : failing) write(day, notALibrary);
    return names;
}

// A restore at launch that fails is not presented on its own: the next question says why it failed and
// offers the newest backup that reads back and was not tried yet; with none left it says so, and a store
// that lost saves may then be opened as it is.
TEST_F(AppDelegateTest, AFailedRestoreAtLaunchIsExplainedAndTheNewestUntriedBackupOffered) {
    const QString quit = QStringLiteral("Quit");
    const QString restore = QStringLiteral("Restore Backup");
    // A question after a failed restore: the day whose restore it says failed, its buttons, the day of
    // the backup it offers (0: none).
    struct Next {
        int failedDay;
        QStringList buttons;
        int offeredDay;
    };
    struct Case {
        const char* name;
        bool lostSaves;
        QList<int> good;
        QList<int> failing;
        QList<int> answers;
        QList<Next> next;
        bool opens;
    };
    // Case one: day 4 fails, the next question names it and offers day 3, and the answers are
    // Restore, Restore, then OK. Case two: days 4 and 3 both fail, the last question offers only
    // Quit, answered 0. Case three: day 4 fails and Open as it is, button 1, opens the store
    // without a finishing alert.
    const Case cases[] = {
        {"an older backup restores", false, {1, 2, 3}, {4}, {1, 1, 0}, {{4, {quit, restore}, 3}}, true},
        {"every backup fails",
         false,
         {},
         {3, 4},
         {1, 1, 0},
         {{4, {quit, restore}, 3}, {3, {quit}, 0}},
         false},
        {"every backup of a store that lost saves fails",
         true,
         {},
         {4},
         {1, 1},
         {{4, {quit, QStringLiteral("Open as it is")}, 0}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = packagePath(QString::fromLatin1(c.name));
        const QString uid = backedUpLibraryAt(path);
        ASSERT_FALSE(uid.isEmpty());
        const QMap<int, QString> names = backupsOnDays(path, c.good, c.failing);
        if (c.lostSaves) {
            const QString infoPath = QDir(path).filePath(QStringLiteral("Info.plist"));
            QVariantMap info = platform::readPropertyListFile(infoPath)->toMap();
            info.insert(QStringLiteral("TDSaveCount"),
                        info.value(QStringLiteral("TDSaveCount")).toLongLong() + 5);
            ASSERT_TRUE(platform::writePropertyListFile(infoPath, info).ok());
        } else {
            overwrite(QDir(path).filePath(QStringLiteral("library.sqlite3")), QByteArray(4096, 'x'));
        }

        prompter.shown.clear();
        prompter.answers = c.answers;
        const std::optional<int> ended = launch();
        // Only a restore that succeeded ends with the Finished restoring library alert; opening as
        // it is does not.
        const bool finishes = c.opens && !c.lostSaves;
        // The first offer, one question after each failed restore, and the finishing alert when
        // there is one.
        ASSERT_EQ(prompter.shown.size(), 1 + c.next.size() + (finishes ? 1 : 0))
            << alertMessages().join(u'|').toStdString();
        // QMap keeps its keys sorted, so last() is the newest day, the one first offered.
        EXPECT_TRUE(prompter.shown.first().informativeText.contains(names.last()));
        for (int i = 0; i < c.next.size(); ++i) {
            const TDAlert& asked = prompter.shown.at(i + 1);
            const QString& text = asked.informativeText;
            EXPECT_EQ(asked.messageText, QStringLiteral("Cannot open library"));
            EXPECT_EQ(asked.buttons, c.next[i].buttons);
            const QString why =
                QStringLiteral("Restoring from \"%1\" failed: ").arg(names.value(c.next[i].failedDay));
            // When the phrase is missing, indexOf gives -1 and reason becomes why.size() - 1,
            // which the next assertion rejects.
            const qsizetype reason = text.indexOf(why) + why.size();
            ASSERT_GE(reason, why.size()) << text.toStdString();
            // A period after the phrase, further on, shows that a reason was written between them.
            EXPECT_GT(text.indexOf(QLatin1Char('.'), reason), reason)
                << "a reason follows: " << text.toStdString();
            // A backup name in quotes appears only for the failed and offered days; offeredDay 0
            // matches no day.
            for (auto [day, name] : names.asKeyValueRange())
                EXPECT_EQ(text.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                          day == c.next[i].failedDay || day == c.next[i].offeredDay)
                    << name.toStdString() << " in " << text.toStdString();
        }
        if (c.opens) {
            ASSERT_EQ(ended, std::nullopt);
            ASSERT_TRUE(manager->library());
            EXPECT_EQ(manager->library()->uid(), uid);
            if (finishes)
                EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Finished restoring library"));
            ASSERT_TRUE(manager->close().ok());
        } else {
            EXPECT_EQ(ended, 0);
            EXPECT_FALSE(manager->library());
        }
        EXPECT_FALSE(delegate->isRestoringLibrary());
    }
}

// A quit while a restore at launch runs cancels it: the launch ends with nothing more asked, and the
// package is left as it was.
TEST_F(AppDelegateTest, AQuitDuringARestoreAtLaunchCancelsItAndAsksNothingMore) {
    const QString path = packagePath(QStringLiteral("Damaged"));
    ASSERT_FALSE(backedUpLibraryAt(path).isEmpty());
    const QString store = QDir(path).filePath(QStringLiteral("library.sqlite3"));
    const QByteArray damaged(4096, 'x');
    overwrite(store, damaged);
    TDImportProgress& progress = restorer->progress();
    bool quitAsked = false;
    // The handler runs on each progress change and acts once, when maximum turns positive.
    QObject::connect(&progress, &TDImportProgress::changed, &progress, [&] {
        // Once it builds the new library: what a quit request does during the launch, which also
        // rejects the restore window.
        if (quitAsked || progress.maximum() <= 0) return;
        quitAsked = true;
        delegate->quitWhileLaunching();
        progress.cancelRestore();
    });

    prompter.answers = {1};  // Restore Backup
    // The quit ends the launch with status 0 once Restore Backup was answered.
    EXPECT_EQ(launch(), 0);
    EXPECT_TRUE(quitAsked);
    // Only the restore offer was shown: neither a finishing nor a failure alert followed.
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Cannot open library")});
    EXPECT_FALSE(progress.isRestoring());
    EXPECT_FALSE(manager->library());
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The damaged store is byte for byte as it was.
    EXPECT_EQ(file.readAll(), damaged);
}

// A quit while the launch asks dismisses the question: its answer is not acted on and nothing is written.
TEST_F(AppDelegateTest, AQuitWhileALaunchQuestionIsUpEndsTheLaunchWithoutActingOnIt) {
    const QString damaged = packagePath(QStringLiteral("Damaged"));
    ASSERT_FALSE(backedUpLibraryAt(damaged).isEmpty());
    overwrite(QDir(damaged).filePath(QStringLiteral("library.sqlite3")), QByteArray(4096, 'x'));
    const QString elsewhere = packagePath(QStringLiteral("Elsewhere"));

    struct Case {
        const char* name;
        bool choose;  // the library question, else the damaged store's restore offer
        int answer;   // what the dismissed alert returns
    };
    const Case cases[] = {{"choose question, Choose", true, 0},
                          {"choose question, Create", true, 1},
                          {"restore offer, Restore Backup", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        prompter.answers = {c.answer};
        // The quit is requested while each alert is up, so the scripted answer comes back only
        // after it.
        prompter.whileShown = [this](const TDAlert&) { delegate->quitWhileLaunching(); };
        chooser.existing = {elsewhere};
        chooser.created = {elsewhere};
        TDLaunchOptions options;
        options.chooseLibrary = c.choose;
        EXPECT_EQ(launch(options), 0);
        EXPECT_EQ(prompter.shown.size(), 1) << "a restore would end with an alert of its own";
        // Each script holds one path, so a total of 2 means neither panel ran.
        EXPECT_EQ(chooser.existing.size() + chooser.created.size(), 2) << "no panel after the quit";
        EXPECT_FALSE(manager->library());
        // Nothing was created or chosen at elsewhere.
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
    }
}

INSTANTIATE_TEST_SUITE_P(DamagedOrLostSaves, AppDelegateRestoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LostSaves" : "Damaged"; });

// Settings written by earlier builds.

using UserDefaultsUpgradeTest = AppDelegateTest;

const QString kVersionKey = QStringLiteral("version");
const QString kLibraryPathKey = QStringLiteral("libraryPath");
const QString kLibraryURLKey = QStringLiteral("libraryURL");

QString fileURLOf(const QString& path) {
    return QUrl::fromLocalFile(path).toString();
}

TEST_F(UserDefaultsUpgradeTest, TheLibraryPathOfBuildsBefore198BecomesTheStoredLocation) {
    const QString other = packagePath(QStringLiteral("Elsewhere"));
    const QString chosen = fileURLOf(packagePath(QStringLiteral("Chosen since")));
    struct Case {
        const char* name;
        std::optional<QString> version;
        QString libraryPath;
        std::optional<QString> libraryURL;
        std::optional<QString> libraryPathAfter;
        std::optional<QString> libraryURLAfter;
    };
    const QString standard = TDLibraryManager::defaultLibraryPath();
    // An old default path in libraryPath is dropped and any other path is turned into a file URL;
    // an existing libraryURL wins; from build 198 on, nothing is changed.
    const QList<Case> cases = {
        {"the old default location goes", QStringLiteral("150"), standard, std::nullopt, std::nullopt,
         std::nullopt},
        {"the old default location goes, the stored location stays", QStringLiteral("150"), standard, chosen,
         std::nullopt, chosen},
        {"another path becomes the location", QStringLiteral("150"), other, std::nullopt, other,
         fileURLOf(other)},
        {"without a clean quit yet", std::nullopt, other, std::nullopt, other, fileURLOf(other)},
        {"a location chosen since wins", QStringLiteral("197"), other, chosen, other, chosen},
        {"build 198 keeps its location", QStringLiteral("198"), standard, std::nullopt, standard,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Both keys are cleared each time, so no case inherits another's values.
        defaults().removeValue(kVersionKey);
        defaults().removeValue(kLibraryURLKey);
        if (c.version) defaults().setValue(kVersionKey, *c.version);
        defaults().setValue(kLibraryPathKey, c.libraryPath);
        if (c.libraryURL) defaults().setValue(kLibraryURLKey, *c.libraryURL);
        makeDelegate();  // launching is about to finish
        // hasStoredValue tells an absent key from an empty one, so nullopt means the key is gone.
        const auto stored = [this](const QString& key) {
            return defaults().hasStoredValue(key) ? std::optional(defaults().string(key)) : std::nullopt;
        };
        EXPECT_EQ(stored(kLibraryPathKey), c.libraryPathAfter) << c.name;
        EXPECT_EQ(stored(kLibraryURLKey), c.libraryURLAfter) << c.name;
    }
}

TEST_F(UserDefaultsUpgradeTest, SettingsOfBuildsUpTo98MoveIntoTheLibraryOpened) {
    const QVariantMap viewOptions{
        {QStringLiteral("0000000000000001"), QVariantMap{{QStringLiteral("displayMode"), 1}}}};
    const QStringList oldKeys{QStringLiteral("sourceListMode"), QStringLiteral("groupViewOptions"),
                              QStringLiteral("tasks Column Widths"),
                              QStringLiteral("sourceListBottom Height"),
                              QStringLiteral("tasksWindowMain Frame")};
    for (const QString& version : {QStringLiteral("98"), QStringLiteral("99")}) {
        SCOPED_TRACE(version.toStdString());
        const QString path = packagePath(QStringLiteral("Build ") + version);
        createLibraryAt(path);
        storeLocation(path);
        defaults().setValue(kVersionKey, version);
        defaults().setValue(QStringLiteral("sourceListMode"), 1);
        defaults().setValue(QStringLiteral("groupViewOptions"), viewOptions);
        defaults().setValue(QStringLiteral("tasks Column Widths"), QStringLiteral("120 80"));
        defaults().setValue(QStringLiteral("sourceListBottom Height"), 40);
        defaults().setValue(QStringLiteral("tasksWindowMain Frame"), QStringLiteral("0 0 800 600"));
        defaults().setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("10 10 900 700"));
        ASSERT_EQ(launch(), std::nullopt);
        // Build 98 moves the keys into the opened library's options and removes them from the
        // defaults; build 99 leaves them where they are.
        const bool moved = version == QStringLiteral("98");
        EXPECT_EQ(manager->optionForKey(QStringLiteral("sourceListMode")), moved ? QVariant(1) : QVariant());
        EXPECT_EQ(manager->optionForKey(QStringLiteral("groupViewOptions")).toMap(),
                  moved ? viewOptions : QVariantMap());
        // The window state came along with them.
        EXPECT_EQ(manager->optionForKey(QStringLiteral("NSWindow Frame main")).toString(),
                  moved ? QStringLiteral("10 10 900 700") : QString());
        for (const QString& key : oldKeys) {
            EXPECT_EQ(defaults().hasStoredValue(key), !moved) << key.toStdString();
            // Each old key is removed so the next version starts without it.
            defaults().removeValue(key);
        }
        ASSERT_TRUE(manager->close().ok());
        // The next library is made without this one's window.
        defaults().removeValue(QStringLiteral("NSWindow Frame main"));
    }
}

// "version" is written at a clean quit only, so the step runs at every opening until then: a library
// of this build, opened while the user defaults hold another library's window state, keeps its own.
TEST_F(UserDefaultsUpgradeTest, BeforeTheFirstCleanQuitALibraryOfThisBuildIsLeftAsItIs) {
    const QString path = packagePath(QStringLiteral("Current"));
    createLibraryAt(path);
    storeLocation(path);
    ASSERT_EQ(launch(), std::nullopt);
    manager->setOption(2, QStringLiteral("sourceListMode"));
    defaults().setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("its own frame"));
    // The library's own option and frame are saved before it closes, and before is read after the
    // close.
    manager->saveOptionsDictionary();
    ASSERT_TRUE(manager->close().ok());
    const QVariantMap before = manager->optionsDictionary();
    ASSERT_EQ(before.value(QStringLiteral("NSWindow Frame main")).toString(),
              QStringLiteral("its own frame"));

    // Without version, no clean quit has been recorded, so the upgrade step runs again.
    defaults().removeValue(kVersionKey);
    defaults().setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("another library's frame"));
    manager->setLibraryPath(path);
    // Running the step directly leaves the library's options as they were.
    TDUpgradeUserDefaultsIfNecessary(defaults(), *manager);
    EXPECT_EQ(manager->optionsDictionary(), before);
    ASSERT_EQ(launch(), std::nullopt);
    // The launch keeps the library's own frame over the one in the defaults.
    EXPECT_EQ(manager->optionForKey(QStringLiteral("NSWindow Frame main")).toString(),
              QStringLiteral("its own frame"));
    EXPECT_EQ(manager->optionForKey(QStringLiteral("sourceListMode")), QVariant(2));
}

}  // namespace
}  // namespace apptest
