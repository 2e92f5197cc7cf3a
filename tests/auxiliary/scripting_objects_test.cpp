/*
 * Tests the scripting object layer that scripts and links use to work on a library: looking up
 * groups and tasks, making, moving and deleting them, reading and setting properties and rich
 * notes, saving, and timing. Each test works through TDScriptingObjects on the fixture library,
 * then checks the library, the recording host and the undo manager. processChanges follows most
 * changes because the context publishes changes, and the undo group closes, only then. A rule
 * checked throughout is that a refused call changes nothing and adds no undo step, shown by
 * canUndo() staying false or canRedo() staying true.
 */
#include "auxiliary/scripting_objects.h"

#include "auxiliary/script_errors.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/recurrence_rule.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "platform/objectstore/managed_object.h"
#include "platform/predicates/predicate_parser.h"
#include "platform/predicates/sort_descriptor.h"
#include "platform/undo/undo_manager.h"
#include "tests/auxiliary/scripting_fixture.h"
#include "tests/support/core/store_holder.h"
#include "tests/support/immutable_store.h"
#include "tests/support/standard_error_capture.h"

#include "foundation/alias.h"
#include "foundation/file_attachment.h"
#include "store/library_manager.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeZone>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using testsupport::ScriptingLibraryTest;

class ScriptingObjectsTest : public ScriptingLibraryTest {
protected:
    // The objects wrap the host, so they are made after the base SetUp has built it.
    void SetUp() override {
        ScriptingLibraryTest::SetUp();
        objects = std::make_unique<TDScriptingObjects>(*host);
    }
    platform::UndoManager& undo() { return *manager->undoManager(); }
    // Undo, then publish, so the test reads the undone state.
    void undoLast() {
        undo().undo();
        processChanges();
    }
    // Titles in the group's stored order, not in the order a window would filter or sort them.
    QStringList titles(TDGroup* group) const {
        QStringList found;
        for (const TDTask* task : group->orderedTasks()->objectsAs<TDTask>()) found.append(task->title());
        return found;
    }

    std::unique_ptr<TDScriptingObjects> objects;
};

QStringList titlesOf(const QList<TDTask*>& tasks) {
    QStringList found;
    for (const TDTask* task : tasks) found.append(task->title());
    return found;
}

// Reduces a Result to a Status so expectError serves calls of either kind.
template <typename T>
Status statusOf(const Result<T>& result) {
    return result.ok() ? Status() : Status(result.error());
}

// A null text skips the description check; the code is always checked.
void expectError(const Status& status, int code, const char* text) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, code);
    if (text) {
        EXPECT_EQ(status.error().description, QString::fromUtf8(text));
    }
}

TEST_F(ScriptingObjectsTest, EveryRefusalIsCheckedBeforeAnythingChanges) {
    TDGroup* inbox = library->inboxGroup();
    TDGroup* folders = library->foldersGroup();
    // Removing a list together with a special group is refused as a whole: the list is not deleted
    // either.
    expectError(objects->remove({errands, inbox}), 9001, "Cannot delete special groups");
    EXPECT_FALSE(errands->isDeleted());
    // The list moves into the folder, the folder into itself cannot: neither moves.
    expectError(objects->move({errands, work}, work, 0), 9002, "Could not move object");
    EXPECT_EQ(errands->parentGroup(), folders);
    // Also refused, each leaving things in place: a folder into a list, a task into a folder or
    // under its own subtask, and tasks into the upcoming group.
    expectError(objects->move({work}, reports, 0), 9002, "Could not move object");
    expectError(objects->move({draft}, work, 0), 9002, "Could not move task");
    expectError(objects->move({draft}, outline, 0), 9002, "Could not move task");
    expectError(objects->move({outline, draft}, library->upcomingGroup(), 0), 9002, "Could not move task");
    EXPECT_EQ(outline->parentTask(), draft);
    // An id of unknown form gives 9003, while an id of the wrong kind simply fails.
    expectError(statusOf(objects->task(QStringLiteral("NOPE"))), 9003,
                "Cannot select object because of unknown type");
    EXPECT_FALSE(objects->group(draft->uid()).ok()) << "a task is no group";
    EXPECT_FALSE(objects->task(reports->uid()).ok()) << "a group is no task";

    // Outline is selected beforehand, so the refused selection below must leave it selected and
    // reveal nothing.
    host->selection = {outline};
    expectError(objects->setSelection({draft, reports}), 9004, "Selection can only consists of tasks");
    EXPECT_EQ(host->selection, QList<TDTask*>{outline});
    EXPECT_TRUE(host->revealed.isEmpty());
    host->unselectable = {folders};
    expectError(objects->setSelectedGroup(folders), 9004, "Group is not selectable");
    // None of the refusals above left an undo step.
    EXPECT_FALSE(undo().canUndo());

    // Accepted, the first task is revealed and the whole selection set.
    ASSERT_TRUE(objects->setSelection({outline, draft}).ok());
    // Only the first task of the selection is revealed.
    EXPECT_EQ(host->revealed, QList<TDLibraryObject*>{outline});
    EXPECT_EQ(host->selection, (QList<TDTask*>{outline, draft}));
    ASSERT_TRUE(objects->setSelectedGroup(reports).ok());
    EXPECT_EQ(objects->selectedGroup(), reports);
}

