/*
 * Caches task row layouts, keyed by the row pointer and by whether the pass is a measuring one.
 * Each entry holds the input and the layout computed with the row moved to the origin. A later
 * request whose input differs only in position reuses that layout, shifted by the row's top-left
 * corner. For example, a row at (0, 120) sized 300×22 is laid out at (0, 0), and every frame comes
 * back moved down by 120.
 */
#include "taskviews/gui/task_row_layout_cache.h"

#include <cmath>
#include <limits>

namespace {

bool sameTitle(const TDStyledTitle& a, const TDStyledTitle& b) {
    return a.text == b.text && a.formats == b.formats && a.tokenRanges == b.tokenRanges &&
           a.lineSpacing == b.lineSpacing;
}

// Everything a layout depends on but the row's position.
bool sameInput(const TDTaskRowLayoutInput& a, const TDTaskRowLayoutInput& b) {
    // Only the row rect's size is compared, and only whether an expanded note height is set, not
    // its value.
    return a.rowRect.size() == b.rowRect.size() && a.indentation == b.indentation &&
           a.noteText == b.noteText && a.noteFont == b.noteFont && a.editingNote == b.editingNote &&
           a.noteExpanded == b.noteExpanded && bool(a.expandedNoteHeight) == bool(b.expandedNoteHeight) &&
           a.drawCheckbox == b.drawCheckbox && a.insideOutline == b.insideOutline &&
           a.priorityCellRect == b.priorityCellRect && sameTitle(a.title, b.title);
}

QRectF moved(const QRectF& rect, const QPointF& offset) {
    // Null frames stay null, so a part the layout left out is still absent after the move.
    return rect.isNull() ? rect : rect.translated(offset);
}

TDTaskRowLayout movedLayout(TDTaskRowLayout layout, const QPointF& offset) {
    layout.cellFrame = moved(layout.cellFrame, offset);
    layout.checkboxFrame = moved(layout.checkboxFrame, offset);
    layout.titleFrame = moved(layout.titleFrame, offset);
    layout.noteFrame = moved(layout.noteFrame, offset);
    return layout;
}

bool isMeasuring(const TDTaskRowLayoutInput& input) {
    // A height that is infinite, or at least half the largest double, marks a measuring pass.
    // Measuring gets its own key, so measuring a row does not evict the entry used to paint it.
    return !std::isfinite(input.rowRect.height()) ||
           input.rowRect.height() >= std::numeric_limits<double>::max() / 2;
}

}  // namespace

TDTaskRowLayout TDTaskRowLayoutCache::layOut(const void* row, const TDTaskRowLayoutInput& input) {
    // The priority box is placed on whole points from the cell's position: such rows are laid out afresh.
    if (!row || !input.priorityCellRect.isNull()) return TDLayOutTaskRow(input);
    TDTaskRowLayoutInput atOrigin = input;
    atOrigin.rowRect.moveTopLeft(QPointF(0, 0));
    const QPointF offset = input.rowRect.topLeft();
    const QPair<const void*, bool> key(row, isMeasuring(input));
    const QFont& titleFont = TDTitleFonts::shared().task;
    auto found = m_entries.find(key);
    // The shared title font is checked as well, since it is not part of the input but changes the
    // layout.
    if (found != m_entries.end() && found->titleFont == titleFont && sameInput(found->input, atOrigin))
        return movedLayout(found->layout, offset);
    // When the cache is full and the key is new, every entry is dropped at once; an existing key
    // is simply overwritten without clearing.
    if (found == m_entries.end() && m_entries.size() >= kCapacity) m_entries.clear();
    Entry entry{atOrigin, titleFont, TDLayOutTaskRow(atOrigin)};
    TDTaskRowLayout layout = movedLayout(entry.layout, offset);
    m_entries.insert(key, std::move(entry));
    return layout;
}
