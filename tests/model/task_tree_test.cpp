/*
 * Tests the structural rules of the task and group tree that TaskTreeTest builds. A parent link
 * that would make a cycle is refused through every path: setters, setValue, addObject and the
 * ordered collections. Each kind of group accepts only certain parents. Tasks keep their order,
 * list membership, archive state and estimate roll-ups as they move. Save validation, undo
 * grouping and deletion are covered too. Tests that change figures call settle() and then the
 * fixture's expectAggregatesMatchRecompute or expectCollectionsMatchRelationships checks, which
 * compare cached figures and collections with what a recompute gives.
 */
#include "tests/model/task_tree_fixture.h"

namespace {

using modeltest::TaskTreeTest;

TEST_F(TaskTreeTest, ATaskNeverBecomesTheChildOfItselfOrOfItsDescendant) {
    TDTask* top = task(QStringLiteral("top"), inbox());
    TDTask* middle = task(QStringLiteral("middle"), top);
    TDTask* bottom = task(QStringLiteral("bottom"), middle);
    // setParentTask reports a refusal by returning false; a task can never be its own parent.
    EXPECT_FALSE(top->setParentTask(top));
    // bottom is top's grandchild, so making it top's parent would close a loop.
    EXPECT_FALSE(top->setParentTask(bottom));
    // The generic key-value path gets the same refusal; the checks below show it had no effect.
    top->setValue(QStringLiteral("parentTask"), platform::objectVariant(middle));
    // The list holds an ancestor (top) and the receiver itself; neither is added.
    bottom->addSubtasks({top, bottom});
    top->addObject(QStringLiteral("subtasks"), top);
    // The ordered collection returns a failed status and stays empty.
    EXPECT_FALSE(bottom->orderedTasks()->addObject(top).ok());
    EXPECT_EQ(bottom->orderedTasks()->count(), 0);
    // After every refused attempt top is still a top-level inbox task: no parent task, and the
    // inbox as its list.
    EXPECT_EQ(top->parentTask(), nullptr);
    EXPECT_EQ(top->parentList(), inbox());
    EXPECT_EQ(bottom->subtasks().size(), 0);
    // top is not below bottom, so putting bottom under top is accepted.
    EXPECT_TRUE(bottom->setParentTask(top));  // a move up the tree is fine
    settle();
    expectAggregatesMatchRecompute("after refused moves");
}

TEST_F(TaskTreeTest, AGroupNeverBecomesItsOwnAncestor) {
    TDFolder* outer = library->createFolder(QStringLiteral("outer"), library->foldersGroup());
    TDFolder* inner = library->createFolder(QStringLiteral("inner"), outer);
    EXPECT_FALSE(outer->setParentGroup(inner));
    EXPECT_FALSE(outer->setParentGroup(outer));
    // The subgroups collection and the parentGroup value are refused like the setter, leaving
    // outer under Folders.
    inner->addObject(QStringLiteral("subgroups"), outer);
    outer->setValue(QStringLiteral("parentGroup"), platform::objectVariant(inner));
    EXPECT_EQ(outer->parentGroup(), library->foldersGroup());
    EXPECT_FALSE(outer->validateParentGroup(inner));
    // inner's parent is already outer, and validating the current parent passes.
    EXPECT_TRUE(inner->validateParentGroup(outer));  // the same parent again
}

// Group kinds limit their parents. A list needs a parent other than itself, and a smart folder may
// not enter the archive. A tag may go only into a tag bundle, not Folders or its subgroups, and a
// bundle may not go into Folders. The inbox cannot move, and a list may enter the archive but not
// a bundle.
TEST_F(TaskTreeTest, ParentRulesOfGroups) {
    TDList* list = library->createList(QStringLiteral("list"), library->foldersGroup());
    TDGroup* smart = library->createSmartFolder();
    // A smart folder is created detached and must be added to Folders explicitly.
    ASSERT_TRUE(library->foldersGroup()->orderedSubgroups()->addObject(smart).ok());
    TDTag* tag = library->createTagWithTitle(QStringLiteral("tag"));
    TDFolder* bundle = library->createFolder(QStringLiteral("bundle"), library->tagsGroup());
    EXPECT_FALSE(list->validateParentGroup(list));
    EXPECT_FALSE(list->validateParentGroup(nullptr));
    EXPECT_FALSE(smart->validateParentGroup(library->archiveGroup()));
    EXPECT_FALSE(tag->validateParentGroup(library->foldersGroup()->subgroups().first()));
    // Folders itself takes no tag or bundle either.
    EXPECT_FALSE(tag->validateParentGroup(library->foldersGroup()));
    EXPECT_FALSE(tag->setParentGroup(library->foldersGroup()));
    // The refused setParentGroup leaves the tag under the tags group.
    EXPECT_EQ(tag->parentGroup(), library->tagsGroup());
    EXPECT_FALSE(bundle->validateParentGroup(library->foldersGroup()));
    EXPECT_FALSE(library->inboxGroup()->validateParentGroup(library->foldersGroup()));
    EXPECT_TRUE(list->validateParentGroup(library->archiveGroup()));
    EXPECT_TRUE(tag->validateParentGroup(bundle));
    EXPECT_FALSE(list->validateParentGroup(bundle));
    // A folder created under the tags group is a tag bundle.
    EXPECT_TRUE(bundle->isTagBundle());
    bundle->setTitle(QStringLiteral("  "));
    // A blank bundle title is replaced with "Tags".
    EXPECT_EQ(bundle->title(), QStringLiteral("Tags"));
}

TEST_F(TaskTreeTest, OrderedTreeWalksAndSiblings) {
    TDTask* root = task(QStringLiteral("root"), inbox());
    TDTask* a = task(QStringLiteral("A"), root);
    TDTask* b = task(QStringLiteral("B"), root);
    // displayOrder, not creation order, ranks siblings: B (1.0) comes before A (2.0).
    b->setValue(QStringLiteral("displayOrder"), 1.0);
    a->setValue(QStringLiteral("displayOrder"), 2.0);
    TDTask* c = task(QStringLiteral("C"), b);
    // The walk is depth-first, each task before its subtasks: root, B, B's child C, then A.
    EXPECT_EQ(root->allOrderedTasksInTree(), (QList<TDTask*>{root, b, c, a}));
    EXPECT_EQ(root->combinedTitlesFromTree(), QStringLiteral("root B C A"));
    // Made without a parent so insertSibling can place it; true inserts after b, false before.
    TDTask* after = task(QStringLiteral("after"));
    b->insertSibling(after, true);
    TDTask* before = task(QStringLiteral("before"));
    b->insertSibling(before, false);
    EXPECT_EQ(root->orderedTasks()->objectsAs<TDTask>(), (QList<TDTask*>{before, b, after, a}));
    // list() is found through ancestors, so C reports the inbox; its level counts up from root at
    // 0.
    EXPECT_EQ(c->list(), inbox());
    EXPECT_EQ(c->level(), 2);
    EXPECT_TRUE(c->isDescendantOf(root));
    EXPECT_TRUE(root->isDescendantOf(inbox()));
    EXPECT_TRUE(inbox()->allTasksInTree().contains(c));
}

TEST_F(TaskTreeTest, MovingTasksBetweenListsAndParents) {
    TDList* work = library->createList(QStringLiteral("work"), library->foldersGroup());
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    // The third argument is the task's estimate, which feeds the aggregates checked at the end.
    TDTask* child = task(QStringLiteral("child"), parent, 3600);
    TDTask* grandchild = task(QStringLiteral("grandchild"), child, 600);
    // Adding a subtask to a list's ordered tasks detaches it from its parent, and its subtree
    // follows to the new list.
    ASSERT_TRUE(work->orderedTasks()->addObject(child).ok());
    EXPECT_EQ(child->parentTask(), nullptr);
    EXPECT_EQ(child->parentList(), work);
    EXPECT_EQ(grandchild->list(), work);
    EXPECT_FALSE(inbox()->allTasksInTree().contains(grandchild));
    EXPECT_TRUE(work->allTasksInTree().contains(grandchild));
    // Back under a task, child drops its parent list, since only top-level tasks carry one, and
    // the grandchild is again in the inbox.
    ASSERT_TRUE(parent->orderedTasks()->addObject(child).ok());
    EXPECT_EQ(child->parentList(), nullptr);
    EXPECT_EQ(grandchild->list(), inbox());
    settle();
    expectAggregatesMatchRecompute("after moves between lists");
}

// Trees from two lists join a third in one step: each of their tasks names the new list, neither old list
// keeps any, and undo puts every task back in its own list.
TEST_F(TaskTreeTest, TreesFromSeveralListsJoinAListAtOnceAndUndoPutsThemBack) {
    TDList* work = library->createList(QStringLiteral("work"), library->foldersGroup());
    TDList* errands = library->createList(QStringLiteral("errands"), library->foldersGroup());
    TDTask* letter = task(QStringLiteral("letter"), inbox());
    TDTask* stamps = task(QStringLiteral("stamps"), letter);
    TDTask* envelope = task(QStringLiteral("envelope"), stamps);
    TDTask* report = task(QStringLiteral("report"), work);
    TDTask* figures = task(QStringLiteral("figures"), report);
    // Both lambdas read raw relationships by key, so the test checks stored links rather than
    // derived accessors.
    const auto topList = [](TDTask* task) { return task->objectAs<TDList>(QStringLiteral("topList")); };
    const auto listSubtasks = [](TDList* list) { return list->objectList(QStringLiteral("listSubtasks")); };
    ASSERT_EQ(topList(envelope), inbox());
    ASSERT_EQ(topList(figures), work);
    // Clearing the stack makes the single undo below undo only the grouped move.
    undoManager->removeAllActions();

    // One undo group makes both trees' move a single undo step.
    undoManager->beginUndoGrouping();
    errands->addTasks({letter, report});
    undoManager->endUndoGrouping();
    settle();
    for (TDTask* moved : {letter, stamps, envelope, report, figures}) {
        EXPECT_EQ(topList(moved), errands) << moved->title().toStdString();
        EXPECT_EQ(moved->list(), errands) << moved->title().toStdString();
        EXPECT_FALSE(listSubtasks(inbox()).contains(moved)) << moved->title().toStdString();
        EXPECT_FALSE(listSubtasks(work).contains(moved)) << moved->title().toStdString();
    }
    // Five tasks: letter, stamps, envelope, report and figures.
    EXPECT_EQ(listSubtasks(errands).size(), 5);
    expectAggregatesMatchRecompute("after the trees joined a list");
    expectCollectionsMatchRelationships("after the trees joined a list");

    undoManager->undo();
    settle();
    for (TDTask* back : {letter, stamps, envelope})
        EXPECT_EQ(topList(back), inbox()) << back->title().toStdString();
    for (TDTask* back : {report, figures}) EXPECT_EQ(topList(back), work) << back->title().toStdString();
    EXPECT_TRUE(listSubtasks(errands).isEmpty());
    expectAggregatesMatchRecompute("after undo");
    expectCollectionsMatchRelationships("after undo");
}

// A save checks the values tasks and groups validate themselves: an empty title is mended, a task
// that is its own parent is refused.
TEST_F(TaskTreeTest, ASaveMendsEmptyTitlesAndRefusesATaskThatIsItsOwnParent) {
    TDTask* untitled = task(QStringLiteral("untitled"), inbox());
    TDList* list = library->createList(QStringLiteral("list"), library->foldersGroup());
    // setPrimitiveValue stores a null title without the setter, leaving the mending to the save.
    untitled->setPrimitiveValue(QStringLiteral("title"), QVariant());
    list->setPrimitiveValue(QStringLiteral("title"), QVariant());
    ASSERT_TRUE(context->save().ok());
    // A saved task with a null title gets an empty but non-null string, while a list gets "New
    // Group".
    EXPECT_EQ(untitled->title(), QString(QLatin1String("")));
    EXPECT_FALSE(untitled->title().isNull());
    EXPECT_EQ(list->title(), QStringLiteral("New Group"));

    // The self-parent link is stored directly; the save refuses it with TDErrorTaskOwnParent.
    untitled->setPrimitiveValue(QStringLiteral("parentTask"), platform::objectVariant(untitled));
    const Status refused = context->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, TDErrorTaskOwnParent);
    // Once the link is cleared, the same context saves again.
    untitled->setPrimitiveValue(QStringLiteral("parentTask"), QVariant());
    EXPECT_TRUE(context->save().ok());
}

