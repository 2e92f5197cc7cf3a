/*
 * Tests TDActionButton: the text, font and colour of its shortcut label, the boxes from
 * calcDrawInfo, its optimal size, its painting, its screenshot sheet, and sliding out of its
 * parent and back. drawn() renders the button onto a light grey image, optionally scaled. The
 * pixel tests compare such images with a blank button or read shades at button coordinates.
 */
#include "controls/gui/action_button.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(ActionButton, ShortcutLabelsShowModifierNamesNamedKeysAndLetters) {
    // Keys in the system font of 9, a named key alone in bold 8, any key with modifiers in bold 9.
    const struct {
        QKeyCombination key;
        const char* text;
        bool bold;
        int size;
        QColor color;
    } cases[] = {
        {QKeyCombination(Qt::Key_Escape), "esc", true, 8, QColor::fromRgbF(0.75f, 0.75f, 0.75f)},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Escape), "Ctrl+esc", true, 9, Qt::white},
        {QKeyCombination(Qt::Key_Return), "\u21A9", false, 9, QColor::fromRgbF(0.9f, 0.9f, 0.9f)},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_E), "Ctrl+Shift+E", true, 9,
         Qt::white},
        {QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_T), "Meta+Alt+T", true, 9, Qt::white},
        {QKeyCombination(Qt::Key_Tab), "tab", true, 8, QColor::fromRgbF(0.75f, 0.75f, 0.75f)},
        {QKeyCombination(Qt::Key_Space), "spc", true, 8, QColor::fromRgbF(0.75f, 0.75f, 0.75f)},
        {QKeyCombination(Qt::Key_K), "K", false, 9, QColor::fromRgbF(0.9f, 0.9f, 0.9f)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        TDActionButton button;
        button.setKeyEquivalent(entry.key);
        const TDActionButton::Label label = button.keyEquivalentLabel();
        EXPECT_EQ(label.text, QString::fromUtf8(entry.text));
        EXPECT_EQ(label.font.bold(), entry.bold);
        EXPECT_EQ(label.font.pixelSize(), entry.size);
        EXPECT_EQ(label.color, entry.color);
    }
    // A disabled named key is dimmer.
    TDActionButton disabled;
    disabled.setKeyEquivalent(QKeyCombination(Qt::Key_Escape));
    disabled.setEnabled(false);
    // The colour drops from 0.75 to 0.6 grey when the button is disabled.
    EXPECT_EQ(disabled.keyEquivalentLabel().color, QColor::fromRgbF(0.6f, 0.6f, 0.6f));
}

TEST(ActionButton, BoxesAndOptimalSize) {
    TDActionButton button;
    button.resize(100, 20);
    // Without a key the shortcut box stays 20 wide and empty.
    const TDActionButton::DrawInfo info = button.calcDrawInfo(QRectF(0, 0, 100, 19));
    EXPECT_EQ(info.shortcutBox, QRectF(0, 0, 20, 19));
    EXPECT_EQ(info.titleBox, QRectF(20, 0, 80, 19));
    // The title's place is its box moved a point left and a point up.
    EXPECT_EQ(info.titleString, QRectF(19, -1, 80, 19));
    EXPECT_TRUE(button.keyEquivalentLabel().text.isEmpty());
    // 29 is the fixed padding added to the title and label widths, which are both zero here.
    // Later, if the two advances summed to 51.4, the width would be round(51.4) + 29 = 80.
    EXPECT_EQ(button.optimalSizeWithTitle(QString()).width(), 29);

    button.setText(QStringLiteral("Complete"));
    button.setKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_K));
    const TDActionButton::Label label = button.keyEquivalentLabel();
    const qreal parts = QFontMetricsF(button.titleFont()).horizontalAdvance(button.text()) +
                        QFontMetricsF(label.font).horizontalAdvance(label.text);
    EXPECT_EQ(button.optimalSize().width(), int(std::round(parts)) + 29);
    EXPECT_EQ(button.optimalSize().height(), 20);
    // The key is centred in its box on whole points, then moved half a point right and half a point up.
    const QFontMetricsF metrics(label.font);
    const QSizeF labelSize(metrics.horizontalAdvance(label.text), metrics.height());
    const TDActionButton::DrawInfo keyed = button.calcDrawInfo(QRectF(0, 0, 100, 19));
    const QRectF centred(
        QPointF((keyed.shortcutBox.width() - labelSize.width()) / 2, (19 - labelSize.height()) / 2),
        labelSize);
    // toAlignedRect rounds the centred label outward to whole pixels before the half-point shift.
    EXPECT_EQ(keyed.shortcutString, QRectF(centred.toAlignedRect()).translated(0.5, -0.5));
    // Glyphs wider than the box widen it rather than run into the title.
    button.setKeyEquivalent(
        QKeyCombination(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, Qt::Key_K));
    const qreal glyphs =
        QFontMetricsF(button.keyEquivalentLabel().font).horizontalAdvance(button.keyEquivalentText());
    const TDActionButton::DrawInfo wide = button.calcDrawInfo(QRectF(0, 0, 100, 19));
    // The box is at least the glyphs' width plus 8 wide, and the title box begins where the
    // shortcut box ends.
    EXPECT_GE(wide.shortcutBox.width(), glyphs + 8);
    EXPECT_EQ(wide.titleBox.left(), wide.shortcutBox.right());
}

