/*
 * Tests the tasks controller's pasteboard commands: copy, cut, paste, duplicate, copy as link, and
 * which of them are enabled. A fixture subclass builds a Source list and an empty Target list.
 * Source holds a task tree with notes, priority, due date and a timed subtask, plus a completed
 * task. Setup then clears undo and the system clipboard, so each test starts from nothing. Tests
 * compare tasks through contentOf, which captures a tree's values but not its identity or
 * position, so a copy can equal its original while being a different object.
 */
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/pasteboard_types.h"
#include "taskviews/task_pasteboard.h"
#include "tests/support/core/empty_library.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>

namespace taskviewstest {
namespace {

// An outline whose expanded tasks a test chooses.
class ExpandingPresentation : public FakePresentation {
public:
    // A row counts as expanded only if a test put its task in expandedTasks, whether or not it has
    // subtasks.
    bool isItemExpanded(const TDTaskRowItem& item) const override {
        return expandedTasks.contains(item.task());
    }
    QSet<TDTask*> expandedTasks;
};

// What a copy has to keep of a task tree: everything but identity and place.
QVariantMap contentOf(TDTask* task) {
    // Recurses through subtasks in display order, so both the order and the depth of the tree take
    // part in equality.
    QVariantList subtasks;
    for (TDTask* subtask : task->orderedTasks()->objectsAs<TDTask>()) subtasks.append(contentOf(subtask));
    return {{QStringLiteral("title"), task->title()},
            {QStringLiteral("status"), task->status()},
            {QStringLiteral("priority"), task->priority()},
            {QStringLiteral("dueDate"), task->dueDate()},
            {QStringLiteral("estimatedTime"), task->estimatedTime()},
            {QStringLiteral("notes"), task->notesString()},
            {QStringLiteral("subtasks"), subtasks}};
}

// The content of each task in order; two such lists are equal only with the same count and order.
QVariantList contentsOf(const QList<TDTask*>& tasks) {
    QVariantList contents;
    for (TDTask* task : tasks) contents.append(contentOf(task));
    return contents;
}

class PasteboardCommandsTest : public TasksControllerTest {
protected:
    // Replaces the fixture's outline with the expanding one, so no task counts as expanded unless
    // a test says so.
    void SetUp() override {
        TasksControllerTest::SetUp();
        controller->setPresentation(&presentation);
        source = newList(QStringLiteral("Source"));
        target = newList(QStringLiteral("Target"));
        // The first title mixes characters that are special to markup and quoting with non-ASCII
        // text, so the clipboard forms must carry it through unchanged.
        tree = addTask(source, QStringLiteral("Plan <trip> & \"fun\" — 旅行"));
        tree->setNotesString(QStringLiteral("Bring the map\nand the tickets"));
        tree->setPriority(3);
        tree->setDueDate(QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
        addSubtask(tree, QStringLiteral("Book hotel"))->setEstimatedTime(3600);
        plain = addTask(source, QStringLiteral("Water plants"));
        plain->setCompleted(true);
        // Flushes the setup's changes and drops their undo actions, so undoName later reports only
        // the command under test. The clipboard is cleared so that canPaste starts false.
        processChanges();
        manager->undoManager()->removeAllActions();
        QGuiApplication::clipboard()->clear();
    }

    // Sets the outline's selection directly, not through the controller, so commands read it as
    // they would read a user's selection.
    void selectItems(const QList<TDTask*>& tasks) {
        presentation.selected.clear();
        for (TDTask* task : tasks) presentation.selected.append(TDTaskRowItem::task(task));
    }

    QList<TDTask*> tasksOf(TDGroup* group) { return group->orderedTasks()->objectsAs<TDTask>(); }

    ExpandingPresentation presentation;
    TDList* source = nullptr;
    TDList* target = nullptr;
    TDTask* tree = nullptr;
    TDTask* plain = nullptr;
};

// Pasting into another list must create new tasks with identical content, leave the source
// untouched, and register one undo action under the given name. It must also select the pasted
// tasks and keep the controller observing the context.
TEST_F(PasteboardCommandsTest, CopyThenPasteIntoAnotherListGivesEqualTasks) {
    controller->setGroup(source);
    selectItems({tree, plain});
    controller->copy();
    const QVariantList copied = contentsOf({tree, plain});

    controller->setGroup(target);
    presentation.selected.clear();
    ASSERT_TRUE(controller->canPaste());
    controller->paste(QStringLiteral("Paste"));

    const QList<TDTask*> pasted = tasksOf(target);
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(contentsOf(pasted), copied);
    // A different uid shows the pasted task is a new object, not the original moved.
    EXPECT_NE(pasted[0]->uid(), tree->uid());
    EXPECT_EQ(tasksOf(source), (QList<TDTask*>{tree, plain}));  // a copy moves nothing
    EXPECT_EQ(undoName(), QStringLiteral("Paste"));
    EXPECT_EQ(controller->selection(), pasted);
    EXPECT_TRUE(controller->isObservingMOC());

    // The same clipboard pasted into the list it came from copies again: it never moves
    controller->setGroup(source);
    presentation.selected.clear();
    controller->paste(QStringLiteral("Paste"));
    // The two originals plus two new copies make four.
    EXPECT_EQ(tasksOf(source).size(), 4);
}

// Target is ordered first, last. With first selected and not expanded, paste lands after it; once
// last is marked expanded, paste goes inside it as a child.
TEST_F(PasteboardCommandsTest, PasteGoesAfterACollapsedTaskAndIntoAnExpandedOne) {
    TDTask* last = addTask(target, QStringLiteral("last"));
    TDTask* first = addTask(target, QStringLiteral("first"));
    // addTask appends, so first is moved in front of last to get the order first, last.
    target->orderedTasks()->repositionObjectsBefore({first}, last);
    processChanges();
    controller->setGroup(source);
    selectItems({plain});
    controller->copy();

    controller->setGroup(target);
    selectItems({first});
    controller->paste(QStringLiteral("Paste"));
    EXPECT_EQ(taskTitles(tasksOf(target)),
              (QStringList{QStringLiteral("first"), QStringLiteral("Water plants"), QStringLiteral("last")}));

    presentation.expandedTasks.insert(last);
    selectItems({last});
    controller->paste(QStringLiteral("Paste"));
    EXPECT_EQ(taskTitles(last->orderedTasks()->objectsAs<TDTask>()),
              QStringList{QStringLiteral("Water plants")});
}

TEST_F(PasteboardCommandsTest, CopyInOneLibraryPasteInASecondKeepsTitlesAndNotesAndRefusesTheIDs) {
    controller->setGroup(source);
    selectItems({tree, plain});
    controller->copy();
    const QVariantList copied = contentsOf({tree, plain});
    // The clipboard's bytes, as another program would hold them
    auto held = std::make_unique<QMimeData>();
    for (const QString& type : QGuiApplication::clipboard()->mimeData()->formats())
        held->setData(type, QGuiApplication::clipboard()->mimeData()->data(type));
    // The first controller is destroyed here; only the held bytes carry the copy over to the
    // second library.
    controller.reset();

    const std::unique_ptr<TDLibraryManager> emptied = testsupport::makeEmptyLibrary(
        QDir(tempPath()).filePath(QStringLiteral("Second.odllibrary")), defaults());
    ASSERT_TRUE(emptied);
    TDLibraryManager& second = *emptied;
    TDList* inbox = dynamic_cast<TDList*>(second.library()->inboxGroup());
    {
        ExpandingPresentation otherOutline;
        TDTasksController other(second);
        other.setPresentation(&otherOutline);
        other.setGroup(inbox);

        // The ID list names tasks of the first library: refused, the copy forms come instead
        EXPECT_EQ(TDTaskPasteboard::tasksForIDList(held->data(TDPasteboardTypes::TaskMOIDs),
                                                   *second.managedObjectContext())
                      .outcome,
                  TDTaskPasteboard::TaskIDs::Outcome::OtherLibrary);
        // Reading at the start of the root yields copies rebuilt from the content forms, with the
        // same values as the originals.
        const QList<TDTask*> dropped = other.readFromPasteboard(held.get(), TDTaskRowItem::root(), 0, false);
        EXPECT_EQ(contentsOf(dropped), copied);

        other.paste(QStringLiteral("Paste"));
        // Both the read and the paste inserted the two copies, so the inbox holds four and its
        // first two match the copied content.
        EXPECT_EQ(contentsOf(inbox->orderedTasks()->objectsAs<TDTask>()).mid(0, 2), copied);
        EXPECT_EQ(inbox->orderedTasks()->count(), 4);
        // Detaches the outline from the controller before the block ends.
        other.setPresentation(nullptr);
    }
    // Closed without saving; the unique_ptr then destroys the manager when the test ends.
    second.closeDiscardingChanges();
    // The first library still has its tasks where they were
    EXPECT_EQ(tasksOf(source), (QList<TDTask*>{tree, plain}));
}

// writeItems produces data naming tree, gone and plain. Because gone is deleted before the read,
// only the two survivors are moved, in their order, and the source is left empty.
TEST_F(PasteboardCommandsTest, AMoveByIDsSkipsTasksThatAreGone) {
    TDTask* gone = addTask(source, QStringLiteral("gone"));
    processChanges();
    const std::unique_ptr<QMimeData> data = controller->writeItems({tree, gone, plain});
    gone->deleteObject();
    processChanges();
    controller->setGroup(target);

    const QList<TDTask*> moved = controller->readFromPasteboard(data.get(), TDTaskRowItem::root(), 0, false);
    EXPECT_EQ(moved, (QList<TDTask*>{tree, plain}));
    EXPECT_EQ(tasksOf(target), (QList<TDTask*>{tree, plain}));
    EXPECT_TRUE(tasksOf(source).isEmpty());
    // A move, not a copy: the very same task objects now belong to target.
    EXPECT_EQ(tree->list(), target);
    EXPECT_TRUE(controller->isObservingMOC());

    // Nothing left to move: nothing read
    const std::unique_ptr<QMimeData> empty = controller->writeItems({});
    EXPECT_TRUE(controller->readFromPasteboard(empty.get(), TDTaskRowItem::root(), 0, false).isEmpty());
    EXPECT_TRUE(controller->isObservingMOC());
}

// Cut deletes the task and registers an undo action named by its argument. A later paste recreates
// the task from the clipboard, completed state included.
TEST_F(PasteboardCommandsTest, CutRemovesWhatPasteBringsBack) {
    controller->setGroup(source);
    selectItems({plain});
    controller->cut(QStringLiteral("Cut"));
    EXPECT_TRUE(plain->isDeleted());
    EXPECT_EQ(tasksOf(source), QList<TDTask*>{tree});
    EXPECT_EQ(undoName(), QStringLiteral("Cut"));

    testsupport::drainEvents();
    presentation.selected.clear();
    controller->paste(QStringLiteral("Paste"));
    ASSERT_EQ(tasksOf(source).size(), 2);
    EXPECT_EQ(tasksOf(source).first()->title(), QStringLiteral("Water plants"));
    EXPECT_TRUE(tasksOf(source).first()->isCompleted());
}

// Selecting tree, its child and plain duplicates only tree and plain; the child lies inside a
// selected tree and is copied once as part of it. Each copy sits right after its original, giving
// tree, copy, plain, copy, and the copies become the selection.
TEST_F(PasteboardCommandsTest, DuplicateCopiesEachTreeOnceRightAfterIt) {
    controller->setGroup(source);
    TDTask* child = tree->orderedTasks()->objectsAs<TDTask>().first();
    selectItems({tree, child, plain});
    controller->duplicate();
    const QList<TDTask*> tasks = tasksOf(source);
    ASSERT_EQ(tasks.size(), 4);
    EXPECT_EQ(tasks[0], tree);
    EXPECT_EQ(contentOf(tasks[1]), contentOf(tree));
    EXPECT_EQ(tasks[2], plain);
    EXPECT_EQ(contentOf(tasks[3]), contentOf(plain));
    EXPECT_EQ(controller->selection(), (QList<TDTask*>{tasks[1], tasks[3]}));
    EXPECT_EQ(undoName(), QStringLiteral("Duplicate"));
    EXPECT_FALSE(controller->canPaste());  // the clipboard is left alone

    // Nothing changes in the archive
    TDList* archived = newList(QStringLiteral("Old"), library()->archiveGroup());
    TDTask* old = addTask(archived, QStringLiteral("old"));
    processChanges();
    controller->setGroup(archived);
    selectItems({old});
    controller->duplicate();
    EXPECT_EQ(tasksOf(archived).size(), 1);
    // In the archive, duplicate changes nothing and the only feedback is a single shake.
    EXPECT_EQ(feedback.events, QStringList{QStringLiteral("shake")});
}

// With one task, the clipboard holds a URL and the same string as text. With three, it holds no
// URLs, only each task's URLString joined by newlines.
TEST_F(PasteboardCommandsTest, CopyAsLinkWritesALinkForOneTaskAndLinesForSeveral) {
    controller->setGroup(source);
    selectItems({tree});
    controller->copyAsLink();
    const QMimeData* one = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(one->urls(), QList<QUrl>{QUrl(QStringLiteral("ordello:///") + tree->uid())});
    EXPECT_EQ(one->text(), QStringLiteral("ordello:///") + tree->uid());

    TDTask* third = addTask(source, QStringLiteral("third"));
    selectItems({tree, plain, third});
    controller->copyAsLink();
    const QMimeData* several = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(several->hasUrls());
    EXPECT_EQ(
        several->text(),
        QStringList({tree->URLString(), plain->URLString(), third->URLString()}).join(QLatin1Char('\n')));
}

// Each row sets the selection, the archive and the clipboard, then checks that every command is
// enabled exactly when listed. Paste needs tasks on the clipboard, and the copy commands need a
// selection. In the archive, Duplicate is the only selection command switched off; Cut and Paste
// stay on.
TEST_F(PasteboardCommandsTest, CommandsAreOfferedByTable) {
    using Command = TDTasksController::PasteboardCommand;
    const struct {
        bool selected;
        bool archived;
        bool clipboardHasTasks;
        QList<Command> enabled;
    } cases[] = {
        {false, false, false, {}},
        {false, false, true, {Command::Paste}},
        {true,
         false,
         false,
         {Command::Copy, Command::CopyWithNotes, Command::CopyAsLink, Command::Cut, Command::Duplicate}},
        {true,
         true,
         true,
         {Command::Copy, Command::CopyWithNotes, Command::CopyAsLink, Command::Cut, Command::Paste}},
    };
    const QList<Command> all = {Command::Copy, Command::CopyWithNotes, Command::CopyAsLink,
                                Command::Cut,  Command::Paste,         Command::Duplicate};
    TDList* archived = newList(QStringLiteral("Old"), library()->archiveGroup());
    TDTask* old = addTask(archived, QStringLiteral("old"));
    processChanges();
    for (const auto& c : cases) {
        controller->setGroup(c.archived ? archived : source);
        // The clipboard is reset for every row, so the previous row's contents cannot enable
        // Paste.
        QGuiApplication::clipboard()->clear();
        if (c.clipboardHasTasks)
            QGuiApplication::clipboard()->setMimeData(controller->writeItems({plain}).release());
        selectItems(c.selected ? QList<TDTask*>{c.archived ? old : tree} : QList<TDTask*>{});
        for (Command command : all)
            EXPECT_EQ(controller->validatePasteboardCommand(command), c.enabled.contains(command))
                << "command " << int(command) << " selected " << c.selected << " archived " << c.archived;
    }
}

}  // namespace
}  // namespace taskviewstest
