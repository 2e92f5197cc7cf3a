/*
 * Renders drawn controls offscreen and reads single pixels or cache keys to pin down how each one
 * paints. The gradient view's cached image is redrawn only when its height or a colour changes,
 * and the box chooses a bezel or engraved lines from its style and height. Function bar tests
 * cover where the buttons end, the pop-up arrow, footer edge lines near the window's right end,
 * the status image's place and the darkening of a pressed button. Every image goes through the one
 * render helper, so colours are compared as opaque RGB32.
 */
#include "controls/gui/box.h"
#include "controls/gui/color_view.h"
#include "controls/gui/function_bar.h"
#include "controls/gui/function_pop_up_button.h"
#include "controls/gui/gradient_view.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// grab() paints the widget into a pixmap without it being shown; converting to RGB32 drops alpha,
// so pixelColor can be compared with opaque QColors.
QImage render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(GradientView, ANewHeightDrawsTheBandAgainAndANewWidthStretchesIt) {
    TDGradientView view;
    view.setGradient(Qt::white, Qt::black);
    view.resize(40, 20);
    // cacheKey identifies the image's pixel data, so an unchanged key means the band was not drawn
    // again.
    const qint64 first = view.image().cacheKey();
    view.resize(80, 20);
    // Only the width changed (40 to 80), and the key stays the same, so a wider view reuses the
    // band and stretches it.
    EXPECT_EQ(view.image().cacheKey(), first);
    view.resize(80, 30);
    EXPECT_NE(view.image().cacheKey(), first);
    // A new height gives a new image at the full new size, 80 by 30.
    EXPECT_EQ(view.image().size(), QSize(80, 30));
    const qint64 second = view.image().cacheKey();
    view.setBottomBorderColor(Qt::red);
    // A border colour change also redraws, even with the size unchanged.
    EXPECT_NE(view.image().cacheKey(), second);
}

TEST(GradientView, BorderLinesLieAlongTheirEdgesAndTheBandBetween) {
    TDGradientView view;
    // At 10 by 12, row 11 is the bottom edge, row 0 the top edge, and columns 0 and 9 the sides;
    // the probes sit in the middle of each edge.
    view.resize(10, 12);
    view.setGradient(QColor(200, 200, 200), QColor(100, 100, 100));
    view.setBottomBorderColor(Qt::red);
    view.setTopBorderColor(Qt::blue);
    view.setSideBorderColor(Qt::green);
    const QImage image = view.image();
    EXPECT_EQ(image.pixelColor(5, 11), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(9, 5), QColor(Qt::green));
    // The band fades from its top colour down to its bottom one.
    EXPECT_GT(image.pixelColor(5, 1).red(), image.pixelColor(5, 10).red());
}

TEST(Box, FormByHeightAndStyle) {
    const struct {
        TDBox::Style style;
        int height;
        bool bezel;
    } cases[] = {
        {TDBox::Style::Automatic, 5, false},
        {TDBox::Style::Automatic, 6, true},
        {TDBox::Style::Lines, 6, false},
        {TDBox::Style::Bezel, 3, true},
    };
    // Automatic draws a bezel at height 6 but not at 5; Lines draws none at 6 and Bezel draws one
    // even at 3.
    for (const auto& entry : cases) {
        TDBox box;
        box.setStyle(entry.style);
        box.resize(30, entry.height);
        EXPECT_EQ(box.drawsBezel(), entry.bezel) << entry.height;
    }
    // A line box of height 5 draws one engraved pair at the bottom only.
    TDBox lines;
    lines.setStyle(TDBox::Style::Lines);
    lines.resize(30, 5);
    lines.setAutoFillBackground(true);
    // A flat grey of 128 behind the box lets the test tell the lighter and darker line of the
    // engraved pair from the untouched ground.
    lines.setPalette(QPalette(QColor(128, 128, 128)));
    const QImage image = render(lines);
    EXPECT_GT(image.pixelColor(10, 4).red(), 128);
    EXPECT_LT(image.pixelColor(10, 3).red(), 128);
    // Row 0 keeps the ground's 128, so a 5-high line box draws nothing at its top.
    EXPECT_EQ(image.pixelColor(10, 0).red(), 128);
}

TEST(ColorView, PaintsWhiteWithoutAColour) {
    TDColorView view;
    view.resize(8, 8);
    EXPECT_EQ(render(view).pixelColor(4, 4), QColor(Qt::white));
    view.setBackground(QColor(10, 20, 30));
    EXPECT_EQ(render(view).pixelColor(4, 4), QColor(10, 20, 30));
}