TEST_F(TaskTreeTest, ListsMovedIntoTheArchiveArchiveTheirTasks) {
    TDList* work = library->createList(QStringLiteral("work"), library->foldersGroup());
    TDTask* open = task(QStringLiteral("open"), work);
    // Archiving moves the list into the archive group and marks its tasks both archived and
    // canceled.
    work->archive();
    EXPECT_EQ(work->parentGroup(), library->archiveGroup());
    EXPECT_TRUE(open->isArchived());
    EXPECT_TRUE(open->isCanceled());
    work->archive();  // already archived: nothing
    // The repeated archive adds no second entry.
    EXPECT_EQ(library->archiveGroup()->subgroups().size(), 1);
    work->unarchive();
    EXPECT_EQ(work->parentGroup(), library->foldersGroup());
    // Unarchiving returns the list to the end of Folders' ordered subgroups.
    EXPECT_EQ(library->foldersGroup()->orderedSubgroups()->objects().last(), work);
    EXPECT_FALSE(open->isArchived());
}

TEST_F(TaskTreeTest, FolderFiguresFollowTheirListsAtEveryLevel) {
    // The Projects folder comes from its fixed UID, so the estimate rolls up through two folder
    // levels.
    TDFolder* projects = dynamic_cast<TDFolder*>(library->folderWithUID(TDLibrary::ProjectsFolderUID));
    TDList* list = library->createList(QStringLiteral("list"), projects);
    task(QStringLiteral("hour"), list, 3600);
    settle();
    EXPECT_EQ(projects->totalEstimatedTime(), 3600);
    EXPECT_EQ(library->foldersGroup()->totalEstimatedTime(), 3600);
    list->setParentGroup(library->foldersGroup());
    settle();
    // Moving the list out zeroes Projects while Folders keeps 3600, since the list is still below
    // it.
    EXPECT_EQ(projects->totalEstimatedTime(), 0);
    EXPECT_EQ(library->foldersGroup()->totalEstimatedTime(), 3600);
    expectAggregatesMatchRecompute("after moving a list");
}

}  // namespace

