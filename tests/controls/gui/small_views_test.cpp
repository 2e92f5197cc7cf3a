/*
 * Checks small custom widgets and item delegates by rendering them, by driving focus with
 * simulated keys and clicks, and by calling their static geometry and state helpers directly.
 * Widgets are grabbed to RGB32 images, and delegates are painted by hand onto a grey image through
 * a hand-built QStyleOptionViewItem, so no view is needed. The pixel helper scans a rectangle for
 * any colour that passes a test, which lets drawn text or a shadow be found without knowing
 * exactly where glyphs land. The window edge cell's expected colours are rebuilt from the colour
 * level helpers, so the test follows their rules instead of fixed RGB values.
 */
#include "controls/color_level_additions.h"
#include "controls/gui/dotted_line_view.h"
#include "controls/gui/first_responder_text_field.h"
#include "controls/gui/first_responder_view.h"
#include "controls/gui/label_with_shadow_cell.h"
#include "controls/gui/recessed_button_cell.h"
#include "controls/gui/separator_box.h"
#include "controls/gui/white_view.h"
#include "controls/gui/window_edge_button_cell.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// grab() renders offscreen and RGB32 drops alpha, so pixels compare equal to opaque QColors.
QImage renderSmallView(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The cell drawn on a grey ground of that size.
QImage paintSmallCell(const QStyledItemDelegate& cell, const QModelIndex& index, const QSize& size,
                      QStyle::State state = QStyle::State_Enabled) {
    // A mid-grey ground of 128 makes any drawn pixel, lighter or darker, stand out, and it is the
    // colour later checks expect outside a shape.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    // The option is filled by hand as a view would fill it; Text is forced to black so the
    // dark-pixel tests find the text whatever the platform palette is.
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    option.palette.setColor(QPalette::Text, Qt::black);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    cell.paint(&painter, option, index);
    return image;
}

// QRect's right() and bottom() are inclusive, so the loops cover exactly the rectangle; the scan
// stops at the first matching pixel.
bool anySmallViewPixel(const QImage& image, const QRect& area,
                       const std::function<bool(const QColor&)>& test) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y))) return true;
    return false;
}

TEST(PlainDrawnViews, SeparatorWhiteAndDottedLinePaintTheirRows) {
    TDSeparatorBox separator;
    separator.resize(30, 10);
    separator.setAutoFillBackground(true);
    separator.setPalette(QPalette(Qt::white));
    const QImage line = renderSmallView(separator);
    // One dark row, 2 above the bottom edge.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(line.pixelColor(15, y), y == 7 ? QColor(64, 64, 64) : QColor(Qt::white)) << y;

    TDWhiteView white;
    white.resize(8, 8);
    EXPECT_EQ(renderSmallView(white).pixelColor(4, 4), QColor(Qt::white));

    TDDottedLineView dots;
    dots.resize(1, 7);
    dots.setAutoFillBackground(true);
    dots.setPalette(QPalette(Qt::black));
    const QImage dotted = renderSmallView(dots);
    // In a 7-high view the light grey dots fall on rows 0, 2, 4 and 6, with the black ground
    // between them.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(dotted.pixelColor(0, y) == QColor(Qt::lightGray), y % 2 == 0) << y;
    // Only part of it repainted: the rows stay where they were.
    const struct {
        int y;
        int height;
        bool dot;
    } rows[] = {{6, 7, true}, {5, 7, false}, {5, 6, true}, {0, 6, false}, {-1, 6, false}, {6, 6, false}};
    // Dots are counted from the bottom row of the full height: row 6 of 7 and row 5 of 6 are dots,
    // while row 5 of 7 and row 0 of 6 are not; rows -1 and 6 of 6 lie outside and are not dots.
    for (const auto& row : rows) EXPECT_EQ(TDDottedLineView::isDotRow(row.y, row.height), row.dot) << row.y;
}

