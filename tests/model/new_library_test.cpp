/*
 * Tests what a new library starts with and how its lookups and journals behave, on the
 * TaskTreeTest fixture. The starter groups are checked exactly, as a fresh context rereads them
 * from the store, along with their display orders. Further tests cover special-group, list, task
 * and tag lookups, and the modified-task and modified-group journals that processModifiedObjects
 * empties. The file also checks the dock badge count under each dockBadgeMode and how the sync set
 * is found in its own context.
 */
#include "tests/model/task_tree_fixture.h"

#include "model/sync_set.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/managed_object_context.h"

namespace {

using modeltest::TaskTreeTest;

// A second context on the same coordinator rereads the store, so the check covers what was saved
// rather than what the fixture's context holds in memory. The size check catches extra groups, and
// the loop catches missing or wrong ones.
TEST_F(TaskTreeTest, ANewLibraryHasExactlyTheStarterGroups) {
    struct Expected {
        QString uid;
        const char* title;
        const char* type;
        bool special;
        QString parentUID;
    };
    // There are thirteen groups. Nine are special: the root, its five subfolders, the Inbox list
    // and the two smart groups. Projects, On Hold and their two lists are ordinary.
    const Expected expected[] = {
        {TDLibrary::RootGroupUID, "Root Group", "folder", true, {}},
        {TDLibrary::InboxFolderUID, "INBOX", "folder", true, TDLibrary::RootGroupUID},
        {TDLibrary::OrdellosFolderUID, "Ordellos", "folder", true, TDLibrary::RootGroupUID},
        {TDLibrary::FoldersGroupUID, "Folders", "folder", true, TDLibrary::RootGroupUID},
        {TDLibrary::ArchiveGroupUID, "Archive", "folder", true, TDLibrary::RootGroupUID},
        {TDLibrary::TagsGroupUID, "Tags", "folder", true, TDLibrary::RootGroupUID},
        {TDLibrary::InboxListUID, "Inbox", "list", true, TDLibrary::InboxFolderUID},
        {TDLibrary::TodayGroupUID, "Today", "smart", true, TDLibrary::OrdellosFolderUID},
        {TDLibrary::UpcomingGroupUID, "Upcoming", "smart", true, TDLibrary::OrdellosFolderUID},
        {TDLibrary::ProjectsFolderUID, "Projects", "folder", false, TDLibrary::FoldersGroupUID},
        {TDLibrary::QuickGuideListUID, "Learn Ordello", "list", false, TDLibrary::ProjectsFolderUID},
        {TDLibrary::OnHoldFolderUID, "On Hold", "folder", false, TDLibrary::FoldersGroupUID},
        {TDLibrary::SomedayListUID, "Someday", "list", false, TDLibrary::OnHoldFolderUID},
    };
    // Read back from the store, as the next launch sees it.
    TDManagedObjectContext reloaded(coordinator.get());
    ASSERT_TRUE(reloaded.loadAllObjects().ok());
    const auto groups = *reloaded.execute(platform::FetchRequest(QStringLiteral("Group")));
    EXPECT_EQ(groups.size(), std::size(expected));
    for (const Expected& e : expected) {
        TDGroup* group = nullptr;
        // Groups are matched by uid, so fetch order does not matter.
        for (platform::ManagedObject* object : groups)
            if (static_cast<TDGroup*>(object)->uid() == e.uid) group = static_cast<TDGroup*>(object);
        ASSERT_NE(group, nullptr) << e.title;
        EXPECT_EQ(group->title(), QString::fromLatin1(e.title));
        EXPECT_EQ(group->type(), QString::fromLatin1(e.type));
        EXPECT_EQ(group->isSpecial(), e.special) << e.title;
        // A group with no parent yields an empty QString, which matches the root's empty
        // parentUID.
        EXPECT_EQ(group->parentGroup() ? group->parentGroup()->uid() : QString(), e.parentUID) << e.title;
    }
    // A new library holds no tasks.
    EXPECT_TRUE(reloaded.execute(platform::FetchRequest(QStringLiteral("Task")))->isEmpty());
    EXPECT_EQ(library->rootGroupUID(), TDLibrary::RootGroupUID);
    EXPECT_EQ(library->version(), 1.0);
}

// The root's subgroups must come back in creation order with strictly increasing displayOrder. The
// second one, Ordellos, is expected at 1000.
TEST_F(TaskTreeTest, StarterSiblingsAreNumberedInCreationOrder) {
    QStringList titles;
    // Starting at -1 means the first group only needs a non-negative order.
    double previous = -1;
    for (TDGroup* group : library->rootGroup()->orderedSubgroups()->objectsAs<TDGroup>()) {
        titles << group->title();
        EXPECT_GT(group->displayOrder(), previous);
        previous = group->displayOrder();
    }
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("INBOX"), QStringLiteral("Ordellos"), QStringLiteral("Folders"),
                           QStringLiteral("Archive"), QStringLiteral("Tags")}));
    EXPECT_EQ(library->rootGroup()
                  ->orderedSubgroups()
                  ->objectAtIndex(1)
                  ->value(QStringLiteral("displayOrder"))
                  .toDouble(),
              1000);
    // The collection's own consistency check must also pass.
    EXPECT_TRUE(library->rootGroup()->orderedSubgroups()->checkDisplayOrders());
}

