/*
 * Writes a sync set for the loopback account into a seeded library and sets the options that mark
 * it signed in, so a launch finds the library as it was after an earlier sync.
 */
#include "tests/scenarios/signed_in_seed.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "store/library_manager.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/sync_record_store.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace scenario {

void seedSignedInToLoopbackAccount(LibrarySeed& seed) {
    TDLibraryManager& manager = seed.manager();
    TDManagedObjectContext* journal = manager.syncSetManagedObjectContext();
    auto* syncSet = journal->insertObject<TDSyncSet>(QStringLiteral("SyncSet"));
    syncSet->setSyncType(QStringLiteral("corvane"));
    syncSet->setUsername(synctest::kUser);
    syncSet->setLastSyncDate(QDateTime::currentDateTimeUtc());
    // The token comes from a freshly made record store, so the seeded sync state matches the
    // service's empty library.
    syncSet->setLastSyncToken(synctest::SyncRecordStore().token());
    seed.library().setCorvaneSyncSet(syncSet);
    // The sync set is saved before the options are written; a failed save fails the test without
    // stopping it.
    EXPECT_TRUE(journal->save().ok());
    manager.setOption(true, QStringLiteral("corvaneSyncEnabled"));
    manager.setOption(synctest::kEmail, QStringLiteral("corvaneAccountEmail"));
    manager.saveOptionsDictionary();
}

}  // namespace scenario
