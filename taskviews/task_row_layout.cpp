/*
 * Lays out the parts of one task row (the checkbox, the title, the notes line and the priority
 * box) from a TDTaskRowLayoutInput, and answers hit tests, checkbox clicks, tooltips and the title
 * separator from the frames it returns. TDLayOutTaskRow runs first; every other function here
 * reads only the TDTaskRowLayout it produced.
 */
#include "taskviews/task_row_layout.h"

#include "model/task_notes.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal kTitleTop = 5.0;
constexpr qreal kCheckboxWidth = 23.0;
constexpr qreal kCheckboxHeight = 18.0;
constexpr qreal kCheckboxColumn = 28.0;
constexpr qreal kNoteBottomMargin = 4.0;
constexpr qreal kTitleBottomMargin = 6.0;
// Outside an outline a title beside notes keeps one height, whatever its lines.
constexpr qreal kFixedTitleHeight = 19.0;

// NaN, infinity and any height from half the largest double upward count as the measuring case.
bool isUnbounded(qreal height) {
    return !std::isfinite(height) || height >= std::numeric_limits<double>::max() / 2;
}

// Wraps the text in a box 1e6 high at the given width. Text that fits on one line gives 0, so the
// caller's max keeps the collapsed height; longer text gives its height rounded up.
qreal noteHeightAtWidth(const QString& text, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
    // One line keeps the collapsed line's height, whatever the family's hinted height.
    if (bounds.height() <= metrics.height()) return 0;
    return std::ceil(bounds.height());
}

}  // namespace

TDTaskRowLayout TDLayOutTaskRow(const TDTaskRowLayoutInput& input) {
    TDTaskRowLayout layout;
    // The indentation moves the left edge right and narrows the frame; the top and the height
    // stay.
    QRectF frame = input.rowRect.adjusted(input.indentation, 0, 0, 0);
    const bool unbounded = isUnbounded(frame.height());
    // While measuring, the height becomes a finite 1e6 so that the rectangle arithmetic below
    // stays finite; cellFrame keeps this height too.
    if (unbounded) frame.setHeight(1e6);
    layout.cellFrame = frame;
    // A note that is being edited gets a notes line even while its text is empty.
    const bool hasNote = !input.noteText.isEmpty() || input.editingNote;

    QRectF title = frame.translated(0, kTitleTop);
    if (input.drawCheckbox) {
        // The checkbox sits 5 in and 4 down from the frame's corner, and the title moves 28 to the
        // right of it.
        layout.checkboxFrame = QRectF(frame.x() + 5, frame.y() + 4, kCheckboxWidth, kCheckboxHeight);
        title.adjust(kCheckboxColumn, 0, 0, 0);
    }
    // The width is kept at 1 or more, so a frame narrower than the checkbox column still gives the
    // title a positive width.
    layout.titleLayout = std::make_shared<TDTitleTextLayout>(input.title, std::max<qreal>(title.width(), 1));
    title.setHeight(!input.insideOutline && hasNote ? kFixedTitleHeight : layout.titleLayout->height());

    if (hasNote) {
        // A note is never shorter than the collapsed line. An open note is measured by the
        // caller's function when one is set, and otherwise as plain text.
        qreal noteHeight = TDCollapsedNoteHeight;
        if (input.noteExpanded)
            noteHeight =
                std::max(noteHeight, input.expandedNoteHeight
                                         ? input.expandedNoteHeight(title.width())
                                         : noteHeightAtWidth(input.noteText, input.noteFont, title.width()));
        // Notes sit above the row's bottom margin; a row too short for them (a row is no taller than the
        // outline can make it) shows them from under the title as far down as it reaches.
        const qreal underTitle = title.bottom() + 1;
        // With a bounded frame the note sits on the bottom margin but never above the title.
        // Example: frame y 0, height 60, title bottom 20, note 15 gives max(21, 60 - 15 - 4) = 41.
        const qreal noteY =
            unbounded ? underTitle : std::max(underTitle, frame.bottom() - noteHeight - kNoteBottomMargin);
        layout.noteFrame = QRectF(title.x(), noteY, title.width(), noteHeight);
    }
    if (!input.insideOutline) {
        title.translate(0, 1);
        if (hasNote) layout.noteFrame.translate(0, 1);
    }
    layout.titleFrame = title;
    // The height is measured from the frame's top. Example inside an outline with a title 15 high:
    // without notes 5 + 15 + 6 = 26; with the collapsed notes line while measuring 5 + 15 + 1 + 15
    // + 4 = 40.
    layout.height = hasNote ? layout.noteFrame.bottom() + kNoteBottomMargin - frame.y()
                            : title.bottom() + kTitleBottomMargin - frame.y();
    if (!input.priorityCellRect.isNull()) layout.priorityFrame = TDPriorityBoxFrame(input.priorityCellRect);
    return layout;
}

