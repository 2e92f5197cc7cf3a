#include "taskviews/task_expansion_memory.h"

#include "model/task.h"
#include "taskviews/task_row_item.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/task_library_fixture.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = TDTaskRowItem::Kind;

// An outline that opens and closes rows as the tree does: a row keeps its own state while its parent
// is closed, and only a change is reported.
class FakeOutline final : public TDTaskExpansionMemory::Outline {
public:
    TDTaskExpansionMemory* memory = nullptr;
    QSet<QPersistentModelIndex> open;

    bool isExpanded(const QModelIndex& item) const override { return open.contains(item); }
    void expand(const QModelIndex& item) override {
        if (open.contains(item)) return;
        open.insert(item);
        memory->rowExpanded(item);
    }
    void collapse(const QModelIndex& item) override {
        if (!open.remove(item)) return;
        memory->rowCollapsed(item);
    }
};

// A section "Home" holding House > Kitchen > Sink, and Garden > Shed beside House; Sink and Shed have
// no subtasks.
class TaskExpansionMemoryTest : public treemodeltest::TaskLibraryTest {
protected:
    void SetUp() override {
        TaskLibraryTest::SetUp();
        house = task(QStringLiteral("House"), inbox());
        kitchen = task(QStringLiteral("Kitchen"), house);
        sink = task(QStringLiteral("Sink"), kitchen);
        garden = task(QStringLiteral("Garden"), inbox());
        shed = task(QStringLiteral("Shed"), garden);
        settle();
        auto* section = new QStandardItem(QStringLiteral("Home"));
        section->setData(int(Kind::Section), TDTaskTreeModel::ItemKindRole);
        model.appendRow(section);
        QStandardItem* houseRow = addRow(section, house);
        addRow(addRow(houseRow, kitchen), sink);
        addRow(addRow(section, garden), shed);
        memory = std::make_unique<TDTaskExpansionMemory>(model, outline);
        outline.memory = memory.get();
    }

    QStandardItem* addRow(QStandardItem* parent, TDTask* task) {
        auto* item = new QStandardItem(task->title());
        item->setData(int(Kind::Task), TDTaskTreeModel::ItemKindRole);
        item->setData(QVariant::fromValue(task), TDTaskTreeModel::TaskRole);
        parent->appendRow(item);
        rows.insert(task, item);
        return item;
    }
    QModelIndex row(TDTask* task) const { return rows.value(task)->index(); }
    QModelIndex sectionRow() const { return model.index(0, 0); }
    bool isOpen(TDTask* task) const { return outline.isExpanded(row(task)); }

    TDTask* house = nullptr;
    TDTask* kitchen = nullptr;
    TDTask* sink = nullptr;
    TDTask* garden = nullptr;
    TDTask* shed = nullptr;
    QStandardItemModel model;
    QHash<TDTask*, QStandardItem*> rows;
    FakeOutline outline;
    std::unique_ptr<TDTaskExpansionMemory> memory;
};

TEST_F(TaskExpansionMemoryTest, ASubtaskRememberedUnderAClosedParentOpensWithIt) {
    // Kitchen is wanted open, its parent is not: it is only remembered.
    memory->restore({row(kitchen)}, true);
    EXPECT_FALSE(isOpen(kitchen));
    EXPECT_TRUE(memory->isRemembered(kitchen));

    outline.expand(row(house));
    EXPECT_TRUE(isOpen(kitchen));
    EXPECT_TRUE(memory->isRemembered(house));
    // Closing the parent forgets the parent alone: its open subtask stays remembered for next time.
    outline.collapse(row(house));
    EXPECT_FALSE(memory->isRemembered(house));
    EXPECT_TRUE(memory->isRemembered(kitchen));
}

TEST_F(TaskExpansionMemoryTest, ExpandingWithChildrenOpensEveryDescendantThatHasSubtasks) {
    memory->expandItem(row(house), true);
    EXPECT_TRUE(isOpen(house));
    EXPECT_TRUE(isOpen(kitchen));
    QStringList opened{house->uid(), kitchen->uid()};
    opened.sort();
    EXPECT_EQ(memory->uids(), opened);
    // A task without subtasks has nothing to open.
    memory->expandItem(row(sink), true);
    EXPECT_FALSE(isOpen(sink));
    EXPECT_FALSE(memory->isRemembered(sink));
}

