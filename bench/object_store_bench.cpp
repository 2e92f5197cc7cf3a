// The object store against raw SQLite on the same file: saving one change, and opening a whole store.
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/persistent_store_coordinator.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

using namespace platform;

// Loads the test model once per process through a function-local static, so every benchmark shares
// one model and later calls cost nothing; if the file fails to load, every call returns nullptr.
std::shared_ptr<const ObjectModel> benchModel() {
    static std::shared_ptr<const ObjectModel> model = [] {
        auto result =
            ObjectModel::fromFile(QStringLiteral(ORDELLO_TEST_DATA_DIR "/objectstore/test_model.json"));
        return result.ok() ? *result : nullptr;
    }();
    return model;
}

// Where the stores lie: a folder of this process, or the one ORDELLO_BENCH_STORE_DIR names, where a
// store an earlier process wrote is opened as it is (bench/first_open.sh measures a first open in a
// process that has written nothing before).
QString storeFolder() {
    // Made on the first call even when the variable is set; being static, it lives until the
    // process ends, so stores written into it last for every benchmark of the run.
    static QTemporaryDir own;
    const QString given = qEnvironmentVariable("ORDELLO_BENCH_STORE_DIR");
    // An unset or empty variable falls back to the process's own folder.
    return given.isEmpty() ? own.path() : given;
}

// A store of n tasks: lists of top-level tasks with subtasks, some tags, written once per size.
QString storeWithTasks(int n) {
    // Caches the path per size, so each size is checked or written once per process and later
    // benchmarks of the same size reuse it.
    static QMap<int, QString> paths;
    if (paths.contains(n)) return paths.value(n);
    // For n = 1000 this is "<folder>/tasks-1000.sqlite3".
    const QString path = storeFolder() + QStringLiteral("/tasks-%1.sqlite3").arg(n);
    // The model is read before any clock starts.
    if (!benchModel()) return {};
    // A file already at the path is used as it stands, and nothing is written, so a store from an
    // earlier process is opened as that process left it.
    if (QFile::exists(path)) {
        paths.insert(n, path);
        return path;
    }
    PersistentStoreCoordinator coordinator(benchModel());
    if (!coordinator.openStore(path).ok()) return {};
    ManagedObjectContext context(&coordinator);
    ManagedObject* library = context.insertObject(QStringLiteral("Library"));
    library->setValue(QStringLiteral("uid"), QStringLiteral("LIBRARY"));
    QList<ManagedObject*> lists, tags;
    // Fifty lists and twenty tags, made before the tasks so each task can point at one.
    for (int i = 0; i < 50; ++i) {
        lists << context.insertObject(QStringLiteral("List"));
        lists.last()->setValue(QStringLiteral("title"), QStringLiteral("List %1").arg(i));
    }
    for (int i = 0; i < 20; ++i) {
        tags << context.insertObject(QStringLiteral("Tag"));
        tags.last()->setValue(QStringLiteral("title"), QStringLiteral("tag%1").arg(i));
    }
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    ManagedObject* parent = nullptr;
    for (int i = 0; i < n; ++i) {
        ManagedObject* task = context.insertObject(QStringLiteral("Task"));
        // The uid is i in hexadecimal, padded to 16 digits and upper-cased; i = 255 gives
        // "00000000000000FF".
        task->setValue(QStringLiteral("uid"),
                       QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toUpper());
        task->setValue(QStringLiteral("title"),
                       QStringLiteral("Task number %1 with a title of usual length").arg(i));
        // Priority cycles 0 to 9; the estimate is a multiple of 900 seconds, from 0 up to 5400
        // when i % 7 is 6.
        task->setValue(QStringLiteral("priority"), i % 10);
        task->setValue(QStringLiteral("estimatedTime"), 900.0 * (i % 7));
        // Every third task is due i hours after the start; i = 3 is due at noon on the first day.
        if (i % 3 == 0) task->setValue(QStringLiteral("dueDate"), start.addSecs(3600LL * i));
        if (i % 4 == 0) task->setValue(QStringLiteral("status"), QStringLiteral("C"));
        // Every fifth task, starting at 0, is top-level in list i % 50 and becomes the parent of
        // the next four: task 0 holds tasks 1 to 4, task 5 goes into List 5.
        if (i % 5 == 0 || !parent) {
            task->setObject(QStringLiteral("parentList"), lists[i % lists.size()]);
            parent = task;
        } else {
            task->setObject(QStringLiteral("parentTask"), parent);
        }
        // Every tenth task gets one tag; since i is then a multiple of 10, i % 20 is 0 or 10, so
        // only tag0 and tag10 are used.
        if (i % 10 == 0) task->addObject(QStringLiteral("tags"), tags[i % tags.size()]);
    }
    // One save writes every object. On failure the path is not cached, so the next call tries
    // again.
    if (!context.save().ok()) return {};
    paths.insert(n, path);
    return path;
}

