/*
 * Checks the outline cells and bar controls in two ways: pure layout helpers of the text field and
 * image-and-text cells against fixed rectangles, and live widgets driven through QTest and judged
 * by their geometry, focus or painted pixels. Tests that send keys first wait for an active
 * window, since keyboard input reaches only a focused widget in an active window. The last test
 * puts a dark bar with a pop-up button and search field above an outline that has one cell
 * delegate per column, then saves a grab of the window to the screenshot folder.
 */
#include "controls/gui/checkbox_button_cell.h"
#include "controls/gui/colored_checkbox_button_cell.h"
#include "controls/gui/dark_search_field.h"
#include "controls/gui/extended_outline_view.h"
#include "controls/gui/image_and_text_cell.h"
#include "controls/gui/key_window_based_color.h"
#include "controls/gui/pop_up_button.h"
#include "controls/gui/text_field_cell.h"
#include "controls/outline_item_roles.h"

#include <QAbstractItemView>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Frame 10,20,100,30 with text 50.5 by 15.3. For Center the frame's middle is y 35, so the text
// runs 35 ± 7.65, and the aligned rectangle is 27..43, a height of 16.
TEST(TextFieldCell, TextFrameByVerticalAlignment) {
    const QRectF frame(10, 20, 100, 30);
    const QSizeF text(50.5, 15.3);
    const struct {
        int alignment;
        QRectF expected;
    } cases[] = {
        {TDTextFieldCell::Top, QRectF(10, 23, 100, 30)},     // moved down 3, not made whole
        {TDTextFieldCell::Center, QRectF(10, 27, 51, 16)},   // 27.35 ... 42.65, made whole
        {TDTextFieldCell::Bottom, QRectF(10, 31, 100, 16)},  // 3 above the bottom: 31.7 ... 47
        {7, QRectF(10, 31, 100, 16)},                        // any other value is bottom
    };
    // Streaming the alignment names the failing case in the report.
    for (const auto& entry : cases)
        EXPECT_EQ(TDTextFieldCell::textFrame(frame, entry.alignment, text), entry.expected)
            << entry.alignment;
}

// In a 200 by 20 frame the image gets a 16-wide slice from x 3. The title starts at 22 (3 + 16 +
// 3), is 177 wide so it ends at 199, and is inset 3 top and bottom, giving a height of 14.
TEST(ImageAndTextCell, ImageSliceBesideAnInsetTitle) {
    const QRectF frame(0, 0, 200, 20);
    const TDImageAndTextCell::Layout withImage = TDImageAndTextCell::layoutForFrame(frame, true);
    EXPECT_EQ(withImage.imageRect, QRectF(3, 0, 16, 20));
    EXPECT_EQ(withImage.titleRect, QRectF(22, 3, 200 - 16 - 7, 14));
    const TDImageAndTextCell::Layout without = TDImageAndTextCell::layoutForFrame(frame, false);
    EXPECT_TRUE(without.imageRect.isEmpty());
    EXPECT_EQ(without.titleRect, QRectF(0, 3, 200, 14));

    // x 30 falls inside the title rectangle (22..199), while x 8 falls in the image slice at
    // 3..19.
    EXPECT_EQ(TDImageAndTextCell::hitTest(QPointF(30, 10), frame, true),
              TDImageAndTextCell::EditableTextArea);
    EXPECT_EQ(TDImageAndTextCell::hitTest(QPointF(8, 10), frame, true), TDImageAndTextCell::ContentArea);
    // A text 100.2 wide fits in the 177-wide title, so there is no expansion frame; a text 300.2
    // wide does not, and the frame widens to 303.
    EXPECT_TRUE(TDImageAndTextCell::expansionFrame(frame, true, 100.2).isEmpty());
    EXPECT_EQ(TDImageAndTextCell::expansionFrame(frame, true, 300.2), QRectF(22, 3, 303, 14));
}

