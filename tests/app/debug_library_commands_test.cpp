// The Debug menu's commands on a library: retraining the tag classifier, making the next copies of
// repeating tasks and importing a group's copy form as a folder.
#include "app/debug_library_commands.h"

#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/sync_set.h"
#include "model/task_lsm_classifier.h"
#include "platform/plist/property_list.h"
#include "tests/app/groups_controller_fixture.h"

#include <QDir>
#include <QFile>

namespace apptest {
namespace {

// Midnight at the start of the given date, in local time.
QDateTime day(int year, int month, int dayOfMonth) {
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

// Counts only objects not marked deleted, since the library's lists can still include deleted
// ones; used to show that a failed import left nothing behind.
template <class Object>
qsizetype liveCount(const QList<Object*>& objects) {
    return std::count_if(objects.begin(), objects.end(), [](const Object* o) { return !o->isDeleted(); });
}

// Keeps the given order and any duplicate titles, so a second folder with the same title can be
// counted.
QStringList titlesOf(const QList<TDGroup*>& groups) {
    QStringList titles;
    for (const TDGroup* group : groups) titles << group->title();
    return titles;
}

// The clock stands at Wednesday 9 December 2026, 10:00.
class DebugLibraryCommandsTest : public GroupsControllerTest {
protected:
    // Mondays, from the given next start.
    TDTask* repeating(const QString& title, const QDateTime& nextStart, bool afterCompletion = false) {
        // A weekly rule with an interval of one, on the day the class comment calls Monday;
        // value() assumes the rule builds. The next start goes into both the rule and the task's
        // start date, and it is what the command's copies are counted from.
        TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2}, {}).value();
        rule.setNextStartDate(nextStart);
        rule.setRepeatAfterCompletion(afterCompletion);
        TDTask* task = addTask(library()->inboxGroup(), title);
        task->setStartDate(nextStart);
        // The recurrence object is created in the task's own context and then linked under the
        // recurrence key; a rule that fails to set is recorded as a test failure, but the task is
        // still returned.
        auto* recurrence =
            task->managedObjectContext()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
        EXPECT_TRUE(recurrence->setRule(rule).ok());
        task->setObject(QStringLiteral("recurrence"), recurrence);
        return task;
    }

    // Each entry is the title followed by the start date in ISO form, in the Inbox's order, so the
    // expected order of originals and copies can be written out directly.
    QStringList inboxTitles() {
        QStringList titles;
        for (const TDTask* task : library()->inboxGroup()->orderedTasks()->objectsAs<TDTask>())
            titles << QStringLiteral("%1 %2").arg(task->title(),
                                                  task->startDate().date().toString(Qt::ISODate));
        return titles;
    }

    QList<TDGroup*> topFolders() const {
        return library()->foldersGroup()->orderedSubgroups()->objectsAs<TDGroup>();
    }

