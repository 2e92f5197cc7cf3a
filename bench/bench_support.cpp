/*
 * Shared setup for the benchmarks: library packages written straight into their store, opened
 * libraries, extra folders and lists added without undo, a new library with its own settings, and
 * a peak-memory gauge. writeLibraryPackage is the one package writer. A manager first creates and
 * closes an empty package. A context over its sqlite store then inserts one list, lets the
 * caller's fill add to it, and saves once. benchLibraryPackage caches each package by name for the
 * whole run, while benchNewLibraryPackageWithTasks writes a new one at every call.
 * BenchOpenLibrary, and BenchManyListsLibrary over it, open what these return.
 */
#include "bench/bench_support.h"

#include "foundation/default_settings.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/library_model.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in KiB; 0 when missing.
qint64 statusKiB(const char* name) {
    // The whole file is read and scanned line by line. For a line like "VmRSS:   51234 kB", the
    // text after the colon is trimmed and split on spaces, and its first word, 51234, is parsed. A
    // value that does not parse also gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// ru_maxrss is the highest resident size the process has reached since it started, in KiB on
// Linux.
qint64 lifetimePeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

BenchPeakMemory::BenchPeakMemory() {
    // Freed memory the allocator still holds would otherwise hide part of the rise.
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets the kernel's VmHWM to the current resident size. m_reset is
    // true only when the file opened and that one byte was written.
    m_reset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
    clearRefs.close();
    // With the reset, the start is the current VmRSS, so a later VmHWM minus it is the rise.
    // Without it, both ends use the lifetime peak.
    m_startKiB = m_reset ? statusKiB("VmRSS") : lifetimePeakKiB();
}

double BenchPeakMemory::growthMiB() const {
    const qint64 peak = m_reset ? statusKiB("VmHWM") : lifetimePeakKiB();
    // A peak below the start is clamped to 0. For example, a VmHWM of 153600 KiB after a start of
    // 102400 gives 51200 KiB, which is 50 MiB.
    return double(std::max<qint64>(peak - m_startKiB, 0)) / 1024.0;
}

namespace {

QString writeLibraryPackage(
    const QString& path,
    const std::function<void(TDManagedObjectContext&, platform::ManagedObject& list)>& fill) {
    {
        // The manager lays out a fresh empty package and goes out of scope at the block's end,
        // after its close, before the store is opened again for the direct write. A failed create
        // or close gives an empty path.
        TDLibraryManager manager(path);
        if (!manager.createLibrary().ok() || !manager.close().ok()) return {};
    }
    // A failure to build the object model or to open the package's store also gives an empty path.
    auto model = TDLibraryObjectModel();
    if (!model.ok()) return {};
    platform::PersistentStoreCoordinator coordinator(*model);
    if (!coordinator.openStore(QDir(path).filePath(QStringLiteral("library.sqlite3"))).ok()) return {};
    TDManagedObjectContext context(&coordinator);
    // Written as a new library's content is, with no open library to note the changed tasks in.
    context.setCreatingLibrary(true);
    // The one list made here is handed to fill with the context, so fill can attach what it
    // inserts. Nothing reaches the file before the single save.
    platform::ManagedObject* list = context.insertObject(QStringLiteral("List"));
    list->setValue(QStringLiteral("title"), QStringLiteral("Everything"));
    fill(context, *list);
    return context.save().ok() ? path : QString();
}

}  // namespace

QString benchLibraryPackage(
    const QString& name,
    const std::function<void(TDManagedObjectContext&, platform::ManagedObject& list)>& fill) {
    // These are static, so the folder and the name-to-path map last until the process ends. A
    // second call with the same name returns the first path and ignores its fill.
    static QTemporaryDir folder;
    static QMap<QString, QString> paths;
    if (paths.contains(name)) return paths.value(name);
    const QString package =
        writeLibraryPackage(QDir(folder.path()).filePath(name + QStringLiteral(".odllibrary")), fill);
    // A failed write is not cached, so a later call with that name tries again.
    if (!package.isEmpty()) paths.insert(name, package);
    return package;
}

namespace {

// Task i gets its number in its title and priority i % 10, so priorities cycle from 0 to 9. For
// example, task 23 gets priority 3.
std::function<void(TDManagedObjectContext&, platform::ManagedObject& list)> tasksFill(int n) {
    return [n](TDManagedObjectContext& context, platform::ManagedObject& list) {
        for (int i = 0; i < n; ++i) {
            platform::ManagedObject* task = context.insertObject(QStringLiteral("Task"));
            task->setValue(QStringLiteral("title"),
                           QStringLiteral("Task number %1 with a title of usual length").arg(i));
            task->setValue(QStringLiteral("priority"), i % 10);
            task->setObject(QStringLiteral("parentList"), &list);
        }
    };
}

// The cached and the fresh task libraries of size n share this file name, each in its own folder.
QString tasksLibraryName(int n) {
    return QStringLiteral("Library %1").arg(n);
}

}  // namespace

QString benchLibraryPackageWithTasks(int n) {
    return benchLibraryPackage(tasksLibraryName(n), tasksFill(n));
}

QString benchNewLibraryPackageWithTasks(const QString& folder, int n) {
    const QString path = QDir(folder).filePath(tasksLibraryName(n) + QStringLiteral(".odllibrary"));
    // The path is built first, but an empty folder returns an empty path without writing anything.
    if (folder.isEmpty()) return {};
    return writeLibraryPackage(path, tasksFill(n));
}

BenchOpenLibrary::BenchOpenLibrary(int taskCount)
    : BenchOpenLibrary(benchLibraryPackageWithTasks(taskCount)) {
}

BenchOpenLibrary::BenchOpenLibrary(const QString& package) {
    // The manager is made even for an empty path, so manager() always has an object. m_open is
    // true only when the path is non-empty and the load succeeds.
    m_manager = std::make_unique<TDLibraryManager>(package);
    m_open = !package.isEmpty() && m_manager->loadLibrary().ok();
}

BenchOpenLibrary::~BenchOpenLibrary() {
}

BenchManyListsLibrary::BenchManyListsLibrary(int taskCount, int groups, int listsPerFolder,
                                             Counting counting) {
    // No save in the middle of a measurement.
    platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    // If the open fails, nothing is added and the destructor closes nothing.
    m_open = std::make_unique<BenchOpenLibrary>(taskCount);
    if (!isOpen()) return;
    TDLibrary* library = manager().library();
    // Undo registration is off while folders and lists are made. Pending events are run before it
    // is turned back on.
    manager().undoManager()->disableUndoRegistration();
    // made counts groups: lists always count, and folders count too with FoldersAndLists. With
    // groups 5, listsPerFolder 2 and ListsOnly, this makes Area 0 with Project 0 and 1, Area 2
    // with Project 2 and 3, and Area 4 with Project 4. With FoldersAndLists it makes Area 0 with
    // Project 1 and 2, then Area 3 with Project 4.
    for (int made = 0; made < groups;) {
        TDFolder* folder =
            library->createFolder(QStringLiteral("Area %1").arg(made), library->foldersGroup());
        if (counting == Counting::FoldersAndLists) ++made;
        for (int i = 0; i < listsPerFolder && made < groups; ++i, ++made)
            library->createList(QStringLiteral("Project %1 Review").arg(made), folder);
    }
    QCoreApplication::processEvents();
    manager().undoManager()->enableUndoRegistration();
}

BenchManyListsLibrary::~BenchManyListsLibrary() {
    // The added folders and lists are discarded at close, not saved.
    if (isOpen()) manager().closeDiscardingChanges();
}

QString benchSyllableWord(std::mt19937& random) {
    static const char* const syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "sa",  "te",
                                            "vo",  "zi",  "pa",  "dor", "fen", "gil", "har",
                                            "jun", "mar", "nos", "pel", "tor", "wen"};
    QString word;
    // A word has two or three syllables, each picked from the twenty above, so it is 4 to 9 Latin
    // letters long. For example, "ka" then "dor" gives "kador".
    const int count = 2 + static_cast<int>(random() % 2);
    for (int i = 0; i < count; ++i) word += QString::fromLatin1(syllables[random() % std::size(syllables)]);
    return word;
}

