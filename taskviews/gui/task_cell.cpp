/*
 * Draws and measures one task row of an item view. Every entry point reads the row's task from the
 * index, derives its facts, and asks p_rowLayout for the frames of the checkbox, title and notes;
 * paint, sizeHint, editorEvent, helpEvent and updateEditorGeometry all work from those frames.
 * Layouts go through a mutable cache, so painting and measuring the same row reuse work. A
 * checkbox click is tracked from press to release through m_pressedIndex and m_pressedPoint, and
 * only a release on the same index becomes a completion or cancellation signal. Notes show in full
 * when expanded, otherwise as a one-line summary.
 */
#include "taskviews/gui/task_cell.h"

#include "foundation/constants.h"
#include "model/task.h"
#include "taskviews/gui/task_checkbox_cell.h"
#include "taskviews/task_tree_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

#include <cmath>
#include <limits>

namespace {

// Notes are drawn in this dark grey, both as plain text and through the note drawing.
const QColor kNoteTextColor = QColor::fromRgbF(0.3f, 0.3f, 0.3f);

// Display modes 1 and 3 are the yellow looks; any other value, 2 and 4 included, counts as white.
bool isYellowLook(int displayMode) {
    return displayMode == 1 || displayMode == 3;
}

}  // namespace

// The notes summary font wins over the plain note font; with neither set, a default QFont goes
// through the row font.
QFont TDTaskCell::noteFont() {
    const TDConstants& constants = TDConstants::shared();
    return TDTitleFonts::rowFont(
        constants.TDTaskNoteSummaryFont.value_or(constants.TDTaskNoteFont.value_or(QFont())));
}

// Null when the index carries no task under the task role; callers then fall back to the base
// delegate or draw nothing.
TDTask* TDTaskCell::taskForIndex(const QModelIndex& index) {
    return index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
}

// Notes are open for every task when expand-all is set; otherwise only for a non-null task whose
// uid is in the expanded set.
bool TDTaskCell::p_isNoteExpanded(const TDTask* task) const {
    return m_expandAllNotes || (task && m_expandedNotes.contains(task->uid()));
}

TDTitleContext TDTaskCell::p_titleContext(const QStyleOptionViewItem& option) const {
    TDTitleContext context;
    // Alone, the task is never shown selected, and its tokens keep the look of a key window.
    if (!m_insideOutline) {
        context.insideOutline = false;
        return context;
    }
    // option.widget need not be an item view; view is then null, no row counts as being edited,
    // and the key state rests on State_Active alone.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // An open editor is a child of the viewport holding the focus.
    const QWidget* focus = QApplication::focusWidget();
    // The viewport itself holding the focus is no editor, so it is excluded.
    const bool editingSomeRow =
        view && focus && focus != view->viewport() && view->viewport()->isAncestorOf(focus);
    // While any editor is open in the view, no row is drawn selected, not only the one being
    // edited.
    context.selected = option.state.testFlag(QStyle::State_Selected) && !editingSomeRow;
    context.key = option.state.testFlag(QStyle::State_Active) && (!view || view->hasFocus());
    context.yellowLook = isYellowLook(m_displayMode);
    context.filterText = m_titleFilterText;
    return context;
}

TDTaskRowLayout TDTaskCell::rowLayout(const QStyleOptionViewItem& option, const QModelIndex& index,
                                      bool measuring) const {
    const TDTask* task = taskForIndex(index);
    return p_rowLayout(option, task, TDTaskRowFacts::fromTask(task), measuring);
}