    // Writes the bytes into the temporary folder; the file is closed when the QFile goes out of
    // scope, before the path is used, and the path is returned even if opening failed.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = QDir(tempPath()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

// Two tasks get a tag their titles do not mention. The tag is not yet known to the classifier
// because changes were not processed, and its data file is removed first, so the file's presence
// afterwards shows the retrained data was saved.
TEST_F(DebugLibraryCommandsTest, RetrainingLearnsTagsGivenOutsideTheTitleAndSavesThem) {
    auto* classifier = dynamic_cast<TDTaskLSMClassifier*>(library()->taskClassifier());
    ASSERT_TRUE(classifier);
    TDTag* garden = tag(QStringLiteral("garden"));
    for (const QString& title : {QStringLiteral("mow the lawn"), QStringLiteral("rake the leaves")})
        addTask(library()->inboxGroup(), title)->addTagsObject(garden);
    // Not processed yet: the command takes pending changes in.
    ASSERT_FALSE(classifier->valueToCategory().contains(garden->uid()));
    QFile::remove(classifier->dataFilePath());

    ASSERT_TRUE(TDRetrainTaskClassifier(library()).ok());

    EXPECT_TRUE(classifier->valueToCategory().contains(garden->uid()));
    EXPECT_TRUE(QFile::exists(classifier->dataFilePath()));
}

// A task due a week after the clock's Monday, one due two Mondays before the clock, one that
// repeats after completion and one that does not repeat at all.
TEST_F(DebugLibraryCommandsTest, EveryOpenTaskOnAScheduleGetsItsNextCopyUnjournalled) {
    // Given a task not due again until next week, one missed since November, one that repeats after
    // completion and one that does not repeat
    repeating(QStringLiteral("bins"), day(2026, 12, 14));
    repeating(QStringLiteral("boiler"), day(2026, 11, 30));
    repeating(QStringLiteral("haircut"), day(2026, 12, 14), true);
    addTask(library()->inboxGroup(), QStringLiteral("once"))->setStartDate(day(2026, 12, 14));
    processChanges();
    ASSERT_TRUE(manager->saveLibrary());
    // The journal may be null; the size is then taken as zero and the checks at the end are
    // skipped.
    TDSyncSet* journal = library()->corvaneSyncSet(false);
    const qsizetype journalled = journal ? journal->items().size() : 0;

    // When the command runs
    EXPECT_EQ(TDMakeRecurringTasks(library()), 2);
    processChanges();

    // Then the scheduled ones have their next copies right after them, the missed one caught up
    // to the coming Monday, and the journal heard of none of them
    EXPECT_EQ(inboxTitles(),
              (QStringList{QStringLiteral("bins 2026-12-14"), QStringLiteral("bins 2026-12-21"),
                           QStringLiteral("boiler 2026-11-30"), QStringLiteral("boiler 2026-12-07"),
                           QStringLiteral("boiler 2026-12-14"), QStringLiteral("haircut 2026-12-14"),
                           QStringLiteral("once 2026-12-14")}))
        << inboxTitles().join(QLatin1Char('|')).toStdString();
    // Saved before the journal is checked, so any item added while saving would be counted as
    // well.
    ASSERT_TRUE(manager->saveLibrary());
    if (journal) {
        // The command must also leave adding to the journal switched on once it is done.
        EXPECT_FALSE(journal->isAddingDisabled());
        EXPECT_EQ(journal->items().size(), journalled);
    }
}

// Exports the Home folder, which has two lists and one task, as its copy form and imports that
// file; the copy goes to the end of the top folders and the original Home stays, so the title
// appears twice, with lists and task back in order.
TEST_F(DebugLibraryCommandsTest, AnExportedFolderComesBackAsANewLastFolder) {
    TDFolder* home = folder(QStringLiteral("Home"));
    TDList* garden = list(QStringLiteral("Garden"), home);
    addTask(garden, QStringLiteral("mow"));
    addTask(list(QStringLiteral("Kitchen"), home), QStringLiteral("descale"));
    list(QStringLiteral("Errands"));
    processChanges();
    const QString path = QDir(tempPath()).filePath(QStringLiteral("Home.plist"));
    ASSERT_TRUE(platform::writePropertyListFile(path, home->propertyListRepresentationForCopying()).ok());

    const Result<TDGroup*> imported = TDImportGroupFromPropertyList(library(), path);

    ASSERT_TRUE(imported.ok()) << imported.error().detailedDescription().toStdString();
    EXPECT_TRUE((*imported)->isFolder());
    EXPECT_EQ(topFolders().last(), *imported);
    EXPECT_EQ(titlesOf(topFolders()).count(QStringLiteral("Home")), 2);
    const QList<TDGroup*> lists = (*imported)->orderedSubgroups()->objectsAs<TDGroup>();
    ASSERT_EQ(titlesOf(lists), (QStringList{QStringLiteral("Garden"), QStringLiteral("Kitchen")}));
    ASSERT_EQ(lists.first()->orderedTasks()->count(), 1);
    EXPECT_EQ(TDTask::from(lists.first()->orderedTasks()->objectAtIndex(0))->title(), QStringLiteral("mow"));
    processChanges();
    // The imported objects must also save with the rest of the library.
    EXPECT_TRUE(manager->saveLibrary());
}

// An exported Inbox (or the Folders group, with a list inside) comes back as ordinary groups: the
// library's own Inbox stays the one every lookup finds, after a restart too, and the imported tasks
// are reachable in the copy.
TEST_F(DebugLibraryCommandsTest, AnExportedSpecialGroupComesBackAsAnOrdinaryOne) {
    TDGroup* inbox = library()->inboxGroup();
    addTask(inbox, QStringLiteral("call the plumber"));
    list(QStringLiteral("Errands"));
    processChanges();
    const QString inboxUID = inbox->uid();
    // Counts live special groups with a given title; a count of one after each import shows the
    // copy did not become a second special group.
    const auto specialGroupsTitled = [this](const QString& title) {
        qsizetype count = 0;
        for (const TDGroup* group : library()->allGroups())
            count += !group->isDeleted() && group->isSpecial() && group->title() == title;
        return count;
    };
    const struct {
        TDGroup* exported;
        QString title;
    } cases[] = {{inbox, QStringLiteral("Inbox")}, {library()->foldersGroup(), QStringLiteral("Folders")}};
    QStringList importedUIDs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString path = QDir(tempPath()).filePath(c.title + QStringLiteral(".plist"));
        ASSERT_TRUE(
            platform::writePropertyListFile(path, c.exported->propertyListRepresentationForCopying()).ok());
        // The exported form does carry the special flag, so the import really has to drop it.
        ASSERT_TRUE(
            c.exported->propertyListRepresentationForCopying().value(QStringLiteral("special")).toBool());

        const Result<TDGroup*> imported = TDImportGroupFromPropertyList(library(), path);

        ASSERT_TRUE(imported.ok()) << imported.error().detailedDescription().toStdString();
        processChanges();
        EXPECT_FALSE((*imported)->isSpecial());
        // allGroupsInTree includes the nested lists, so no group in the copied tree may be special
        // either.
        for (const TDGroup* subgroup : (*imported)->allGroupsInTree()) EXPECT_FALSE(subgroup->isSpecial());
        EXPECT_EQ(specialGroupsTitled(c.title), 1);
        importedUIDs << (*imported)->uid();
    }
    // Lookups still find the library's original Inbox, not the imported copy.
    EXPECT_EQ(library()->inboxGroup()->uid(), inboxUID);
    ASSERT_TRUE(manager->saveLibrary());