QImage drawn(TDActionButton& button, int scale = 1) {
    // The image is the button's size times scale, so button coordinates map to image pixels by
    // multiplying by scale.
    QImage image(button.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 236, 236));
    QPainter painter(&image);
    painter.scale(scale, scale);
    button.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The title is drawn over a dark copy of itself a point above it: of the copy, a rim shows above the
// title's letters and none below them.
TEST(ActionButton, TheTitlesDarkCopyLiesAPointAboveIt) {
    TDActionButton button;
    button.resize(90, 22);
    const QImage blank = drawn(button);
    button.setText(QStringLiteral("HEH"));
    const QImage titled = drawn(button);
    // The tops start past the last row and the bottoms at -1, so any matching pixel updates them,
    // and a bottom of -1 means nothing matched.
    int litTop = titled.height(), litBottom = -1, darkTop = titled.height(), darkBottom = -1;
    for (int y = 0; y < titled.height(); ++y) {
        // Columns start at 25 to stay clear of the 20-wide empty shortcut box and stop 5 short of
        // the right edge.
        for (int x = 25; x < titled.width() - 5; ++x) {
            const int change = qGray(titled.pixel(x, y)) - qGray(blank.pixel(x, y));
            // A gain above 40 in grey counts as title text; a loss beyond 8 counts as the dark
            // copy.
            if (change > 40) {
                litTop = std::min(litTop, y);
                litBottom = std::max(litBottom, y);
            } else if (change < -8) {
                darkTop = std::min(darkTop, y);
                darkBottom = std::max(darkBottom, y);
            }
        }
    }
    ASSERT_GE(litBottom, 0) << "no title drawn";
    ASSERT_GE(darkBottom, 0) << "no dark copy drawn";
    // The dark rim starts higher than the letters but ends no lower.
    EXPECT_LT(darkTop, litTop);
    EXPECT_LE(darkBottom, litBottom);
}

// Pressed, the button's edge casts a blurred shadow inside it: its sides are darker than its middle on
// the same row, where the gloss alone is even.
TEST(ActionButton, APressedButtonHasAnInnerShadowUnderItsEdges) {
    TDActionButton button;
    button.resize(90, 21);
    button.setDown(true);
    // At 3x, fractional sample points such as x = 1.8 fall on their own pixels.
    const int scale = 3;
    const QImage pressed = drawn(button, scale);
    const auto grey = [&](qreal x, qreal y) { return qGray(pressed.pixel(int(x * scale), int(y * scale))); };
    for (const qreal y : {7.0, 14.0}) {
        SCOPED_TRACE(y);
        // The edge must be darker than the middle by more than 2 grey levels on each row tested.
        EXPECT_LT(grey(88, y), grey(55, y) - 2) << "right side";
        EXPECT_LT(grey(1.8, y), grey(10, y) - 2) << "left side";
    }
}

