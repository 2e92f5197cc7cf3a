// The open library's package losing its identity while open (deleted, moved, its store replaced by
// another file), as its watcher tells it: each loss told once, and the saves kept where it says.
#include "store/library_package_watcher.h"

#include "language/date_additions.h"
#include "model/library_model.h"
#include "platform/base/clock.h"
#include "platform/files/file_lock.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_opening_errors.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace storetest {
namespace {

// Name of the store file in every package; the other copy uses the same name, so a rename can put
// it at the package's store path.
const QString kStoreFileName = QStringLiteral("library.sqlite3");
// Metadata key the tests write to tell which store file they are reading.
const QString kCopyKey = QStringLiteral("copy");

class LibraryPackageWatcherTest : public testsupport::TempFoldersTest {
protected:
    // Installs the test clock as the shared one, so the kept copy's name carries a time stamp
    // known in advance.
    void SetUp() override {
        TempFoldersTest::SetUp();
        TDClock::setShared(&clock);
    }
    void TearDown() override {
        // Cleared before the fixture's clock goes away.
        TDClock::setShared(nullptr);
        TempFoldersTest::TearDown();
    }

    // A store of the library model at `path`, its free entry "copy" saying whose it is.
    static void makeStore(const QString& path, const QString& copy) {
        // Makes the package folder first, since the store is opened inside it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        platform::PersistentStoreCoordinator store(*TDLibraryObjectModel());
        ASSERT_TRUE(store.openStore(path).ok());
        ASSERT_TRUE(store.setMetadata({{kCopyKey, copy}}).ok());
    }

    // Answers the marker of the store at storePath, or the error's description when its metadata
    // can't be read, so a failed comparison shows the reason.
    static std::string copyIn(const QString& storePath) {
        const auto metadata = platform::PersistentStoreCoordinator::metadataForStore(storePath);
        return (metadata.ok() ? metadata->metadata.value(kCopyKey).toString() : metadata.error().description)
            .toStdString();
    }