TEST_F(ScriptingObjectsTest, MakeMoveAndDeleteAreEachOneUndoStepNamedAsInTheMenus) {
    // Index -1 appends; the keys "Title", "DueDate" and lower-case "priority" are all accepted.
    const Result<TDTask*> made = objects->makeTask(errands,
                                                   {{QStringLiteral("Title"), QStringLiteral("Buy milk")},
                                                    {QStringLiteral("DueDate"), QStringLiteral("2026-12-24")},
                                                    {QStringLiteral("priority"), 4}},
                                                   -1);
    ASSERT_TRUE(made.ok()) << made.error().description.toStdString();
    EXPECT_EQ(titles(errands), QStringList{QStringLiteral("Buy milk")});
    EXPECT_EQ((*made)->dueDate(), QDate(2026, 12, 24).startOfDay());
    EXPECT_EQ((*made)->priority(), 4);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("New Task"));
    undoLast();
    EXPECT_TRUE(titles(errands).isEmpty());

    ASSERT_TRUE(objects->move({draft}, errands, 0).ok());
    EXPECT_EQ(titles(errands), QStringList{QStringLiteral("Draft")});
    // A moved task takes its subtasks along.
    EXPECT_EQ(outline->parentTask(), draft);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move"));
    undoLast();
    EXPECT_EQ(titles(reports), QStringList{QStringLiteral("Draft")});

    ASSERT_TRUE(objects->move({errands}, work, 0).ok());
    // Moved to index 0, errands comes before reports.
    EXPECT_EQ(objects->subgroups(work), (QList<TDGroup*>{errands, reports}));
    undoLast();
    EXPECT_EQ(errands->parentGroup(), library->foldersGroup());

    // An empty title gives the default "New List", and -1 puts it last among work's subgroups.
    const Result<TDGroup*> list = objects->makeGroup(work, QStringLiteral("list"), QString(), -1);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ((*list)->title(), QStringLiteral("New List"));
    EXPECT_EQ(objects->subgroups(work).last(), *list);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("New List"));

    // Deleting a task and a list together is one step named "Delete", and undoing it returns both,
    // with Draft back in Reports.
    ASSERT_TRUE(objects->remove({draft, errands}).ok());
    EXPECT_TRUE(draft->isDeleted());
    EXPECT_TRUE(errands->isDeleted());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete"));
    undoLast();
    EXPECT_FALSE(draft->isDeleted());
    EXPECT_FALSE(errands->isDeleted());
    EXPECT_EQ(titles(reports), QStringList{QStringLiteral("Draft")});
}

// A window narrows the list (or a task's subtasks) to all but "Milk" and sorts it by title, descending: it
// shows Tea, Eggs, Bread. The index a script makes or moves at counts in the stored order it reads back,
// Milk, Bread, Eggs, Tea, whatever the window shows.
TEST_F(ScriptingObjectsTest, MakeAndMovePlaceAtTheStoredIndexWhateverTheWindowShows) {
    // Worked example from the cases: moving Milk to 2 first takes it out, leaving Bread Eggs Tea,
    // then inserts it at 2, giving Bread Eggs Milk Tea.
    struct Case {
        const char* name;
        bool intoSubtasks;
        QStringList moved;  // empty: a task "New" is made
        int index;
        QStringList stored;
    };
    // Splits titles separated by single spaces.
    const auto list = [](const char* titles) { return QString::fromLatin1(titles).split(QLatin1Char(' ')); };
    const Case cases[] = {
        {"make at 1", false, {}, 1, list("Milk New Bread Eggs Tea")},
        {"make at 0", false, {}, 0, list("New Milk Bread Eggs Tea")},
        {"make at the last index", false, {}, 3, list("Milk Bread Eggs New Tea")},
        {"make at -1", false, {}, -1, list("Milk Bread Eggs Tea New")},
        {"make past the end", false, {}, 99, list("Milk Bread Eggs Tea New")},
        {"make a subtask at 1", true, {}, 1, list("Milk New Bread Eggs Tea")},
        {"move a shown task to 0", false, list("Tea"), 0, list("Tea Milk Bread Eggs")},
        {"move the hidden task to 2", false, list("Milk"), 2, list("Bread Eggs Milk Tea")},
        {"move a task to -1", false, list("Bread"), -1, list("Milk Eggs Tea Bread")},
        {"move two of the list to 1", false, list("Tea Milk"), 1, list("Bread Tea Milk Eggs")},
        {"move one from elsewhere and one of the list to 1", false, list("Draft Eggs"), 1,
         list("Milk Draft Eggs Bread Tea")},
        {"move a subtask to 0", true, list("Eggs"), 0, list("Eggs Milk Bread Tea")},
        {"move two into the subtasks at 3", true, list("Draft Milk"), 3, list("Bread Eggs Tea Draft Milk")},
    };
    // Made in this order, so the stored order starts as Milk Bread Eggs Tea.
    const QStringList groceries = list("Milk Bread Eggs Tea");
    int made = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own list and Plan task, so no case sees another's tasks.
        TDGroup* shop = library->createList(QStringLiteral("Shop %1").arg(++made), library->foldersGroup());
        TDTask* plan = library->createTaskFromImportDictionary(
            {{QStringLiteral("title"), QStringLiteral("Plan")}}, errands);
        // The container is either the list or the Plan task, whose subtasks play the list's part.
        TDLibraryObject* container = test.intoSubtasks ? static_cast<TDLibraryObject*>(plan) : shop;
        QMap<QString, TDLibraryObject*> named{{QStringLiteral("Draft"), draft}};
        for (const QString& title : groceries)
            named.insert(title, *objects->makeTask(container, {{QStringLiteral("Title"), title}}, -1));
        TDOrderedCollection* shown = test.intoSubtasks ? plan->orderedTasks() : shop->orderedTasks();
        // The filter hides Milk and the sort puts titles in descending order, so the window shows
        // Tea Eggs Bread; that is asserted before acting.
        shown->setFilterPredicate(*platform::predicateWithFormat(QStringLiteral("title != 'Milk'")));
        shown->setSortDescriptors({platform::SortDescriptor(QStringLiteral("title"), false)});
        processChanges();
        ASSERT_EQ(titlesOf(shown->objectsAs<TDTask>()), list("Tea Eggs Bread"));

        if (test.moved.isEmpty()) {
            const Result<TDTask*> task =
                objects->makeTask(container, {{QStringLiteral("Title"), QStringLiteral("New")}}, test.index);
            ASSERT_TRUE(task.ok()) << task.error().description.toStdString();
        } else {
            QList<TDLibraryObject*> moving;
            for (const QString& title : test.moved) moving.append(named.value(title));
            // Several tasks keep the given order: for "Draft Eggs" at 1, Eggs leaves its place and
            // both go in at 1, giving Milk Draft Eggs Bread Tea.
            ASSERT_TRUE(objects->move(moving, container, test.index).ok());
        }
        processChanges();
        const QList<TDTask*> read = test.intoSubtasks ? objects->subtasks(plan) : objects->tasks(shop);
        EXPECT_EQ(titlesOf(read), test.stored);
        // Draft goes back to Reports so the next case finds it where the fixture put it.
        if (test.moved.contains(QStringLiteral("Draft"))) {
            ASSERT_TRUE(objects->move({draft}, reports, 0).ok());
            processChanges();
        }
    }
}

