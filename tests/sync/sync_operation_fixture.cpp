/*
 * Gives each test a loopback HTTPS sync server with one account and points the sync service URL
 * default at it. Operations made for a side sign in as that account, add the server's certificate
 * as an extra anchor and carry a node ID built from the side. syncOverNetwork runs one operation
 * to its end between two one-second clock steps and returns its error. expectConvergedOverNetwork
 * repeats that for every side, then compares sync forms, journals and unsaved changes. Tests
 * compare snapshot and serverStore before and after.
 */
#include "tests/sync/sync_operation_fixture.h"

#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "platform/defaults/user_defaults.h"

namespace synctest {

namespace {
const QString kUser = QStringLiteral("carol");
const QString kPassword = QStringLiteral("se:cret wörd");
}  // namespace

// The server is made before the default is set, so baseURL already carries the port it listens on.
void SyncOperationTest::SetUp() {
    MergeTest::SetUp();
    server = std::make_unique<LoopbackSyncServer>();
    server->addAccount({kUser, kPassword, QStringLiteral("carol@example.com")});
    defaults().setValue(QStringLiteral("corvaneSyncServiceURL"), server->baseURL());
}

// The sides go down first, while the server is still up; the server and its thread are destroyed
// last.
void SyncOperationTest::TearDown() {
    MergeTest::TearDown();
    server.reset();
}

TDCorvaneConnection::Options SyncOperationTest::connectionOptions() const {
    TDCorvaneConnection::Options options;
    options.urls = {server->baseURL(), QString()};
    // The server's certificate is made at test time, so the client must be given its authority as
    // an anchor to accept the connection.
    options.extraAnchors = {LoopbackSyncServer::authorityCertificate()};
    return options;
}

std::shared_ptr<TDCorvaneSyncOperation> SyncOperationTest::makeOperation(SyncSide& side) {
    auto operation = std::make_shared<TDCorvaneSyncOperation>(side.manager.get(), side.library);
    operation->setUsername(kUser);
    operation->setPassword(kPassword);
    operation->setConnectionOptions(connectionOptions());
    // Each side is its own node, so an incremental download does not hand a side back its own
    // changes.
    operation->setNodeID(QStringLiteral("node-%1").arg(side.node));
    return operation;
}

Status SyncOperationTest::syncOverNetwork(SyncSide& side) {
    clock->advanceSeconds(1);
    const std::shared_ptr<TDCorvaneSyncOperation> operation = makeOperation(side);
    operation->start();
    clock->advanceSeconds(1);
    // A failed sync returns the operation's error; success is an empty Status.
    if (operation->error()) return *operation->error();
    return {};
}

void SyncOperationTest::expectConvergedOverNetwork() {
    // Each round sends what the previous one merged; three rounds settle two or three sides.
    for (int round = 0; round < 3; ++round)
        for (const std::unique_ptr<SyncSide>& side : sides) {
            // An ASSERT here returns from this function only, so the comparison below is skipped
            // once a round fails.
            const Status synced = syncOverNetwork(*side);
            ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
        }
    // Every side, the first included, is held against the first side's forms: same keys, then each
    // value, with the key named on a mismatch.
    const QMap<QString, QString> first = syncForms(sides.front()->library);
    for (const std::unique_ptr<SyncSide>& side : sides) {
        const QMap<QString, QString> forms = syncForms(side->library);
        EXPECT_EQ(first.keys(), forms.keys());
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            EXPECT_EQ(it.value().toStdString(), forms.value(it.key()).toStdString())
                << it.key().toStdString();
        EXPECT_TRUE(journalledUIDs(*side).isEmpty());
        EXPECT_FALSE(side->context()->hasChanges());
    }
}

SyncOperationTest::Snapshot SyncOperationTest::snapshot(const SyncSide& side) const {
    // A side that never synced has no sync set, and its token is then an empty QVariant.
    return {syncForms(side.library), journalledUIDs(side),
            side.syncSet() ? side.syncSet()->lastSyncToken() : QVariant()};
}

SyncRecordStore SyncOperationTest::serverStore() const {
    return server->store(kUser);
}

}  // namespace synctest
