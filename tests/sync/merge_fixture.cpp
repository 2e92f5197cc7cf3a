/*
 * Implements the fake sync service and the MergeTest fixture that the convergence tests run on.
 * Each side pairs a library manager, with its library file in the temp folder, with a journal sync
 * set and a node number in the service. sync runs one incremental sync for a side: it pages the
 * upload into FakeSyncService::receive, takes that node's queued answer through JSON text, runs
 * the optional callback, then merges and commits with the answer's token. converge repeats sync
 * over all sides until a round moves nothing, and syncForms and journalledUIDs give the snapshots
 * tests compare.
 */
#include "tests/sync/merge_fixture.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/managed_object_context.h"
#include "tests/sync/support/record_keys.h"

#include <QDir>
#include <QJsonDocument>

namespace synctest {

// A node number is its index in m_queued, so the first side gets 0; each node starts with nothing
// queued.
int FakeSyncService::addNode() {
    m_queued.append(QHash<QString, QJsonObject>());
    return int(m_queued.size() - 1);
}

// Each record is reduced by withNamedKeysOnly, then stored in m_held under its entity and UID,
// replacing any earlier version. For example, when node 0 uploads Task X, node 1's queue gains X,
// and node 0's queue drops any X it was still waiting for.
void FakeSyncService::receive(int node, const QJsonObject& changes) {
    for (auto entity = changes.begin(); entity != changes.end(); ++entity) {
        QJsonObject records = entity->toObject();
        for (auto record = records.begin(); record != records.end(); ++record)
            *record = withNamedKeysOnly(record->toObject());
        QJsonObject& held = m_held[entity.key()];
        for (auto record = records.begin(); record != records.end(); ++record)
            held.insert(record.key(), record.value());
        for (qsizetype other = 0; other < m_queued.size(); ++other) {
            QJsonObject& queued = m_queued[other][entity.key()];
            for (auto record = records.begin(); record != records.end(); ++record) {
                // The uploader has the newest version now; the others get it.
                if (other == node)
                    queued.remove(record.key());
                else
                    queued.insert(record.key(), record.value());
            }
        }
    }
}

// Only entities with queued records are sent, and the node's queue is emptied, so a second call
// with no new uploads returns no changes. The token counter is shared by all nodes, giving LIB-1,
// LIB-2 and so on in call order.
QJsonObject FakeSyncService::answerFor(int node) {
    QJsonObject changes;
    for (auto entity = m_queued[node].cbegin(); entity != m_queued[node].cend(); ++entity)
        if (!entity->isEmpty()) changes.insert(entity.key(), *entity);
    m_queued[node].clear();
    return {{QStringLiteral("changes"), changes},
            {QStringLiteral("token"), QStringLiteral("LIB-%1").arg(++m_counter)}};
}

TDSyncSet* SyncSide::syncSet() const {
    return library->corvaneSyncSet(false);
}

TDManagedObjectContext* SyncSide::context() const {
    return manager->managedObjectContext();
}

// The clock starts at a fixed time so timestamps repeat across runs; the autosave delay is 86400
// seconds.
void MergeTest::SetUp() {
    TempFoldersTest::SetUp();
    clock = std::make_unique<TDTestClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDClock::setShared(clock.get());
    TDSetAppDelegate(&delegate);
    // Saves happen where a test or the merge asks for them.
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24.0 * 60 * 60);
}

// Sides are destroyed first, while the delegate and clock they were set up with are still
// installed.
void MergeTest::TearDown() {
    sides.clear();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    clock.reset();
    TempFoldersTest::TearDown();
}