// Groups read from a folder in their stored order too; one moved within its own folder takes its new place.
TEST_F(ScriptingObjectsTest, AGroupMovedWithinItsFolderTakesTheIndex) {
    // Home is appended and Garden goes in at 1, between Reports and Home.
    TDGroup* home = *objects->makeGroup(work, QStringLiteral("list"), QStringLiteral("Home"), -1);
    TDGroup* garden = *objects->makeGroup(work, QStringLiteral("list"), QStringLiteral("Garden"), 1);
    ASSERT_EQ(objects->subgroups(work), (QList<TDGroup*>{reports, garden, home}));
    ASSERT_TRUE(objects->move({home}, work, 0).ok());
    EXPECT_EQ(objects->subgroups(work), (QList<TDGroup*>{home, reports, garden}));
    // Reports and Home are taken out, leaving Garden, then appended in the given order.
    ASSERT_TRUE(objects->move({reports, home}, work, -1).ok());
    EXPECT_EQ(objects->subgroups(work), (QList<TDGroup*>{garden, reports, home}));
}

TEST_F(ScriptingObjectsTest, AGroupMadeUnderAParentThatTakesNoGroupsLeavesNothing) {
    TDGroup* tag = library->createTagWithTitle(QStringLiteral("Home"));
    // A list, two special groups and a tag, none of which may hold a new folder or list.
    const QList<TDGroup*> refused{reports, library->inboxGroup(), library->todayGroup(), tag};
    processChanges();
    // Clearing undo makes sure making the tag is not counted as a step below.
    manager->undoManager()->removeAllActions();
    const qsizetype groupCount = library->allGroups().size();
    for (TDGroup* parent : refused) {
        SCOPED_TRACE(parent->title().toStdString());
        for (const char* kind : {"folder", "list"}) {
            // Each refusal reports 9002 "Could not move object" and must not leave a half-made
            // group behind.
            expectError(statusOf(objects->makeGroup(parent, QString::fromUtf8(kind), QStringLiteral("X"), 0)),
                        9002, "Could not move object");
        }
    }
    processChanges();
    // Same group count and no undo step: nothing was made and then removed.
    EXPECT_EQ(library->allGroups().size(), groupCount);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(ScriptingObjectsTest, PropertiesTakeOnlyWhatTypedInputWould) {
    const QString longTitle(5000, QLatin1Char('x'));
    const struct {
        const char* name;
        QVariant value;
    } refused[] = {
        {"Title", QStringLiteral("bell\x07")},
        {"Title", longTitle},
        {"Title", 12},
        {"Priority", QStringLiteral("high")},
        {"DueDate", QStringLiteral("tomorrow")},
        {"DueDate", 20261224},
        {"EstimatedTime", -5.0},
        {"Completed", 1},
        {"Uid", QStringLiteral("ABC")},
        {"IsAction", false},
        {"Colour", QStringLiteral("red")},
    };
    // Every refused value gives TDScriptErrorInvalidValue; the description is not checked here.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        expectError(objects->setTaskProperty(draft, QString::fromUtf8(c.name), c.value),
                    TDScriptErrorInvalidValue, nullptr);
    }
    EXPECT_EQ(draft->title(), QStringLiteral("Draft"));
    EXPECT_FALSE(undo().canUndo());
    // The inbox is special, and renaming it is refused.
    expectError(
        objects->setGroupProperty(library->inboxGroup(), QStringLiteral("Title"), QStringLiteral("Mine")),
        TDScriptErrorInvalidValue, nullptr);

    const struct {
        const char* name;
        QVariant value;
        QVariant readBack;
        const char* undoName;
    } accepted[] = {
        {"Title", QStringLiteral("Draft v2"), QStringLiteral("Draft v2"), "Change Title"},
        {"Priority", 12, 9, "Change Priority"},  // the model's own limit
        // Local time in the tests' Berlin: the same moment goes out in UTC.
        {"DueDate", QStringLiteral("2026-12-24T17:30:00"), QStringLiteral("2026-12-24T16:30:00Z"),
         "Change Due Date"},
        {"DueDate", QStringLiteral(""), QStringLiteral(""), "Change Due Date"},
        {"EstimatedTime", 1800, 1800.0, "Change Estimated Time"},
        {"Completed", true, true, "Mark as Completed"},
    };
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // Each accepted value is read back as text and must have made an undo step named as the
        // menu names it.
        ASSERT_TRUE(objects->setTaskProperty(outline, name, c.value).ok());
        EXPECT_EQ(objects->taskProperty(outline, name)->toString(), c.readBack.toString());
        EXPECT_EQ(undo().undoActionName(), QString::fromUtf8(c.undoName));
    }
    ASSERT_TRUE(objects->setGroupProperty(reports, QStringLiteral("Title"), QStringLiteral("Weekly")).ok());
    EXPECT_EQ(reports->title(), QStringLiteral("Weekly"));
    // Kind reads back as the group's type, and Parent as a managed object that is work.
    EXPECT_EQ(objects->groupProperty(reports, QStringLiteral("Kind"))->toString(), reports->type());
    EXPECT_EQ(platform::managedObjectFromVariant(*objects->groupProperty(reports, QStringLiteral("Parent"))),
              work);
}