// The container starts at x 100 with width 300, and the button starts at x 60 with width 80.
// Labels sit on either side of the button, and the long third item comes after a separator at
// index 2.
TEST(PopUpButton, SeparatorPassesTheSelectionOnAndTheContainerGrowsLeftward) {
    QWidget container;
    container.setGeometry(100, 10, 300, 30);
    auto* left = new QLabel(QStringLiteral("Show:"), &container);
    left->move(0, 5);
    auto* button = new TDPopUpButton(&container);
    button->setGeometry(60, 0, 80, 26);
    auto* right = new QLabel(QStringLiteral("tasks"), &container);
    right->move(200, 5);
    button->addItems({QStringLiteral("All"), QStringLiteral("Alm")});
    button->insertSeparator(2);
    button->addItem(QStringLiteral("Everything not yet completed"));
    button->setAutoResizes(true);
    button->setAutoResizesSuperview(true);

    // Selecting the separator passes the selection to index 3, the long item. The button then
    // resizes to that item's width and widens its container by the same amount.
    button->selectItemAtIndex(2);  // the separator
    EXPECT_EQ(button->currentIndex(), 3);
    const int grown = button->width() - 80;
    EXPECT_EQ(button->width(), button->widthForCurrentItem());
    // Without real growth, the geometry checks below would pass even if no resize took place.
    ASSERT_GT(grown, 1);
    // The container keeps its right edge and grows leftward. Widgets right of the button shift by
    // the growth, while the label and button on the left keep their x.
    EXPECT_EQ(container.geometry(), QRect(100 - grown, 10, 300 + grown, 30));
    EXPECT_EQ(left->x(), 0);
    EXPECT_EQ(right->x(), 200 + grown);
    EXPECT_EQ(button->x(), 60);

    // Items of the same width change the button by less than a pixel: the container stays.
    button->addItem(QStringLiteral("Everything not yet completed"));
    const QRect before = container.geometry();
    button->selectItemAtIndex(4);
    EXPECT_EQ(container.geometry(), before);
}

