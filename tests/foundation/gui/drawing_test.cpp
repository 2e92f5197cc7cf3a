/*
 * Draws rounded paths, per-corner rounded paths, gradient strips, faded copies, vertical
 * reflections and inner shadows into transparent premultiplied ARGB images. It then checks the
 * alpha or colour of chosen pixels, or asks a path whether points lie inside it. The helpers chain
 * together: canvas makes a cleared image, fill paints a path onto one in a fixed opaque blue, and
 * alphaAt reads back one pixel's alpha, so 0 means untouched and 255 means fully covered. Each
 * drawing is also saved as a PNG so a person can inspect it.
 */
#include "foundation/gui/image_additions.h"
#include "foundation/gui/path_additions.h"
#include "foundation/gui/shadow_additions.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QPainter>

namespace {

// Each drawing is also written under the build folder, to be looked at.
void save(const QImage& image, const char* name) {
    // The folder comes from a build-defined macro joined to the literal by string concatenation;
    // mkpath creates it on first use and does no harm when it already exists.
    const QString folder = QStringLiteral(ORDELLO_TEST_OUTPUT_DIR "/drawing");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
}

QImage canvas(int w, int h) {
    // A premultiplied format with a transparent fill, so any pixel the painting misses reads alpha
    // 0.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage fill(const QPainterPath& path, int w, int h) {
    QImage image = canvas(w, h);
    QPainter painter(&image);
    painter.fillPath(path, QColor(30, 90, 200));
    return image;
}

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(Drawing, RoundedRectanglesLeaveTheirCornersTransparent) {
    // Radius 20 on an 80 by 60 rectangle: pixel (0,0) lies outside the corner arc, while the
    // centre and a pixel on the straight top edge between the arcs are fully covered.
    const QImage rounded = fill(bezierPathWithRoundedRect(QRectF(0, 0, 80, 60), 20), 80, 60);
    save(rounded, "rounded_rect");
    EXPECT_EQ(alphaAt(rounded, 0, 0), 0);
    EXPECT_EQ(alphaAt(rounded, 79, 59), 0);
    EXPECT_EQ(alphaAt(rounded, 40, 30), 255);
    EXPECT_EQ(alphaAt(rounded, 40, 1), 255);  // the straight top edge

    // 10 wide, 40 high, radius 8: limited to 5, the ends are half circles.
    const QPainterPath capsule = bezierPathWithRoundedRect(QRectF(0, 0, 10, 40), 8);
    save(fill(capsule, 10, 40), "capsule");
    EXPECT_TRUE(capsule.contains(QPointF(5, 0.5)));
    EXPECT_TRUE(capsule.contains(QPointF(0.5, 5)));
    // (1,1) is about 5.66 from the arc's centre at (5,5), more than the limited radius of 5, so it
    // falls outside; the bounding rectangle still spans the full 10 by 40.
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));
    EXPECT_EQ(capsule.boundingRect(), QRectF(0, 0, 10, 40));

    // Radius 0: a plain rectangle.
    const QPainterPath square = bezierPathWithRoundedRect(QRectF(0, 0, 20, 10), 0);
    EXPECT_TRUE(square.contains(QPointF(0.1, 0.1)));
    EXPECT_TRUE(square.contains(QPointF(19.9, 9.9)));
    QPainterPath appended;
    appendRoundedRect(appended, QRectF(0, 0, 20, 10), 0);
    // Appending to an empty path must give exactly the same path as bezierPathWithRoundedRect.
    EXPECT_EQ(appended, square);
}

TEST(Drawing, EachCornerHasItsOwnRadius) {
    // The radii run top left, top right, bottom right, bottom left, as the per-line notes show;
    // the last one, 100, is limited to 30, half of the 60 high side.
    const QImage image = fill(bezierPathWithRoundedRect(QRectF(0, 0, 100, 60), 30, 0, 10, 100), 100, 60);
    save(image, "per_corner_radii");
    EXPECT_EQ(alphaAt(image, 2, 2), 0);      // top left, 30
    EXPECT_EQ(alphaAt(image, 99, 0), 255);   // top right, square
    EXPECT_EQ(alphaAt(image, 99, 59), 0);    // bottom right, 10
    // The arc's centre is (90,50), and (94,54) is about 5.7 from it, within 10.
    EXPECT_EQ(alphaAt(image, 94, 54), 255);  // inside that small arc
    // With that arc centred at (30,30), the pixel at (5,50) is about 32 away, beyond 30, so it
    // stays clear.
    EXPECT_EQ(alphaAt(image, 5, 50), 0);     // bottom left, limited to 30
    EXPECT_EQ(alphaAt(image, 50, 30), 255);
}

TEST(Drawing, GradientStripStopsOneStepShortOfTheEnd) {
    // Row y takes start + y × (end − start) / height, so the last row falls one step short of the
    // end colour; with height 2, row 1 is halfway.
    const QImage two = gradientImageOfHeight(2, Qt::black, Qt::white);
    ASSERT_EQ(two.size(), QSize(1, 2));
    EXPECT_EQ(two.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(two.pixelColor(0, 1), QColor(128, 128, 128));  // 127.5 rounds to even

    const QImage strip = gradientImageOfHeight(64, QColor(255, 0, 0), QColor(0, 0, 255, 0));
    save(strip.scaled(32, 64), "gradient");
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(255, 0, 0, 255));
    for (int y = 1; y < 64; ++y) {
        EXPECT_LT(strip.pixelColor(0, y).red(), strip.pixelColor(0, y - 1).red()) << y;
        EXPECT_GT(strip.pixelColor(0, y).blue(), strip.pixelColor(0, y - 1).blue()) << y;
    }
    EXPECT_EQ(strip.pixelColor(0, 63).alpha(), 4);  // 255 × 1/64
    // Equal channels stay at the end value.
    EXPECT_EQ(gradientImageOfHeight(3, QColor(10, 20, 30), QColor(10, 20, 30)).pixelColor(0, 2),
              QColor(10, 20, 30));
    // A height of 0 gives a null image.
    EXPECT_TRUE(gradientImageOfHeight(0, Qt::black, Qt::white).isNull());
}

