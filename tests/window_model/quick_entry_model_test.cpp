#include "auxiliary/quick_entry_model.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/app/group_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QDir>

namespace windowmodeltest {
namespace {

using QuickEntryModelTest = apptest::GroupLibraryTest;

// The panel's model shows a scratch list of its own, never a group of the library; what is typed there
// goes to the Inbox unless another list was chosen.
TEST_F(QuickEntryModelTest, TheScratchListIsShownApartFromTheLibraryAndTargetsTheInbox) {
    TDQuickEntryModel model(*manager);
    QAbstractItemModelTester tester(&model.treeModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.tasks().group(), nullptr);
    ASSERT_TRUE(model.openScratchList());
    ASSERT_TRUE(model.openScratchList());  // once: the same scratch list
    TDGroup* scratch = model.tasks().group();
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->title(), QStringLiteral("Temp"));
    EXPECT_EQ(library()->groupWithUID(scratch->uid()), nullptr);
    EXPECT_EQ(&model.controller().tasksController(), &model.tasks());
    EXPECT_EQ(model.controller().targetGroup(), library()->inboxGroup());
}

TEST_F(QuickEntryModelTest, WithoutAnOpenLibraryThereIsNoScratchList) {
    manager->closeDiscardingChanges();
    TDQuickEntryModel model(*manager);
    EXPECT_FALSE(model.openScratchList());
    EXPECT_EQ(model.tasks().group(), nullptr);
}

}  // namespace
}  // namespace windowmodeltest
