/*
 * Tests pure functions that decide the toolbar's accessory, the accessory's frame, the label text
 * of the limit chooser and which hints strip is shown while editing. Every test runs a table of
 * inputs through one function and names the input in any failure.
 */
#include "app/toolbar_layout.h"
#include "app/hints_strip.h"
#include "taskviews/task_cell_values.h"

#include <gtest/gtest.h>

namespace {

namespace Layout = TDToolbarLayout;

// Limit 0 drops "top"; limit 1 is singular "task", and every higher limit uses "tasks".
TEST(ToolbarLayoutTest, TheLimitChooserReadsAsASentenceForEachLimit) {
    const struct {
        qint64 limit;
        const char* leading;
        const char* trailing;
    } cases[] = {
        {0, "Show", "tasks from each list"},
        {1, "Show top", "task from each list"},
        {2, "Show top", "tasks from each list"},
        {10, "Show top", "tasks from each list"},
    };
    for (const auto& c : cases) {
        const Layout::LimitLabels labels = Layout::limitLabels(c.limit);
        EXPECT_EQ(labels.leading, QLatin1String(c.leading)) << c.limit;
        EXPECT_EQ(labels.trailing, QLatin1String(c.trailing)) << c.limit;
    }
}

// Tracing the numbers: in Outline x = 520 - 180 = 340; in Cards x = 900 - 15 - 180 = 705; in both
// y = (28 - 22) / 2 = 3.
TEST(ToolbarLayoutTest, TheControlEndsOnColumnTwoOrInsideTheCards) {
    const QSize size(180, 22);
    // Outline: the right edge on column 2's; cards: 15 inside the cards' right edge.
    EXPECT_EQ(Layout::accessoryFrame(size, 28, TDTasksMode::Outline, 520, 900), QRect(340, 3, 180, 22));
    EXPECT_EQ(Layout::accessoryFrame(size, 28, TDTasksMode::Cards, 520, 900), QRect(705, 3, 180, 22));
    // The strip ends on column two's edge in Outline and on the cards' edge in Cards.
    EXPECT_EQ(Layout::stripRightEdge(TDTasksMode::Outline, 520, 900), 520);
    EXPECT_EQ(Layout::stripRightEdge(TDTasksMode::Cards, 520, 900), 900);
}

// Display mode 3 gets the chooser, except in Cards with actions only in cards, where nothing is
// shown; Outline always gets the toggle for other modes, whatever that flag says.
TEST(ToolbarLayoutTest, AFolderGroupedByListGetsTheChooserOthersTheToggle) {
    using A = Layout::Accessory;
    const struct {
        TDTasksMode tasksMode;
        int displayMode;
        bool actionsOnlyInCards;
        A expected;
    } cases[] = {
        {TDTasksMode::Outline, 3, false, A::LimitChooser},
        {TDTasksMode::Outline, 1, false, A::CompletedToggle},
        {TDTasksMode::Outline, 4, true, A::CompletedToggle},
        {TDTasksMode::Cards, 3, false, A::LimitChooser},
        {TDTasksMode::Cards, 3, true, A::None},
        {TDTasksMode::Cards, 2, true, A::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Layout::accessoryFor(c.tasksMode, c.displayMode, c.actionsOnlyInCards), c.expected)
            << qint64(c.tasksMode) << " " << c.displayMode << " " << c.actionsOnlyInCards;
}

// The first two focus fields pick the note or title help on their own; otherwise the edited column
// decides, and an optional fourth false switches date and estimate help to their unread forms.
TEST(HintsStripTest, TheStripFollowsWhatIsEdited) {
    const struct {
        TDEditingFocus focus;
        TDHintsStrip expected;
    } cases[] = {
        {{false, false, -1}, TDHintsStrip::MainButtons},
        {{true, false, int(TDTaskColumn::Task)}, TDHintsStrip::NoteHelp},
        {{false, true, -1}, TDHintsStrip::TitleHelp},
        {{false, false, int(TDTaskColumn::Task)}, TDHintsStrip::TitleHelp},
        {{false, false, int(TDTaskColumn::Start)}, TDHintsStrip::DateHelp},
        {{false, false, int(TDTaskColumn::Due)}, TDHintsStrip::DateHelp},
        {{false, false, int(TDTaskColumn::Estimate)}, TDHintsStrip::EstimateHelp},
        {{false, false, int(TDTaskColumn::Priority)}, TDHintsStrip::MainButtons},
        // Words the cell cannot read: Return refuses them, so its hint is not shown.
        {{false, false, int(TDTaskColumn::Start), false}, TDHintsStrip::UnreadDateHelp},
        {{false, false, int(TDTaskColumn::Due), false}, TDHintsStrip::UnreadDateHelp},
        {{false, false, int(TDTaskColumn::Estimate), false}, TDHintsStrip::UnreadEstimateHelp},
        {{false, true, -1, false}, TDHintsStrip::TitleHelp},
    };
    // The edited column is printed with a failure because it tells most cases apart.
    for (const auto& c : cases)
        EXPECT_EQ(TDHintsStripForEditing(c.focus), c.expected) << c.focus.editedColumn;
}

}  // namespace
