/*
 * Provides the fixture behind the groups controller tests. Set-up fixes the clock and installs the
 * app delegate. It then creates an empty library on disk and wires the tasks and groups
 * controllers to a fake presentation and a fake tab window, which selects Today. Helpers create
 * groups and tasks under the folders or tags section, render the visible model rows as text, and
 * look groups up by title. Teardown undoes the set-up in reverse order.
 */
#include "tests/app/groups_controller_fixture.h"

#include "foundation/application_delegate.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "tests/support/core/empty_library.h"

#include <QDir>

#include <functional>

namespace apptest {

void FakeGroupsWindow::selectTabAtIndex(int index) {
    // The index is recorded even when it is out of range or no controller is attached; only the
    // group selection is skipped then.
    selected = index;
    if (!controller || index < 0 || index >= tabs.size()) return;
    // The flag is raised only around selectGroup and lowered right after.
    controller->setIgnoreCommandKey(true);
    controller->selectGroup(library->groupWithUID(tabs.at(index)));
    controller->setIgnoreCommandKey(false);
}

void FakeGroupsWindow::removeTabAtIndex(int index) {
    // The last tab is never removed.
    if (tabs.size() < 2) return;
    tabs.removeAt(index);
    // With tabs [a,b,c] and index 2 selected, removing index 2 selects qMin(2, 1) = 1. A selection
    // after the removed tab shifts down by one to keep pointing at the same tab.
    if (selected == index)
        selectTabAtIndex(qMin(index, int(tabs.size()) - 1));
    else if (selected > index)
        --selected;
}

void GroupsControllerTest::SetUp() {
    TempFoldersTest::SetUp();
    // The shared clock is set before the library is made, so every date taken from it is this
    // fixed time.
    clock = std::make_unique<TDTestClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDClock::setShared(clock.get());
    TDSetAppDelegate(&appDelegate);
    manager = testsupport::makeEmptyLibrary(QDir(tempPath()).filePath(QStringLiteral("Test.odllibrary")),
                                            defaults());
    ASSERT_TRUE(manager);
    // The delegate set above also receives the manager's errors.
    manager->setErrorSink(&appDelegate);
    tasks = std::make_unique<TDTasksController>(*manager);
    groups = std::make_unique<TDGroupsController>(*manager);
    groups->setTasksController(tasks.get());
    groups->setPresentation(&sourceList);
    window.controller = groups.get();
    window.library = library();
    window.tabs = {library()->todayGroup()->uid()};
    groups->setWindowContext(&window);
    // The window is fully wired before this call, which selects Today through the controller.
    window.selectTabAtIndex(0);
}

void GroupsControllerTest::TearDown() {
    // The controllers go before the manager is closed, and the shared clock is cleared before the
    // clock is destroyed.
    groups.reset();
    tasks.reset();
    if (manager) manager->closeDiscardingChanges();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    clock.reset();
    TempFoldersTest::TearDown();
}

TDFolder* GroupsControllerTest::folder(const QString& title, TDGroup* parent) {
    // A null parent means the folders section; the tag helper uses the tags section the same way.
    return library()->createFolder(title, parent ? parent : library()->foldersGroup());
}

TDList* GroupsControllerTest::list(const QString& title, TDGroup* parent) {
    return library()->createList(title, parent ? parent : library()->foldersGroup());
}

TDGroup* GroupsControllerTest::smartFolder(const QString& title, TDGroup* parent) {
    TDGroup* smart = library()->createSmartFolder();
    smart->setTitle(title);
    // A smart folder is created without a parent, so it is added to its parent's ordered subgroups
    // explicitly.
    EXPECT_TRUE((parent ? parent : library()->foldersGroup())->orderedSubgroups()->addObject(smart).ok());
    return smart;
}

TDTag* GroupsControllerTest::tag(const QString& title, TDGroup* parent) {
    return library()->createTagWithTitle(title, parent ? parent : library()->tagsGroup());
}

TDTask* GroupsControllerTest::addTask(TDGroup* group, const QString& title) {
    // The task starts without a group and joins one only through the ordered-tasks add.
    TDTask* task = library()->createOrphanTask();
    task->setTitle(title);
    EXPECT_TRUE(group->orderedTasks()->addObject(task).ok());
    return task;
}

void GroupsControllerTest::processChanges() {
    manager->managedObjectContext()->processPendingChanges();
}

QStringList GroupsControllerTest::rows() const {
    QStringList lines;
    const TDSourceListModel* source = groups->model();
    const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int row = 0; row < source->rowCount(parent); ++row) {
            const QModelIndex index = source->index(row, 0, parent);
            // For example, a selected row Work at depth 1 with 2 items gives "  Work 2 [x]". A
            // count of zero is left out, and children are only listed when their row is expanded.
            QString line = QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
            if (const qint64 count = index.data(TDSourceListModel::ItemCountRole).toLongLong(); count > 0)
                line += QLatin1Char(' ') + QString::number(count);
            if (groups->selectionModel()->isSelected(index)) line += QStringLiteral(" [x]");
            lines << line;
            if (source->isExpanded(index)) walk(index, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return lines;
}

TDGroup* GroupsControllerTest::group(const QString& title) const {
    // This returns the first non-deleted group with that title in allGroups order, or nullptr if
    // there is none.
    for (TDGroup* candidate : manager->library()->allGroups())
        if (candidate->title() == title && !candidate->isDeleted()) return candidate;
    return nullptr;
}

}  // namespace apptest
