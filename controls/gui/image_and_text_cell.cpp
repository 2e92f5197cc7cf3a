/*
 * Lays out a table cell as an optional image slot followed by a title, and uses that one layout
 * for painting, sizing, hit testing, the expansion frame and the editor's place. layoutForFrame
 * alone computes these rectangles, so changing its constants moves all of them together. paint
 * lets the style draw the row's panel, then draws the icon in a mode taken from the cell's state
 * and the elided title. The editor loses its frame if it is a line edit, gets the application's
 * field colours and is filled only once, which a dynamic property records.
 */
#include "controls/gui/image_and_text_cell.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal kImageInset = 3.0;
constexpr qreal kTitleGap = 6.0;
constexpr qreal kTitleNarrowing = 7.0;
constexpr qreal kTitleVerticalInset = 3.0;
constexpr int kMinimumHeight = 20;
// Dynamic property set on an editor once it has been filled.
const char* const kFilledProperty = "TDImageAndTextCellFilled";

bool hasImage(const QStyleOptionViewItem& option) {
    return !option.icon.isNull();
}

}  // namespace

// The image slot starts 3 points in and is as wide as the frame's height minus 4. Example: frame
// at x 0, 100 by 20: image (3, 0, 16, 20), title (22, 0, 77, 20), then 3 off top and bottom gives
// (22, 3, 77, 14).
TDImageAndTextCell::Layout TDImageAndTextCell::layoutForFrame(const QRectF& frame, bool withImage) {
    Layout layout;
    layout.titleRect = frame;
    if (withImage) {
        const qreal slice = frame.height() - 4.0;
        layout.imageRect = QRectF(frame.x() + kImageInset, frame.y(), slice, frame.height());
        layout.titleRect = QRectF(frame.x() + slice + kTitleGap, frame.y(),
                                  frame.width() - slice - kTitleNarrowing, frame.height());
    }
    layout.titleRect.adjust(0, kTitleVerticalInset, 0, -kTitleVerticalInset);
    return layout;
}

TDImageAndTextCell::HitResult TDImageAndTextCell::hitTest(const QPointF& point, const QRectF& frame,
                                                          bool withImage) {
    // Only points in the trimmed title rectangle count as editable text; the image and the bands
    // above and below the title are content.
    return layoutForFrame(frame, withImage).titleRect.contains(point) ? EditableTextArea : ContentArea;
}

// Empty when the text fits; otherwise the title's rectangle widened to the rounded-up text width
// plus 2. Example: title 77 wide, text 90.3: 91 > 77, so the frame is 93 wide.
QRectF TDImageAndTextCell::expansionFrame(const QRectF& frame, bool withImage, qreal textWidth) {
    const QRectF title = layoutForFrame(frame, withImage).titleRect;
    const qreal width = std::ceil(textWidth);
    if (width <= title.width()) return {};
    return QRectF(title.x(), title.y(), width + 2.0, title.height());
}

void TDImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    // Falls back to the application's style when the option carries no widget.
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style draws only the item panel; icon and text are drawn below so that they follow
    // layoutForFrame.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);

    const Layout layout = layoutForFrame(cell.rect, hasImage(cell));
    const bool selected = cell.state.testFlag(QStyle::State_Selected);
    const bool enabled = cell.state.testFlag(QStyle::State_Enabled);
    if (hasImage(cell)) {
        // Disabled wins over selected.
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Selected : QIcon::Normal;
        cell.icon.paint(painter, layout.imageRect.toAlignedRect(), Qt::AlignCenter, mode);
    }
    painter->save();
    painter->setFont(cell.font);
    const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // Cut to the title's width, truncated to whole points, and ended with an ellipsis when it does
    // not fit.
    const QString text =
        cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, int(layout.titleRect.width()));
    painter->drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize TDImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // At least 20 high: the font's height plus 3 above and below, so a 16-pixel font gives 22.
    const int height = qMax(kMinimumHeight, cell.fontMetrics.height() + 2 * int(kTitleVerticalInset));
    int width = cell.fontMetrics.horizontalAdvance(cell.text) + 2;
    // With an image, adds the slot's width (height - 4) and the 7 that layoutForFrame takes off
    // the title, so the text fits its title rectangle exactly.
    if (hasImage(cell)) width += (height - 4) + int(kTitleNarrowing);
    return QSize(width, height);
}

QWidget* TDImageAndTextCell::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // The base delegate makes the editor that fits the index's data; only a QLineEdit has its
    // frame turned off.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The editor sits in the text's own narrow frame.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setFrame(false);
    // A view may draw its rows' selection itself (a clear highlight under white text); the field's
    // selection takes the colours that go with the field's own base.
    const QPalette field = QApplication::palette(editor);
    QPalette colors = editor->palette();
    // All three colour groups, so the editor looks the same whether its window is active or not.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colors.setColor(group, QPalette::Base, field.color(group, QPalette::Base));
        colors.setColor(group, QPalette::Text, field.color(group, QPalette::Text));
        colors.setColor(group, QPalette::Highlight, field.color(group, QPalette::Highlight));
        colors.setColor(group, QPalette::HighlightedText, field.color(group, QPalette::HighlightedText));
    }
    editor->setPalette(colors);
    return editor;
}

void TDImageAndTextCell::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The view fills an open editor again at every change of its row (a count shown while Alt is
    // held, a new image), which would throw away the selection and what was typed.
    if (editor->property(kFilledProperty).toBool()) return;
    QStyledItemDelegate::setEditorData(editor, index);
    // The mark is stored on this editor object only; the editor for the next edit starts unmarked
    // and is filled once.
    editor->setProperty(kFilledProperty, true);
}

void TDImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The editor covers exactly the title rectangle, the same one that hitTest treats as editable
    // text.
    editor->setGeometry(layoutForFrame(cell.rect, hasImage(cell)).titleRect.toAlignedRect());
}