TEST_F(TaskTreeTest, SpecialGroupsAndLookups) {
    EXPECT_EQ(library->inboxGroup()->uid(), TDLibrary::InboxListUID);
    EXPECT_TRUE(library->inboxGroup()->isInboxGroup());
    EXPECT_TRUE(library->todayGroup()->isTodayGroup());
    EXPECT_TRUE(library->upcomingGroup()->isUpcomingGroup());
    EXPECT_TRUE(library->archiveGroup()->isArchiveGroup());
    // An unknown special-group name and an empty title both give null.
    EXPECT_EQ(library->specialGroupNamed(QStringLiteral("Nowhere")), nullptr);
    EXPECT_EQ(library->groupTitled(QStringLiteral("Someday"))->uid(), TDLibrary::SomedayListUID);
    EXPECT_EQ(library->groupTitled(QString()), nullptr);
    // The new list "aardvark" must come second in allLists, directly after the Inbox.
    library->createList(QStringLiteral("aardvark"), library->foldersGroup());
    const QList<TDGroup*> lists = library->allLists();
    EXPECT_EQ(lists.first(), library->inboxGroup());
    EXPECT_EQ(lists.at(1)->title(), QStringLiteral("aardvark"));
    // allGroups leaves out the root. The two smart starter groups are the only smart folders.
    EXPECT_FALSE(library->allGroups().contains(library->rootGroup()));
    EXPECT_EQ(library->allSmartFolders().size(), 2);

    // Each new task goes to the top of the inbox, so the second task made sits at index 0 and the
    // first at index 1.
    TDTask* made = library->createTask();
    TDTask* second = library->createTask();
    EXPECT_EQ(inbox()->orderedTasks()->objectAtIndex(0), second);
    EXPECT_EQ(inbox()->orderedTasks()->objectAtIndex(1), made);
    EXPECT_EQ(library->taskWithUID(made->uid()), made);
    // An empty UID finds no task.
    EXPECT_EQ(library->taskWithUID(QString()), nullptr);
}

// The tasks that have no item in the calendar store yet: what a calendar sync pass still has to add.
TEST_F(TaskTreeTest, UnsyncedTasksAreThoseWithoutACalendarItem) {
    TDTask* synced = task(QStringLiteral("synced"), inbox());
    // Only the calendarStoreUID decides membership: setting it takes synced out of the list.
    synced->setValue(QStringLiteral("calendarStoreUID"), QStringLiteral("cal-1"));
    TDTask* waiting = task(QStringLiteral("waiting"), inbox());
    const QList<TDTask*> unsynced = library->unsyncedTasks();
    EXPECT_TRUE(unsynced.contains(waiting));
    EXPECT_FALSE(unsynced.contains(synced));
}

