/*
 * Tests that a library's abbreviation memory belongs to the package the manager has open. Choices
 * made through the library are in that package's mnemonics.plist as soon as they are made, while a
 * count added straight to the memory reaches the file only when the library closes. The fixture's
 * helpers read the plist from disk, so each check sees what was written rather than what the
 * memory holds. A reopened library ranks matches by the stored choices, and switching the manager
 * to another package moves the memory with it.
 */
#include "tests/store/library_manager_fixture.h"

#include "language/mnemonics.h"
#include "model/group.h"
#include "model/library.h"
#include "platform/plist/property_list.h"

#include <QDir>
#include <QFileInfo>

namespace storetest {
namespace {

// The open library's memory of abbreviation choices, whose delayed write no test waits for.
class AbbreviationMemoryOpeningTest : public LibraryManagerTest {
protected:
    // Reaches through the manager's library, so it needs one open; after a switch it shows which
    // package the memory now writes to.
    QSMnemonics& memory() const { return manager->library()->mnemonics(); }
    // A missing or unreadable file gives an empty map, so later checks see empty lists instead of
    // failing here.
    static QVariantMap memoryFile(const QString& package) {
        Result<QVariant> read =
            platform::readPropertyListFile(QDir(package).filePath(QStringLiteral("mnemonics.plist")));
        return read ? read->toMap() : QVariantMap();
    }
    // The file's "abbreviation" dictionary maps each abbreviation to a list of group UIDs; an
    // absent key yields an empty list.
    static QStringList chosenFor(const QVariantMap& file, const QString& abbreviation) {
        return file.value(QStringLiteral("abbreviation")).toMap().value(abbreviation).toStringList();
    }
    // A second package beside the fixture's own in the temp folder, so the two files can be told
    // apart.
    QString otherPackagePath() const { return QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary")); }
};

TEST_F(AbbreviationMemoryOpeningTest, choicesAreWrittenIntoTheOpenPackage) {
    TDLibrary* library = createLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(memory().libraryPackagePath(), packagePath());

    TDGroup* inbox = library->inboxGroup();
    const QString inboxUID = inbox->uid();
    library->addMnemonic(QStringLiteral("in"), inbox);
    // Read with no wait at all: a chosen abbreviation must already be on disk.
    EXPECT_EQ(chosenFor(memoryFile(packagePath()), QStringLiteral("in")), QStringList({inboxUID}));

    // A count alone waits for its delayed write; closing the library writes it.
    memory().addObjectMnemonic(QStringLiteral("inb"), inboxUID);
    ASSERT_TRUE(manager->close().ok());
    // The count sits under implied ▸ group UID ▸ abbreviation; one addObjectMnemonic gives 1.
    EXPECT_EQ(memoryFile(packagePath())
                  .value(QStringLiteral("implied"))
                  .toMap()
                  .value(inboxUID)
                  .toMap()
                  .value(QStringLiteral("inb"))
                  .toLongLong(),
              1);

    // Reopened, the library ranks by what was learnt.
    auto reopened = newManager().loadLibrary();
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ((*reopened)->mnemonics().abbrevMnemonicsForString(QStringLiteral("in")),
              QStringList({inboxUID}));
    EXPECT_EQ((*reopened)->goToGroupsMatchingAbbreviation(QStringLiteral("in")).first()->uid(), inboxUID);
}

TEST_F(AbbreviationMemoryOpeningTest, theMemoryFollowsALibrarySwitch) {
    TDLibrary* first = createLibrary();
    ASSERT_NE(first, nullptr);
    // The Someday list has a fixed UID, so it exists in every new library without being created.
    const QString somedayUID = TDLibrary::SomedayListUID;
    first->addMnemonic(QStringLiteral("so"), first->groupWithUID(somedayUID));
    ASSERT_TRUE(manager->close().ok());

    manager->setLibraryPath(otherPackagePath());
    auto second = manager->createLibrary();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(memory().libraryPackagePath(), otherPackagePath());
    EXPECT_TRUE(memory().abbrevMnemonicsForString(QStringLiteral("so")).isEmpty())
        << "the first library's choices stay with it";
    (*second)->addMnemonic(QStringLiteral("in"), (*second)->inboxGroup());
    EXPECT_EQ(chosenFor(memoryFile(otherPackagePath()), QStringLiteral("in")),
              QStringList({TDLibrary::InboxListUID}));
    // The first package's file keeps its own "so" choice and never receives the second library's
    // "in".
    EXPECT_TRUE(chosenFor(memoryFile(packagePath()), QStringLiteral("in")).isEmpty());
    EXPECT_EQ(chosenFor(memoryFile(packagePath()), QStringLiteral("so")), QStringList({somedayUID}));

    // Each open library has a memory of its own: closing another leaves this one's alone.
    manager->closeDiscardingChanges();
    TDLibraryManager earlier(QDir(tempPath()).filePath(QStringLiteral("Earlier.odllibrary")));
    ASSERT_TRUE(earlier.createLibrary().ok());
    // Reloads the manager's current path, the other package, while a separate manager holds a
    // third one.
    ASSERT_TRUE(manager->loadLibrary().ok());
    // Closing the separate manager must not move the memory away from the package this manager has
    // open.
    ASSERT_TRUE(earlier.close().ok());
    EXPECT_EQ(memory().libraryPackagePath(), otherPackagePath());
}

}  // namespace
}  // namespace storetest