TEST(CheckboxCells, DisabledCheckboxIsGreyAndTheMarkLeavesTheBox) {
    // With both flags false the title is a fixed 0.4 grey, whatever the palette.
    EXPECT_EQ(TDCheckboxButtonCell::titleColor(QPalette(), false, false), QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    QImage on(18, 18, QImage::Format_ARGB32_Premultiplied);
    on.fill(Qt::transparent);
    // `off` starts as the same blank transparent image; painting on either one detaches it from
    // the other.
    QImage off = on;
    {
        QPainter painter(&on);
        TDCheckboxButtonCell::drawCheckbox(painter, QRectF(0, 0, 18, 18), true, true, false);
    }
    {
        QPainter painter(&off);
        TDCheckboxButtonCell::drawCheckbox(painter, QRectF(0, 0, 18, 18), false, true, false);
    }
    // The outline's top-right corner is drawn only while the box is off; the mark crosses it when on.
    EXPECT_GT(qAlpha(off.pixel(4, 4)), 0);
    EXPECT_GT(qAlpha(on.pixel(4, 4)), 0);
    // Pixel 9,11 lies on the mark's path, so it is more opaque when the box is checked.
    EXPECT_GT(qAlpha(on.pixel(9, 11)), qAlpha(off.pixel(9, 11)));
}

// The box takes the item's colour; an item without one takes the cell's, which its owner sets.
TEST(CheckboxCells, TheColouredBoxTakesTheItemsColourElseTheCells) {
    QStandardItemModel model;
    auto* plain = new QStandardItem(QStringLiteral("plain"));
    plain->setCheckable(true);
    auto* tinted = new QStandardItem(QStringLiteral("tinted"));
    tinted->setCheckable(true);
    // Only the second row carries its own colour, in the outline's checkbox colour role.
    tinted->setData(QColor(40, 90, 220), TDOutlineCheckboxColorRole);
    model.appendRow(plain);
    model.appendRow(tinted);
    // Builds a fresh cell with the given colour and paints the row into a white 80 by 22 image. It
    // returns just the box's aligned rectangle, so the comparisons ignore the title text.
    const auto painted = [&](const QColor& cellColor, int row) {
        TDColoredCheckboxButtonCell cell;
        cell.setCheckboxColor(cellColor);
        EXPECT_EQ(cell.checkboxColor(), cellColor);
        QImage image(80, 22, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        cell.paint(&painter, option, model.index(row, 0));
        const QRect box = TDColoredCheckboxButtonCell::checkboxRect(QRectF(image.rect())).toAlignedRect();
        return image.copy(box);
    };
    const QColor red(220, 40, 40);
    const QColor green(40, 200, 60);
    const QImage redBox = painted(red, 0);
    // Row 0 has no colour of its own, so changing the cell's colour must change the box.
    EXPECT_NE(redBox, painted(green, 0)) << "an item without its own colour shows the cell's";
    // The box's middle pixel must lean red, which shows the cell's colour is actually used and not
    // just some colour.
    const QRgb middle = redBox.pixel(redBox.width() / 2, redBox.height() / 2);
    EXPECT_GT(qRed(middle), qGreen(middle));
    EXPECT_GT(qRed(middle), qBlue(middle));
    // Row 1's blue overrides the cell colour, so red and green cells paint the same box.
    EXPECT_EQ(painted(red, 1), painted(green, 1)) << "the item's own colour wins";
}

TEST(KeyWindowBasedColor, SourceListColorFollowsTheActiveWindow) {
    auto window = std::make_unique<QWidget>();
    const TDSourceListColor color(window.get());
    // Before the window is ever shown or activated, the colour is the inactive one.
    EXPECT_EQ(color.currentColor(), color.inactiveColor());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // While its window is active the colour is this blue-grey, 209,221,229.
    EXPECT_EQ(color.currentColor(), QColor::fromRgbF(209 / 255.0f, 221 / 255.0f, 229 / 255.0f));
    window->close();
    EXPECT_EQ(color.currentColor(), QColor::fromRgbF(232 / 255.0f, 232 / 255.0f, 232 / 255.0f));
    window.reset();
    // Once the window is destroyed the colour falls back to the inactive colour.
    EXPECT_EQ(color.currentColor(), color.inactiveColor());
}

TEST(PopUpButton, ReturnOpensItsMenuAsSpaceDoes) {
    QWidget window;
    auto* button = new TDPopUpButton(&window);
    button->addItems({QStringLiteral("all"), QStringLiteral("3")});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // Each key opens the popup, and hidePopup closes it again, so every key starts from a closed
    // menu.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(button, key);
        EXPECT_TRUE(button->view()->isVisible()) << QKeySequence(key).toString().toStdString();
        button->hidePopup();
    }
}

TEST(DarkSearchField, CancelClearsAndEscapeHandsTheFocusBack) {
    QWidget window;
    auto* outline = new QWidget(&window);
    outline->setFocusPolicy(Qt::StrongFocus);
    auto* field = new TDDarkSearchField(&window);
    // The outline is the widget that Escape hands focus back to.
    field->setInitialFocusWidget(outline);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus) << "Tab reaches the field as a click does";
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("milk"));
    // Typed text makes the cancel action appear; triggering it clears the field and hides the
    // action again.
    EXPECT_TRUE(field->cancelAction()->isVisible());
    field->cancelAction()->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->cancelAction()->isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(outline->hasFocus());
}

// A 32 by 32 pixmap at device pixel ratio 2 is 16 by 16 logical pixels. The rounded rectangle, 13
// by 11, is drawn in those logical units with a border 30% darker than its fill.
QIcon swatch(const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color.darker(130));
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2.5, 2.5);
    return QIcon(pixmap);
}