BenchNewLibrary::BenchNewLibrary() = default;

BenchNewLibrary::~BenchNewLibrary() {
    context.reset();
    // The shared defaults are unset here so that they do not refer to this object's defaults once
    // those are destroyed.
    platform::UserDefaults::setStandard(nullptr);
}

bool BenchNewLibrary::open(platform::UndoManager* undo) {
    // Its own settings file lies in the temporary folder. The program's defaults are registered in
    // it, and it becomes the standard settings before the store opens.
    defaults = std::make_unique<platform::UserDefaults>(folder.path() + QStringLiteral("/Ordello.conf"));
    registerDefaultSettings(*defaults);
    platform::UserDefaults::setStandard(defaults.get());
    coordinator = std::make_unique<platform::PersistentStoreCoordinator>(*TDLibraryObjectModel());
    if (!coordinator->openStore(folder.path() + QStringLiteral("/library.sqlite3")).ok()) return false;
    context = std::make_unique<TDManagedObjectContext>(coordinator.get());
    // With an undo manager, registration is turned off and left off, so nothing built here is
    // recorded until the caller turns it back on.
    if (undo) {
        context->setUndoManager(undo);
        undo->disableUndoRegistration();
    }
    context->setCreatingLibrary(true);
    // The library object is inserted, made the context's library, then filled with the starter
    // objects. creatingLibrary stays on for the caller to end.
    library = context->insertObject<TDLibrary>(QStringLiteral("Library"));
    context->setLibrary(library);
    library->createObjectsForNewLibrary();
    return true;
}
