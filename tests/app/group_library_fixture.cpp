/*
 * Sets up and tears down an empty library in a temporary folder for the app tests, with the test's
 * app delegate installed around it. It also adds helpers to create a top-level list and to process
 * pending changes.
 */
#include "tests/app/group_library_fixture.h"

#include "foundation/application_delegate.h"
#include "model/managed_object_context.h"
#include "tests/support/core/empty_library.h"

#include <QDir>

namespace apptest {

void GroupLibraryTest::SetUp() {
    TempFoldersTest::SetUp();
    // The delegate is installed before the library is made and is also its error sink; TearDown
    // removes it only after the library is closed.
    TDSetAppDelegate(&appDelegate);
    manager = testsupport::makeEmptyLibrary(QDir(tempPath()).filePath(QStringLiteral("Test.odllibrary")),
                                            defaults());
    ASSERT_TRUE(manager);
    manager->setErrorSink(&appDelegate);
}

void GroupLibraryTest::TearDown() {
    // Changes are discarded, so nothing a test left unsaved is written before the temporary
    // folders go.
    if (manager) manager->closeDiscardingChanges();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TempFoldersTest::TearDown();
}

TDList* GroupLibraryTest::list(const QString& title) {
    return library()->createList(title, library()->foldersGroup());
}

void GroupLibraryTest::settle() {
    // Processing pending changes lets observers, such as tab titles that follow renames, see edits
    // made since the last call.
    manager->managedObjectContext()->processPendingChanges();
}

}  // namespace apptest