// The baseline for BM_SaveOneChange: SQLite alone updates one task's title in its own transaction
// and commits, on the same file.
void BM_BareSqliteUpdateCommit(benchmark::State& state) {
    const QString path = storeWithTasks(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE t_Task SET title = ? WHERE pk = ?", -1, &update, nullptr);
    // The row with pk n / 2, such as 500 for 1000 tasks.
    const qint64 key = state.range(0) / 2;
    int i = 0;
    for (auto _ : state) {
        // A new title each round, so every update really changes the row.
        const QByteArray title = QStringLiteral("bare %1").arg(++i).toUtf8();
        // BEGIN IMMEDIATE takes the write lock at once, so each iteration pays for a whole write
        // transaction and its commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because title is gone at the end of the
        // iteration.
        sqlite3_bind_text(update, 1, title.constData(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, key);
        sqlite3_step(update);
        // The reset lets the same prepared statement run again in the next round.
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteUpdateCommit)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The object store's side of the comparison: the store is loaded whole, and each iteration changes
// one task's title and saves.
void BM_SaveOneChange(benchmark::State& state) {
    const QString path = storeWithTasks(static_cast<int>(state.range(0)));
    PersistentStoreCoordinator coordinator(benchModel());
    if (!coordinator.openStore(path).ok()) {
        state.SkipWithError("could not open the store");
        return;
    }
    ManagedObjectContext context(&coordinator);
    if (!context.loadAllObjects().ok()) {
        state.SkipWithError("could not load the store");
        return;
    }
    auto tasks = context.execute(FetchRequest(QStringLiteral("Task")));
    ManagedObject* task = tasks->at(tasks->size() / 2);
    int i = 0;
    for (auto _ : state) {
        task->setValue(QStringLiteral("title"), QStringLiteral("saved %1").arg(++i));
        if (!context.save().ok()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveOneChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Times constructing the coordinator and the context, opening the file and loading every object.
// Teardown runs with the clock paused, so destruction is not counted.
void BM_OpenStore(benchmark::State& state) {
    const QString path = storeWithTasks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto coordinator = std::make_unique<PersistentStoreCoordinator>(benchModel());
        auto context = std::make_unique<ManagedObjectContext>(coordinator.get());
        if (!coordinator->openStore(path).ok() || !context->loadAllObjects().ok())
            state.SkipWithError("could not open");
        state.PauseTiming();
        context.reset();
        coordinator.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStore)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The baseline for BM_OpenStore: each listed table is read row by row on a fresh connection.
void BM_BareSqliteReadAll(benchmark::State& state) {
    const QString path = storeWithTasks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        qint64 sink = 0;
        for (const char* table :
             {"t_Library", "t_Group", "t_Task", "t_TaskNotes", "t_SyncSet", "t_SyncSetItem", "j_Tag_tasks"}) {
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, QByteArray("SELECT * FROM ").append(table).constData(), -1, &select,
                               nullptr);
            // The column count comes from the prepared statement, so SELECT * needs no column
            // names.
            const int columns = sqlite3_column_count(select);
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    // Each value is read by its stored type and folded into sink, so SQLite
                    // produces every value as a load would.
                    switch (sqlite3_column_type(select, c)) {
                        case SQLITE_INTEGER:
                            sink += sqlite3_column_int64(select, c);
                            break;
                        case SQLITE_FLOAT:
                            sink += static_cast<qint64>(sqlite3_column_double(select, c));
                            break;
                        case SQLITE_TEXT:
                            // Adding the byte count plus one for a non-null pointer makes SQLite
                            // produce each text value; sink itself means nothing.
                            sink +=
                                sqlite3_column_bytes(select, c) + (sqlite3_column_text(select, c) != nullptr);
                            break;
                        case SQLITE_BLOB:
                            sink +=
                                sqlite3_column_bytes(select, c) + (sqlite3_column_blob(select, c) != nullptr);
                            break;
                        default:
                            break;
                    }
                }
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        // DoNotOptimize keeps sink in use, so the reads cannot be dropped.
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_BareSqliteReadAll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A context on another thread changes n tasks and saves; the main context merges the save.
void BM_MergeBackgroundSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString path = storeWithTasks(n);
    PersistentStoreCoordinator coordinator(benchModel());
    if (!coordinator.openStore(path).ok()) {
        state.SkipWithError("could not open the store");
        return;
    }
    ManagedObjectContext main(&coordinator);
    ManagedObjectContext background(&coordinator);
    if (!main.loadAllObjects().ok() || !background.loadAllObjects().ok()) {
        state.SkipWithError("could not load the store");
        return;
    }
    // The tasks come from the background context; that context's changes are the ones merged into
    // main.
    auto tasks = background.execute(FetchRequest(QStringLiteral("Task")));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // The priority becomes round % 10. That value differs from the previous round's, so every
        // task is changed in every round, with the clock paused.
        for (ManagedObject* task : *tasks) task->setValue(QStringLiteral("priority"), qint64(round % 10));
        QVariantMap saved;
        // Each round registers a new observer, owned by a local QObject. It copies the userInfo of
        // the notification posted for background's save into saved, which is then handed on to
        // main.
        QObject owner;
        NotificationCenter::defaultCenter().addObserver(
            &owner, ManagedObjectContextDidSaveNotification, &background,
            [&saved](const Notification& n) { saved = n.userInfo; });
        state.ResumeTiming();
        // Only the save and main's merge of its changes are timed.
        if (!background.save().ok()) state.SkipWithError("save failed");
        main.mergeChangesFromContextDidSave(
            Notification{ManagedObjectContextDidSaveNotification, &background, saved});
    }
}
BENCHMARK(BM_MergeBackgroundSave)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