    // After a restart the special groups are looked up afresh in the store.
    groups.reset();
    tasks.reset();
    ASSERT_TRUE(manager->close().ok());
    manager =
        std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Test.odllibrary")));
    ASSERT_TRUE(manager->loadLibrary().ok());
    EXPECT_EQ(library()->inboxGroup()->uid(), inboxUID);
    EXPECT_EQ(specialGroupsTitled(QStringLiteral("Inbox")), 1);
    EXPECT_EQ(specialGroupsTitled(QStringLiteral("Folders")), 1);
    // importedUIDs follows the order of the cases, so the first is the Inbox copy and the last is
    // the Folders copy.
    TDGroup* copy = library()->groupWithUID(importedUIDs.first());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->orderedTasks()->count(), 1);
    EXPECT_EQ(TDTask::from(copy->orderedTasks()->objectAtIndex(0))->title(),
              QStringLiteral("call the plumber"));
    // The library's own Inbox still holds its one task; the copy's task is a separate object.
    ASSERT_EQ(library()->inboxGroup()->orderedTasks()->count(), 1);
    TDGroup* foldersCopy = library()->groupWithUID(importedUIDs.last());
    ASSERT_TRUE(foldersCopy);
    EXPECT_TRUE(foldersCopy->isFolder());
    EXPECT_TRUE(
        titlesOf(foldersCopy->orderedSubgroups()->objectsAs<TDGroup>()).contains(QStringLiteral("Errands")));
}

// Each file fails in its own way: bytes that are not a property list, an array, a tag's form, and
// a folder whose list holds a task with a priority given as text. Every failure must give a
// description containing the phrase, and the folders and the counts of live groups and tasks must
// stay as they were.
TEST_F(DebugLibraryCommandsTest, AFileThatIsNotAGroupsFormSaysWhyAndChangesNothing) {
    const QVariantMap badTask{{QStringLiteral("title"), QStringLiteral("bad")},
                              {QStringLiteral("priority"), QStringLiteral("high")}};
    const QVariantMap badList{{QStringLiteral("title"), QStringLiteral("Shops")},
                              {QStringLiteral("type"), QStringLiteral("list")},
                              {QStringLiteral("tasks"), QVariantList{badTask}}};
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"garbage.xml", "<plist><dict><key>title", "could not be read as a property list"},
        {"array.plist", *platform::writePropertyList(QVariantList{QStringLiteral("Home")}),
         "does not hold a group"},
        {"tag.plist",
         *platform::writePropertyList(QVariantMap{{QStringLiteral("title"), QStringLiteral("urgent")},
                                                  {QStringLiteral("type"), QStringLiteral("tag")}}),
         "does not hold a group that goes among the lists"},
        {"badtask.plist",
         *platform::writePropertyList(QVariantMap{{QStringLiteral("title"), QStringLiteral("Home")},
                                                  {QStringLiteral("type"), QStringLiteral("folder")},
                                                  {QStringLiteral("subgroups"), QVariantList{badList}}}),
         ""},
    };
    list(QStringLiteral("Errands"));
    processChanges();
    // Baseline taken after the changes are processed, so the comparisons inside the loop see only
    // what an import left behind.
    const QStringList folders = titlesOf(topFolders());
    const qsizetype groupCount = liveCount(library()->allGroups());
    const qsizetype taskCount = liveCount(library()->allTasks());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<TDGroup*> imported =
            TDImportGroupFromPropertyList(library(), writeFile(QString::fromLatin1(c.name), c.bytes));
        ASSERT_FALSE(imported.ok());
        EXPECT_FALSE(imported.error().description.isEmpty());
        EXPECT_TRUE(imported.error().description.contains(QString::fromLatin1(c.says)))
            << imported.error().description.toStdString();
        processChanges();
        EXPECT_EQ(titlesOf(topFolders()), folders);
        EXPECT_EQ(liveCount(library()->allGroups()), groupCount);
        EXPECT_EQ(liveCount(library()->allTasks()), taskCount);
    }
    // A file that does not exist fails as well.
    EXPECT_FALSE(
        TDImportGroupFromPropertyList(library(), QDir(tempPath()).filePath(QStringLiteral("none.plist")))
            .ok());
    // After all the failed imports the library still saves.
    EXPECT_TRUE(manager->saveLibrary());
}

}  // namespace
}  // namespace apptest