// The buttons as they look, three times their size, into the screenshots.
TEST(ActionButton, Screenshot) {
    const struct {
        const char* title;
        QKeyCombination key;
        bool pressed;
        bool enabled;
    } buttons[] = {
        {"No key", QKeyCombination(), false, true},
        {"Complete", QKeyCombination(Qt::Key_K), false, true},
        {"Close", QKeyCombination(Qt::Key_Escape), false, true},
        {"Quit", QKeyCombination(Qt::ControlModifier, Qt::Key_Escape), false, true},
        {"Save", QKeyCombination(Qt::Key_Return), false, true},
        {"Edit", QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_E), false, true},
        {"Pressed", QKeyCombination(Qt::Key_Space), true, true},
        {"Disabled", QKeyCombination(Qt::Key_Tab), false, false},
    };
    const int scale = 3;
    QList<QImage> images;
    int width = 0, height = 0;
    for (const auto& entry : buttons) {
        TDActionButton button;
        button.setText(QString::fromUtf8(entry.title));
        button.setKeyEquivalent(entry.key);
        button.setDown(entry.pressed);
        button.setEnabled(entry.enabled);
        // Each button gets 10 points more than its size hint, at a fixed height of 21.
        button.resize(button.sizeHint().width() + 10, 21);
        images << drawn(button, scale);
        width = std::max(width, images.last().width());
        // Each image adds its height plus a gap of 4 points, scaled.
        height += images.last().height() + 4 * scale;
    }
    // The extra 8 points of width give a 4-point margin on each side. The extra height is the top
    // margin, since each image already adds its gap below.
    QImage sheet(width + 8 * scale, height + 4 * scale, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(236, 236, 236));
    QPainter painter(&sheet);
    int y = 4 * scale;
    for (const QImage& image : images) {
        painter.drawImage(4 * scale, y, image);
        y += image.height() + 4 * scale;
    }
    painter.end();
    // The folder comes from the build and is created if it does not exist yet.
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/controls_action_buttons.png")));
}

TEST(ActionButton, SlidesOutOfItsParentInEachDirectionAndBack) {
    const struct {
        int direction;
        QRect hidden;
    } cases[] = {
        {TDActionButton::SlideUp, {50, -20, 60, 20}},
        {TDActionButton::SlideRight, {300, 10, 60, 20}},
        {TDActionButton::SlideDown, {50, 40, 60, 20}},
        {TDActionButton::SlideLeft, {-60, 10, 60, 20}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.direction);
        QWidget parent;
        parent.resize(300, 40);
        auto* button = new TDActionButton(&parent);
        const QRect shown(50, 10, 60, 20);
        button->setGeometry(shown);

        // No frame has been saved yet, so unhide changes nothing.
        button->unhide();  // a shown button stays as it is
        EXPECT_EQ(button->geometry(), shown);
        EXPECT_TRUE(button->isEnabled());

        button->hideToDirection(entry.direction);
        EXPECT_EQ(button->geometry(), entry.hidden);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->savedFrame(), shown);
        // Hiding again keeps the frame to come back to.
        button->hideToDirection((entry.direction + 1) % 4);
        EXPECT_EQ(button->savedFrame(), shown);

        button->unhide();
        EXPECT_EQ(button->geometry(), shown);
        EXPECT_TRUE(button->isEnabled());
        // Unhide restores and re-enables the button, then clears the saved frame.
        EXPECT_TRUE(button->savedFrame().isNull());
    }
    QWidget parent;
    auto* button = new TDActionButton(&parent);
    button->setGeometry(5, 5, 10, 10);
    // With direction 7 the button does not move and saves no frame.
    button->hideToDirection(7);
    EXPECT_EQ(button->geometry(), QRect(5, 5, 10, 10));
    EXPECT_TRUE(button->savedFrame().isNull());
}

}  // namespace