TDTaskRowLayout TDTaskCell::p_rowLayout(const QStyleOptionViewItem& option, const TDTask* task,
                                        const TDTaskRowFacts& facts, bool measuring) const {
    TDTaskRowLayoutInput input;
    input.rowRect = QRectF(option.rect);
    // Measuring lifts the height to the largest double, so the layout's height comes from its
    // content rather than from the option's current rect.
    if (measuring) input.rowRect.setHeight(std::numeric_limits<double>::max());
    input.title = TDAttributedTitle(facts, p_titleContext(option), true);
    const bool expanded = p_isNoteExpanded(task);
    // Expanded rows lay out the full notes, the others the summary.
    input.noteText = expanded ? facts.notes : facts.notesSummary;
    input.noteExpanded = expanded;
    input.noteFont = noteFont();
    // Only expanded notes get a height function; it holds on to the shared notes document so the
    // layout can ask its height at whatever width it settles on. With no document,
    // expandedNoteHeight stays unset.
    if (expanded)
        if (std::shared_ptr<TDNoteTextDrawing::Notes> notes =
                m_noteDrawing.notesDocument(task, input.noteFont))
            input.expandedNoteHeight = [this, notes](qreal width) {
                return m_noteDrawing.height(*notes, width);
            };
    input.drawCheckbox = m_drawCheckbox;
    input.insideOutline = m_insideOutline;
    // The cache is mutable, which lets this const method store layouts in it.
    return m_layouts.layOut(task, input);
}

void TDTaskCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    // The base item panel (selection, hover) is drawn first with the text cleared, so the style
    // never draws display text under the cell's own title.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    const TDTask* task = taskForIndex(index);
    // A row without a task keeps only that panel.
    if (!task) return;
    const TDTaskRowFacts facts = TDTaskRowFacts::fromTask(task);
    const TDTaskRowLayout layout = p_rowLayout(option, task, facts, false);
    // The clip, pen and font set below are undone by the matching restore at the end.
    painter->save();
    // Within what the view paints: of a row taller than the view only the part in sight is drawn. Alone,
    // the task draws within what its view shows, which may reach below the cell (a title's descenders).
    if (m_insideOutline)
        painter->setClipRect(option.rect, painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // The clip's bounding rect goes to the note drawing, so expanded notes draw only what is in
    // sight.
    const QRectF visible = painter->clipBoundingRect();
    if (!layout.checkboxFrame.isEmpty()) {
        // Hover comes from the outline's tracking when set; otherwise from the view's mouse-over
        // state for the whole row.
        const bool pointerOver = m_tracking ? m_tracking->isOver(index, TDTrackingArea::Checkbox)
                                            : option.state.testFlag(QStyle::State_MouseOver);
        // The box looks held only while the left button is still down and the press was recorded
        // on this index.
        const bool held = m_pressedIndex == index && QApplication::mouseButtons().testFlag(Qt::LeftButton);
        TDTaskCheckboxCell::draw(*painter, layout.checkboxFrame,
                                 TDTaskCheckboxLookFor(facts.checkboxState, facts.recurring, pointerOver,
                                                       option.state.testFlag(QStyle::State_Active), held));
    }
    // Past-due, due-soon and past-start titles carry no colour of their own: they take the text colour,
    // never a pen the host view left behind.
    painter->setPen(cell.palette.color(QPalette::Text));
    layout.titleLayout->draw(*painter, layout.titleFrame.topLeft());
    // The editing query may be unset; the first test keeps an empty function from being called.
    if (m_isEditing && m_isEditing(task)) {
        const QRectF rule = TDTitleSeparatorRect(layout);
        if (!rule.isEmpty()) {
            // Fades out toward the right end of the title.
            QLinearGradient fade(rule.topLeft(), rule.topRight());
            // The same translucent black at 0 and 0.7, so only the last 30% of the rule fades to
            // transparent.
            fade.setColorAt(0.0, QColor(0, 0, 0, 77));
            fade.setColorAt(0.7, QColor(0, 0, 0, 77));
            fade.setColorAt(1.0, Qt::transparent);
            painter->fillRect(rule, fade);
        }
    }
    if (!layout.noteFrame.isEmpty()) {
        const QFont font = noteFont();
        painter->setFont(font);
        painter->setPen(kNoteTextColor);
        const QString notes = p_isNoteExpanded(task) ? facts.notes : facts.notesSummary;
        const int flags = Qt::AlignLeft | Qt::AlignTop;
        const std::shared_ptr<TDNoteTextDrawing::Notes> document =
            p_isNoteExpanded(task) ? m_noteDrawing.notesDocument(task, font) : nullptr;
        // An expanded note with a document goes through the note drawing, an expanded note without
        // one is word-wrapped plain text, and a summary is simplified to one line and elided on
        // the right, ending in an ellipsis when wider than the frame.
        if (document)
            m_noteDrawing.draw(*painter, *document, layout.noteFrame, visible, kNoteTextColor);
        else if (p_isNoteExpanded(task))
            painter->drawText(layout.noteFrame, flags | Qt::TextWordWrap, notes);
        else
            painter->drawText(
                layout.noteFrame, flags | Qt::TextSingleLine,
                QFontMetricsF(font).elidedText(notes.simplified(), Qt::ElideRight, layout.noteFrame.width()));
    }
    painter->restore();
}

