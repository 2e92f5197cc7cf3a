/*
 * Tests the standard migration delegate by running TDMigrateLibraryStoreIfNeeded on old library
 * packages, with a scripted prompter giving the alert answers and a progress object whose updates
 * are recorded. The fixture appends each progress value the object emits to a list, so a test can
 * check the whole sequence afterwards. The tests cover four things: the question asked before any
 * step runs, the progress over the steps, a refusal, and a failure that is reported. A last test
 * calls the delegate directly and checks that every alert text passes through the installed
 * translator.
 */
#include "store/standard_library_migration_delegate.h"
#include "foundation/alert.h"
#include "store/library_migration.h"
#include "store/library_update_progress.h"
#include "tests/store/migration_fixture.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/marking_translator.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace storetest;

class StandardMigrationDelegateTest : public MigrationPackageTest {
protected:
    void SetUp() override {
        MigrationPackageTest::SetUp();
        // Appends each emitted value to updates, so the tests see every step of the progress and
        // not only its final state.
        QObject::connect(&progress, &TDLibraryUpdateProgress::updateProgressChanged, &progress,
                         [this](double p) { updates.append(p); });
    }
    testsupport::ScriptedAlertPrompter prompter;
    TDLibraryUpdateProgress progress;
    QList<double> updates;
};

TEST_F(StandardMigrationDelegateTest, AskedFirstThenShowsProgressOverTheStepsThatRun) {
    writeOldPackage(package, QStringLiteral("Library 0.907"), 0.907);
    TDStandardLibraryMigrationDelegate delegate(prompter, progress);
    ASSERT_EQ(*TDMigrateLibraryStoreIfNeeded(package, &delegate), TDLibraryMigrationOutcome::Migrated);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Upgrade library?"));
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Upgrade Library"), QStringLiteral("Quit")}));
    EXPECT_TRUE(progress.isShown());
    EXPECT_EQ(progress.totalMigrations(), 4);
    EXPECT_EQ(progress.migrationCount(), 5);
    EXPECT_TRUE(progress.isIndeterminate());
    ASSERT_FALSE(updates.isEmpty());
    // Progress starts at 0.0, never decreases, and ends at exactly 1.0.
    EXPECT_EQ(updates.first(), 0.0);
    EXPECT_TRUE(std::is_sorted(updates.begin(), updates.end()));
    EXPECT_DOUBLE_EQ(updates.last(), 1.0);
}

TEST_F(StandardMigrationDelegateTest, QuitDeclinesAndAFailureIsReported) {
    writeOldPackage(package, QStringLiteral("Library 0.907"), 0.907);
    TDStandardLibraryMigrationDelegate delegate(prompter, progress);
    // Answer index 1 picks the second button, Quit, so the migration is declined and the progress
    // is never shown.
    prompter.answers = {1};
    EXPECT_EQ(*TDMigrateLibraryStoreIfNeeded(package, &delegate), TDLibraryMigrationOutcome::Declined);
    EXPECT_FALSE(progress.isShown());

    QDir(package).removeRecursively();
    OldLibraryContents broken;
    broken.withRootGroupNumber = false;
    writeOldPackage(package, QStringLiteral("Library 0.907"), 0.907, broken);
    // The first 0 accepts the upgrade of the broken package, and the second answers the failure
    // alert; the three alerts shown are the earlier question, this question and the failure.
    prompter.answers = {0, 0};
    EXPECT_FALSE(TDMigrateLibraryStoreIfNeeded(package, &delegate).ok());
    ASSERT_EQ(prompter.shown.size(), 3);
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Could not upgrade the library"));
    EXPECT_EQ(prompter.shown.last().informativeText, QStringLiteral("Please contact Vantorel for help"));
    EXPECT_FALSE(progress.isShown());
}

TEST_F(StandardMigrationDelegateTest, TheAlertsReadInThePersonsLanguage) {
    const QStringList words{QStringLiteral("Upgrade library?"),
                            QStringLiteral("Ordello needs to upgrade its library before it can continue."),
                            QStringLiteral("Upgrade Library"),
                            QStringLiteral("Quit"),
                            QStringLiteral("Could not upgrade the library"),
                            QStringLiteral("Please contact Vantorel for help")};
    const testsupport::MarkingTranslator translator(words);
    TDStandardLibraryMigrationDelegate delegate(prompter, progress);
    prompter.answers = {1, 0};
    // Called directly for a move from 0.907 to 1.0 over 4 steps; the scripted answer 1 (Quit)
    // makes it return false.
    EXPECT_FALSE(delegate.shouldMigratePersistentStore(0.907, 1.0, 4));
    delegate.failedMigratingPersistentStore();

    ASSERT_EQ(prompter.shown.size(), 2);
    QStringList shown;
    for (const TDAlert& alert : prompter.shown)
        shown << alert.messageText << alert.informativeText << alert.buttons;
    QStringList marked;
    for (const QString& word : words) marked << testsupport::MarkingTranslator::marked(word);
    // Repeats are dropped so the list can match the marked words exactly, in the order the words
    // list gives them.
    shown.removeDuplicates();
    EXPECT_EQ(shown, marked);
}

}  // namespace
