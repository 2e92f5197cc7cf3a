/*
 * Damages a library in many ways and checks that TDValidateLibrary finds each one and TDFixLibrary
 * repairs it without losing what the user wrote. LibraryRepairFixture makes a library with its
 * starter tasks deleted and one list of its own, and gives helpers to make lists, tasks, subtasks,
 * notes and recurrences, and to run validation and repair while capturing what they write to
 * stderr. Each Damage row makes one damage, names the log lines validation must print, and checks
 * the repaired state; the parameterized test validates, damages, validates, repairs, validates,
 * verifies, then saves. The remaining tests cover a sound library, validation making no changes, a
 * tag named only in a title, the save that repairs and retries, and the upgrade services.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/recurrence_rule.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "platform/base/clock.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_maintenance.h"
#include "store/library_manager_upgrade_services.h"

#include <gtest/gtest.h>

#include <functional>

namespace storetest {
namespace {

using platform::ManagedObject;

// A library with a list of its own, ready to be damaged the ways libraries get damaged.
class LibraryRepairFixture : public LibraryManagerTest {
public:
    // Moves the fixture's clock, so the two objects of a duplicate pair are made at different
    // times.
    void advanceClock(int seconds) { clock->advanceSeconds(seconds); }

    void SetUp() override {
        LibraryManagerTest::SetUp();
        library = createLibrary();
        ASSERT_TRUE(library);
        context = manager->managedObjectContext();
        // The damages count only the tasks the tests make: the starter tasks go.
        for (TDTask* starter : library->allTasks())
            if (!starter->isDeleted()) starter->deleteObject();
        // Saved so each test starts with no pending changes, which the tests checking hasChanges
        // rely on.
        ASSERT_TRUE(manager->saveLibrary());
        // The list most damages put their tasks in.
        list = makeList(QStringLiteral("Errands"), library->foldersGroup());
    }

    TDList* makeList(const QString& title, TDGroup* parent) { return library->createList(title, parent); }
    // A null in leaves the task in no group, an orphan; TaskWithoutParent relies on that.
    TDTask* makeTask(const QString& title, TDGroup* in) {
        TDTask* task = library->createOrphanTask();
        task->setTitle(title);
        if (in) {
            EXPECT_TRUE(in->orderedTasks()->addObject(task).ok());
        }
        return task;
    }
    TDTask* makeSubtask(const QString& title, TDTask* parent) {
        TDTask* task = library->createOrphanTask();
        task->setTitle(title);
        parent->addSubtasks({task});
        return task;
    }
    TDTaskNotes* addNotes(TDTask* task, const QString& text) {
        // Links notes and task both ways by hand: the notes' task relationship and the task's
        // notesUID, which validation compares with the notes' uid.
        auto* notes = context->insertObject<TDTaskNotes>(QStringLiteral("TaskNotes"));
        notes->setObject(QStringLiteral("task"), task);
        notes->setString(text);
        task->setValue(QStringLiteral("notesUID"), notes->uid());
        return notes;
    }
    TDRecurrence* addRecurrence(TDTask* task, bool withNextStartDate = true) {
        auto* recurrence = context->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
        if (task) recurrence->setObject(QStringLiteral("task"), task);
        // Every two days; value() assumes the rule is made.
        TDRecurrenceRule rule = TDRecurrenceRule::initDailyRecurrenceWithInterval(2).value();
        // A rule left without a next start date is what RuleWithoutNextStartDate damages.
        if (withNextStartDate) rule.setNextStartDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        EXPECT_TRUE(recurrence->setRule(rule).ok());
        return recurrence;
    }
    // Every object of the entity, or an empty list when the fetch gives nothing.
    QList<ManagedObject*> all(const QString& entity) {
        auto fetched = library->fetch(entity);
        return fetched ? *fetched : QList<ManagedObject*>();
    }
    // Titles can repeat, so every match is answered and verifiers count them.
    QList<TDTask*> tasksTitled(const QString& title) {
        QList<TDTask*> found;
        for (TDTask* task : library->allTasks())
            if (task->title() == title) found.append(task);
        return found;
    }
    // Text of the task's notes, or an empty string when it has none.
    QString notesOf(const TDTask* task) {
        const auto* notes = task->objectAs<TDTaskNotes>(QStringLiteral("notes"));
        return notes ? notes->string() : QString();
    }
    // Runs the check and answers what it logged.
    std::pair<bool, QString> validate() {
        // Captured because validation reports its findings by writing to stderr, which the lines
        // of each Damage are matched against.
        testing::internal::CaptureStderr();
        const bool valid = TDValidateLibrary(library);
        return {valid, QString::fromStdString(testing::internal::GetCapturedStderr())};
    }
    // Answers the number of fixes TDFixLibrary reports, with what it logged.
    std::pair<quint64, QString> repair() {
        testing::internal::CaptureStderr();
        const quint64 fixed = TDFixLibrary(library);
        return {fixed, QString::fromStdString(testing::internal::GetCapturedStderr())};
    }

    TDLibrary* library = nullptr;
    TDManagedObjectContext* context = nullptr;
    TDList* list = nullptr;
};

// One kind of damage: how it is made, the lines validation must log about it (a line listed twice
// must appear twice), and what must hold after the repair, above all that nothing the user wrote is
// gone.
struct Damage {
    const char* name;
    std::function<void(LibraryRepairFixture&)> make;
    // Each line must appear in the log exactly as many times as it is listed here.
    QStringList lines;
    std::function<void(LibraryRepairFixture&)> verify;
};

class LibraryRepairTest : public LibraryRepairFixture, public testing::WithParamInterface<Damage> {};

TEST_P(LibraryRepairTest, ValidationFindsItRepairFixesItAndNothingWrittenIsLost) {
    const Damage& damage = GetParam();
    {
        auto [valid, log] = validate();
        // The undamaged library must pass, so the damage alone accounts for the failure that
        // follows.
        ASSERT_TRUE(valid) << "the undamaged library is not valid:\n" << log.toStdString();
    }
    damage.make(*this);
    // Pending changes are processed so validation reads the context with the damage folded in.
    context->processPendingChanges();

    const auto [valid, log] = validate();
    EXPECT_FALSE(valid);
    for (const QString& line : damage.lines)
        EXPECT_EQ(log.count(line), damage.lines.count(line)) << line.toStdString() << " in:\n"
                                                             << log.toStdString();

    const auto [fixed, repairLog] = repair();
    // Repair must report at least one fix for any damage.
    EXPECT_GT(fixed, 0u) << repairLog.toStdString();
    const auto [validAfter, logAfter] = validate();
    EXPECT_TRUE(validAfter) << logAfter.toStdString() << "\nrepair:\n" << repairLog.toStdString();
    damage.verify(*this);
    // The repaired library must also save, with no error told to the delegate.
    EXPECT_TRUE(manager->saveLibrary());
    EXPECT_TRUE(delegate.errors.isEmpty());
}

// Completion date the finished-task damages set and their verifiers expect to keep.
const QDateTime kFinished(QDate(2026, 12, 1), QTime(9, 30));

INSTANTIATE_TEST_SUITE_P(
    Damages, LibraryRepairTest,
    testing::Values(
        Damage{"SecondLibraryObject",
               [](LibraryRepairFixture& f) { f.context->insertObject(QStringLiteral("Library")); },
               {QStringLiteral("There are 2")},
               [](LibraryRepairFixture& f) {
                   // The extra Library object goes and the fixture's own stays.
                   ASSERT_EQ(f.all(QStringLiteral("Library")).size(), 1);
                   EXPECT_FALSE(f.library->isDeleted());
               }},
        Damage{"TodayDeleted",
               [](LibraryRepairFixture& f) { f.library->todayGroup()->deleteObject(); },
               {QStringLiteral("Could not find Today")},
               [](LibraryRepairFixture& f) {
                   // Repair makes Today again, with its fixed UID and as a smart folder.
                   ASSERT_TRUE(f.library->todayGroup());
                   EXPECT_EQ(f.library->todayGroup()->uid(), TDLibrary::TodayGroupUID);
                   EXPECT_TRUE(f.library->todayGroup()->isSmartFolder());
               }},
        Damage{"ArchiveDeleted",
               [](LibraryRepairFixture& f) { f.library->archiveGroup()->deleteObject(); },
               {QStringLiteral("Could not find Archived group")},
               [](LibraryRepairFixture& f) {
                   ASSERT_TRUE(f.library->archiveGroup());
                   EXPECT_EQ(f.library->archiveGroup()->parentGroup(), f.library->rootGroup());
               }},
        Damage{"GroupsShareAUID",
               [](LibraryRepairFixture& f) {
                   // Two lists, each with one task, then the second takes the first's uid; repair
                   // keeps both tasks, in lists with different uids.
                   TDList* other = f.makeList(QStringLiteral("Calls"), f.library->foldersGroup());
                   f.makeTask(QStringLiteral("buy milk"), f.list);
                   f.makeTask(QStringLiteral("call mum"), other);
                   other->setValue(QStringLiteral("uid"), f.list->uid());
               },
               {QStringLiteral("Number of groups with duplicate UIDs: 1")},
               [](LibraryRepairFixture& f) {
                   ASSERT_EQ(f.tasksTitled(QStringLiteral("buy milk")).size(), 1);
                   ASSERT_EQ(f.tasksTitled(QStringLiteral("call mum")).size(), 1);
                   EXPECT_NE(f.tasksTitled(QStringLiteral("buy milk")).first()->list()->uid(),
                             f.tasksTitled(QStringLiteral("call mum")).first()->list()->uid());
               }},
        Damage{
            "GroupWithoutTitle",
            [](LibraryRepairFixture& f) { f.list->setPrimitiveValue(QStringLiteral("title"), QVariant()); },
            {QStringLiteral("Number of groups without a title: 1")},
            [](LibraryRepairFixture& f) { EXPECT_FALSE(f.list->title().isEmpty()); }},
        Damage{
            "ListWithoutParent",
            [](LibraryRepairFixture& f) {
                // The task in the list, once that list has no parent, counts in the total but in
                // neither archived nor unarchived, hence "1 != 0 + 0".
                f.makeTask(QStringLiteral("buy milk"), f.list);
                // Damage comes around the model's setter, which refuses to leave a group without a parent.
                f.list->ManagedObject::setValue(QStringLiteral("parentGroup"),
                                                platform::objectVariant(nullptr));
            },
            {QStringLiteral("Number of orphaned groups: 1"),
             QStringLiteral("Number of archived tasks and unarchived tasks don't match the total number of "
                            "tasks: 1 != 0 + 0")},
            [](LibraryRepairFixture& f) {
                // Repair puts the list back under the folders group, its task still in it.
                EXPECT_EQ(f.list->parentGroup(), f.library->foldersGroup());
                EXPECT_EQ(f.list->tasks().size(), 1);
            }},
        Damage{"TagWithoutParent",
               [](LibraryRepairFixture& f) {
                   f.library->createTagWithTitle(QStringLiteral("home"))
                       ->ManagedObject::setValue(QStringLiteral("parentGroup"),
                                                 platform::objectVariant(nullptr));
               },
               {QStringLiteral("Number of orphaned groups: 1")},
               [](LibraryRepairFixture& f) {
                   // Repair puts the tag back under the tags group.
                   EXPECT_EQ(f.library->tagWithTitle(QStringLiteral("home"))->parentGroup(),
                             f.library->tagsGroup());
               }},
        Damage{"ListOutsideFoldersAndArchive",
               [](LibraryRepairFixture& f) {
                   // A list under the root group, outside both folders and archive; its task gives
                   // the same "1 != 0 + 0" mismatch, and repair moves the list under folders.
                   f.makeTask(QStringLiteral("water plants"),
                              f.makeList(QStringLiteral("Loose"), f.library->rootGroup()));
               },
               {QStringLiteral("don't match the total number of tasks: 1 != 0 + 0")},
               [](LibraryRepairFixture& f) {
                   TDList* loose = f.tasksTitled(QStringLiteral("water plants")).first()->list();
                   EXPECT_EQ(loose->parentGroup(), f.library->foldersGroup());
               }},
        Damage{"ThreeTagsOfOneTitle",
               [](LibraryRepairFixture& f) {
                   for (int i = 0; i < 3; ++i) {
                       // Made as x0, x1 and x2, so creating them meets no clash; the raw retitle
                       // below gives all three the title x.
                       TDTag* tag = f.library->createTagWithTitle(QStringLiteral("x%1").arg(i));
                       TDTask* task = f.makeTask(QStringLiteral("tagged %1").arg(i), f.list);
                       tag->addTasks({task});
                       // The damage is in the tags alone: the title names none.
                       task->setPrimitiveValue(QStringLiteral("title"), QStringLiteral("tagged %1").arg(i));
                       tag->setPrimitiveValue(QStringLiteral("title"), QStringLiteral("x"));
                   }
               },
               {QStringLiteral("Multiple tags named \"x\""), QStringLiteral("Multiple tags named \"x\"")},
               [](LibraryRepairFixture& f) {
                   // Repair leaves one tag x, holding all three tasks.
                   ASSERT_EQ(f.all(QStringLiteral("Tag")).size(), 1);
                   EXPECT_EQ(f.library->tagWithTitle(QStringLiteral("x"))->tasks().size(), 3);
               }},
        Damage{"BlankTag",
               [](LibraryRepairFixture& f) {
                   TDTag* tag = f.library->createTagWithTitle(QStringLiteral("soon"));
                   TDTask* task = f.makeTask(QStringLiteral("keep me"), f.list);
                   tag->addTasks({task});
                   // Title set raw again, as in ThreeTagsOfOneTitle, so it names no tag.
                   task->setPrimitiveValue(QStringLiteral("title"), QStringLiteral("keep me"));
                   tag->setPrimitiveValue(QStringLiteral("title"), QStringLiteral(" \n "));
               },
               {QStringLiteral("There is a tag with an empty name")},
               [](LibraryRepairFixture& f) {
                   // The whitespace-only tag is removed, but its task is kept.
                   EXPECT_TRUE(f.all(QStringLiteral("Tag")).isEmpty());
                   EXPECT_EQ(f.tasksTitled(QStringLiteral("keep me")).size(), 1);
               }},
        Damage{
            "SmartFolderRuleWithoutFolder",
            [](LibraryRepairFixture& f) { f.context->insertObject(QStringLiteral("SmartFolderRule")); },
            {QStringLiteral(
                "Number of smart folder rules with invalid bidirectional relationships to smart folder: 1")},
            [](LibraryRepairFixture& f) {
                // Repair leaves no rule without a smart folder.
                for (ManagedObject* rule : f.all(QStringLiteral("SmartFolderRule")))
                    EXPECT_TRUE(rule->object(QStringLiteral("smartFolder")));
            }},
        Damage{"TasksShareAUIDAndTheirNotes",
               [](LibraryRepairFixture& f) {
                   // Same title and the same notes, made 60 seconds apart, then given one uid:
                   // repair keeps one task, with the notes.
                   TDTask* first = f.makeTask(QStringLiteral("call Bob"), f.list);
                   f.addNotes(first, QStringLiteral("555-0100"));
                   f.advanceClock(60);
                   TDTask* second = f.makeTask(QStringLiteral("call Bob"), f.list);
                   f.addNotes(second, QStringLiteral("555-0100"));
                   second->setValue(QStringLiteral("uid"), first->uid());
               },
               {QStringLiteral("Number of tasks with duplicate UIDs: 1")},
               [](LibraryRepairFixture& f) {
                   const QList<TDTask*> left = f.tasksTitled(QStringLiteral("call Bob"));
                   ASSERT_EQ(left.size(), 1);
                   EXPECT_EQ(f.notesOf(left.first()), QStringLiteral("555-0100"));
               }},
        Damage{"TasksShareAUIDButNotTheirNotes",
               [](LibraryRepairFixture& f) {
                   // Same title but different notes, with one uid: both tasks stay, each with its
                   // own notes and a uid of its own.
                   TDTask* first = f.makeTask(QStringLiteral("call Bob"), f.list);
                   f.addNotes(first, QStringLiteral("home 555-0100"));
                   TDTask* second = f.makeTask(QStringLiteral("call Bob"), f.list);
                   f.addNotes(second, QStringLiteral("office 555-0199"));
                   second->setValue(QStringLiteral("uid"), first->uid());
               },
               {QStringLiteral("Number of tasks with duplicate UIDs: 1")},
               [](LibraryRepairFixture& f) {
                   const QList<TDTask*> left = f.tasksTitled(QStringLiteral("call Bob"));
                   ASSERT_EQ(left.size(), 2);
                   EXPECT_NE(left[0]->uid(), left[1]->uid());
                   QStringList notes{f.notesOf(left[0]), f.notesOf(left[1])};
                   notes.sort();
                   EXPECT_EQ(notes, (QStringList{QStringLiteral("home 555-0100"),
                                                 QStringLiteral("office 555-0199")}));
               }},
        Damage{
            "TasksShareAUIDButNotTheirTitles",
            [](LibraryRepairFixture& f) {
                // Different titles with one uid: repair keeps both tasks.
                TDTask* first = f.makeTask(QStringLiteral("first"), f.list);
                f.makeTask(QStringLiteral("second"), f.list)->setValue(QStringLiteral("uid"), first->uid());
            },
            {QStringLiteral("Number of tasks with duplicate UIDs: 1")},
            [](LibraryRepairFixture& f) {
                ASSERT_EQ(f.tasksTitled(QStringLiteral("first")).size(), 1);
                ASSERT_EQ(f.tasksTitled(QStringLiteral("second")).size(), 1);
            }},
        Damage{"TaskWithoutParent",
               [](LibraryRepairFixture& f) {
                   // An orphan task with one subtask; both lack a list (2) but only the parent is
                   // orphaned (1); repair puts the parent in the inbox, its subtask with it.
                   TDTask* lost = f.makeTask(QStringLiteral("lost"), nullptr);
                   f.makeSubtask(QStringLiteral("lost child"), lost);
               },
               {QStringLiteral("Number of orphaned tasks: 1"),
                QStringLiteral("Number of tasks without list: 2")},
               [](LibraryRepairFixture& f) {
                   TDTask* lost = f.tasksTitled(QStringLiteral("lost")).first();
                   EXPECT_EQ(lost->list(), f.library->inboxGroup());
                   ASSERT_EQ(lost->subtasks().size(), 1);
                   EXPECT_EQ(lost->subtasks().first()->list(), f.library->inboxGroup());
               }},
        Damage{"NotesWithoutUID",
               [](LibraryRepairFixture& f) {
                   // Clearing the notes' uid also breaks the match with the task's notesUID;
                   // repair keeps the text and gives the task a notesUID again.
                   TDTaskNotes* notes =
                       f.addNotes(f.makeTask(QStringLiteral("noted"), f.list), QStringLiteral("n"));
                   notes->setValue(QStringLiteral("uid"), QString());
               },
               {QStringLiteral("Number of TaskNotes without uid: 1"),
                QStringLiteral("Number of tasks with non-matching note IDs: 1")},
               [](LibraryRepairFixture& f) {
                   TDTask* task = f.tasksTitled(QStringLiteral("noted")).first();
                   EXPECT_EQ(f.notesOf(task), QStringLiteral("n"));
                   EXPECT_FALSE(task->primitiveValue(QStringLiteral("notesUID")).toString().isEmpty());
               }},
        Damage{"CompletedDateWithoutStatus",
               [](LibraryRepairFixture& f) {
                   // A completed date with no status; repair marks the task C and keeps the date.
                   f.makeTask(QStringLiteral("done"), f.list)
                       ->setPrimitiveValue(QStringLiteral("completedDate"), kFinished);
               },
               {QStringLiteral("Number of tasks with completedDate but not a valid status: 1")},
               [](LibraryRepairFixture& f) {
                   TDTask* task = f.tasksTitled(QStringLiteral("done")).first();
                   EXPECT_EQ(task->status(), QStringLiteral("C"));
                   EXPECT_EQ(task->completedDate(), kFinished);
               }},
        Damage{"StatusWithoutCompletedDate",
               [](LibraryRepairFixture& f) {
                   // Status X with no completed date; repair keeps it canceled and dates it at the
                   // test clock's now.
                   f.makeTask(QStringLiteral("dropped"), f.list)
                       ->setPrimitiveValue(QStringLiteral("status"), QStringLiteral("X"));
               },
               {QStringLiteral("Number of tasks with completed or canceled status but nil completedDate: 1")},
               [](LibraryRepairFixture& f) {
                   TDTask* task = f.tasksTitled(QStringLiteral("dropped")).first();
                   EXPECT_TRUE(task->isCanceled());
                   EXPECT_EQ(task->completedDate(), TDClock::currentDateTime());
               }},
        Damage{
            "FinishedParentWithOpenGrandchild",
            [](LibraryRepairFixture& f) {
                // Parent and child finished as X over an open grandchild, so two finished parents
                // count; repair cancels the grandchild too, at kFinished, rather than reopening
                // the parents.
                TDTask* parent = f.makeTask(QStringLiteral("parent"), f.list);
                TDTask* child = f.makeSubtask(QStringLiteral("child"), parent);
                f.makeSubtask(QStringLiteral("grandchild"), child);
                for (TDTask* finished : {parent, child}) {
                    finished->setPrimitiveValue(QStringLiteral("status"), QStringLiteral("X"));
                    finished->setPrimitiveValue(QStringLiteral("completedDate"), kFinished);
                }
            },
            {QStringLiteral("Number of completed or canceled parent tasks with incomplete child tasks: 2")},
            [](LibraryRepairFixture& f) {
                for (const char* title : {"parent", "child", "grandchild"}) {
                    TDTask* task = f.tasksTitled(QString::fromLatin1(title)).first();
                    EXPECT_TRUE(task->isCanceled()) << title;
                    EXPECT_EQ(task->completedDate(), kFinished) << title;
                }
            }},
        Damage{"ArchivedTaskInTheInbox",
               [](LibraryRepairFixture& f) {
                   // An archived task in the inbox; repair unarchives it.
                   f.makeTask(QStringLiteral("inbox"), f.library->inboxGroup())
                       ->setPrimitiveValue(QStringLiteral("archived"), true);
               },
               {QStringLiteral("There are subtasks in the folders group that archived")},
               [](LibraryRepairFixture& f) {
                   EXPECT_FALSE(f.tasksTitled(QStringLiteral("inbox")).first()->isArchived());
               }},
        Damage{
            "UnarchivedTaskInTheArchive",
            [](LibraryRepairFixture& f) {
                // A list in the archive holding an unarchived task; repair archives the task.
                TDList* old = f.makeList(QStringLiteral("Old"), f.library->archiveGroup());
                f.makeTask(QStringLiteral("old"), old)->setPrimitiveValue(QStringLiteral("archived"), false);
            },
            {QStringLiteral("There are tasks inside the archive group that are not archived")},
            [](LibraryRepairFixture& f) {
                EXPECT_TRUE(f.tasksTitled(QStringLiteral("old")).first()->isArchived());
            }},
        Damage{"NotesWithoutTask",
               [](LibraryRepairFixture& f) {
                   // Notes with no task and no uid, logged three ways; repair deletes them.
                   auto* notes = f.context->insertObject<TDTaskNotes>(QStringLiteral("TaskNotes"));
                   notes->setString(QStringLiteral("stray"));
               },
               {QStringLiteral("Number of TaskNotes without uid: 1"),
                QStringLiteral("Number of task notes without tasks: 1"),
                QStringLiteral("Number of task notes with invalid bidirectional relationships to task: 1")},
               [](LibraryRepairFixture& f) { EXPECT_TRUE(f.all(QStringLiteral("TaskNotes")).isEmpty()); }},
        Damage{"NotesUIDWithoutNotes",
               [](LibraryRepairFixture& f) {
                   // A notesUID matching no notes object; repair clears it.
                   f.makeTask(QStringLiteral("t"), f.list)
                       ->setValue(QStringLiteral("notesUID"), QStringLiteral("0123456789ABCDEF"));
               },
               {QStringLiteral("Number of tasks with broken soft relationship to notes: 1")},
               [](LibraryRepairFixture& f) {
                   EXPECT_FALSE(f.tasksTitled(QStringLiteral("t"))
                                    .first()
                                    ->primitiveValue(QStringLiteral("notesUID"))
                                    .isValid());
               }},
        Damage{"NotesUIDNamesOtherNotes",
               [](LibraryRepairFixture& f) {
                   // The task has notes, but its notesUID is then changed to match none; repair
                   // points it back at the notes it has.
                   f.addNotes(f.makeTask(QStringLiteral("t"), f.list), QStringLiteral("kept"));
                   f.tasksTitled(QStringLiteral("t"))
                       .first()
                       ->setValue(QStringLiteral("notesUID"), QStringLiteral("0123456789ABCDEF"));
               },
               {QStringLiteral("Number of tasks with non-matching note IDs: 1")},
               [](LibraryRepairFixture& f) {
                   TDTask* task = f.tasksTitled(QStringLiteral("t")).first();
                   EXPECT_EQ(f.notesOf(task), QStringLiteral("kept"));
                   EXPECT_EQ(task->primitiveValue(QStringLiteral("notesUID")).toString(),
                             task->objectAs<TDTaskNotes>(QStringLiteral("notes"))->uid());
               }},
        Damage{
            "BlankNotes",
            [](LibraryRepairFixture& f) { f.addNotes(f.makeTask(QStringLiteral("t"), f.list), QString()); },
            {QStringLiteral("INFO: Number of notes without string or webArchiveData: 1")},
            [](LibraryRepairFixture& f) {
                // Notes with neither text nor rich data are removed from the task and from the
                // store.
                TDTask* task = f.tasksTitled(QStringLiteral("t")).first();
                EXPECT_FALSE(task->object(QStringLiteral("notes")));
                EXPECT_TRUE(f.all(QStringLiteral("TaskNotes")).isEmpty());
            }},
        Damage{"NotesWithOnlyRichText",
               [](LibraryRepairFixture& f) {
                   // Notes with only web archive data; repair fills the plain string from its
                   // text, "only rich" here.
                   TDTaskNotes* notes = f.addNotes(f.makeTask(QStringLiteral("t"), f.list), QString());
                   notes->setWebArchiveData(QByteArray("<p><b>only</b> rich</p>"));
               },
               {QStringLiteral("INFO: Number of tasks with nil string when webArchiveData is not nil: 1")},
               [](LibraryRepairFixture& f) {
                   EXPECT_EQ(f.notesOf(f.tasksTitled(QStringLiteral("t")).first()),
                             QStringLiteral("only rich"));
               }},
        Damage{"RecurrenceWithoutTask",
               [](LibraryRepairFixture& f) { f.addRecurrence(nullptr); },
               {QStringLiteral("Number of recurrences with invalid bidirectional relationships to task: 1")},
               [](LibraryRepairFixture& f) { EXPECT_TRUE(f.all(QStringLiteral("Recurrence")).isEmpty()); }},
        Damage{"RecurrencesShareAUID",
               [](LibraryRepairFixture& f) {
                   // Two recurrences an hour apart sharing one uid; repair leaves the newer task
                   // recurring and the older one not.
                   TDRecurrence* older = f.addRecurrence(f.makeTask(QStringLiteral("older"), f.list));
                   f.advanceClock(3600);
                   f.addRecurrence(f.makeTask(QStringLiteral("newer"), f.list))
                       ->setValue(QStringLiteral("uid"), older->uid());
               },
               {QStringLiteral("Number of duplicate recurrence objects: 1")},
               [](LibraryRepairFixture& f) {
                   EXPECT_FALSE(f.tasksTitled(QStringLiteral("older")).first()->isRecurring());
                   EXPECT_TRUE(f.tasksTitled(QStringLiteral("newer")).first()->isRecurring());
               }},
        Damage{"RuleWithoutNextStartDate",
               [](LibraryRepairFixture& f) {
                   // A rule with no next start date; repair sets the date the rule predicts on or
                   // after now, without copying the task.
                   f.addRecurrence(f.makeTask(QStringLiteral("every other day"), f.list), false);
               },
               {QStringLiteral("Number of tasks with invalid recurrences: 1")},
               [](LibraryRepairFixture& f) {
                   // The date the rule predicts from now, and no copy made for it.
                   ASSERT_EQ(f.tasksTitled(QStringLiteral("every other day")).size(), 1);
                   TDTask* task = f.tasksTitled(QStringLiteral("every other day")).first();
                   ASSERT_TRUE(task->isRecurring());
                   const auto rule = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"))->rule();
                   ASSERT_TRUE(rule);
                   EXPECT_EQ(rule->nextStartDate(),
                             TDRecurrenceRule::initDailyRecurrenceWithInterval(2)
                                 .value()
                                 .predictedNextStartDateOnOrAfterDate(TDClock::currentDateTime()));
               }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

using LibraryMaintenanceTest = LibraryRepairFixture;

// A tag, notes and a recurrence, saved; validation passes, repair makes no fix, logs no WARNING
// but does log its timing line, and leaves no changes.
TEST_F(LibraryMaintenanceTest, ASoundLibraryIsValidAndRepairChangesNothing) {
    library->createTagWithTitle(QStringLiteral("home"))
        ->addTasks({makeTask(QStringLiteral("sweep /home"), list)});
    addNotes(makeTask(QStringLiteral("noted"), list), QStringLiteral("text"));
    addRecurrence(makeTask(QStringLiteral("repeats"), library->inboxGroup()));
    ASSERT_TRUE(manager->saveLibrary());
    EXPECT_TRUE(validate().first);
    const auto [fixed, log] = repair();
    EXPECT_EQ(fixed, 0u);
    EXPECT_FALSE(log.contains(QStringLiteral("WARNING"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Library fix operation took")));
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(LibraryMaintenanceTest, ValidationChangesNothing) {
    // An orphan task marked C with no completed date is invalid, yet validation only reads and
    // leaves the context unchanged.
    makeTask(QStringLiteral("lost"), nullptr)
        ->setPrimitiveValue(QStringLiteral("status"), QStringLiteral("C"));
    ASSERT_TRUE(manager->saveLibrary());
    EXPECT_FALSE(validate().first);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(LibraryMaintenanceTest, ATagNamedInATitleIsMadeAndGiven) {
    // A title written without its tags following (as an old or damaged library has it).
    TDTask* task = makeTask(QStringLiteral("paint the fence"), list);
    // The title gains /garden raw, with no tag made for it; repair makes the tag garden, adds the
    // task to it and counts one fix.
    task->setPrimitiveValue(QStringLiteral("title"), QStringLiteral("paint the fence /garden"));
    const quint64 fixed = repair().first;
    TDTag* tag = library->tagWithTitle(QStringLiteral("garden"));
    ASSERT_TRUE(tag);
    EXPECT_TRUE(tag->tasks().contains(task));
    EXPECT_EQ(fixed, 1u);
}

TEST_F(LibraryMaintenanceTest, ASaveThatFailsIsRepairedAndTriedOnceMore) {
    ASSERT_TRUE(manager->saveLibrary());
    // Counting starts after the first save, so saves counts only the save below.
    startCountingSaves();
    // A status of the wrong type, as a damaged record leaves it, makes the store refuse the save.
    TDTask* task = makeTask(QStringLiteral("done long ago"), list);
    task->setPrimitiveValue(QStringLiteral("completedDate"), kFinished);
    task->setPrimitiveValue(QStringLiteral("status"), QVariant::fromValue(qlonglong(7)));
    testing::internal::CaptureStderr();
    // The first try fails on the integer status; the manager repairs, logs the retry message and
    // saves again, so one counted save, no error, status C and the date kept.
    const bool saved = manager->saveLibrary();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(saved);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Could not save. Fixing library before trying to save again...")));
    EXPECT_TRUE(delegate.errors.isEmpty());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(task->status(), QStringLiteral("C"));
    EXPECT_EQ(task->completedDate(), kFinished);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(LibraryMaintenanceTest, ASaveThatFailsAfterTheRepairIsReportedOnce) {
    ASSERT_TRUE(manager->saveLibrary());
    makeTask(QStringLiteral("lost"), nullptr);
    // Here the save fails even after the repair: the retry message is logged once, one error
    // reaches the delegate, and the repair's changes stay unsaved.
    library->setValue(QStringLiteral("version"), QVariant());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager->saveLibrary());
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log.count(QStringLiteral("Could not save. Fixing library before trying to save again...")), 1);
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors.first().second, QStringLiteral("Could not save library"));
    // The repair still happened, and the changes wait for the next save.
    EXPECT_EQ(tasksTitled(QStringLiteral("lost")).first()->list(), library->inboxGroup());
    EXPECT_TRUE(context->hasChanges());
    // The coordinator's lock is free again after the failed save.
    EXPECT_TRUE(manager->persistentStoreCoordinator()->tryLock());
    manager->persistentStoreCoordinator()->unlock();
    library->setValue(QStringLiteral("version"), 1.0);
}

TEST_F(LibraryMaintenanceTest, TheDataUpgradeRepairsThroughTheManager) {
    makeTask(QStringLiteral("lost"), nullptr);
    // setOption takes the value first, then the key.
    manager->setOption(QStringLiteral("tabs"), QStringLiteral("groupViewOptions"));
    manager->setOption(true, QStringLiteral("kept"));
    // The upgrade services act on the manager: removeOptions drops only the named option, and
    // fixLibrary repairs the orphan task into the inbox.
    TDLibraryManagerUpgradeServices services(*manager);
    services.removeOptions({QStringLiteral("groupViewOptions")});
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("groupViewOptions")).isValid());
    EXPECT_TRUE(manager->optionForKey(QStringLiteral("kept")).toBool());
    services.fixLibrary();
    EXPECT_EQ(tasksTitled(QStringLiteral("lost")).first()->list(), library->inboxGroup());
    EXPECT_TRUE(validate().first);
}

}  // namespace
}  // namespace storetest
