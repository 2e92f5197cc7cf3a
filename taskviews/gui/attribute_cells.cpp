/*
 * Paints and measures the task outline's text attribute cells. paint, preferredWidth and
 * updateEditorGeometry all go through cellFont and the virtual textRect, so measured widths and
 * editor placement match what is drawn. The list cell overrides textRect with a wider inset and
 * adds a tooltip for cut names. The model's dressing role picks both the font and the colour.
 */
#include "taskviews/gui/attribute_cells.h"

#include "foundation/constants.h"
#include "taskviews/attribute_cell_geometry.h"
#include "taskviews/due_date_color.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

// Text keeps clear of its column's edge, in line with the column's title and the sections' sums.
constexpr qreal kTextInset = 3;
constexpr qreal kListTextInset = 5;

// Past due or due soon asks for the bold column font. It falls back to the plain font, and that
// falls back to a default QFont.
QFont cellFont(int dressing) {
    const TDConstants& constants = TDConstants::shared();
    const QFont plain = constants.TDOtherColumnFont.value_or(QFont());
    const bool bold = TDCellDressings(dressing) & (TDCellDressing::PastDue | TDCellDressing::DueSoon);
    return TDTitleFonts::rowFont(bold ? constants.TDOtherColumnBoldFont.value_or(plain) : plain);
}

}  // namespace

QColor TDTasksViewTextFieldCell::textColor(int dressing, const QPalette& palette, bool selected) {
    const TDCellDressings flags(dressing);
    // The checks run in order, so past due wins over due soon, and both win over done or
    // calculated. A done task that is past due still gets the past-due colour.
    if (flags & TDCellDressing::PastDue) return TDDueDateColor(TDDueState::PastDue, palette);
    if (flags & TDCellDressing::DueSoon) return TDDueDateColor(TDDueState::DueSoon, palette);
    if (flags & (TDCellDressing::Done | TDCellDressing::Calculated))
        return QColor::fromRgbF(0.45f, 0.45f, 0.45f);
    // Undressed text is black, slightly translucent unless the row is selected.
    return QColor::fromRgbF(0, 0, 0, selected ? 1.0f : 0.847059f);
}

void TDTasksViewTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The text is cleared so the style draws only the background and selection. The text is then
    // drawn here with the dressing's font and colour.
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (text.isEmpty()) return;
    const int dressing = index.data(TDTaskTreeModel::DressingRole).toInt();
    const QFont font = cellFont(dressing);
    const QRectF rect = textRect(QRectF(option.rect));
    painter->save();
    painter->setFont(font);
    painter->setPen(textColor(dressing, cell.palette, cell.state.testFlag(QStyle::State_Selected)));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}

void TDTasksViewTextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const {
    QRectF rect = textRect(QRectF(option.rect));
    // The editor starts at the text's top and is no taller than its size hint.
    rect.setHeight(qMin(rect.height(), qreal(editor->sizeHint().height())));
    editor->setGeometry(rect.toAlignedRect());
}

int TDTasksViewTextFieldCell::preferredWidth(const QModelIndex& index) const {
    const QString text = displayText(index.data(Qt::DisplayRole), QLocale());
    if (text.isEmpty()) return 0;
    const qreal advance =
        QFontMetricsF(cellFont(index.data(TDTaskTreeModel::DressingRole).toInt())).horizontalAdvance(text);
    // What the text's rectangle leaves of the frame, on both sides.
    const QRectF frame(0, 0, 1000, 100);
    // The frame's width minus the text rectangle's width is the horizontal inset. For example, an
    // inset of 3 and an advance of 57.2 give ceil(60.2), which is 61.
    return int(std::ceil(advance + frame.width() - textRect(frame).width()));
}

QRectF TDTasksViewTextFieldCell::textRect(const QRectF& frame) const {
    return TDAttributeCellTextRect(frame).adjusted(kTextInset, 0, 0, 0);
}

QRectF TDTasksViewListCell::textRect(const QRectF& frame) const {
    return TDListCellTitleRect(frame).adjusted(kListTextInset, 0, 0, 0);
}

bool TDTasksViewListCell::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString text = index.data(Qt::DisplayRole).toString();
    // The text is measured in the undressed font.
    const QFontMetricsF metrics(cellFont(0));
    const QRectF expansion = TDListCellExpansionFrame(QRectF(option.rect).adjusted(kListTextInset, 0, 0, 0),
                                                      metrics.horizontalAdvance(text), metrics.height());
    // Only a tooltip event over a cut name, shown by a non-null expansion frame, gets the tooltip.
    // Any other case hides the tooltip and leaves the event unhandled.
    if (event->type() != QEvent::ToolTip || expansion.isNull()) {
        QToolTip::hideText();
        return false;
    }
    // The tooltip stays up while the pointer remains inside the expansion rectangle.
    QToolTip::showText(event->globalPos(), text, view, expansion.toAlignedRect());
    return true;
}
