#include "app/toolbar_layout.h"

#include "foundation/localized_string.h"

namespace TDToolbarLayout {

namespace {

// A folder's tasks grouped by list.
constexpr int kFolderDisplayMode = 3;
constexpr int kCardsMode = 1;

}  // namespace

Accessory accessoryFor(int tasksMode, int displayMode, bool showActionsOnlyInCardView) {
    if (tasksMode == kCardsMode && showActionsOnlyInCardView) return Accessory::None;
    return displayMode == kFolderDisplayMode ? Accessory::LimitChooser : Accessory::CompletedToggle;
}

LimitLabels limitLabels(qint64 limit) {
    if (limit == 0) return {TDLocalizedString("Show"), TDLocalizedString("tasks from each list")};
    if (limit == 1) return {TDLocalizedString("Show top"), TDLocalizedString("task from each list")};
    return {TDLocalizedString("Show top"), TDLocalizedString("tasks from each list")};
}

int stripRightEdge(int tasksMode, int column2RightEdge, int cardsRightEdge) {
    return tasksMode == kCardsMode ? cardsRightEdge : column2RightEdge;
}

QRect accessoryFrame(const QSize& size, int stripHeight, int tasksMode, int column2RightEdge,
                     int cardsRightEdge) {
    const int right = tasksMode == kCardsMode ? cardsRightEdge - kCardsInset : column2RightEdge;
    return {right - size.width(), (stripHeight - size.height()) / 2, size.width(), size.height()};
}

}  // namespace TDToolbarLayout