// One form for every date that goes out, "…Z" in UTC, whatever zone the task's date carries: the store
// gives UTC, typed text local time, a property list (a repeat's rule) the UTC zone.
TEST_F(ScriptingObjectsTest, EveryDateGoesOutInUTCWhateverZoneItCarries) {
    const QDateTime moment(QDate(2026, 12, 24), QTime(16, 30), Qt::UTC);
    const struct {
        const char* name;
        QDateTime date;
    } zones[] = {
        {"UTC", moment},
        {"the UTC zone", moment.toTimeZone(QTimeZone::utc())},
        {"an offset of an hour", moment.toOffsetFromUtc(3600)},
        {"a zone behind UTC", moment.toTimeZone(QTimeZone("America/New_York"))},
        {"local time", moment.toLocalTime()},
    };
    for (const auto& c : zones) {
        SCOPED_TRACE(c.name);
        // QDateTime equality compares moments, so every case is the same instant carried in a
        // different zone.
        ASSERT_EQ(c.date, moment);
        draft->setStartDate(c.date);
        draft->setDueDate(c.date);
        for (const char* name : {"StartDate", "DueDate"})
            EXPECT_EQ(objects->taskProperty(draft, QString::fromUtf8(name))->toString(),
                      QStringLiteral("2026-12-24T16:30:00Z"))
                << name;
    }
}

TEST_F(ScriptingObjectsTest, ARepeatingTasksNewCopyGivesItsDatesAsTheOriginalDoes) {
    // Mondays, due a day after the start, from Monday 14 December (local midnight, 23:00 UTC the day before).
    TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2}, {}).value();
    rule.setNextStartDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    rule.setHasDueDate(true);
    // 86400 seconds, so the due date is one day after the start.
    rule.setTimeIntervalBetweenStartAndDueDates(86400);
    draft->setStartDate(rule.nextStartDate());
    auto* recurrence = static_cast<TDRecurrence*>(
        manager->managedObjectContext()->insertObject(QStringLiteral("Recurrence")));
    ASSERT_TRUE(recurrence->setRule(rule).ok());
    draft->setObject(QStringLiteral("recurrence"), recurrence);
    processChanges();

    // Completing a repeating task makes a copy in Reports with the same title, found by a scan
    // that skips Draft.
    ASSERT_TRUE(objects->setTaskProperty(draft, QStringLiteral("Completed"), true).ok());
    processChanges();
    TDTask* copy = nullptr;
    for (TDTask* task : reports->orderedTasks()->objectsAs<TDTask>())
        if (task != draft && task->title() == draft->title()) copy = task;
    ASSERT_NE(copy, nullptr);
    // The original's start, local midnight, reads as 23:00 UTC the day before; the copy's start is
    // seven days later and its due date one day after that, both at 23:00 UTC.
    EXPECT_EQ(objects->taskProperty(draft, QStringLiteral("StartDate"))->toString(),
              QStringLiteral("2026-12-13T23:00:00Z"));
    EXPECT_EQ(objects->taskProperty(copy, QStringLiteral("StartDate"))->toString(),
              QStringLiteral("2026-12-20T23:00:00Z"));
    EXPECT_EQ(objects->taskProperty(copy, QStringLiteral("DueDate"))->toString(),
              QStringLiteral("2026-12-21T23:00:00Z"));
}