// The library is written as name.odllibrary in the temp folder; a failed create is recorded with
// EXPECT and leaves library null.
SyncSide& MergeTest::addSide(const QString& name) {
    auto side = std::make_unique<SyncSide>();
    side->manager =
        std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(name + QStringLiteral(".odllibrary")));
    side->manager->setErrorSink(&delegate);
    auto created = side->manager->createLibrary();
    EXPECT_TRUE(created.ok()) << (created.ok() ? std::string()
                                               : created.error().detailedDescription().toStdString());
    side->library = created.ok() ? *created : nullptr;
    // The journal an account set-up leaves.
    TDManagedObjectContext* journal = side->manager->syncSetManagedObjectContext();
    auto* syncSet = journal->insertObject<TDSyncSet>(QStringLiteral("SyncSet"));
    syncSet->setSyncType(QStringLiteral("corvane"));
    EXPECT_TRUE(journal->save().ok());
    // Sides are held by unique_ptr, so the returned reference stays valid as more sides are added.
    side->node = service.addNode();
    sides.push_back(std::move(side));
    return *sides.back();
}

Status MergeTest::sync(SyncSide& side, const std::function<void()>& meanwhile) {
    // The extra second puts the sync after any edit made just before it.
    clock->advanceSeconds(1);
    TDCorvaneLibrarySync sync(side.library, TDCorvaneSyncType::Incremental, side.manager.get());
    if (const Status prepared = sync.prepareUpload(); !prepared) return prepared;
    TDCorvaneUploadPager pager = sync.uploadPager({{QStringLiteral("node_id"), side.node}});
    while (!pager.atEnd()) {
        const Result<QJsonObject> body = pager.nextPage();
        if (!body) return body.error();
        service.receive(side.node, body->value(QStringLiteral("changes")).toObject());
    }
    uploadedCounts[side.node] = sync.upload().count;
    // The answer goes through JSON text, as it would on the wire.
    const QJsonObject answer =
        QJsonDocument::fromJson(QJsonDocument(service.answerFor(side.node)).toJson(QJsonDocument::Compact))
            .object();
    // Another second separates the merge from the upload, so edits made in meanwhile carry a later
    // time than the upload.
    clock->advanceSeconds(1);
    if (meanwhile) meanwhile();
    if (const Status added = sync.addDownloadPage(answer); !added) return added;
    downloadedCounts[side.node] = sync.changes().totalNumberOfObjects();
    return sync.mergeAndCommit(answer.value(QStringLiteral("token")).toString());
}

// At most six rounds. A round counts as moved when any side uploaded or downloaded at least one
// object, so true means the last round was quiet on every side and false means six rounds never
// settled.
bool MergeTest::converge() {
    for (int round = 0; round < 6; ++round) {
        bool moved = false;
        for (const std::unique_ptr<SyncSide>& side : sides) {
            const Status synced = sync(*side);
            EXPECT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
            moved = moved || uploadedCounts.value(side->node) > 0 || downloadedCounts.value(side->node) > 0;
        }
        if (!moved) return true;
    }
    return false;
}

// Keys are Entity/uid; values are compact JSON of each object's sync dictionary. Excluded and
// deleted objects are skipped, includesSubentities is off so each object appears once under its
// own entity, and a failed fetch skips that entity. QMap keeps keys sorted.
QMap<QString, QString> MergeTest::syncForms(TDLibrary* library) {
    QMap<QString, QString> forms;
    for (const QString& entityName : TDCorvaneSyncedEntityNames()) {
        platform::FetchRequest request(entityName);
        request.includesSubentities = false;
        const auto objects = library->managedObjectContext()->execute(request);
        if (!objects) continue;
        for (platform::ManagedObject* object : *objects) {
            auto* libraryObject = static_cast<TDLibraryObject*>(object);
            if (libraryObject->isExcludedFromSync() || libraryObject->isDeleted()) continue;
            forms.insert(entityName + QLatin1Char('/') + libraryObject->uid(),
                         QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(
                                                             libraryObject->syncDictionaryRepresentation()))
                                               .toJson(QJsonDocument::Compact)));
        }
    }
    return forms;
}

// Lists the UIDs of non-deleted journal items, sorted so sides compare regardless of order; empty
// when the side has no sync set.
QStringList MergeTest::journalledUIDs(const SyncSide& side) {
    QStringList uids;
    if (TDSyncSet* syncSet = side.syncSet())
        for (TDSyncSetItem* item : syncSet->items())
            if (!item->isDeleted()) uids << item->itemUID();
    uids.sort();
    return uids;
}

}  // namespace synctest