TEST(FunctionBar, TheEndLineFollowsTheLastVisibleButton) {
    TDFunctionBar bar;
    bar.resize(300, TDFunctionBar::kHeight);
    auto* first = new TDFunctionButton(&bar);
    auto* second = new TDFunctionButton(&bar);
    first->setGeometry(0, 0, 60, TDFunctionBar::kHeight);
    second->setGeometry(60, 0, 60, TDFunctionBar::kHeight);
    // buttonsEnd is the right edge of the rightmost visible function button: 60 + 60 = 120 with
    // both shown.
    EXPECT_EQ(bar.buttonsEnd(), 120);
    second->hide();
    EXPECT_EQ(bar.buttonsEnd(), 60);
    first->hide();
    // With no visible function button the end is 0.
    EXPECT_EQ(bar.buttonsEnd(), 0);
    // A pop-up counts as a function button; another widget on the bar does not.
    auto* popUp = new TDFunctionPopUpButton(&bar);
    popUp->setGeometry(0, 0, 80, TDFunctionBar::kHeight);
    auto* other = new QWidget(&bar);
    other->setGeometry(0, 0, 200, TDFunctionBar::kHeight);
    // The pop-up spans 0 to 80 and counts; the plain QWidget reaching 200 is ignored, so the end
    // is 80.
    EXPECT_EQ(bar.buttonsEnd(), 80);
}

TEST(FunctionBar, APopUpDrawsItsEngravedArrowAtItsRightEnd) {
    TDFunctionPopUpButton button;
    button.setText(QStringLiteral("Action"));
    button.resize(80, TDFunctionBar::kHeight);
    const QPolygonF arrow = TDFunctionPopUpButton::arrowPolygon(80);
    // In an 80-wide button the arrow spans x 69 to 74 and y 12 to 15, so its right end is 6 points
    // short of the button's edge.
    EXPECT_EQ(arrow.boundingRect(), QRectF(69, 12, 5, 3));
    const QImage image = render(button);
    // Dark in the arrow's upper copy (dimmed or not, as the window may be inactive here), the plain band
    // left of it.
    EXPECT_LT(image.pixelColor(71, 12).red(), 0xe6 - 40);
    EXPECT_EQ(image.pixelColor(60, 18), QColor(0xe6, 0xe6, 0xe6));
}

TEST(FunctionBar, AFooterAtTheResizeCornerDrawsNoRightLines) {
    QWidget window;
    window.resize(200, 40);
    auto* footer = new TDFunctionBarColumnFooterButton(&window);
    const QColor band(0xe6, 0xe6, 0xe6);
    const struct {
        int x;
        bool rightEdge;
    } cases[] = {{100, true}, {140, false}, {120, false}, {119, true}};
    for (const auto& entry : cases) {
        footer->setGeometry(entry.x, 0, 60, TDFunctionBar::kHeight);
        EXPECT_EQ(footer->drawsRightEdge(), entry.rightEdge) << entry.x;
        const QImage image = render(*footer);
        // Column 59 is the footer's last column, and at row 12 it differs from the band only where
        // a right edge is drawn.
        EXPECT_EQ(image.pixelColor(59, 12) != band, entry.rightEdge) << entry.x;
        // Short lines: none near the top or the bottom.
        EXPECT_EQ(image.pixelColor(0, 3), image.pixelColor(30, 3));
        EXPECT_NE(image.pixelColor(0, 12), band);
    }
    footer->setGeometry(0, 0, 60, TDFunctionBar::kHeight);
    footer->setBordered(false);
    // Without a border the left column at mid-height is plain band.
    EXPECT_EQ(render(*footer).pixelColor(0, 12), band);
}

// The status image (the filter's) ends a point from the button's right end, centred in the bar's height.
TEST(FunctionBar, TheStatusImageSitsAtTheButtonsRightEnd) {
    TDFunctionButton button;
    QImage status(6, 6, QImage::Format_ARGB32);
    status.fill(Qt::red);
    button.setStatusImage(status);
    button.resize(60, TDFunctionBar::kHeight);
    const QImage image = render(button);
    // The leftover height is split with the extra row above; a leftover of 17 rows puts 9 above
    // the image.
    const int top = (TDFunctionBar::kHeight - 6 + 1) / 2;
    for (int x = 50; x < 60; ++x) {
        // The 6 red columns are x 53 to 58, ending one point before the last column, 59.
        const bool inside = x >= 60 - 1 - 6 && x < 60 - 1;
        EXPECT_EQ(image.pixelColor(x, top + 2) == QColor(Qt::red), inside) << "x " << x;
    }
    EXPECT_NE(image.pixelColor(56, top - 1), QColor(Qt::red));
    // The image begins exactly at the computed top row.
    EXPECT_EQ(image.pixelColor(56, top), QColor(Qt::red));
}

TEST(FunctionBar, APressedButtonIsTheBandDarkened) {
    TDFunctionButton button;
    button.resize(60, TDFunctionBar::kHeight);
    const QColor normal = render(button).pixelColor(30, 18);
    button.setDown(true);
    const QColor pressed = render(button).pixelColor(30, 18);
    // The pressed colour is the normal one times 0.65, rounded: 0xe6 = 230 gives 149.5, which
    // qRound makes 150.
    EXPECT_EQ(pressed.red(), qRound(normal.red() * 0.65));
    // The band's lower half is the plain grey, its top line darker.
    EXPECT_EQ(normal, QColor(0xe6, 0xe6, 0xe6));
    // The gradient image's first row is 0xb0, darker than the 0xe6 band below it.
    EXPECT_EQ(TDFunctionBarGradientImage().pixelColor(0, 0), QColor(0xb0, 0xb0, 0xb0));
}

}  // namespace
