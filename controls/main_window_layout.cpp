/*
 * Pure functions on rectangles and sizes: they choose the first frame and the minimum, keep a
 * frame on the screen, split the width between the source list and the tasks side, and write and
 * read the saved frame.
 */
#include "controls/main_window_layout.h"

#include <QStringList>

#include <algorithm>

namespace TDMainWindowLayout {

QSize firstWindowSize(const QSize& availableScreenSize) {
    // Example: a free area of 1440 by 900 gives 1296 by 810, capped to 1050 by 735.
    const int width = std::max(0, int(availableScreenSize.width() * 0.9));
    const int height = std::max(0, int(availableScreenSize.height() * 0.9));
    return {std::min(kFirstSizeCap.width(), width), std::min(kFirstSizeCap.height(), height)};
}

QRect firstWindowFrame(const QRect& availableScreen) {
    QRect frame(QPoint(0, 0), firstWindowSize(availableScreen.size()));
    frame.moveCenter(availableScreen.center());
    return frame;
}

QSize minimumWindowSize(bool sourceListHidden, const QSize& availableScreenSize) {
    const int width = sourceListHidden ? kMinimumTasksSideWidth
                                       : kMinimumTasksSideWidth + kDividerThickness + kMinimumSourceListWidth;
    const QSize minimum(width, kMinimumWindowHeight);
    return availableScreenSize.isEmpty() ? minimum : minimum.boundedTo(availableScreenSize);
}

QRect frameWithinScreen(const QRect& frame, const QRect& availableScreen) {
    if (availableScreen.isEmpty()) return frame;
    QRect within(frame.topLeft(), frame.size().boundedTo(availableScreen.size()));
    within.moveLeft(
        std::clamp(within.left(), availableScreen.left(), availableScreen.right() - within.width() + 1));
    within.moveTop(
        std::clamp(within.top(), availableScreen.top(), availableScreen.bottom() - within.height() + 1));
    return within;
}

int maximumSourceListWidth(int windowWidth) {
    // Example: a window 1001 wide gives 1001 − 500 − 1 = 500, leaving the other side 501.
    return std::max(kMinimumSourceListWidth, windowWidth - windowWidth / 2 - kDividerThickness);
}

int sourceListWidthAfterResize(int sourceListWidth, int splitWidth) {
    const int rest = splitWidth - sourceListWidth - kDividerThickness;
    if (rest >= sourceListWidth) return std::max(0, sourceListWidth);
    // Example: a list of 300 in a split of 700 leaves 399 and keeps its width; in a split of 500
    // only 199 is left, so it takes (199 + 300) / 2 = 249.
    return std::max(0, std::max(kMinimumSourceListWidth, (rest + sourceListWidth) / 2));
}

QString frameToString(const QRect& frame) {
    return QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QRect frameFromString(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return {};
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok) return {};
    }
    // A zero or negative width or height counts as not a frame.
    if (values[2] <= 0 || values[3] <= 0) return {};
    return {values[0], values[1], values[2], values[3]};
}

}  // namespace TDMainWindowLayout
