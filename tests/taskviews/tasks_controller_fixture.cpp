/*
 * Implements the task-view test fixture: a fake outline that answers row walks by asking the
 * controller, and setup that connects a test clock, a recording app delegate, a fresh empty
 * library and a tasks controller. SetUp installs the shared clock and delegate, then builds the
 * library, then the controller over it. TearDown undoes this in reverse: the controller goes
 * before the library is closed, and the globals are cleared before the clock they point at is
 * destroyed. The helpers build lists, tasks and tags directly through the library and read the
 * controller's rows back as indented text for assertions.
 */
#include "tests/taskviews/tasks_controller_fixture.h"

#include "foundation/application_delegate.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "tests/support/core/empty_library.h"

#include <QDir>

namespace taskviewstest {

// Walks the controller's rows depth first from the root, appending each row before its children.
// Sections are always entered, tasks only when they are not in collapsed, and any other kind is
// listed but never entered. With no controller attached it returns an empty list.
QList<TDTaskRowItem> FakePresentation::rowItems() const {
    QList<TDTaskRowItem> rows;
    if (!controller) return rows;
    // A std::function rather than a plain lambda, because the lambda calls itself through walk.
    std::function<void(const TDTaskRowItem&)> walk = [&](const TDTaskRowItem& parent) {
        const qsizetype n = controller->numberOfChildren(parent);
        for (qsizetype i = 0; i < n; ++i) {
            const TDTaskRowItem item = controller->child(parent, i);
            rows << item;
            if (item.kind == TDTaskRowItem::Kind::Section ||
                (item.task() && !collapsed.contains(item.task())))
                walk(item);
        }
    };
    walk(TDTaskRowItem::root());
    return rows;
}

// Marks an edit as in progress, so editedRow and editedColumn report values, and logs the request,
// e.g. "edit A column 2 caret". An item without a task is logged as "?".
void FakePresentation::editItem(const TDTaskRowItem& item, int column, bool selectAll) {
    editing = true;
    calls << QStringLiteral("edit %1 column %2 %3")
                 .arg(item.task() ? item.task()->title() : QStringLiteral("?"))
                 .arg(column)
                 .arg(selectAll ? QStringLiteral("all") : QStringLiteral("caret"));
}

void FakePresentation::editNote(const TDTaskRowItem& item) {
    calls << QStringLiteral("note ") + (item.task() ? item.task()->title() : QStringLiteral("?"));
}

// The base SetUp runs first because tempPath is used below. The shared clock and the app delegate
// are installed before the library is built, and the library must exist before the controller,
// which is constructed over it.
void TasksControllerTest::SetUp() {
    TempFoldersTest::SetUp();
    clock = std::make_unique<TDTestClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDClock::setShared(clock.get());
    TDSetAppDelegate(&appDelegate);
    // ASSERT_TRUE in a void SetUp returns early on failure and leaves controller null. TearDown
    // still copes, because reset and the manager check tolerate that state.
    manager = testsupport::makeEmptyLibrary(QDir(tempPath()).filePath(QStringLiteral("Test.odllibrary")),
                                            defaults());
    ASSERT_TRUE(manager);
    manager->setErrorSink(&appDelegate);
    controller = std::make_unique<TDTasksController>(*manager);
    // The outline gets a back pointer so that its rowItems asks the same controller.
    controller->setPresentation(&outline);
    outline.controller = controller.get();
    controller->setWindowContext(&window);
    controller->setFeedback(&feedback);
}

// The controller was built over the manager, so it is destroyed first. The library is then closed
// without saving, and only after that are the global delegate and clock slots cleared, before the
// clock object itself is freed.
void TasksControllerTest::TearDown() {
    controller.reset();
    if (manager) manager->closeDiscardingChanges();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    clock.reset();
    TempFoldersTest::TearDown();
}

// A null parent files the list under the library's folders group.
TDList* TasksControllerTest::newList(const QString& title, TDGroup* parent) {
    return library()->createList(title, parent ? parent : library()->foldersGroup());
}

// Creates a task with no place and appends it to the group's ordered tasks. A failed add is
// recorded as a test failure, but the task is still returned.
TDTask* TasksControllerTest::addTask(TDGroup* group, const QString& title) {
    TDTask* task = library()->createOrphanTask();
    task->setTitle(title);
    EXPECT_TRUE(group->orderedTasks()->addObject(task).ok());
    return task;
}

// Same as addTask, except the parent task's own ordered tasks receive the new task, making it a
// subtask.
TDTask* TasksControllerTest::addSubtask(TDTask* parent, const QString& title) {
    TDTask* task = library()->createOrphanTask();
    task->setTitle(title);
    EXPECT_TRUE(parent->orderedTasks()->addObject(task).ok());
    return task;
}

// Returns the first existing tag with exactly this title and creates one only when none matches,
// so repeated calls share one tag.
TDTag* TasksControllerTest::tag(const QString& title) {
    for (TDTag* existing : library()->allTags())
        if (existing->title() == title) return existing;
    return library()->createTagWithTitle(title);
}

void TasksControllerTest::processChanges() {
    manager->managedObjectContext()->processPendingChanges();
}

// Walks like FakePresentation::rowItems but ignores collapse, entering every section and task.
// Each row becomes "kind title", indented two blanks per depth: a task under a section reads "
// task A" and its subtask "    task A1". A section with an empty title falls back to its group's
// title.
QStringList TasksControllerTest::rows() {
    QStringList lines;
    std::function<void(const TDTaskRowItem&, int)> walk = [&](const TDTaskRowItem& parent, int depth) {
        const qsizetype n = controller->numberOfChildren(parent);
        for (qsizetype i = 0; i < n; ++i) {
            const TDTaskRowItem item = controller->child(parent, i);
            const QString indent(depth * 2, QLatin1Char(' '));
            switch (item.kind) {
                case TDTaskRowItem::Kind::Header:
                    lines << indent + QStringLiteral("header ") +
                                 TDGroup::from(item.collection()->object())->title();
                    break;
                case TDTaskRowItem::Kind::Section: {
                    const QString title = item.collection()->title();
                    lines << indent + QStringLiteral("section ") +
                                 (title.isEmpty() ? TDGroup::from(item.collection()->object())->title()
                                                  : title);
                    break;
                }
                case TDTaskRowItem::Kind::Task:
                    lines << indent + QStringLiteral("task ") + item.task()->title();
                    break;
                case TDTaskRowItem::Kind::Footer:
                    lines << indent + QStringLiteral("footer ") + item.footer()->displayString();
                    break;
                // A root row met among children is printed as "nothing".
                case TDTaskRowItem::Kind::Root:
                    lines << indent + QStringLiteral("nothing");
                    break;
            }
            if (item.kind == TDTaskRowItem::Kind::Section || item.kind == TDTaskRowItem::Kind::Task)
                walk(item, depth + 1);
        }
    };
    walk(TDTaskRowItem::root(), 0);
    return lines;
}

QStringList TasksControllerTest::taskTitles(const QList<TDTask*>& tasks) {
    QStringList titles;
    for (TDTask* task : tasks) titles << task->title();
    return titles;
}

void TasksControllerTest::select(const QList<TDTask*>& tasks) {
    controller->setSelection(tasks);
}

// The name of the action that undo would reverse next, used to check which command registered.
QString TasksControllerTest::undoName() const {
    return manager->undoManager()->undoActionName();
}

}  // namespace taskviewstest