TEST_F(TaskExpansionMemoryTest, ExpandingAnOpenRowBringsBackItsRememberedSubtasks) {
    memory->expandItem(row(house), true);
    // The tree lost the subtask's state (its rows were made again), the memory did not.
    outline.open.remove(row(kitchen));

    memory->expandItem(row(house), false);
    EXPECT_TRUE(isOpen(kitchen));
}

TEST_F(TaskExpansionMemoryTest, CollapsingWithChildrenForgetsTheWholeSubtree) {
    const struct {
        const char* name;
        bool collapseChildren;
        bool kitchenOpen;
        bool kitchenRemembered;
    } cases[] = {
        {"alone", false, true, true},
        {"with its children", true, false, false},
    };
    for (const auto& c : cases) {
        memory->expandItem(row(house), true);
        ASSERT_TRUE(isOpen(kitchen)) << c.name;

        memory->collapseItem(row(house), c.collapseChildren);
        EXPECT_FALSE(isOpen(house)) << c.name;
        EXPECT_FALSE(memory->isRemembered(house)) << c.name;
        EXPECT_EQ(isOpen(kitchen), c.kitchenOpen) << c.name;
        EXPECT_EQ(memory->isRemembered(kitchen), c.kitchenRemembered) << c.name;
    }
}

TEST_F(TaskExpansionMemoryTest, RestoringOpensOnlyRowsWhoseAncestorsAreWantedAndClosesTheOthers) {
    outline.open.insert(sectionRow());
    outline.open.insert(row(garden));
    memory->restore({row(house), row(kitchen)}, true);
    EXPECT_TRUE(isOpen(house));
    EXPECT_TRUE(isOpen(kitchen));
    EXPECT_FALSE(isOpen(garden));
    EXPECT_FALSE(memory->isRemembered(garden));
    EXPECT_TRUE(outline.isExpanded(sectionRow())) << "sections stay open while grouping";

    memory->restore({}, false);
    EXPECT_FALSE(outline.isExpanded(sectionRow()))
        << "without grouping a section row is a row like any other";
    EXPECT_FALSE(isOpen(house));
    // Closing rows to restore a state is not the user closing them: what was remembered stays.
    EXPECT_TRUE(memory->isRemembered(house));
}

// The outline lays its rows out again before the first row that restoring opens or closes, once, and
// not at all when the rows stand as the state says.
TEST_F(TaskExpansionMemoryTest, RestoringTellsOnceBeforeItChangesARowAndNotWhenNoneChanges) {
    int told = 0;
    const auto tell = [&told] { ++told; };
    memory->restore({row(house), row(kitchen)}, false, tell);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(isOpen(house));
    EXPECT_TRUE(isOpen(kitchen));

    memory->restore({row(house), row(kitchen)}, false, tell);
    EXPECT_EQ(told, 1) << "nothing changed";

    memory->restore({}, false, tell);
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(isOpen(house));
}

TEST_F(TaskExpansionMemoryTest, RowsOpenedOrClosedAllAtOnceAreRememberedAsTheyStand) {
    memory->expandItem(row(house), true);
    // Every row with children opened at once: exactly those are remembered, what was remembered before
    // and is not among them goes.
    memory->openAll({row(house), row(garden)});
    EXPECT_TRUE(isOpen(house));
    EXPECT_TRUE(isOpen(garden));
    QStringList open{house->uid(), garden->uid()};
    open.sort();
    EXPECT_EQ(memory->uids(), open);

    memory->collapseAll([this] {
        for (const QPersistentModelIndex& item : QSet<QPersistentModelIndex>(outline.open))
            outline.collapse(item);
    });
    EXPECT_TRUE(outline.open.isEmpty());
    EXPECT_TRUE(memory->uids().isEmpty());
}

}  // namespace