TEST(Drawing, OpacityAndPixelSizes) {
    QImage image = canvas(40, 20);
    image.fill(QColor(200, 40, 40));
    // Device pixel ratio 2 makes the logical size half the pixel size: 40 by 20 pixels is 20 by 10
    // in sizeRect, while the pixel helpers report the raw pixels.
    image.setDevicePixelRatio(2);
    EXPECT_EQ(sizeRect(image), QRectF(0, 0, 20, 10));
    EXPECT_EQ(pixelSize(image), QSize(40, 20));
    EXPECT_EQ(pixelSizeRect(image), QRect(0, 0, 40, 20));
    EXPECT_EQ(pixelWidth(image), 40);
    EXPECT_EQ(pixelHeight(image), 20);

    const QImage half = imageWithOpacity(image, 0.5);
    save(half, "opacity_half");
    EXPECT_EQ(half.size(), image.size());
    // Opacity 0.5 scales an opaque pixel's alpha to about 128.
    EXPECT_NEAR(alphaAt(half, 10, 10), 128, 1);
    const QImage none = imageWithOpacity(image, 0);
    EXPECT_EQ(none.size(), image.size());
    // Opacity 0 must clear every pixel, not just most of them.
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) ASSERT_EQ(alphaAt(none, x, y), 0);
}

TEST(Drawing, ReflectionIsMirroredAndFades) {
    // Red on top, blue below.
    QImage picture = canvas(40, 40);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 40, 20, Qt::red);
        p.fillRect(0, 20, 40, 20, Qt::blue);
    }
    QImage scene = canvas(40, 80);
    {
        QPainter p(&scene);
        p.drawImage(0, 0, picture);
        // The destination is the 40 by 40 strip below the picture and the source is the whole
        // picture; opacity starts at 0.8 at the top of the reflection and fades to 0 at its
        // bottom.
        drawVerticalReflection(p, picture, QRectF(0, 40, 40, 40), QRectF(0, 0, 40, 40), 0.8, 0.0);
    }
    save(scene, "reflection");
    const QColor nearTop = scene.pixelColor(20, 42);
    const QColor nearBottom = scene.pixelColor(20, 78);
    EXPECT_GT(nearTop.blue(), 150);  // the picture's bottom shows first
    EXPECT_EQ(nearTop.red(), 0);
    // Row 70 is thirty rows into the reflection, which mirrors onto the picture's red upper half.
    EXPECT_GT(scene.pixelColor(20, 70).red(), 0);
    // Two rows into forty: 0.8 × 255 × (1 − 2/40) ≈ 194, allowed to differ by up to 12.
    EXPECT_NEAR(nearTop.alpha(), 0.8 * 255 * 0.95, 12);
    EXPECT_LT(nearBottom.alpha(), 10);
    EXPECT_GT(nearTop.alpha(), scene.pixelColor(20, 60).alpha());
}

// The edge of a hole casts its shadow three points down into it, blurred: dark under the top edge,
// fainter along the sides, next to nothing over the bottom edge, none in the middle nor outside the clip.
TEST(Drawing, AnInnerShadowFallsFromTheTopEdgeInsideTheClipOnly) {
    // The hole sits on half coordinates and the clip is half a point smaller on each side, so the
    // clip's edges fall on whole coordinates, (11,11) to (89,39).
    const QRectF hole(10.5, 10.5, 79, 29);
    const QRectF clip = hole.adjusted(0.5, 0.5, -0.5, -0.5);
    // Scale 3 repeats the check on a denser raster; sample positions are given in points and
    // multiplied by the scale before reading.
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        QImage image = canvas(100 * scale, 50 * scale);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            // Offset (0, 3) pushes the shadow down, blur 4 softens it, and a colour alpha of 0.75
            // caps pixel alpha at 0.75 × 255 ≈ 191, the top of the first range.
            TDDrawInnerShadow(painter, bezierPathWithRoundedRect(hole, 3), bezierPathWithRoundedRect(clip, 3),
                              QPointF(0, 3), 4, QColor::fromRgbF(0, 0, 0, 0.75f));
        }
        if (scale == 3) save(image, "inner_shadow");
        const auto alpha = [&](qreal x, qreal y) { return alphaAt(image, int(x * scale), int(y * scale)); };
        const struct {
            const char* where;
            qreal x, y;
            int low, high;
        } cases[] = {
            {"under the top edge", 50, 11.5, 140, 191},
            {"three points below it, about half", 50, 14, 60, 130},
            {"the middle", 50, 25, 0, 2},
            {"over the bottom edge, the blur's tail", 50, 38.5, 0, 12},
            {"along the left side", 11.5, 25, 15, 80},
            {"along the right side", 88.5, 25, 15, 80},
            {"outside, above", 50, 9, 0, 0},
            {"outside, left", 9, 25, 0, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            EXPECT_GE(alpha(c.x, c.y), c.low);
            EXPECT_LE(alpha(c.x, c.y), c.high);
        }
        // The left and right samples mirror each other about the hole's centre, so they must read
        // the same value.
        EXPECT_EQ(alpha(11.5, 25), alpha(88.5, 25)) << "the sides alike";
    }
}

}  // namespace