TEST_F(ScriptingObjectsTest, NotesAreWrittenAsPlainTextAndRichNotesStayWhenNotWritten) {
    QTextDocument rich;
    rich.setHtml(QStringLiteral("<p><b>bold</b> words</p>"));
    draft->setAttributedNotes(&rich);
    processChanges();
    // The stored rich form is kept so the check below can show that changing the title leaves it
    // byte for byte.
    const QByteArray stored = draft->notesWebArchiveData();
    ASSERT_EQ(draft->notesString(), QStringLiteral("bold words"));
    ASSERT_TRUE(objects->setTaskProperty(draft, QStringLiteral("Title"), QStringLiteral("Renamed")).ok());
    EXPECT_EQ(draft->notesWebArchiveData(), stored);
    // Notes always read back as plain text, even when stored rich.
    EXPECT_EQ(objects->taskProperty(draft, QStringLiteral("Notes"))->toString(),
              QStringLiteral("bold words"));

    ASSERT_TRUE(
        objects->setTaskProperty(draft, QStringLiteral("Notes"), QStringLiteral("first\nsecond")).ok());
    EXPECT_EQ(draft->notesString(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit Note"));
    undoLast();
    EXPECT_EQ(draft->notesString(), QStringLiteral("bold words"));

    // A file that is not there is refused and attaches nothing, not even an undo step (which would end
    // the redo); so is a folder.
    ASSERT_TRUE(undo().canRedo());
    // A missing file, a folder and an empty path are each refused.
    expectError(objects->addAttachment(draft, tempPath() + QStringLiteral("/missing.pdf")),
                TDScriptErrorInvalidValue, nullptr);
    expectError(objects->addAttachment(draft, tempPath()), TDScriptErrorInvalidValue, nullptr);
    expectError(objects->addAttachment(draft, QString()), TDScriptErrorInvalidValue, nullptr);
    processChanges();
    EXPECT_EQ(draft->notesString(), QStringLiteral("bold words"));
    EXPECT_TRUE(undo().canRedo());
}

TEST_F(ScriptingObjectsTest, MakeTaskChecksTheImportKeysAsThePropertiesTheySet) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Import keys match in any letter case, and each bad value gives a reason naming what the
    // value must be.
    const struct {
        const char* key;
        QVariant value;
        const char* why;
    } cases[] = {
        {"estimatedtime", nan, "An estimate is a number of seconds"},
        {"ESTIMATEDTIME", infinity, "An estimate is a number of seconds"},
        {"estimatedTime", -infinity, "An estimate is a number of seconds"},
        {"estimatedtime", -5, "An estimate is a number of seconds"},
        {"estimatedtime", 2e9, "An estimate is a number of seconds"},
        {"priority", nan, "A priority is a whole number"},
        {"title", QStringLiteral("a\u0007b"), "The title holds a control character"},
        {"urltitle", QString((1 << 20) + 1, QLatin1Char('u')), "The note is too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SCOPED_TRACE(c.value.toString().left(20).toStdString());
        expectError(statusOf(objects->makeTask(errands, {{QString::fromUtf8(c.key), c.value}}, 0)),
                    TDScriptErrorInvalidValue, c.why);
    }
    // No task was made and no undo step added by any refused case.
    EXPECT_TRUE(titles(errands).isEmpty());
    EXPECT_FALSE(undo().canUndo());

    // What the properties take, the import keys take too: a number or typed words.
    const Result<TDTask*> made = objects->makeTask(
        errands, {{QStringLiteral("estimatedtime"), 5400}, {QStringLiteral("title"), QStringLiteral("Plan")}},
        0);
    ASSERT_TRUE(made.ok());
    // A whole number of seconds reads back as the same estimate.
    EXPECT_EQ((*made)->estimatedTime(), 5400.0);

    // Words a date cannot be read from: the property refuses them, the link key leaves them out as a
    // link does and the task is made without the date.
    const QVariant garbage = QStringLiteral("garbage");
    // The property name refuses text that is no date, but the lower-case link key drops it and
    // still makes the task.
    expectError(statusOf(objects->makeTask(errands, {{QStringLiteral("DueDate"), garbage}}, 0)),
                TDScriptErrorInvalidValue, nullptr);
    const Result<TDTask*> undated = objects->makeTask(
        errands, {{QStringLiteral("duedate"), garbage}, {QStringLiteral("title"), QStringLiteral("Undated")}},
        0);
    ASSERT_TRUE(undated.ok());
    EXPECT_EQ((*undated)->title(), QStringLiteral("Undated"));
    EXPECT_FALSE((*undated)->dueDate().isValid());

    // "URL" names a read-only property and the link key alike: it stays the link.
    const Result<TDTask*> linked =
        objects->makeTask(errands,
                          {{QStringLiteral("URL"), QStringLiteral("https://example.org/a")},
                           {QStringLiteral("Title"), QStringLiteral("Read")}},
                          0);
    ASSERT_TRUE(linked.ok());
    EXPECT_TRUE((*linked)->notesString().contains(QStringLiteral("https://example.org/a")));
}

TEST_F(ScriptingObjectsTest, MakeTaskWithABadPropertyValueMakesNoTaskAndNoUndoStep) {
    // Each bad value comes with a good title, which alone would make the task.
    const struct {
        const char* name;
        QVariant value;
        const char* why;
    } cases[] = {
        {"Notes", QStringLiteral("a\u0007b"), "The note holds a control character"},
        {"Priority", QStringLiteral("high"), "Priority takes a value of type \"i\""},
        {"DueDate", QStringLiteral("tomorrow"), "\"tomorrow\" is no ISO 8601 date"},
        {"StartDate", 20261224, "A date is ISO 8601 text"},
        {"EstimatedTime", -5.0, "An estimate is a number of seconds"},
        {"Completed", 1, "Completed takes a value of type \"b\""},
        {"Tags", QStringList{QStringLiteral("blue")}, "Tags cannot be changed"},
        {"ActualTime", 60.0, "ActualTime cannot be changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap properties{{QStringLiteral("Title"), QStringLiteral("Plan")},
                                     {QString::fromUtf8(c.name), c.value}};
        expectError(statusOf(objects->makeTask(errands, properties, 0)), TDScriptErrorInvalidValue, c.why);
        expectError(statusOf(objects->makeTask(draft, properties, 0)), TDScriptErrorInvalidValue, c.why);
    }
    processChanges();
    EXPECT_TRUE(titles(errands).isEmpty());
    // Draft still holds only Outline, and Errands holds nothing.
    EXPECT_EQ(draft->orderedTasks()->objectsAs<TDTask>(), QList<TDTask*>{outline});
    EXPECT_FALSE(undo().canUndo());

    // Completed is accepted at creation, and the whole creation stays one "New Task" step.
    const Result<TDTask*> made = objects->makeTask(
        errands, {{QStringLiteral("Title"), QStringLiteral("Plan")}, {QStringLiteral("Completed"), true}}, 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE((*made)->isCompleted());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("New Task"));
}

TEST_F(ScriptingObjectsTest, AnEstimateThatIsNoNumberLeavesTheTaskAsItWasWithAWarning) {
    draft->setEstimatedTime(600);
    // A NaN or infinite estimate keeps the earlier 600 and writes a warning to standard error,
    // captured separately for each value.
    for (const double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        testsupport::StandardErrorCapture log;
        draft->setEstimatedTime(value);
        EXPECT_EQ(draft->estimatedTime(), 600.0);
        EXPECT_TRUE(log.text().contains(QStringLiteral("WARNING"))) << value;
    }
}

TEST_F(ScriptingObjectsTest, ARangeEditOfRichNotesKeepsTheStylesAndAttachmentsOutsideIt) {
    QFile file(QDir(tempPath()).filePath(QStringLiteral("plan.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTextDocument rich;
    rich.setHtml(QStringLiteral("<p><b>Bold</b> start, <i>middle</i> words, end</p>"));
    QTextCursor cursor(&rich);
    cursor.movePosition(QTextCursor::End);
    // A file attachment is added after the last character, so the edit below has formatting on
    // both sides of it.
    insertFileAttachment(cursor, *BDAlias::fromPath(file.fileName()));
    draft->setAttributedNotes(&rich);
    processChanges();
    const QString before = rich.toPlainText();
    const qsizetype middle = before.indexOf(QStringLiteral("middle"));

    // Replaces the six characters of "middle" with text ending in a pin outside the basic plane.
    ASSERT_TRUE(objects->replaceInNotes(draft, middle, 6, QStringLiteral("centre \U0001F4CC")).ok());
    processChanges();
    const std::shared_ptr<const QTextDocument> after = draft->attributedNotes();
    ASSERT_TRUE(after);
    const QString text = after->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Bold start, centre \U0001F4CC words, end")))
        << text.toStdString();
    // The bold word before the range, and the attachment after it, are as they were.
    QTextCursor bold(const_cast<QTextDocument*>(after.get()));
    // Position 2 falls inside "Bold"; a cursor's char format is that of the character just before
    // it.
    bold.setPosition(2);
    EXPECT_TRUE(bold.charFormat().fontWeight() > QFont::Normal);
    QTextCursor attachment(const_cast<QTextDocument*>(after.get()));
    // At the end of the text the cursor's format is the last character's, which is the attachment.
    attachment.setPosition(int(text.size()));
    EXPECT_TRUE(isFileAttachment(attachment.charFormat()));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit Note"));

    // Counted in characters: the pin outside the basic plane is one; past the end is refused.
    const qsizetype pin = text.indexOf(QStringLiteral("\U0001F4CC"));
    // Length 2 covers the pin and the following space, so the pin counts as one character: the
    // result is "centre !words".
    ASSERT_TRUE(objects->replaceInNotes(draft, pin, 2, QStringLiteral("!")).ok());
    processChanges();
    EXPECT_TRUE(
        draft->attributedNotes()->toPlainText().startsWith(QStringLiteral("Bold start, centre !words")));
    const qsizetype length = draft->attributedNotes()->toPlainText().size();
    // A start at the length is already outside the notes, as are a negative start and a control
    // character in the new text.
    expectError(objects->replaceInNotes(draft, length, 1, QStringLiteral("x")), TDScriptErrorInvalidValue,
                "The range lies outside the notes");
    expectError(objects->replaceInNotes(draft, -1, 1, QStringLiteral("x")), TDScriptErrorInvalidValue,
                nullptr);
    expectError(objects->replaceInNotes(draft, 0, 1, QStringLiteral("\u0001")), TDScriptErrorInvalidValue,
                nullptr);
}

TEST_F(ScriptingObjectsTest, NotesAttributesAreReadWithTheirRangeAndSetOverARangeAsOneUndoStep) {
    QFile file(QDir(tempPath()).filePath(QStringLiteral("plan.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QTextDocument rich;
    rich.setHtml(QStringLiteral(
        "<p><b>Bold</b> \U0001F4CC plain <a href=\"https://example.org/\">site</a></p><p>next</p>"));
    QTextCursor cursor(&rich);
    cursor.movePosition(QTextCursor::End);
    insertFileAttachment(cursor, *BDAlias::fromPath(file.fileName()));
    draft->setAttributedNotes(&rich);
    processChanges();
    // "Bold 📌 plain site\nnext" and the file: 23 characters, the pin and the file one each.
    const auto read = [&](qsizetype index) {
        const Result<TDScriptingObjects::NotesAttributes> found = objects->notesAttributes(draft, index);
        EXPECT_TRUE(found.ok()) << index;
        return found.ok() ? *found : TDScriptingObjects::NotesAttributes();
    };
    const auto expectRun = [&](qsizetype index, qsizetype start, qsizetype length) {
        const TDScriptingObjects::NotesAttributes found = read(index);
        EXPECT_EQ(found.start, start) << index;
        EXPECT_EQ(found.length, length) << index;
    };
    const QStringList names{QStringLiteral("Bold"),      QStringLiteral("Italic"),
                            QStringLiteral("Underline"), QStringLiteral("StrikeOut"),
                            QStringLiteral("Color"),     QStringLiteral("Link")};
    // Every read gives all six names; QMap keys come back sorted.
    EXPECT_EQ(read(0).attributes.keys(), [&] {
        QStringList sorted = names;
        sorted.sort();
        return sorted;
    }());
    EXPECT_TRUE(read(0).attributes.value(QStringLiteral("Bold")).toBool());
    expectRun(0, 0, 4);
    EXPECT_FALSE(read(6).attributes.value(QStringLiteral("Bold")).toBool());
    // Index 6 lies in the plain run from 4 of length 9: the space, the pin, " plain " and the
    // space before the link.
    expectRun(6, 4, 9);
    EXPECT_EQ(read(13).attributes.value(QStringLiteral("Link")).toString(),
              QStringLiteral("https://example.org/"));
    // "site" is the link run from 13 of length 4.
    expectRun(15, 13, 4);

    // "plain" bold and red: one undo step, stored whole, as it reads back from the stored notes.
    ASSERT_TRUE(objects
                    ->setNotesAttributes(draft, 7, 5,
                                         {{QStringLiteral("Bold"), true},
                                          {QStringLiteral("Color"), QStringLiteral("#aa0000")}})
                    .ok());
    processChanges();
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Edit Note"));
    // Reloading from storage shows the attributes were stored and not only held in memory.
    draft->notes()->reloadAttributedString();
    EXPECT_EQ(read(9).attributes.value(QStringLiteral("Color")).toString(), QStringLiteral("#aa0000"));
    EXPECT_TRUE(read(9).attributes.value(QStringLiteral("Bold")).toBool());
    expectRun(9, 7, 5);
    // Only attributes changed; the text is as it was.
    EXPECT_EQ(draft->attributedNotes()->toPlainText(), rich.toPlainText());

    // Over the paragraph's end and the file: "next" takes the link and italics, the file stays a file.
    ASSERT_TRUE(objects
                    ->setNotesAttributes(draft, 17, 6,
                                         {{QStringLiteral("Italic"), true},
                                          {QStringLiteral("Link"), QStringLiteral("https://example.com/a")}})
                    .ok());
    processChanges();
    EXPECT_TRUE(read(19).attributes.value(QStringLiteral("Italic")).toBool());
    EXPECT_EQ(read(19).attributes.value(QStringLiteral("Link")).toString(),
              QStringLiteral("https://example.com/a"));
    QTextCursor attachment(const_cast<QTextDocument*>(draft->attributedNotes().get()));
    attachment.setPosition(int(draft->attributedNotes()->toPlainText().size()));
    EXPECT_TRUE(isFileAttachment(attachment.charFormat()));
    // An empty link text clears the link over "next".
    ASSERT_TRUE(
        objects->setNotesAttributes(draft, 18, 4, {{QStringLiteral("Link"), QStringLiteral("")}}).ok());
    processChanges();
    EXPECT_EQ(read(19).attributes.value(QStringLiteral("Link")).toString(), QString());

    // Undone, the last change is gone as a whole; then nothing below may add an undo step (which
    // would end the redo) or change the notes.
    undoLast();
    EXPECT_FALSE(read(19).attributes.value(QStringLiteral("Link")).toString().isEmpty());
    ASSERT_TRUE(undo().canRedo());
    // Kept to show that nothing below changes the stored notes.
    const QByteArray stored = draft->notesWebArchiveData();
    const struct {
        const char* what;
        qsizetype start;
        qsizetype length;
        QVariantMap attributes;
    } refusals[] = {
        {"past the end", 20, 4, {{QStringLiteral("Bold"), true}}},
        {"before the start", -1, 2, {{QStringLiteral("Bold"), true}}},
        {"a negative length", 2, -1, {{QStringLiteral("Bold"), true}}},
        {"no such attribute", 0, 2, {{QStringLiteral("Font"), QStringLiteral("Serif")}}},
        {"a flag as text", 0, 2, {{QStringLiteral("Bold"), QStringLiteral("yes")}}},
        {"a colour by name", 0, 2, {{QStringLiteral("Color"), QStringLiteral("red")}}},
        {"a short colour", 0, 2, {{QStringLiteral("Color"), QStringLiteral("#12345")}}},
        {"a colour as a number", 0, 2, {{QStringLiteral("Color"), 0xaa0000}}},
        {"a link without scheme", 0, 2, {{QStringLiteral("Link"), QStringLiteral("example.org")}}},
        {"a link with a blank", 0, 2, {{QStringLiteral("Link"), QStringLiteral("https://example.org/a b")}}},
        {"a link with a control character",
         0,
         2,
         {{QStringLiteral("Link"), QStringLiteral("https://a\u0007b")}}},
        {"a file link as notes keep files",
         0,
         2,
         {{QStringLiteral("Link"), QStringLiteral("file:///tmp/plan.pdf?alias=AAAA")}}},
    };
    for (const auto& refused : refusals) {
        SCOPED_TRACE(refused.what);
        expectError(objects->setNotesAttributes(draft, refused.start, refused.length, refused.attributes),
                    TDScriptErrorInvalidValue, nullptr);
    }
    // 23 equals the length, so no character is there to read.
    expectError(statusOf(objects->notesAttributes(draft, 23)), TDScriptErrorInvalidValue,
                "The range lies outside the notes");
    expectError(statusOf(objects->notesAttributes(draft, -1)), TDScriptErrorInvalidValue, nullptr);
    // A zero length and an empty attribute map are accepted but change nothing and add no step, so
    // redo stays available.
    ASSERT_TRUE(objects->setNotesAttributes(draft, 3, 0, {{QStringLiteral("Bold"), false}}).ok());
    ASSERT_TRUE(objects->setNotesAttributes(draft, 0, 3, {}).ok());
    processChanges();
    EXPECT_EQ(draft->notesWebArchiveData(), stored);
    EXPECT_TRUE(undo().canRedo());

    // Notes without text have no character to read.
    expectError(statusOf(objects->notesAttributes(outline, 0)), TDScriptErrorInvalidValue, nullptr);
}

TEST_F(ScriptingObjectsTest, SaveAnswersTheErrorWhenTheStoreCannotBeWritten) {
    ASSERT_TRUE(objects->save().ok());
    {
        // Where the store cannot be made read-only the test is skipped instead of failing.
        const testsupport::ImmutableStore readOnly(manager->storePath());
        if (!readOnly.made()) GTEST_SKIP() << "no way to make the store read-only here";
        ASSERT_TRUE(objects->setTaskProperty(draft, QStringLiteral("Title"), QStringLiteral("Unsaved")).ok());
        // With the store read-only a save fails with 9011, and the error also reaches the app
        // delegate.
        expectError(objects->save(), 9011, "Could not save library");
    }
    ASSERT_FALSE(appDelegate.errors.isEmpty()) << "the person is told as after any failed save";
    appDelegate.errors.clear();
}

// A save that only waits for the store wrote nothing: the script is told so, and no failure is shown.
TEST_F(ScriptingObjectsTest, SaveWhileAnOperationHoldsTheStoreSaysTheLibraryIsBusy) {
    ASSERT_TRUE(objects->setTaskProperty(draft, QStringLiteral("Title"), QStringLiteral("Waiting")).ok());
    {
        // The holder keeps the store busy through the sync queue while the save is tried.
        testsupport::StoreHolder holder(*manager->syncOperationQueue(),
                                        *manager->persistentStoreCoordinator());
        const Status saved = objects->save();
        ASSERT_FALSE(saved.ok()) << "a save that wrote nothing answered success";
        // The save reports LibraryBusy and keeps the unsaved changes, so a later save can write
        // them.
        EXPECT_EQ(saved.error().code, TDScriptErrorLibraryBusy);
        EXPECT_EQ(TDScriptErrorName(saved.error()), QStringLiteral("LibraryBusy"));
        EXPECT_TRUE(manager->managedObjectContext()->hasChanges());
    }
    // Once pending operations finish, the same changes save, and no error was shown at any point.
    manager->finishPendingOperations();
    EXPECT_TRUE(objects->save().ok());
    EXPECT_TRUE(appDelegate.errors.isEmpty());
}

TEST_F(ScriptingObjectsTest, TimingGoesThroughTheTimer) {
    EXPECT_EQ(objects->timingTask(), nullptr);
    // What the timer refuses is an error, and nothing is timed.
    TDTask* done =
        library->createTaskFromImportDictionary({{QStringLiteral("title"), QStringLiteral("Done")}}, reports);
    done->setCompleted(true);
    TDTask* dropped = library->createTaskFromImportDictionary(
        {{QStringLiteral("title"), QStringLiteral("Dropped")}}, reports);
    dropped->setCanceled(true);
    processChanges();
    const struct {
        TDTask* task;
        const char* text;
    } refusals[] = {
        {draft, "A task with subtasks cannot be timed"},
        {done, "A completed or canceled task cannot be timed"},
        {dropped, "A completed or canceled task cannot be timed"},
    };
    for (const auto& refused : refusals) {
        SCOPED_TRACE(refused.text);
        expectError(objects->beginTiming(refused.task), TDScriptErrorInvalidValue, refused.text);
        EXPECT_EQ(objects->timingTask(), nullptr);
        EXPECT_FALSE(refused.task->isTiming());
    }
    ASSERT_TRUE(objects->beginTiming(outline).ok());
    EXPECT_EQ(objects->timingTask(), outline);
    // Pausing clears timingTask(), and a second call resumes the same task.
    objects->pauseOrResumeTiming();
    EXPECT_EQ(objects->timingTask(), nullptr);
    objects->pauseOrResumeTiming();
    EXPECT_EQ(objects->timingTask(), outline);
    objects->stopTiming();
    EXPECT_EQ(objects->timingTask(), nullptr);
    EXPECT_TRUE(objects->save().ok());
    // saves counts saves through the host, so one means the timing calls made none of their own.
    EXPECT_EQ(host->saves, 1);
}

TEST_F(ScriptingObjectsTest, ReadingManyTasksTakesOneCallPerGroup) {
    // One call returns every task under work, subtasks included, keyed by uid.
    const Result<QMap<QString, QVariantMap>> read =
        objects->taskProperties(work, {QStringLiteral("Title"), QStringLiteral("DueDate")});
    ASSERT_TRUE(read.ok());
    QStringList uids{draft->uid(), outline->uid()};
    uids.sort();
    EXPECT_EQ(read->keys(), uids);
    EXPECT_EQ(read->value(outline->uid()).value(QStringLiteral("Title")).toString(),
              QStringLiteral("Outline"));
    // An unset due date reads as empty text.
    EXPECT_EQ(read->value(outline->uid()).value(QStringLiteral("DueDate")).toString(), QString());
    // An unknown property name refuses the whole call.
    expectError(statusOf(objects->taskProperties(work, {QStringLiteral("Nope")})), TDScriptErrorInvalidValue,
                nullptr);

    // With no library open on the host, lookups by uid and of special groups fail.
    host->libraryOpen = false;
    EXPECT_FALSE(objects->group(reports->uid()).ok());
    EXPECT_FALSE(objects->specialGroup(QStringLiteral("Inbox")).ok());
}

}  // namespace
