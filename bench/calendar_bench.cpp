// Calendar sync over 2,000 linked tasks in two calendars, against the floor of the same work done with
// libical alone: a pass with nothing to do against parsing every file, and a first fill against writing
// every file with an atomic save.
#include "bench/bench_support.h"
#include "bench/main_thread_slices.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/defaults/host_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/atomic_save.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "sync/calendar_store_sync_operation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>

namespace {

// The open library of n tasks split over two lists, each mapped to a calendar of its own in a
// temporary vdir, with per-host preferences of its own. The library is written anew for each: its
// passes save links into it, and the split leaves no list of n tasks for the next one.
class CalendarBench {
public:
    // m_folder is declared before m_open, so the temporary folder exists when the package is
    // written into it. A failed write gives an empty path and an unopened library, and the
    // constructor stops with m_ready false.
    explicit CalendarBench(int n) : m_open(benchNewLibraryPackageWithTasks(m_folder.path(), n)) {
        if (!m_open.isOpen()) return;
        // The host settings and the calendar store both live in the folder and are installed
        // process-wide. The destructor clears both again.
        m_host = std::make_unique<platform::UserDefaults>(m_folder.path() + QStringLiteral("/host.conf"));
        platform::setHostUserDefaults(m_host.get());
        m_store = std::make_unique<platform::CalendarStore>(m_folder.path() + QStringLiteral("/Calendars"));
        platform::CalendarStore::setDefaultStore(m_store.get());
        TDLibrary* library = m_open.manager().library();
        TDList* first = nullptr;
        // A list holding at least n tasks is taken as the source. If several do, the last one in
        // allGroups order wins.
        for (TDGroup* group : library->allGroups())
            if (group->isList() && group->orderedTasks()->count() >= n) first = static_cast<TDList*>(group);
        // Second is made even when no source list is found. Setup then stops, and the bench is not
        // ready.
        TDList* second = library->createList(QStringLiteral("Second"), library->foldersGroup());
        if (!first) return;
        const QList<TDTask*> tasks = first->orderedTasks()->objectsAs<TDTask>();
        // The first half of the tasks, in list order, are added to Second. For example, n = 2000
        // adds tasks 0 to 999, and an odd count such as 2001 adds 1000.
        for (int index = 0; index < tasks.size() / 2; ++index)
            (void)second->orderedTasks()->addObject(tasks[index]);
        library->managedObjectContext()->processPendingChanges();
        // Each list is mapped by its uid to a new calendar named after it, then syncing is
        // switched on as a whole.
        TDCalendarStoreSyncSettings settings = library->calendarStoreSyncSettings();
        settings.setSyncingEnabled(true, first->uid(), *m_store->createCalendar(QStringLiteral("First")));
        settings.setSyncingEnabled(true, second->uid(), *m_store->createCalendar(QStringLiteral("Second")));
        settings.setSyncingEnabled(true);
        // The sync manager is made only once the mappings exist. It is the first thing the
        // destructor resets, before the process-wide store and host settings are cleared.
        m_manager = std::make_unique<TDCalendarStoreSyncManager>(&m_open.manager());
        m_ready = true;
    }
    ~CalendarBench() {
        m_manager.reset();
        platform::CalendarStore::setDefaultStore(nullptr);
        platform::setHostUserDefaults(nullptr);
    }