    TDTestClock clock{QDateTime(QDate(2026, 12, 9), QTime(10, 0))};
};

// The change the test makes to the package while its store is open.
enum class Loss { None, Deleted, Moved, Replaced, MovedThenReplaced };
// The place an alert names.
enum class Place { OldPlace, NewPlace, KeptCopy };

// One alert expected: its title, and which place its recovery suggestion must name.
struct Telling {
    const char* title;
    Place names;
};

struct Case {
    const char* name;
    Loss loss;
    // Expected isPackageGone after the loss.
    bool gone;
    // Expected isStoreReplaced; also whether exactly one kept copy folder must exist.
    bool replaced;
    // Alerts expected, in order; their count is also the expected number of packageLost signals.
    std::vector<Telling> told;
    // Where the store's saves go on; none for a package deleted.
    std::optional<Place> savesIn;
};

TEST_F(LibraryPackageWatcherTest, EachLossIsToldOnceAndTheSavesGoOnWhereItSays) {
    const Telling gone{"The library is gone", Place::OldPlace};
    const Telling moved{"The library has moved", Place::NewPlace};
    const Telling replaced{"The library file was replaced", Place::KeptCopy};
    const Case cases[] = {
        {"untouched", Loss::None, false, false, {}, Place::OldPlace},
        {"deleted", Loss::Deleted, true, false, {gone}, std::nullopt},
        {"moved", Loss::Moved, true, false, {moved}, Place::NewPlace},
        {"replaced", Loss::Replaced, false, true, {replaced}, Place::KeptCopy},
        // The store refuses to write over the other file at its old path until its own is kept aside.
        {"moved, then another put at its place",
         Loss::MovedThenReplaced,
         true,
         true,
         {moved, replaced},
         Place::KeptCopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works in its own folder under the temp path, so no case sees another's files.
        const QDir folder(QDir(tempPath()).filePath(QString::fromUtf8(c.name)));
        const QString package = folder.filePath(QStringLiteral("Tasks.odllibrary"));
        const QString newPlace = folder.filePath(QStringLiteral("Elsewhere.odllibrary"));
        // The kept copy's name carries the test clock's time stamp, the same one the watcher uses.
        const QString kept = folder.filePath(
            QStringLiteral("Tasks (kept %1).odllibrary").arg(dates::timeStampString(clock.now())));
        // The other store waits in its own folder until a case renames it onto the package's store
        // path.
        const QString other = folder.filePath(QStringLiteral("Other copy/") + kStoreFileName);
        // Maps each Place to its path; anything not OldPlace or NewPlace is the kept copy.
        const auto pathOf = [&](Place place) {
            return place == Place::OldPlace ? package : place == Place::NewPlace ? newPlace : kept;
        };
        makeStore(QDir(package).filePath(kStoreFileName), QStringLiteral("ours"));
        makeStore(other, QStringLiteral("other"));
        // The package's lock is held, as for an open library, and handed to the watcher.
        platform::FileLock lock(QDir(package).filePath(QStringLiteral("library.lock")));
        ASSERT_TRUE(lock.tryLock().ok());
        platform::PersistentStoreCoordinator store(*TDLibraryObjectModel());
        ASSERT_TRUE(store.openStore(QDir(package).filePath(kStoreFileName)).ok());
        testsupport::RecordingAppDelegate alerts;
        TDLibraryPackageWatcher watcher(package, lock, store, alerts);
        int lost = 0;
        QObject::connect(&watcher, &TDLibraryPackageWatcher::packageLost, [&lost] { ++lost; });

        // Recreates the package folder when it has been moved away, then swaps the other store in
        // by a rename, so the open store's path now holds a different file.
        const auto putOtherAtThePackage = [&] {
            ASSERT_TRUE(QDir().mkpath(package));
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(),
                                  QFile::encodeName(QDir(package).filePath(kStoreFileName)).constData()),
                      0);
        };
        switch (c.loss) {
            case Loss::None:
                // The untouched case still writes through the store, which must give the watcher
                // nothing to tell.
                ASSERT_TRUE(store.setMetadata({{kCopyKey, QStringLiteral("ours")}}).ok());
                break;
            case Loss::Deleted:
                ASSERT_TRUE(QDir(package).removeRecursively());
                break;
            case Loss::Moved:
                ASSERT_TRUE(QDir().rename(package, newPlace));
                break;
            case Loss::Replaced:
                putOtherAtThePackage();
                break;
            case Loss::MovedThenReplaced:
                ASSERT_TRUE(QDir().rename(package, newPlace));
                putOtherAtThePackage();
                break;
        }
        // As a save asks; then the file system's news and the next save find nothing more to tell.
        watcher.check();
        testsupport::drainEvents();
        watcher.check();

        EXPECT_EQ(watcher.isPackageGone(), c.gone);
        EXPECT_EQ(watcher.isStoreReplaced(), c.replaced);
        // Writes go into the package only when it is neither gone nor replaced.
        EXPECT_EQ(watcher.writesIntoPackage(), !c.gone && !c.replaced);
        // The library is where its saves go, its own files with them: a package moved or a kept copy is
        // a whole library, a package deleted is none.
        const QString savesIn = pathOf(c.savesIn.value_or(Place::OldPlace));
        EXPECT_EQ(watcher.openStorePackagePath().toStdString(), savesIn.toStdString());
        EXPECT_EQ(watcher.packagePathNow().toStdString(), savesIn.toStdString());
        // Only a deleted package leaves the open store no place to write.
        EXPECT_EQ(watcher.writesIntoOpenStorePackage(), c.savesIn.has_value());
        ASSERT_EQ(alerts.errors.size(), static_cast<qsizetype>(c.told.size()));
        EXPECT_EQ(lost, static_cast<int>(c.told.size())) << "let go of the package before each alert";
        for (size_t i = 0; i < c.told.size(); ++i) {
            const TDError& error = alerts.errors.at(static_cast<qsizetype>(i)).first;
            // Every alert carries the same code; title and suggestion tell the kinds apart.
            EXPECT_EQ(error.code, TDErrorLibraryMoved);
            EXPECT_EQ(error.description.toStdString(), c.told[i].title);
            EXPECT_TRUE(error.recoverySuggestion.contains(pathOf(c.told[i].names)))
                << error.recoverySuggestion.toStdString();
            // An alert naming the kept copy also carries its path under TDLibraryPathKey.
            if (c.told[i].names == Place::KeptCopy)
                EXPECT_EQ(error.userInfo.value(TDLibraryPathKey).toString().toStdString(),
                          kept.toStdString());
        }
        const QStringList keptCopies =
            folder.entryList({QStringLiteral("Tasks (kept *).odllibrary")}, QDir::Dirs);
        // One kept copy folder when the store was replaced, none otherwise.
        EXPECT_EQ(keptCopies.size(), c.replaced ? 1 : 0);

        if (c.savesIn) {
            // A save after the loss must land in the store file at the place savesIn names.
            ASSERT_TRUE(store.setMetadata({{kCopyKey, QStringLiteral("saved after")}}).ok());
            EXPECT_EQ(copyIn(QDir(pathOf(*c.savesIn)).filePath(kStoreFileName)), "saved after");
        }
        if (c.replaced)
            EXPECT_EQ(copyIn(QDir(package).filePath(kStoreFileName)), "other")
                << "the other file is left as it is";
    }
}

// No save needs to come: the file system's news of the package's folder tell of the move.
TEST_F(LibraryPackageWatcherTest, AMoveIsToldFromTheFileSystemsNews) {
    const QString package = QDir(tempPath()).filePath(QStringLiteral("Tasks.odllibrary"));
    const QString newPlace = QDir(tempPath()).filePath(QStringLiteral("Elsewhere.odllibrary"));
    makeStore(QDir(package).filePath(kStoreFileName), QStringLiteral("ours"));
    platform::FileLock lock(QDir(package).filePath(QStringLiteral("library.lock")));
    ASSERT_TRUE(lock.tryLock().ok());
    platform::PersistentStoreCoordinator store(*TDLibraryObjectModel());
    ASSERT_TRUE(store.openStore(QDir(package).filePath(kStoreFileName)).ok());
    testsupport::RecordingAppDelegate alerts;
    TDLibraryPackageWatcher watcher(package, lock, store, alerts);

    // Only the move is made and check() is never called, so only the file system's news can bring
    // the alert.
    ASSERT_TRUE(QDir().rename(package, newPlace));
    // Runs events until the first alert is recorded; the assert fails if spinUntil answers false.
    ASSERT_TRUE(testsupport::spinUntil([&alerts] { return !alerts.errors.isEmpty(); }));
    EXPECT_TRUE(watcher.isPackageGone());
    // The alert's suggestion names the new place.
    EXPECT_TRUE(alerts.errors.first().first.recoverySuggestion.contains(newPlace));
}

}  // namespace
}  // namespace storetest
