#include "app/groups_controller.h"
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "app/source_list_model.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using scenario::LibrarySeed;
using scenario::ScenarioTest;
using scenario::StoredTask;
using scenario::X11Pointer;

// Tasks dragged with the X server's pointer: pressed on the title, moved, and let go over another
// place of the window, which learns of each step through the window system.
class X11TaskDragScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server: run under xvfb-run";
    }

    // The start of the task's title words, on the screen; null when no row shows the task.
    QPoint titleOnScreen(const QString& title) const {
        const QAbstractItemModel& model = outline().treeModel();
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, TDTaskTreeModel::TaskColumn, parent);
                const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
                if (task && task->title() == title) return index;
                if (const QModelIndex below = find(index.siblingAtColumn(0)); below.isValid()) return below;
            }
            return QModelIndex();
        };
        const QModelIndex index = find({});
        if (!index.isValid()) return {};
        outline().scrollTo(index);
        const QRect cell = outline().visualRect(index);
        // Past the row's indentation and checkbox, on the words.
        const int depth = [&index] {
            int levels = 0;
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++levels;
            return levels;
        }();
        const QPoint words(cell.left() + depth * outline().indentation() + 50, cell.top() + 10);
        return outline().viewport()->mapToGlobal(words);
    }

    // The middle of the group's row in the source list, on the screen; null when it shows none.
    QPoint groupOnScreen(const QString& title) const {
        TDGroupsView* view = window().sourceListPane().groupsView();
        const TDSourceListModel& model = *window().groupsController().model();
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                if (index.data().toString() == title) return index;
                if (const QModelIndex found = find(index); found.isValid()) return found;
            }
            return QModelIndex();
        };
        const QModelIndex index = find({});
        if (!index.isValid()) return {};
        view->scrollTo(index);
        return view->viewport()->mapToGlobal(view->visualRect(index).center());
    }

    // Presses on the task's title, moves past the drag distance, then over `to` and lets go there. The
    // steps run from a timer, since a drag that starts holds the event loop until the button goes up.
    // True when a drag started.
    bool dragTask(const QString& title, const QPoint& to) {
        const QPoint from = titleOnScreen(title);
        if (from.isNull() || to.isNull()) {
            ADD_FAILURE() << "no row of \"" << title.toStdString() << "\" or no place to drop it";
            return false;
        }
        std::vector<std::function<void()>> steps{[&] { pointer.moveTo(from); }, [&] { pointer.press(); }};
        for (const int dy : {4, 12, 24}) steps.push_back([&, dy] { pointer.moveTo(from + QPoint(0, dy)); });
        for (int part = 1; part <= 4; ++part)
            steps.push_back(
                [&, part] { pointer.moveTo(from + (to - from) * part / 4 + QPoint(0, 4 - part)); });
        steps.push_back([&] { pointer.moveTo(to); });
        steps.push_back([&] { pointer.release(); });
        // A drag of the view's is its child while it lasts.
        const QList<QDrag*> earlier = outline().findChildren<QDrag*>();
        bool started = false;
        std::size_t next = 0;
        QTimer drive;
        QObject::connect(&drive, &QTimer::timeout, &drive, [&] {
            for (QDrag* drag : outline().findChildren<QDrag*>()) started = started || !earlier.contains(drag);
            if (next < steps.size()) steps[next++]();
        });
        drive.start(60);
        // A drag under way holds this wait until the button goes up.
        const bool ended =
            testsupport::spinUntil([&] { return next == steps.size(); }, scenario::kStateLimit);
        drive.stop();
        EXPECT_TRUE(ended) << "the pointer's steps never ran";
        settle();
        return started;
    }

    X11Pointer pointer;
};

// A task dropped onto a tag in the source list carries the tag's token in its title, so the next edit
// of the title keeps the tag.
TEST_F(X11TaskDragScenario, ATaskDroppedOntoATagKeepsItThroughTheNextEdit) {
    const QString gate = QStringLiteral("Fix the garden gate @home");
    seedLibrary([&gate](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Garden")), gate);
        seed.tag(QStringLiteral("work"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    chooseMenuItem(QStringLiteral("Lists"), QStringLiteral("Switch Source List"));
    ASSERT_EQ(window().groupsController().mode(), TDSourceListModel::TagsMode);

    ASSERT_TRUE(dragTask(gate, groupOnScreen(QStringLiteral("work"))));
    waitForSave();
    const QString tagged = gate + QStringLiteral(" /work");
    ASSERT_EQ(storedLibrary().task(tagged).value_or(StoredTask()).tags,
              (QStringList{QStringLiteral("@home"), QStringLiteral("work")}))
        << shownTasks().join(u'|').toStdString();

    click(tagged);
    press(Qt::Key_E, Qt::ControlModifier);
    press(Qt::Key_End);
    type(QStringLiteral(" hinge"));
    press(Qt::Key_Return);
    waitForSave();
    const std::optional<StoredTask> edited = storedLibrary().task(tagged + QStringLiteral(" hinge"));
    ASSERT_TRUE(edited) << shownTasks().join(u'|').toStdString();
    EXPECT_EQ(edited->tags, (QStringList{QStringLiteral("@home"), QStringLiteral("work")}));
    screenshot(QStringLiteral("x11_task_dropped_onto_a_tag_edited"));
}

// A sub-task's row drags as a top-level row does: out of its parent onto another list, and onto a tag.
TEST_F(X11TaskDragScenario, ASubTasksRowDragsOutOfItsParent) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* trip = seed.list(QStringLiteral("Trip"));
        TDTask* pack = seed.task(trip, QStringLiteral("Pack the bags"));
        seed.task(trip, QStringLiteral("Buy sun cream"), pack);
        seed.task(trip, QStringLiteral("Find the passports"), pack);
        seed.list(QStringLiteral("Errands"));
        seed.tag(QStringLiteral("shop"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Trip"));
    click(QStringLiteral("Pack the bags"));
    press(Qt::Key_Right);  // shows its sub-tasks
    ASSERT_TRUE(shownTasks().contains(QStringLiteral("  Buy sun cream")))
        << shownTasks().join(u'|').toStdString();

    click(QStringLiteral("Buy sun cream"));
    EXPECT_TRUE(dragTask(QStringLiteral("Buy sun cream"), groupOnScreen(QStringLiteral("Errands"))))
        << "no drag started from the sub-task's row";
    waitForSave();
    const std::optional<StoredTask> moved = storedLibrary().task(QStringLiteral("Buy sun cream"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->list, QStringLiteral("Errands"));
    EXPECT_EQ(moved->parent, QString());

    chooseMenuItem(QStringLiteral("Lists"), QStringLiteral("Switch Source List"));
    click(QStringLiteral("Find the passports"));
    EXPECT_TRUE(dragTask(QStringLiteral("Find the passports"), groupOnScreen(QStringLiteral("shop"))));
    waitForSave();
    const std::optional<StoredTask> tagged = storedLibrary().task(QStringLiteral("Find the passports /shop"));
    ASSERT_TRUE(tagged) << shownTasks().join(u'|').toStdString();
    EXPECT_EQ(tagged->tags, QStringList{QStringLiteral("shop")});
    EXPECT_EQ(tagged->parent, QStringLiteral("Pack the bags")) << "a tag leaves it where it is";
}

}  // namespace