// Tab passes over both; a click gives the view the keyboard, while the field hands it to the window's
// initial focus widget and starts no editing.
TEST(FirstResponderViews, TabPassesOverThemAndAClickOnTheFieldFocusesTheInitialWidget) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* initial = new QLineEdit(&window);
    auto* view = new TDFirstResponderView(&window);
    view->setTag(-7);
    view->setMinimumHeight(20);
    auto* field = new TDFirstResponderTextField(&window);
    field->setText(QStringLiteral("Repeats every week"));
    field->setInitialFocusWidget(initial);
    auto* last = new QLineEdit(&window);
    for (QWidget* widget : {static_cast<QWidget*>(initial), static_cast<QWidget*>(view),
                            static_cast<QWidget*>(field), static_cast<QWidget*>(last)})
        layout->addWidget(widget);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The tag is returned as given, negative values included.
    EXPECT_EQ(view->tag(), -7);

    initial->setFocus();
    QTest::keyClick(initial, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    QTest::keyClick(last, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(initial->hasFocus());

    QTest::mouseClick(view, Qt::LeftButton);
    EXPECT_TRUE(view->hasFocus());

    last->setFocus();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
    // A click and then a double-click in the field: neither gives it focus or selects text, and
    // focus ends on the initial widget, not on last, which held it before.
    QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
    EXPECT_TRUE(initial->hasFocus());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
    // Typed keys go to whichever widget has focus; "x" lands in initial, and the field's text is
    // unchanged.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(field->text(), QStringLiteral("Repeats every week"));
    EXPECT_EQ(initial->text(), QStringLiteral("x"));

    // It still takes the keyboard when given it.
    field->setFocus();
    // Only a click is turned away; setFocus still gives the field the keyboard.
    EXPECT_TRUE(field->hasFocus());
}

TEST(RecessedButtonCell, TheAlternateTitleOnlyWhilePointedAtAndPressedOrOn) {
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Week"));
    // The alternate title lives under the cell's own role, beside the normal display text "Week".
    item->setData(QStringLiteral("WEEK"), TDRecessedButtonCell::AlternateTitleRole);
    model.appendRow(item);
    const struct {
        QStyle::State state;
        bool on;
        bool alternate;
    } cases[] = {
        {QStyle::State_MouseOver | QStyle::State_Sunken, false, true},
        {QStyle::State_MouseOver, true, true},
        {QStyle::State_MouseOver, false, false},
        {QStyle::State_Sunken, true, false},  // the pointer went away
    };
    // The alternate title needs the pointer over the cell and either a press or a checked state;
    // pressed and checked without the pointer gives the normal title.
    for (const auto& entry : cases) {
        item->setData(entry.on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        QStyleOptionViewItem option;
        option.state = entry.state;
        EXPECT_EQ(TDRecessedButtonCell::drawsAlternateTitle(option, item->index()), entry.alternate)
            << int(entry.state) << entry.on;
    }
    // The title is centred in the rect: x = 10 + (100 - 40) / 2 = 40 and y = 20 + (30 - 12) / 2 =
    // 29.
    EXPECT_EQ(TDRecessedButtonCell::alternateTitleRect(QRectF(10, 20, 100, 30), QSizeF(40, 12)),
              QRectF(40, 29, 40, 12));
    // Drawn alternate, the title stands alone in the middle: no check box at the left.
    TDRecessedButtonCell cell;
    item->setData(Qt::Checked, Qt::CheckStateRole);
    const QImage plain = paintSmallCell(cell, item->index(), QSize(120, 24), QStyle::State_Enabled);
    const QImage alternate =
        paintSmallCell(cell, item->index(), QSize(120, 24), QStyle::State_Enabled | QStyle::State_MouseOver);
    // With black text on the grey ground, any pixel whose red is under 60 is taken as drawn text
    // or a check box.
    const auto dark = [](const QColor& color) { return color.red() < 60; };
    EXPECT_TRUE(anySmallViewPixel(alternate, QRect(40, 0, 40, 24), dark));
    // Dark pixels appear in the centre band x 40 to 79 but none in x 0 to 29, so no check box is
    // drawn at the left.
    EXPECT_FALSE(anySmallViewPixel(alternate, QRect(0, 0, 30, 24), dark));
    EXPECT_NE(plain, alternate);
}

TEST(LabelWithShadowCell, TheShadowFallsBesideTheTextWhileSet) {
    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Inbox"));
    model.appendRow(item);
    TDLabelWithShadowCell cell;
    // The spy counts shadowChanged emissions so that setting an equal shadow can be shown to emit
    // nothing.
    QSignalSpy changed(&cell, &TDLabelWithShadowCell::shadowChanged);
    const auto red = [](const QColor& color) { return color.red() > 200 && color.green() < 60; };
    const QSize size(80, 24);
    // Before any shadow is set no strongly red pixel appears, so red found later can only come
    // from the shadow.
    EXPECT_FALSE(
        anySmallViewPixel(paintSmallCell(cell, item->index(), size), QRect(QPoint(0, 0), size), red));

    const TDTextShadow shadow{Qt::red, QPointF(0, 3)};
    cell.setShadow(shadow);
    cell.setShadow(shadow);
    // The second, equal setShadow emits nothing, so the count stays at 1.
    EXPECT_EQ(changed.count(), 1);
    const QImage shaded = paintSmallCell(cell, item->index(), size);
    EXPECT_TRUE(anySmallViewPixel(shaded, QRect(QPoint(0, 0), size), red));
    // The text itself stays in the text colour, above its shadow.
    EXPECT_TRUE(
        anySmallViewPixel(shaded, QRect(QPoint(0, 0), size), [](const QColor& c) { return c.red() < 40; }));

    // A value that is not a string is drawn as the plain cell draws it.
    item->setData(42, Qt::DisplayRole);
    // With an int in DisplayRole no red shadow is drawn, even though one is set.
    EXPECT_FALSE(
        anySmallViewPixel(paintSmallCell(cell, item->index(), size), QRect(QPoint(0, 0), size), red));
    cell.setShadow(std::nullopt);
    // Clearing with nullopt is a change and emits a second time.
    EXPECT_EQ(changed.count(), 2);
}

TEST(WindowEdgeButtonCell, ColoursGeometryAndTheTabsFeetOnTheTopEdge) {
    TDWindowEdgeButtonCell cell;
    // The default background is the HSV colour 0.025, 0.75, 0.83, an orange red.
    EXPECT_EQ(cell.backgroundColor(), QColor::fromHsvF(0.025f, 0.75f, 0.83f));
    EXPECT_EQ(TDWindowEdgeButtonCell::font().pointSizeF(), 10.0);
    const QColor blue(40, 80, 200);
    cell.setBackgroundColor(blue);
    const struct {
        bool enabled;
        bool pressed;
        qreal topHighlight;  // > 0 lightens, < 0 darkens
        qreal bottomShadow;
        qreal alpha;
    } gradients[] = {
        {true, true, -0.3, 0.05, 1.0},
        {true, false, 0.15, 0.4, 1.0},
        {false, false, 0.0, 0.35, 0.6},
        {false, true, 0.0, 0.35, 0.6},
    };
    // A positive topHighlight expects highlightWithLevel and a negative one shadowWithLevel of its
    // magnitude; disabled cells give the same colours at 0.6 alpha whether pressed or not.
    for (const auto& entry : gradients) {
        // fillGradient returns the top and bottom colours as a pair, unpacked by the structured
        // binding.
        const auto [top, bottom] = cell.fillGradient(entry.enabled, entry.pressed);
        QColor expectedTop = entry.topHighlight >= 0 ? highlightWithLevel(blue, entry.topHighlight)
                                                     : shadowWithLevel(blue, -entry.topHighlight);
        QColor expectedBottom = shadowWithLevel(blue, entry.bottomShadow);
        expectedTop.setAlphaF(float(entry.alpha));
        expectedBottom.setAlphaF(float(entry.alpha));
        EXPECT_EQ(top, expectedTop) << entry.enabled << entry.pressed;
        EXPECT_EQ(bottom, expectedBottom) << entry.enabled << entry.pressed;
    }

    // The outline: feet flaring out at the top corners, straight sides, rounded bottom corners.
    const QPainterPath outline = TDWindowEdgeButtonCell::outline(QSizeF(60, 22));
    EXPECT_EQ(outline.elementAt(0), QPointF(1, 0));
    EXPECT_EQ(outline.currentPosition(), QPointF(59, 0));
    // For a 60 by 22 size the path runs from (1, 0) to (59, 0) and its bounds are 58 by 20, so it
    // leaves column 0 and the last two rows empty.
    EXPECT_EQ(outline.boundingRect(), QRectF(1, 0, 58, 20));

    QStandardItemModel model;
    auto* item = new QStandardItem(QStringLiteral("Sync"));
    model.appendRow(item);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 60, 22);
    QStyledItemDelegate plain;
    // The cell's size hint is the plain delegate's width measured with the cell's own font, plus
    // 16.
    EXPECT_EQ(cell.sizeHint(option, item->index()).width(), [&] {
        QStyleOptionViewItem small = option;
        small.font = TDWindowEdgeButtonCell::font();
        return plain.sizeHint(small, item->index()).width() + 16;
    }());

    // With the colour cleared the cell paints in its default colour, the reddish one checked
    // below.
    cell.setBackgroundColor(std::nullopt);
    const QImage pressed =
        paintSmallCell(cell, item->index(), QSize(60, 22), QStyle::State_Enabled | QStyle::State_Sunken);
    const QImage raised = paintSmallCell(cell, item->index(), QSize(60, 22), QStyle::State_Enabled);
    // Reddish inside the tab, the grey ground outside its rounded bottom corners and beside its sides.
    EXPECT_GT(raised.pixelColor(30, 15).red(), raised.pixelColor(30, 15).blue() + 60);
    // (1, 20) lies outside the rounded bottom corner and (0, 10) beside the left side, so both
    // keep the grey ground.
    EXPECT_EQ(raised.pixelColor(1, 20), QColor(128, 128, 128));
    EXPECT_EQ(raised.pixelColor(0, 10), QColor(128, 128, 128));
    // Pressed, the top of the tab is darker than raised.
    EXPECT_LT(pressed.pixelColor(10, 4).red(), raised.pixelColor(10, 4).red());
}

}  // namespace