    bool isReady() const { return m_ready; }
    // A pass while the main thread is watched for stretches in which the window could not draw.
    void runPass() {
        // The slice watcher lives for the whole pass, from before startSync until after
        // waitUntilIdle.
        BenchMainThreadSlices slices;
        m_manager->startSync();
        m_manager->waitUntilIdle();
        // Each maximum holds over all passes since the last reset. Slice times are kept as whole
        // nanoseconds, so 12.3456789 ms becomes 12345678 ns.
        m_longestHop = std::max(m_longestHop, m_manager->lastOperation()->longestMainThreadHop());
        m_longestBlockNs = std::max(m_longestBlockNs, qint64(slices.longestMilliseconds() * 1e6));
        m_longestBlockCpuNs = std::max(m_longestBlockCpuNs, qint64(slices.longestCpuMilliseconds() * 1e6));
        m_longestBlockLessWaitNs =
            std::max(m_longestBlockLessWaitNs, qint64(slices.longestLessCpuWaitMilliseconds() * 1e6));
        // Long slices are appended from every pass, so the list grows until resetLongestHop.
        m_longSlices += slices.longSlices();
    }
    // Calendars empty, tasks unlinked, nothing remembered: the next pass is a first fill.
    void forget() {
        // Only the .ics files in each calendar's folder under the store root are removed. The
        // calendars themselves stay mapped.
        for (const platform::Calendar& calendar : m_store->calendars()) {
            QDir dir(m_store->rootPath() + QLatin1Char('/') + calendar.uid());
            for (const QString& name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files))
                dir.remove(name);
        }
        TDLibrary* library = m_open.manager().library();
        // Each task's calendar link is cleared, so the next pass must create every item again.
        for (TDTask* task : library->allTasks())
            task->setValue(QStringLiteral("calendarStoreUID"), QVariant());
        library->managedObjectContext()->processPendingChanges();
        // The host's per-calendar sync dates and sync memory are dropped too, so the pass has no
        // record of what it wrote before.
        m_host->removeValue(QStringLiteral("calendarStoreCalendarSyncDates"));
        m_host->removeValue(QStringLiteral("calendarStoreCalendarSyncMemory"));
        // Written now, the write the change asked for included, so that the pass does not find the
        // settings being written by the setup.
        QCoreApplication::processEvents();
        m_host->synchronize();
    }
    // This lists the paths of the .ics files in every calendar, found the same way forget() finds
    // the ones it deletes.
    QStringList taskFiles() const {
        QStringList files;
        for (const platform::Calendar& calendar : m_store->calendars()) {
            QDir dir(m_store->rootPath() + QLatin1Char('/') + calendar.uid());
            for (const QString& name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files))
                files.append(dir.filePath(name));
        }
        return files;
    }
    // All maxima and the slice list are cleared, so a benchmark can leave its warm-up passes out
    // of the counters.
    void resetLongestHop() {
        m_longestHop = 0;
        m_longestBlockNs = 0;
        m_longestBlockCpuNs = 0;
        m_longestBlockLessWaitNs = 0;
        m_longSlices.clear();
    }
    // The hop is multiplied by 1000 to report milliseconds, so a stored 0.015 gives 15. The block
    // maxima are stored in nanoseconds and divided by 1e6.
    double longestHopMilliseconds() const { return m_longestHop * 1000; }
    double longestBlockMilliseconds() const { return double(m_longestBlockNs) / 1e6; }
    double longestBlockCpuMilliseconds() const { return double(m_longestBlockCpuNs) / 1e6; }
    double longestBlockLessCpuWaitMilliseconds() const { return double(m_longestBlockLessWaitNs) / 1e6; }
    const QStringList& longSlices() const { return m_longSlices; }

private:
    // Declaration order matters here: m_folder comes before m_open because m_open's initializer
    // writes its package into this folder.
    QTemporaryDir m_folder;
    BenchOpenLibrary m_open;
    std::unique_ptr<platform::UserDefaults> m_host;
    std::unique_ptr<platform::CalendarStore> m_store;
    std::unique_ptr<TDCalendarStoreSyncManager> m_manager;
    bool m_ready = false;
    double m_longestHop = 0;
    qint64 m_longestBlockNs = 0;
    qint64 m_longestBlockCpuNs = 0;
    qint64 m_longestBlockLessWaitNs = 0;
    QStringList m_longSlices;
};

