/*
 * Tests TDImporter, which turns dictionaries of variant values into tasks, groups and tags in a
 * library, and TDLibraryLoadOperation, which loads a manager's library from a background queue.
 * Each import here runs between begin and finish. Each add call takes one dictionary and reports
 * whether it was accepted, while the link calls attach objects already made, by UID. A recording
 * delegate captures progress and the titles of added tasks. importDictionaries runs the same steps
 * from a worker thread, and the load tests capture stderr to read what the operation logged.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/operations/operation_queue.h"
#include "store/importer.h"
#include "store/library_load_operation.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <memory>
#include <optional>

namespace storetest {
namespace {

// Keeps only the latest maximum and current progress, but every added task's title in call order,
// so tests can check both totals and order.
class RecordingImporterDelegate : public TDImporterDelegate {
public:
    void importerDidSetMaxProgress(TDImporter*, double progress) override { maxProgress = progress; }
    void importerDidSetCurrentProgress(TDImporter*, double progress) override { current = progress; }
    void importerDidAddTask(TDImporter*, TDTask* task) override { added.append(task->title()); }
    double maxProgress = 0;
    double current = 0;
    QStringList added;
};

// Each importer test starts with a freshly created library owned by the fixture's manager.
class ImporterTest : public LibraryManagerTest {
protected:
    void SetUp() override {
        LibraryManagerTest::SetUp();
        // An ASSERT failing in SetUp stops the test body from running with a null library.
        library = createLibrary();
        ASSERT_NE(library, nullptr);
    }
    TDLibrary* library = nullptr;
};

// The title is inserted last, so a "title" key already in `more` is replaced.
QVariantMap task(const QString& title, QVariantMap more = {}) {
    more.insert(QStringLiteral("title"), title);
    return more;
}

TEST_F(ImporterTest, TaskDictionariesBecomeTasks) {
    TDImporter importer(library);
    RecordingImporterDelegate delegate;
    importer.setDelegate(&delegate);
    ASSERT_TRUE(importer.begin());
    const QDateTime due(QDate(2026, 12, 24), QTime(9, 0));
    // A task using every kind of field. Its one subtask, with status "complete", is reported to
    // the delegate before its parent, as the expected order below shows.
    ASSERT_TRUE(importer.addTask(
        task(QStringLiteral("Pack presents"),
             {{QStringLiteral("uid"), QStringLiteral("T1")},
              {QStringLiteral("project"), QStringLiteral("Holidays")},
              {QStringLiteral("dueDate"), due},
              {QStringLiteral("estimatedTime"), 3600},
              {QStringLiteral("priority"), 3},
              {QStringLiteral("tags"), QVariantList{QStringLiteral("home")}},
              {QStringLiteral("subtasks"),
               QVariantList{task(QStringLiteral("Wrap"),
                                 {{QStringLiteral("status"), QStringLiteral("complete")}})}}})));
    // The same project title: the task must join the group made for the first task, not a second
    // one.
    ASSERT_TRUE(importer.addTask(
        task(QStringLiteral("Book train"), {{QStringLiteral("project"), QStringLiteral("Holidays")}})));
    // The same UID updates the task.
    ASSERT_TRUE(importer.addTask(
        task(QStringLiteral("Pack all presents"), {{QStringLiteral("uid"), QStringLiteral("T1")}})));
    // A UID without a title is refused, and no task T9 is made.
    EXPECT_FALSE(importer.addTask({{QStringLiteral("uid"), QStringLiteral("T9")}}));
    ASSERT_TRUE(importer.finish());

    TDTask* packed = library->taskWithUID(QStringLiteral("T1"));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->title(), QStringLiteral("Pack all presents"));
    EXPECT_EQ(packed->dueDate(), due);
    EXPECT_EQ(packed->estimatedTime(), 3600);
    ASSERT_EQ(packed->subtasks().size(), 1);
    EXPECT_TRUE(packed->subtasks().first()->isCompleted());
    EXPECT_EQ(library->taskWithUID(QStringLiteral("T9")), nullptr);
    TDGroup* holidays = library->groupTitled(QStringLiteral("Holidays"));
    ASSERT_NE(holidays, nullptr);
    // "Pack presents", later retitled, and "Book train".
    EXPECT_EQ(holidays->orderedTasks()->count(), 2);  // one list for both
    int holidayLists = 0;
    for (TDGroup* list : library->allLists()) holidayLists += list->title() == QStringLiteral("Holidays");
    EXPECT_EQ(holidayLists, 1);
    // Four reports: the subtask, its parent, the second task, and the update of T1 again.
    EXPECT_EQ(delegate.added,
              (QStringList{QStringLiteral("Wrap"), QStringLiteral("Pack presents"),
                           QStringLiteral("Book train"), QStringLiteral("Pack all presents")}));
}

TEST_F(ImporterTest, GroupsTagsAndLinksByUID) {
    TDImporter importer(library);
    importer.begin();
    // Tasks may come inline inside a group; T2 is made here and placed in G1.
    ASSERT_TRUE(importer.addGroup(
        {{QStringLiteral("uid"), QStringLiteral("G1")},
         {QStringLiteral("title"), QStringLiteral("Errands")},
         {QStringLiteral("tasks"), QVariantList{task(QStringLiteral("Post letter"),
                                                     {{QStringLiteral("uid"), QStringLiteral("T2")}})}}}));
    // A special group is looked up by its title: "Inbox" is accepted, while an unknown title is
    // refused in the next test.
    ASSERT_TRUE(importer.addGroup(
        {{QStringLiteral("special"), true}, {QStringLiteral("title"), QStringLiteral("Inbox")}}));
    ASSERT_TRUE(importer.addTag({{QStringLiteral("uid"), QStringLiteral("TAG1")},
                                 {QStringLiteral("title"), QStringLiteral("calls")}}));
    // By title when there is no UID: the same tag.
    ASSERT_TRUE(importer.addTag({{QStringLiteral("title"), QStringLiteral("calls")}}));
    // One tag for the prefix, so the second addTag reused the first by its title.
    EXPECT_EQ(library->tagsWithTitlePrefix(QStringLiteral("calls")).size(), 1);
    ASSERT_TRUE(
        importer.addTask(task(QStringLiteral("Ring bank"), {{QStringLiteral("uid"), QStringLiteral("T3")}})));

    TDGroup* errands = library->groupWithUID(QStringLiteral("G1"));
    ASSERT_NE(errands, nullptr);
    // T3 joins T2 in G1, giving a count of 2.
    EXPECT_TRUE(importer.addTaskWithUIDToGroupWithUID(QStringLiteral("T3"), QStringLiteral("G1")));
    EXPECT_EQ(errands->orderedTasks()->count(), 2);
    // Accepted again, yet the count stays 2: no duplicate entry.
    EXPECT_TRUE(
        importer.addTaskWithUIDToGroupWithUID(QStringLiteral("T3"), QStringLiteral("G1")));  // already there
    EXPECT_EQ(errands->orderedTasks()->count(), 2);
    EXPECT_TRUE(importer.addTaskWithUIDToGroupWithUID(QStringLiteral("T3"),
                                                      QStringLiteral("TAG1")));  // a tag: no change
    EXPECT_FALSE(importer.addTaskWithUIDToGroupWithUID(QStringLiteral("T3"), QStringLiteral("nope")));
    // Placing a task straight into the folders group is refused, as is an unknown UID.
    EXPECT_FALSE(importer.addTaskWithUIDToGroupWithUID(QStringLiteral("T3"), TDLibrary::FoldersGroupUID));
    // Linking to a task makes T3 a subtask of T2.
    EXPECT_TRUE(importer.addTaskWithUIDToTaskWithUID(QStringLiteral("T3"), QStringLiteral("T2")));
    EXPECT_EQ(library->taskWithUID(QStringLiteral("T3"))->parentTask(),
              library->taskWithUID(QStringLiteral("T2")));
    EXPECT_FALSE(importer.addTaskWithUIDToTaskWithUID(QStringLiteral("T3"), QStringLiteral("nope")));

    TDGroup* folders = library->groupWithUID(TDLibrary::ProjectsFolderUID);
    ASSERT_NE(folders, nullptr);
    // G1 goes under the projects folder; placing it there a second time is accepted but leaves the
    // subgroup count unchanged.
    EXPECT_TRUE(importer.addGroupWithUIDToGroupWithUID(QStringLiteral("G1"), TDLibrary::ProjectsFolderUID));
    EXPECT_EQ(errands->parentGroup(), folders);
    const qsizetype count = folders->orderedSubgroups()->count();
    EXPECT_TRUE(importer.addGroupWithUIDToGroupWithUID(QStringLiteral("G1"), TDLibrary::ProjectsFolderUID));
    EXPECT_EQ(folders->orderedSubgroups()->count(), count);
    EXPECT_FALSE(
        importer.addGroupWithUIDToGroupWithUID(QStringLiteral("nope"), TDLibrary::ProjectsFolderUID));
    importer.finish();
}

// Each malformed dictionary must be refused with nothing created, even when only a nested part is
// wrong.
TEST_F(ImporterTest, MalformedDictionariesAreRefusedWhole) {
    TDImporter importer(library);
    importer.begin();
    const qsizetype before = library->allTasks().size();
    // The leaf is wrapped kMaxDepth + 2 times, so the nesting is deeper than the importer's limit.
    QVariantMap deep = task(QStringLiteral("leaf"));
    for (int i = 0; i <= TDImporter::kMaxDepth + 1; ++i)
        deep = task(QStringLiteral("level"), {{QStringLiteral("subtasks"), QVariantList{deep}}});
    // In the bad-subtask case the first subtask is valid; the count check below shows that it is
    // not made either.
    const QList<std::pair<const char*, QVariantMap>> tasks{
        {"title not text", {{QStringLiteral("title"), QVariantList{1, 2}}}},
        {"date not a date",
         task(QStringLiteral("x"), {{QStringLiteral("dueDate"), QStringLiteral("friday")}})},
        {"priority not a number",
         task(QStringLiteral("x"), {{QStringLiteral("priority"), QStringLiteral("high")}})},
        {"subtasks not a list",
         task(QStringLiteral("x"), {{QStringLiteral("subtasks"), QStringLiteral("a")}})},
        {"bad subtask deep inside",
         task(QStringLiteral("x"),
              {{QStringLiteral("subtasks"),
                QVariantList{task(QStringLiteral("ok")),
                             task(QStringLiteral("y"), {{QStringLiteral("completed"), 5}})}}})},
        {"nested too deep", deep},
    };
    // The case name goes into the failure message, so a failing case can be told apart.
    for (const auto& [name, dictionary] : tasks) EXPECT_FALSE(importer.addTask(dictionary)) << name;
    // Groups are refused for a task entry that is not a dictionary, a non-boolean "special", or a
    // special title that matches no group; tags for a non-text title or an empty dictionary.
    EXPECT_FALSE(importer.addGroup(
        {{QStringLiteral("title"), QStringLiteral("G")}, {QStringLiteral("tasks"), QVariantList{5}}}));
    EXPECT_FALSE(importer.addGroup({{QStringLiteral("special"), QStringLiteral("yes")}}));
    EXPECT_FALSE(importer.addGroup(
        {{QStringLiteral("special"), true}, {QStringLiteral("title"), QStringLiteral("No such")}}));
    EXPECT_FALSE(importer.addTag({{QStringLiteral("title"), 12}}));
    EXPECT_FALSE(importer.addTag({}));
    EXPECT_EQ(library->allTasks().size(), before);  // nothing half made
    EXPECT_EQ(library->groupTitled(QStringLiteral("G")), nullptr);
    importer.finish();
}

// A task and a group each name a nested child carrying their own UID; neither may end up as its
// own parent.
TEST_F(ImporterTest, ObjectsNamingThemselvesAsTheirOwnChildrenMakeNoLoop) {
    TDImporter importer(library);
    importer.begin();
    importer.addTask(task(
        QStringLiteral("outer"),
        {{QStringLiteral("uid"), QStringLiteral("L1")},
         {QStringLiteral("subtasks"),
          QVariantList{task(QStringLiteral("inner"), {{QStringLiteral("uid"), QStringLiteral("L1")}})}}}));
    // A repeated UID means the same task, as with the update above, and it is left without a
    // parent task.
    TDTask* looped = library->taskWithUID(QStringLiteral("L1"));
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->parentTask(), nullptr);
    // A direct self-link is refused too.
    EXPECT_FALSE(importer.addTaskWithUIDToTaskWithUID(QStringLiteral("L1"), QStringLiteral("L1")));
    importer.addGroup({{QStringLiteral("uid"), QStringLiteral("G7")},
                       {QStringLiteral("title"), QStringLiteral("Loop")},
                       {QStringLiteral("subgroups"),
                        QVariantList{QVariantMap{{QStringLiteral("uid"), QStringLiteral("G7")}}}}});
    TDGroup* group = library->groupWithUID(QStringLiteral("G7"));
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->parentGroup(), group);
    // The same holds for groups: placing G7 inside itself is refused.
    EXPECT_FALSE(importer.addGroupWithUIDToGroupWithUID(QStringLiteral("G7"), QStringLiteral("G7")));
    importer.finish();
}

// importDictionaries runs on a worker thread, while library changes happen on the main thread, so
// the main event loop has to keep running.
TEST_F(ImporterTest, DriverOnAnotherThreadChangesTheLibraryOnTheMainThread) {
    TDImporter importer(library);
    RecordingImporterDelegate delegate;
    importer.setDelegate(&delegate);
    std::optional<int> added;
    // The first list is empty; the second holds one tag; the third holds two task dictionaries and
    // a string that is not a dictionary.
    std::unique_ptr<QThread> driver(QThread::create([&] {
        added = importer.importDictionaries(
            {}, {QVariantMap{{QStringLiteral("title"), QStringLiteral("errand")}}},
            {task(QStringLiteral("Water plants")), QStringLiteral("not a dictionary"),
             task(QStringLiteral("Feed cat"))});
    }));
    driver->start();
    // The driver waits for the main thread at every step: keep the event loop running.
    ASSERT_TRUE(testsupport::spinUntil([&] { return driver->isFinished(); }));
    driver->wait();
    // The string is skipped, so 3 are added: one tag and two tasks. Progress counts all 4 entries,
    // the string included, and ends at 4 of 4.
    EXPECT_EQ(added, 3);
    EXPECT_EQ(delegate.maxProgress, 4);
    EXPECT_EQ(delegate.current, 4);
    // The importer no longer reports running once importDictionaries has returned.
    EXPECT_FALSE(importer.isRunning());
    EXPECT_NE(library->tagWithTitle(QStringLiteral("errand")), nullptr);
    QStringList titles;
    for (TDTask* task : library->allTasks()) titles.append(task->title());
    EXPECT_TRUE(titles.contains(QStringLiteral("Water plants")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Feed cat")));
}

using LibraryLoadOperationTest = LibraryManagerTest;

// Runs the operation on a queue of its own, keeping the main thread's events going, and answers what
// it logged.
QString loadLibraryOnAQueue(TDLibraryManager& manager) {
    // A queue of its own, so the operation runs off the main thread.
    platform::OperationQueue queue(QStringLiteral("Load"));
    auto operation = std::make_shared<TDLibraryLoadOperation>(manager);
    // Capturing starts before the operation is queued, so nothing it logs is missed.
    testing::internal::CaptureStderr();
    queue.addOperation(operation);
    // Spins the main event loop until the operation finishes or spinUntil gives up.
    const bool finished = testsupport::spinUntil([&operation] { return operation->isFinished(); });
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the log is returned either way.
    EXPECT_TRUE(finished);
    return log;
}

TEST_F(LibraryLoadOperationTest, LoadsTheManagersLibraryOnTheMainThreadFromAnotherQueue) {
    // The library is made, its UID kept, and the manager closed, so a fresh manager must load it
    // from disk.
    const QString uid = createLibrary()->uid();
    ASSERT_TRUE(manager->close().ok());
    TDLibraryManager& loading = newManager();

    const QString log = loadLibraryOnAQueue(loading);
    // The log line is matched exactly as the operation writes it.
    EXPECT_TRUE(log.contains(QStringLiteral("INFO: Loading libary in the background"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Problem loading library"))) << log.toStdString();
    ASSERT_NE(loading.library(), nullptr);
    EXPECT_EQ(loading.library()->uid(), uid);
    EXPECT_TRUE(delegate.errors.isEmpty());
}

TEST_F(LibraryLoadOperationTest, ALibraryThatDoesNotLoadIsLoggedWithItsError) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    {
        // Overwrites the store with 4096 bytes of 'x', so it no longer opens as a database and the
        // load fails.
        QFile store(QDir(packagePath()).filePath(QStringLiteral("library.sqlite3")));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(QByteArray(4096, 'x'));
    }
    TDLibraryManager& loading = newManager();

    const QString log = loadLibraryOnAQueue(loading);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: Problem loading library in background: ")))
        << log.toStdString();
    // A failed load leaves the manager without a library.
    EXPECT_EQ(loading.library(), nullptr);
}

}  // namespace
}  // namespace storetest
