/*
 * A combo box that can fit its width to its current item. A change of current item runs
 * p_currentIndexChanged, which resizes the button and, with autoResizesSuperview, widens the
 * container leftward. sizeHint and minimumSizeHint report the same width, so a layout keeps what
 * sizeToFitCurrentItem set. The keys TDPressesFocusedControl accepts, except Space, open the menu
 * at once.
 */
#include "controls/gui/pop_up_button.h"

#include "controls/gui/keyboard_focus.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>

namespace {

// Room for the arrow and the margins beside the title.
constexpr int kTitlePadding = 25 - 2;
constexpr int kIconGap = 3;
// Width changes this small leave the container alone.
constexpr int kSuperviewResizeThreshold = 1;

}  // namespace

TDPopUpButton::TDPopUpButton(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, &TDPopUpButton::p_currentIndexChanged);
}

void TDPopUpButton::keyPressEvent(QKeyEvent* event) {
    // Space is left to QComboBox, and an editable box keeps its keys for its text.
    if (TDPressesFocusedControl(*event) && event->key() != Qt::Key_Space && !isEditable()) {
        event->accept();
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDPopUpButton::setAutoResizes(bool autoResizes) {
    m_autoResizes = autoResizes;
    updateGeometry();
}

void TDPopUpButton::setTextColor(const QColor& color) {
    m_textColor = color;
    QPalette colors = palette();
    if (color.isValid()) {
        colors.setColor(QPalette::ButtonText, color);
        colors.setColor(QPalette::Text, color);
    } else {
        // An invalid colour puts a default palette in place of the button's own.
        colors = QPalette();
    }
    setPalette(colors);
}

bool TDPopUpButton::isSeparatorAtIndex(int index) const {
    // The role QComboBox::insertSeparator marks its separators with.
    return itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void TDPopUpButton::selectItemAtIndex(int index) {
    // A separator at index 3 selects 4; -1 passes straight on and clears the choice.
    if (index >= 0 && isSeparatorAtIndex(index)) ++index;
    setCurrentIndex(index);
}

int TDPopUpButton::widthForCurrentItem() const {
    // 0 tells callers to keep the width they have.
    if (currentIndex() < 0 || currentText().isEmpty()) return 0;
    const QRectF title =
        QFontMetricsF(font()).boundingRect(QRectF(0, 0, 1e100, 1e100), Qt::AlignLeft, currentText());
    int contentWidth = int(std::ceil(title.width()));
    if (!itemIcon(currentIndex()).isNull()) contentWidth += iconSize().width() + kIconGap;
    // At least what the style needs around the title for its frame and arrow, so the title is never cut.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize styled = style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                   QSize(contentWidth, fontMetrics().height()), this);
    // A 60.3-point title rounds up to 61 and, without an icon, asks for 84, unless the style's own
    // size is wider.
    return qMax(contentWidth + kTitlePadding, styled.width());
}

void TDPopUpButton::sizeToFitCurrentItem() {
    const int width = widthForCurrentItem();
    if (width <= 0) return;
    resize(width, height());
    updateGeometry();
}

QSize TDPopUpButton::sizeHint() const {
    QSize size = QComboBox::sizeHint();
    if (m_autoResizes && widthForCurrentItem() > 0) size.setWidth(widthForCurrentItem());
    return size;
}

QSize TDPopUpButton::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    if (m_autoResizes && widthForCurrentItem() > 0) size.setWidth(widthForCurrentItem());
    return size;
}

void TDPopUpButton::p_currentIndexChanged() {
    if (!m_autoResizes) return;
    const int oldWidth = width();
    sizeToFitCurrentItem();
    // Growing from 80 to 100 points makes the change 20. Siblings right of the button move 20
    // right, and the container moves 20 left and widens by 20, so its right edge and those
    // siblings stay put on screen.
    const int change = width() - oldWidth;
    QWidget* container = parentWidget();
    if (!m_autoResizesSuperview || !container || std::abs(change) <= kSuperviewResizeThreshold) return;
    // The container grows at its left edge; what stands right of the button keeps its place on screen.
    const QRect frame = container->geometry();
    const int buttonX = x();
    for (QObject* child : container->children()) {
        auto* sibling = qobject_cast<QWidget*>(child);
        if (sibling && sibling->x() > buttonX) sibling->move(sibling->x() + change, sibling->y());
    }
    container->setGeometry(frame.x() - change, frame.y(), frame.width() + change, frame.height());
}
