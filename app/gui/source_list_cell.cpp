/*
 * Draws, sizes and handles clicks for one row of the source list, reading the row's image name,
 * item count, check state, header and highlight flags from the model through its roles. Painting,
 * editor placement and checkbox hit-testing all compute the same Layout through p_layout, so they
 * agree on where the badge, checkbox, image and title sit. layoutForFrame starts from the
 * image-and-text cell's split of the frame, cuts the title back for a badge, then moves it right
 * for a checkbox.
 */
#include "app/gui/source_list_cell.h"

#include "app/source_list_model.h"
#include "controls/gui/checkbox_button_cell.h"
#include "controls/gui/colored_checkbox_button_cell.h"
#include "controls/gui/group_images.h"
#include "controls/outline_item_roles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Callers test the result with isNull to decide whether the row has an image at all.
const QPixmap& imageFor(const QModelIndex& index) {
    return group_images::imageNamed(index.data(TDSourceListModel::ImageNameRole).toString());
}

// A row that gives no count converts to 0, which every caller reads as no badge.
qint64 countFor(const QModelIndex& index) {
    return index.data(TDSourceListModel::ItemCountRole).toLongLong();
}

// Any value for the check role counts, whatever the state; toggling in editorEvent also needs the
// item to be user-checkable.
bool hasCheckbox(const QModelIndex& index) {
    return index.data(Qt::CheckStateRole).isValid();
}

}  // namespace

TDSourceListCell::Layout TDSourceListCell::layoutForFrame(const QRectF& frame, bool hasImage, qint64 count,
                                                          const QFont& badgeFont, bool withCheckbox) {
    const TDImageAndTextCell::Layout base = TDImageAndTextCell::layoutForFrame(frame, hasImage);
    Layout layout{base.imageRect, base.titleRect, {}, {}};
    // The badge sits 3 points in from the right and is centred with floor: a 20-high frame at y 0
    // with a 14-high badge puts it at y 3. The title's right edge then stops at the badge, but
    // never left of its own left edge, so its width never goes negative.
    if (count > 0) {
        const QSizeF badge = TDItemCountCell::cellSize(count, badgeFont, kBadgeHeight);
        layout.countRect = QRectF(frame.right() - (badge.width() + 3.0),
                                  frame.y() + std::floor((frame.height() - badge.height()) / 2.0),
                                  badge.width(), badge.height());
        layout.titleRect.setRight(qMax(layout.titleRect.left(), layout.countRect.left()));
    }
    if (withCheckbox) {
        // The small box of a 20-point row: moved in by 4, up by 2 and 4 narrower than its natural size.
        const QRectF natural = TDCheckboxButtonCell::checkboxRect(frame);
        layout.checkboxRect = QRectF(frame.x() + 4.0, layout.titleRect.y() - 2.0, natural.width() - 4.0,
                                     natural.height() - 4.0);
        // The shift is the box's right edge measured from the frame's left: a natural box 18 wide
        // becomes 14 wide at x+4, giving a shift of 18. The image and title move right by that
        // much and the title narrows by the same amount, so its right edge stays where the badge
        // cut it.
        const qreal shift = layout.checkboxRect.right() - frame.x();
        if (!layout.imageRect.isEmpty()) layout.imageRect.translate(shift, 0);
        layout.titleRect.translate(shift, 0);
        layout.titleRect.setWidth(qMax(0.0, layout.titleRect.width() - shift));
    }
    return layout;
}

// The editor also takes the badge's room, giving the typed name more width; without a badge it is
// just the title.
QRectF TDSourceListCell::titleRectForEditing(const Layout& layout) {
    QRectF rect = layout.titleRect;
    if (!layout.countRect.isEmpty()) rect.setRight(layout.countRect.right());
    return rect;
}

