/*
 * Pure functions choose the toolbar's accessory, the chooser's words and the accessory's frame
 * from the tasks mode and the column edges, holding no state.
 */
#include "app/toolbar_layout.h"

#include "foundation/localized_string.h"

namespace TDToolbarLayout {

namespace {

// A folder's tasks grouped by list.
constexpr int kFolderDisplayMode = 3;

}  // namespace

Accessory accessoryFor(TDTasksMode tasksMode, int displayMode, bool showActionsOnlyInCardView) {
    if (tasksMode == TDTasksMode::Cards && showActionsOnlyInCardView) return Accessory::None;
    // Outside the card-only case, display mode 3 alone gets the limit chooser.
    return displayMode == kFolderDisplayMode ? Accessory::LimitChooser : Accessory::CompletedToggle;
}

LimitLabels limitLabels(qint64 limit) {
    if (limit == 0) return {TDLocalizedString("Show"), TDLocalizedString("tasks from each list")};
    if (limit == 1) return {TDLocalizedString("Show top"), TDLocalizedString("task from each list")};
    return {TDLocalizedString("Show top"), TDLocalizedString("tasks from each list")};
}

int stripRightEdge(TDTasksMode tasksMode, int column2RightEdge, int cardsRightEdge) {
    return tasksMode == TDTasksMode::Cards ? cardsRightEdge : column2RightEdge;
}

QRect accessoryFrame(const QSize& size, int stripHeight, TDTasksMode tasksMode, int column2RightEdge,
                     int cardsRightEdge) {
    const int right = tasksMode == TDTasksMode::Cards ? cardsRightEdge - kCardsInset : column2RightEdge;
    // E.g. an 80×20 control in a 30-high strip with a cards edge of 500: right is 485, giving the
    // frame (405, 5, 80, 20); an odd gap rounds the top down.
    return {right - size.width(), (stripHeight - size.height()) / 2, size.width(), size.height()};
}

}  // namespace TDToolbarLayout