QSize TDTaskCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // An index without a task gets the base delegate's size.
    if (!taskForIndex(index)) return QStyledItemDelegate::sizeHint(option, index);
    // Asked for its size the cell may get no frame: it is as wide as its column.
    QStyleOptionViewItem sized = option;
    // In a tree the width is the column's; for the column shown first, one indentation per
    // ancestor comes off, plus one when the root is decorated. E.g. depth 2, indentation 20,
    // decorated root: 20 × 3 = 60 points less.
    if (const auto* tree = qobject_cast<const QTreeView*>(option.widget)) {
        sized.rect.setWidth(tree->columnWidth(index.column()));
        if (index.column() == tree->header()->logicalIndex(0)) {
            int depth = 0;
            for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++depth;
            sized.rect.setWidth(sized.rect.width() -
                                tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0)));
        }
    }
    const TDTaskRowLayout layout = rowLayout(sized, index, true);
    // The width stays the option's; only the height comes from the layout, rounded up so no
    // fraction of a line is cut.
    return QSize(option.rect.width(), int(std::ceil(layout.height)));
}

bool TDTaskCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    TDTask* task = taskForIndex(index);
    if (!task) return QStyledItemDelegate::editorEvent(event, model, option, index);
    const TDTaskRowLayout layout = rowLayout(option, index);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press or double click inside the checkbox is taken; anything else falls
            // through to return false.
            if (mouse->button() != Qt::LeftButton ||
                TDHitTestTaskRow(layout, mouse->position()) != TDTaskRowHit::Checkbox)
                break;
            // The press is recorded and reported as handled by the cell.
            m_pressedIndex = index;
            m_pressedPoint = mouse->position();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release whose press was not recorded on this index is left to the view.
            if (m_pressedIndex != index) break;
            // The record is cleared before deciding, so one press yields at most one command.
            m_pressedIndex = QPersistentModelIndex();
            // The command depends on both the press and release points and on the task's facts; a
            // None result still consumes the release.
            switch (TDCheckboxCommandForClick(layout, m_pressedPoint, mouse->position(),
                                              TDTaskRowFacts::fromTask(task))) {
                case TDCheckboxCommand::ToggleCompletion:
                    Q_EMIT toggleCompletionRequested(task);
                    break;
                case TDCheckboxCommand::ToggleCancellation:
                    Q_EMIT toggleCancellationRequested(task);
                    break;
                case TDCheckboxCommand::None:
                    break;
            }
            return true;
        }
        default:
            break;
    }
    // The row's check state is there for screen readers: the checkbox is this cell's own, never the
    // item view's default one.
    return false;
}

bool TDTaskCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                           const QModelIndex& index) {
    const TDTask* task = taskForIndex(index);
    // Only tooltip events on task rows are answered here.
    if (!task || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip =
        TDTaskRowToolTip(rowLayout(option, index), event->pos(), TDTaskRowFacts::fromTask(task), noteFont());
    // An empty tip hides any tooltip still shown and leaves the event unhandled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

void TDTaskCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    if (!taskForIndex(index)) return QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    const TDTaskRowLayout layout = rowLayout(option, index);
    // The editor covers only the title frame, cut to the cell so it never spills into neighbouring
    // rows.
    editor->setGeometry(layout.titleFrame.toAlignedRect().intersected(option.rect));
}