// createTagWithTitle refuses a title that is already taken and returns null.
TEST_F(TaskTreeTest, TagsByTitleMergeAndNumberFreshTitles) {
    TDTag* home = library->createTagWithTitle(QStringLiteral("home"));
    EXPECT_EQ(library->createTagWithTitle(QStringLiteral("home")), nullptr);
    // A twin that gets the same title through setTitle with false is let in. Looking up the title
    // then merges the two: one is deleted, and the task tagged with the twin ends up tagged with
    // the survivor. The test does not fix which tag survives, so it checks either way.
    TDTag* twin = library->createTagWithNoParent();
    twin->setTitle(QStringLiteral("home"), false);
    TDTask* tagged = task(QStringLiteral("tagged"), inbox());
    tagged->addObject(QStringLiteral("tags"), twin);
    TDTag* survivor = library->tagWithTitle(QStringLiteral("home"));
    TDTag* other = survivor == home ? twin : home;
    EXPECT_TRUE(other->isDeleted());
    EXPECT_TRUE(tagged->tags().contains(survivor));
    // With the lookup cache on, the surviving tag is cached under "tag:" plus its title.
    context->initializeObjectLookupCache();
    EXPECT_EQ(library->tagWithTitle(QStringLiteral("home")), survivor);
    EXPECT_EQ(context->cachedObjectForUID(QStringLiteral("tag:home")), survivor);
    context->destroyObjectLookupCache();

    // Untitled tags get numbered titles. Of the three made in a row here, the third is expected as
    // new-tag-2.
    library->createTagWithNoParent();
    library->createTagWithNoParent();
    EXPECT_EQ(library->createTagWithNoParent()->title(), QStringLiteral("new-tag-2"));
    // A title starting with '@' makes a context tag. The prefix search ignores case, so '@o' finds
    // '@Office', and an empty prefix finds every tag.
    library->createTagWithTitle(QStringLiteral("@Office"));
    EXPECT_EQ(library->tagsWithTitlePrefix(QStringLiteral("@o")).size(), 1);
    EXPECT_EQ(library->allContextTags().size(), 1);
    EXPECT_TRUE(library->allContextTags().first()->isContextTag());
    EXPECT_EQ(library->tagsWithTitlePrefix(QString()).size(), library->allTags().size());
}

// The title change puts the task in the modified-task journal after a save and a 10-second step.
TEST_F(TaskTreeTest, ProcessingEmptiesTheTaskJournal) {
    TDTask* t = task(QStringLiteral("journalled"), inbox());
    saveAll();
    clock->advanceSeconds(10);
    t->setTitle(QStringLiteral("changed"));
    EXPECT_TRUE(library->modifiedTasks().contains(t));
    // A changed smart folder makes the pass a full reload; the tasks wait for the next pass.
    library->addModifiedGroupsObject(library->todayGroup());
    // With a smart folder among the modified groups, the first call clears only the groups. The
    // task stays for the second call.
    library->processModifiedObjects();
    EXPECT_TRUE(library->modifiedGroups().isEmpty());
    EXPECT_TRUE(library->modifiedTasks().contains(t));
    library->processModifiedObjects();
    EXPECT_TRUE(library->modifiedTasks().isEmpty());
    // Nothing is journalled in a scratch context, and nothing processed while bulk changes run.
    context->setTemporary(true);
    library->addModifiedGroupsObject(library->inboxGroup());
    context->setTemporary(false);
    EXPECT_TRUE(library->modifiedGroups().isEmpty());
    t->setTitle(QStringLiteral("again"));
    // While smart folders ignore context changes, processModifiedObjects leaves the task journal
    // as it is. The flag is reset afterwards for the rest of the fixture.
    library->setSmartFoldersShouldIgnoreMOCChange(true);
    library->processModifiedObjects();
    EXPECT_FALSE(library->modifiedTasks().isEmpty());
    library->setSmartFoldersShouldIgnoreMOCChange(false);
}

