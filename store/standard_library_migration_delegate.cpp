/*
 * Drives what the user sees while the library store is migrated: a question before it starts, a
 * progress window that counts steps and follows the running step, and an alert when it fails. The
 * migration calls shouldMigratePersistentStore first, then willRunMigration and didRunMigration
 * around each step, and then didFinishMigratingPersistentStore or failedMigratingPersistentStore.
 */
#include "store/standard_library_migration_delegate.h"

#include "foundation/alert.h"
#include "foundation/localized_string.h"
#include "store/library_update_progress.h"

bool TDStandardLibraryMigrationDelegate::shouldMigratePersistentStore(double, double, int stepCount) {
    TDAlert alert;
    alert.messageText = TDLocalizedString("Upgrade library?");
    alert.informativeText = TDLocalizedString("Ordello needs to upgrade its library before it can continue.");
    alert.buttons = {TDLocalizedString("Upgrade Library"), TDLocalizedString("Quit")};
    // Button 1 is the second button, Quit. Choosing it declines the migration, and no progress
    // window is shown.
    if (m_prompter.runModal(alert) == 1) return false;
    m_progress.setTotalMigrations(stepCount);
    m_progress.setMigrationCount(0);
    m_progress.show();
    return true;
}

void TDStandardLibraryMigrationDelegate::willRunMigration(const platform::MigrationManager&, const QString&,
                                                          const QString&) {
    // The count starts at 0, so the first step shows as 1. m_stepRunning lets progress reports
    // through only between a step's start and its end.
    m_progress.setMigrationCount(m_progress.migrationCount() + 1);
    m_stepRunning = true;
}

void TDStandardLibraryMigrationDelegate::migrationProgressChanged(double progress) {
    if (m_stepRunning) m_progress.setMigrationProgress(progress);
}

void TDStandardLibraryMigrationDelegate::didRunMigration(const platform::MigrationManager&, const QString&,
                                                         const QString&) {
    m_stepRunning = false;
}

void TDStandardLibraryMigrationDelegate::didFinishMigratingPersistentStore() {
    // This adds one more count after the last step, so with stepCount steps the count ends at
    // stepCount + 1.
    m_progress.setMigrationCount(m_progress.migrationCount() + 1);
}

void TDStandardLibraryMigrationDelegate::failedMigratingPersistentStore() {
    // The progress window is closed before the modal alert runs, so it is not left showing behind
    // it.
    m_progress.close();
    TDAlert alert;
    alert.messageText = TDLocalizedString("Could not upgrade the library");
    alert.informativeText = TDLocalizedString("Please contact Vantorel for help");
    alert.buttons = {TDLocalizedString("Quit")};
    m_prompter.runModal(alert);
}