// A fixed family and pixel size, independent of the application font, so rows keep the 20-point
// height.
QFont TDSourceListCell::titleFont(bool bold) {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

QFont TDSourceListCell::headerFont() {
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// Whether a row has an image depends on its pixmap loading, not merely on the model naming one.
TDSourceListCell::Layout TDSourceListCell::p_layout(const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) const {
    return layoutForFrame(option.rect, !imageFor(index).isNull(), countFor(index),
                          TDItemCountCell::defaultFont(), hasCheckbox(index));
}

void TDSourceListCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const Layout layout = p_layout(option, index);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool header = index.data(TDSourceListModel::SectionHeaderRole).toBool();
    const QWidget* view = option.widget;
    const bool windowActive = view && view->window()->isActiveWindow();

    // Painting order is badge, checkbox, image, then title; save and restore keep the pen, font
    // and hints from leaking to other rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (const qint64 count = countFor(index); count > 0) {
        TDItemCountCell::Look look;
        look.highlighted = selected;
        look.windowIsMain = windowActive;
        look.viewHasFocus = view && view->hasFocus();
        TDItemCountCell::draw(*painter, layout.countRect, count, TDItemCountCell::defaultFont(), look);
    }
    if (!layout.checkboxRect.isEmpty()) {
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QVariant itemTint = index.data(TDOutlineCheckboxColorRole);
        // The item's own tint wins over the cell's; when neither is valid the plain checkbox is
        // drawn.
        const QColor tint = itemTint.isValid() ? itemTint.value<QColor>() : m_checkboxColor;
        if (tint.isValid())
            TDColoredCheckboxButtonCell::drawCheckbox(*painter, layout.checkboxRect, tint, on,
                                                      option.state.testFlag(QStyle::State_Enabled), selected);
        else
            TDCheckboxButtonCell::drawCheckbox(*painter, layout.checkboxRect, on,
                                               option.state.testFlag(QStyle::State_Enabled), selected);
    }
    if (const QPixmap& image = imageFor(index); !image.isNull()) {
        const qreal size = group_images::kImageSize;
        // The pixmap is centred on the image rect at its own size; drawing at a point does not
        // scale it.
        const QRectF target(layout.imageRect.center().x() - size / 2.0,
                            layout.imageRect.center().y() - size / 2.0, size, size);
        painter->drawPixmap(target.topLeft(), image);
    }

    const bool highlighted = index.data(TDSourceListModel::HighlightedRole).toBool();
    // Headers keep the header font even when selected; other rows turn bold when selected or
    // highlighted.
    const QFont font = header ? headerFont() : titleFont(selected || highlighted);
    // Eliding to the title's width keeps long names from running under the badge.
    const QString text = QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, layout.titleRect.width());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setFont(font);
    if (selected) {
        // White on the highlight, lifted by a soft dark shadow.
        painter->setPen(QColor(0, 0, 0, 110));
        // The shadow goes first so the white title is drawn over it.
        painter->drawText(layout.titleRect.translated(0, 1), flags, text);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(header ? headerColor() : QColor(0x1c, 0x1c, 0x1c));
    }
    painter->drawText(layout.titleRect, flags, text);
    painter->restore();
}

// The width is measured with the bold title font, the widest a row's title gets, plus 8, a square
// of row height for an image, and the badge with its 3-point gap; the height is always kRowHeight.
QSize TDSourceListCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool header = index.data(TDSourceListModel::SectionHeaderRole).toBool();
    const QFont font = header ? headerFont() : titleFont(true);
    qreal width = QFontMetricsF(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 8.0;
    if (!imageFor(index).isNull()) width += kRowHeight;
    if (const qint64 count = countFor(index); count > 0)
        width += TDItemCountCell::cellSize(count, TDItemCountCell::defaultFont(), kBadgeHeight).width() + 3.0;
    Q_UNUSED(option);
    return QSize(int(std::ceil(width)), kRowHeight);
}

void TDSourceListCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    // The editor reaches 2 further left and 1 further up and down than the title, and uses the
    // non-bold title font.
    editor->setGeometry(titleRectForEditing(p_layout(option, index)).toAlignedRect().adjusted(-2, -1, 0, 1));
    editor->setFont(titleFont(false));
}

bool TDSourceListCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A click inside the checkbox toggles it; every other click selects the row as usual.
    if (event->type() != QEvent::MouseButtonRelease || !hasCheckbox(index) ||
        !index.flags().testFlag(Qt::ItemIsUserCheckable))
        return TDImageAndTextCell::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the release is checked here; a release outside the box returns false so the view
    // handles it as an ordinary click. Inside, the state flips through the model, and the result
    // is whether the model accepted it.
    if (!p_layout(option, index).checkboxRect.contains(mouse->position())) return false;
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