TEST_F(TaskTreeTest, ATaskLeavesTheJournalWhenTakenOutOrDeleted) {
    TDTask* kept = task(QStringLiteral("kept"), inbox());
    TDTask* taken = task(QStringLiteral("taken"), inbox());
    TDTask* deleted = task(QStringLiteral("deleted"), inbox());
    saveAll();
    // This first pass empties what the three insertions left, so the count of 3 below comes from
    // the renames alone.
    library->processModifiedObjects();
    ASSERT_TRUE(library->modifiedTasks().isEmpty());
    for (TDTask* t : {kept, taken, deleted}) t->setTitle(t->title() + QStringLiteral(" changed"));
    ASSERT_EQ(library->modifiedTasks().size(), 3);

    library->removeModifiedTasksObject(taken);
    deleted->deleteObject();
    // The deletion reaches the journal only once pending changes are processed. After that, only
    // kept remains.
    context->processPendingChanges();
    EXPECT_EQ(library->modifiedTasks(), QList<TDTask*>{kept});
}

// A displayOrder change must be journalled without moving modifiedDate. The journal is emptied and
// the clock advanced first, so either effect would show.
TEST_F(TaskTreeTest, ADisplayOrderChangeJournalsWithoutStamping) {
    TDTask* t = task(QStringLiteral("ordered"), inbox());
    saveAll();
    for (TDSyncSetItem* item : journal->items()) journalContext->deleteObject(item);
    saveAll();
    clock->advanceSeconds(60);
    const QDateTime before = t->modifiedDate();
    t->setValue(QStringLiteral("displayOrder"), 12345.0);
    EXPECT_EQ(t->modifiedDate(), before);
    QStringList journalled;
    for (TDSyncSetItem* item : journal->items())
        if (!item->isDeleted()) journalled << item->itemUID();
    EXPECT_TRUE(journalled.contains(t->uid()));
}

// With dockBadgeMode 2, the expected count is 2. "done" is completed, and "both" counts once
// although it is in both Today and the inbox. Mode 1 is expected to give 1, and mode 0 gives 0.
TEST_F(TaskTreeTest, BadgeCountsTodayAndInboxTasksOnce) {
    defaults().setValue(QStringLiteral("dockBadgeMode"), 2);
    TDTask* both = task(QStringLiteral("both"), inbox());
    task(QStringLiteral("inbox only"), inbox());
    TDTask* done = task(QStringLiteral("done"), inbox());
    done->setCompleted(true);
    library->todayGroup()->addTasks({both});
    // dockBadgeCount is read after settle(). The later checks use calculatedDockBadgeCount
    // straight after each mode change.
    settle();
    EXPECT_EQ(library->dockBadgeCount(), 2);
    defaults().setValue(QStringLiteral("dockBadgeMode"), 1);
    EXPECT_EQ(library->calculatedDockBadgeCount(), 1);
    defaults().setValue(QStringLiteral("dockBadgeMode"), 0);
    EXPECT_EQ(library->calculatedDockBadgeCount(), 0);
}

TEST_F(TaskTreeTest, SyncSetIsFoundInItsOwnContext) {
    // Clearing the remembered sync set forces a new lookup, which must find the journal in the
    // sync set's own context.
    library->setCorvaneSyncSet(nullptr);
    // The fixture's journal lives in a context of its own, saved to the same store.
    TDSyncSet* found = library->corvaneSyncSet();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->uid(), journal->uid());
    EXPECT_EQ(found->managedObjectContext(), library->corvaneSyncSetManagedObjectContext());
    // In a temporary context, the lookup gives null.
    context->setTemporary(true);
    library->setCorvaneSyncSet(nullptr);
    EXPECT_EQ(library->corvaneSyncSet(), nullptr);
    context->setTemporary(false);
}

TEST_F(TaskTreeTest, AskingForAMissingSyncSetWarnsUnlessToldNotTo) {
    // The journal is deleted in its own context before the remembered reference is cleared, so the
    // lookup finds nothing.
    library->corvaneSyncSetManagedObjectContext()->deleteObject(journal);
    library->setCorvaneSyncSet(nullptr);
    const QString warning = QStringLiteral("Library could not find the Corvane SyncSet object!");
    // gtest's internal stderr capture shows whether the warning was written. Passing false must
    // keep the warning quiet, while the default call writes it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(library->corvaneSyncSet(false), nullptr);
    EXPECT_FALSE(QString::fromStdString(testing::internal::GetCapturedStderr()).contains(warning));
    testing::internal::CaptureStderr();
    EXPECT_EQ(library->corvaneSyncSet(), nullptr);
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStderr()).contains(warning));
}

}  // namespace
