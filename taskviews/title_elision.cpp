#include "taskviews/title_elision.h"

#include "taskviews/task_title_layout.h"

#include <algorithm>

TDStyledTitle TDElidedTitle(const TDStyledTitle& title, qreal width, int maxLines) {
    maxLines = std::max(maxLines, 1);
    const TDTitleTextLayout whole(title, width);
    // A line may come out wider than the width where its font differs from the one it was broken by.
    if (whole.lines().size() <= maxLines && whole.naturalWidth() <= width) return title;
    // The lines before the last one stay as they are; the last keeps the longest run of the rest that
    // fits the width with its ellipsis, cut between any two characters (a token, which never breaks, may
    // be cut through). Fewer characters never take more room.
    const TDTitleParser::Range& last =
        whole.lines().at(std::min<qsizetype>(maxLines, whole.lines().size()) - 1);
    const qreal unbounded = 1e6;
    qsizetype fits = last.location;
    qsizetype tooLong = title.text.size() + 1;
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        // The line breaks measure roughly: the cut must both keep to its lines and truly fit.
        const bool keepsItsLines =
            TDTitleTextLayout(TDTitleSliceWithEllipsis(title, 0, middle), width).lines().size() <= maxLines;
        if (keepsItsLines &&
            TDTitleTextLayout(TDTitleSliceWithEllipsis(title, last.location, middle), unbounded)
                    .naturalWidth() <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    return TDTitleSliceWithEllipsis(title, 0, fits);
}