void BM_CalendarPassUnchanged(benchmark::State& state) {
    CalendarBench bench(static_cast<int>(state.range(0)));
    if (!bench.isReady()) return state.SkipWithError("could not set up the library");
    // Two passes run before timing, so the timed passes meet calendars already filled and tasks
    // already linked. Their maxima are then cleared.
    bench.runPass();
    bench.runPass();
    bench.resetLongestHop();
    // Each of the five iterations is a whole pass over 2000 tasks, and only the hop counter is
    // reported.
    for (auto _ : state) bench.runPass();
    state.counters["longest_hop_ms"] = bench.longestHopMilliseconds();
}
BENCHMARK(BM_CalendarPassUnchanged)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CalendarPassFirstFill(benchmark::State& state) {
    CalendarBench bench(static_cast<int>(state.range(0)));
    if (!bench.isReady()) return state.SkipWithError("could not set up the library");
    for (auto _ : state) {
        // forget() runs with timing paused, so each timed pass starts from empty calendars and
        // unlinked tasks. Nothing is reset here, so the counters cover all three passes.
        state.PauseTiming();
        bench.forget();
        state.ResumeTiming();
        bench.runPass();
    }
    state.counters["longest_hop_ms"] = bench.longestHopMilliseconds();
    state.counters["longest_block_ms"] = bench.longestBlockMilliseconds();
    state.counters["longest_block_cpu_ms"] = bench.longestBlockCpuMilliseconds();
    state.counters["longest_block_less_cpu_wait_ms"] = bench.longestBlockLessCpuWaitMilliseconds();
    // What kept the window from drawing, for whoever goes after it.
    for (const QString& slice : bench.longSlices())
        std::fprintf(stderr, "long main-thread slice: %s\n", qPrintable(slice));
}
BENCHMARK(BM_CalendarPassFirstFill)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Builds the text of one calendar holding one to-do, made and serialized with libical alone.
QByteArray floorTodo(int index) {
    icalcomponent* calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Floor//EN"));
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    // The uid is the index padded to twelve digits: index 42 gives "000000000042" and the summary
    // "Task 000000000042".
    const QByteArray uid = QByteArray::number(index).rightJustified(12, '0');
    icalcomponent_set_uid(todo, uid.constData());
    icalcomponent_add_property(todo, icalproperty_new_summary(("Task " + uid).constData()));
    // The stamp, last-modified and created properties all get this same current UTC time.
    const icaltimetype now = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(now));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(now));
    icalcomponent_add_property(todo, icalproperty_new_created(now));
    icalcomponent_add_component(calendar, todo);
    // The _r form returns a buffer the caller owns. It is copied into the QByteArray before it is
    // freed, and freeing the calendar frees the to-do added inside it.
    char* text = icalcomponent_as_ical_string_r(calendar);
    QByteArray data(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(calendar);
    return data;
}

void writeFloor(const QString& folder, int n) {
    // Each file is named by its index and written with the program's atomic save, whose result is
    // ignored.
    for (int index = 0; index < n; ++index)
        (void)platform::writeFileAtomically(folder + QStringLiteral("/%1.ics").arg(index), floorTodo(index));
}

void BM_WriteVdirFloor(benchmark::State& state) {
    QTemporaryDir folder;
    // Every iteration writes the same 2000 names in one folder, so only the first creates files
    // and the rest replace them.
    for (auto _ : state) writeFloor(folder.path(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_WriteVdirFloor)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadVdirFloor(benchmark::State& state) {
    QTemporaryDir folder;
    // The files are written once, outside the timed loop. Each iteration then lists, reads and
    // parses all of them.
    writeFloor(folder.path(), static_cast<int>(state.range(0)));
    const QDir dir(folder.path());
    for (auto _ : state) {
        for (const QString& name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray data = file.readAll();
            // DoNotOptimize keeps the parse from being dropped as unused. A file that fails to
            // open is skipped.
            icalcomponent* calendar = icalparser_parse_string(data.constData());
            benchmark::DoNotOptimize(calendar);
            icalcomponent_free(calendar);
        }
    }
}
BENCHMARK(BM_ReadVdirFloor)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