namespace {

using modeltest::TaskTreeTest;

TEST_F(TaskTreeTest, DeletingGroupsAndUndoingItKeepTheFigures) {
    testsupport::drainEvents();
    // Automatic grouping by event is off, so only the explicit begin and end calls form undo
    // groups.
    undoManager->setGroupsByEvent(false);
    undoManager->beginUndoGrouping();
    TDFolder* folder = library->createFolder(QStringLiteral("folder"), library->foldersGroup());
    TDList* list = library->createList(QStringLiteral("list"), folder);
    TDTask* parent = task(QStringLiteral("parent"), list, 0);
    task(QStringLiteral("child"), parent, 1800);
    TDTag* tag = library->createTagWithTitle(QStringLiteral("tag"));
    // The tag goes straight onto the "tags" relationship of parent only.
    parent->addObject(QStringLiteral("tags"), tag);
    undoManager->endUndoGrouping();
    settle();
    EXPECT_EQ(library->foldersGroup()->totalEstimatedTime(), 1800);
    // The tag is deleted first, then the folder, each in its own group, so the first undo restores
    // the folder and the second restores the tag.
    for (TDLibraryObject* doomed : std::initializer_list<TDLibraryObject*>{tag, folder}) {
        undoManager->beginUndoGrouping();
        doomed->deleteObject();
        undoManager->endUndoGrouping();
        settle();
        expectAggregatesMatchRecompute("after deleting");
    }
    EXPECT_EQ(library->foldersGroup()->totalEstimatedTime(), 0);
    // Deleting the folder takes its list and tasks with it, leaving the root group no tasks.
    EXPECT_EQ(library->rootGroup()->taskCount(), 0);
    undoManager->undo();
    settle();
    EXPECT_EQ(library->foldersGroup()->totalEstimatedTime(), 1800);
    undoManager->undo();
    settle();
    // Only parent was tagged, yet the restored tag expects a count of 2; parent has one child.
    EXPECT_EQ(tag->taskCount(), 2);
    expectAggregatesMatchRecompute("after undoing the deletions");
}

}  // namespace
