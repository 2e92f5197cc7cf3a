/*
 * Finds, case-insensitively, the next title holding a text among a list of titles, or the next
 * occurrence of the text within one title.
 */
#include "taskviews/task_find.h"

namespace TDTaskFind {

qsizetype nextMatch(const QStringList& titles, qsizetype selected, const QString& text, bool backwards,
                    bool selectedFirst) {
    if (text.isEmpty() || titles.isEmpty()) return -1;
    auto holds = [&](qsizetype index) { return titles.at(index).contains(text, Qt::CaseInsensitive); };
    const qsizetype count = titles.size();
    const bool hasSelection = selected >= 0 && selected < count;
    // Only a forward search may return the selected title itself; a backward search always moves
    // off it first.
    if (!backwards && selectedFirst && hasSelection && holds(selected)) return selected;
    const qsizetype step = backwards ? -1 : 1;
    // With no valid selection the walk starts at the first row going forward or at the last going
    // backward. With count 5 and row 4 selected, a forward walk starts at 5, so the first loop
    // does nothing and the second starts again at 0.
    qsizetype index = hasSelection ? selected + step : (backwards ? count - 1 : 0);
    for (; index >= 0 && index < count; index += step)
        if (holds(index)) return index;
    // Round again from the start of the direction.
    for (index = backwards ? count - 1 : 0; index >= 0 && index < count; index += step)
        if (holds(index)) return index;
    return -1;
}

qsizetype matchInTitle(const QString& title, qsizetype selectionStart, qsizetype selectionEnd,
                       const QString& text, bool backwards) {
    if (text.isEmpty()) return -1;
    // Starting at selectionEnd skips the match that is already selected.
    if (!backwards) return title.indexOf(text, selectionEnd, Qt::CaseInsensitive);
    // A match must end before the selection starts.
    return title.left(selectionStart).lastIndexOf(text, -1, Qt::CaseInsensitive);
}

}  // namespace TDTaskFind