TEST(ControlsScreenshot, OutlineWithTheCells) {
    QWidget window;
    window.resize(560, 330);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(&window);
    bar->setAutoFillBackground(true);
    QPalette dark = bar->palette();
    dark.setColor(QPalette::Window, QColor(58, 62, 68));
    dark.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(dark);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 7, 10, 7);
    auto* show = new QLabel(QStringLiteral("Show"), bar);
    auto* popUp = new TDPopUpButton(bar);
    popUp->addItems({QStringLiteral("All tasks"), QStringLiteral("Open tasks")});
    popUp->setAutoResizes(true);
    auto* search = new TDDarkSearchField(bar);
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setText(QStringLiteral("report"));
    search->setFixedWidth(180);
    barLayout->addWidget(show);
    barLayout->addWidget(popUp);
    barLayout->addStretch();
    barLayout->addWidget(search);
    layout->addWidget(bar);

    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Group"), QStringLiteral("Calendar"),
                                     QStringLiteral("Done"), QStringLiteral("Note")});
    // Each row gives four items: a name with a swatch icon and its title in the persistent object
    // role, a coloured Sync checkbox, a plain checkbox, and a note. Passing selectable false
    // clears the name's selectable flag.
    const auto row = [](const QString& title, const QColor& color, bool calendar, bool done,
                        const QString& note, bool selectable = true) {
        auto* name = new QStandardItem(swatch(color), title);
        name->setData(title, TDOutlinePersistentObjectRole);
        if (!selectable) name->setFlags(name->flags() & ~Qt::ItemIsSelectable);
        auto* check = new QStandardItem(QStringLiteral("Sync"));
        check->setCheckable(true);
        check->setCheckState(calendar ? Qt::Checked : Qt::Unchecked);
        check->setData(color, TDOutlineCheckboxColorRole);
        auto* plain = new QStandardItem(done ? QStringLiteral("Archived") : QStringLiteral("Active"));
        plain->setCheckable(true);
        plain->setCheckState(done ? Qt::Checked : Qt::Unchecked);
        // Only the Errands row gets a disabled plain checkbox, so the screenshot shows that state.
        if (title == QLatin1String("Errands")) plain->setEnabled(false);
        return QList<QStandardItem*>{name, check, plain, new QStandardItem(note)};
    };
    // Lists is the only top-level row and the only unselectable one; every other row hangs under
    // it, and two more under Work.
    const QList<QStandardItem*> lists =
        row(QStringLiteral("Lists"), QColor(150, 150, 150), false, false, QString(), false);
    model.appendRow(lists);
    lists.first()->appendRow(
        row(QStringLiteral("Inbox"), QColor(80, 140, 220), true, false, QStringLiteral("3 new")));
    const QList<QStandardItem*> work =
        row(QStringLiteral("Work"), QColor(230, 150, 40), true, false, QStringLiteral("due Friday"));
    lists.first()->appendRow(work);
    work.first()->appendRow(
        row(QStringLiteral("Quarterly report"), QColor(220, 80, 70), false, true, QStringLiteral("sent")));
    work.first()->appendRow(row(QStringLiteral("Hiring"), QColor(120, 180, 90), true, false, QString()));
    lists.first()->appendRow(
        row(QStringLiteral("Errands"), QColor(160, 110, 200), false, false, QStringLiteral("weekend")));
    lists.first()->appendRow(row(QStringLiteral("Home"), QColor(70, 170, 170), true, true, QString()));

    auto* outline = new TDExtendedOutlineView(&window);
    outline->setModel(&model);
    TDImageAndTextCell imageAndText;
    TDColoredCheckboxButtonCell colored;
    TDCheckboxButtonCell checkbox;
    TDTextFieldCell text;
    text.setVerticalAlignment(TDTextFieldCell::Center);
    outline->setItemDelegateForColumn(0, &imageAndText);
    outline->setItemDelegateForColumn(1, &colored);
    outline->setItemDelegateForColumn(2, &checkbox);
    outline->setItemDelegateForColumn(3, &text);
    outline->setAlternatingRowColors(true);
    outline->setExpandedState(QVariant());
    layout->addWidget(outline);
    window.show();
    // Row heights and column widths are set only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    outline->noteHeightOfAllRowsChanged();
    // Autosizing covers the first three columns; the note column keeps its own width.
    for (int column = 0; column < 3; ++column) outline->autosizeColumn(column);
    // Work is selected so the screenshot shows a selected row.
    outline->selectItems({QPersistentModelIndex(work.first()->index())});
    ASSERT_EQ(outline->selectedItems().size(), 1);

    // The folder comes from a macro the build defines; mkpath creates it if it is missing.
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/controls_outline.png")));
}

}  // namespace