QRectF TDPriorityBoxFrame(const QRectF& cellFrame) {
    // Example: a cell at x 100, 40 wide, gives floor(100 + 20 - 8.5) = 111.
    return QRectF(std::floor(cellFrame.x() + cellFrame.width() / 2 - 8.5), cellFrame.y() + 6, 17, 18);
}

QRectF TDTitleSeparatorRect(const TDTaskRowLayout& layout) {
    if (layout.noteFrame.isEmpty()) return QRectF();
    const QRectF& title = layout.titleFrame;
    // A rule 1 high just above the note, starting 2 in from the title's left edge and 1 narrower
    // than the title.
    return QRectF(title.x() + 2, layout.noteFrame.y() - 1, title.width() - 1, 1);
}

TDTaskRowHit TDHitTestTaskRow(const TDTaskRowLayout& layout, const QPointF& point) {
    // The tests go in this order. A point in the notes frame still counts as Note where that frame
    // reaches below the cell.
    if (layout.checkboxFrame.contains(point)) return TDTaskRowHit::Checkbox;
    if (layout.noteFrame.contains(point)) return TDTaskRowHit::Note;
    if (layout.cellFrame.contains(point)) return TDTaskRowHit::Title;
    return TDTaskRowHit::None;
}

TDCheckboxCommand TDCheckboxCommandForClick(const TDTaskRowLayout& layout, const QPointF& pressed,
                                            const QPointF& released, const TDTaskRowFacts& facts) {
    // The press and the release must both land in the checkbox, so a press dragged out of it sends
    // nothing.
    if (!layout.checkboxFrame.contains(pressed) || !layout.checkboxFrame.contains(released))
        return TDCheckboxCommand::None;
    return facts.canceled ? TDCheckboxCommand::ToggleCancellation : TDCheckboxCommand::ToggleCompletion;
}

namespace {

// A tooltip shows the start of long notes: laying out megabytes of text would stall the window, and no
// screen shows more than this.
constexpr qsizetype kToolTipNotesLength = 4000;

}  // namespace

QString TDTaskRowToolTip(const TDTaskRowLayout& layout, const QPointF& point, const TDTaskRowFacts& facts,
                         const QFont& noteFont) {
    if (layout.noteFrame.contains(point)) {
        // Notes longer than 4000 characters are cut to their plain start, with an ellipsis added.
        if (facts.notes.size() > kToolTipNotesLength)
            return TDTaskNotes::startOfPlainNotes(facts.notes, kToolTipNotesLength) + QChar(0x2026);
        // Notes that hold a line break are returned whole, with no measuring.
        if (facts.notes.contains(QLatin1Char('\n'))) return facts.notes;
        const qreal needed = noteHeightAtWidth(facts.notes, noteFont, layout.noteFrame.width());
        // One-line notes measure 0 and get no tooltip. A 1-point tolerance applies: a need of 31
        // against a frame 30 high gives nothing, and 32 gives the notes.
        return needed - 1 > layout.noteFrame.height() ? facts.notes : QString();
    }
    if (layout.checkboxFrame.contains(point)) return facts.recurrenceDescription;
    return QString();
}
