/*
 * Tests the two drag helpers: TDDragBadgeForCount picks a badge image by the number of digits in
 * the count and caps its text, and TDDragSummaryLines turns the dragged titles into summary lines.
 */
#include "taskviews/drag_badge.h"

#include <gtest/gtest.h>

TEST(DragBadgeTest, TheBadgeWidensWithTheCountAndStopsAtFiveDigits) {
    struct Case {
        qint64 count;
        const char* image;
        const char* text;
    };
    // One- and two-digit counts share an image. From five digits on, the image stays the same, and
    // past 99999 the text becomes "99999+".
    const Case cases[] = {
        {2, "countBadge1&2", "2"},       {99, "countBadge1&2", "99"},     {100, "countBadge3", "100"},
        {999, "countBadge3", "999"},     {1000, "countBadge4", "1000"},   {9999, "countBadge4", "9999"},
        {10000, "countBadge5", "10000"}, {99999, "countBadge5", "99999"}, {100000, "countBadge5", "99999+"},
    };
    for (const Case& c : cases) {
        const TDDragBadge badge = TDDragBadgeForCount(c.count);
        EXPECT_EQ(badge.imageName, QString::fromLatin1(c.image)) << c.count;
        EXPECT_EQ(badge.text, QString::fromLatin1(c.text)) << c.count;
    }
}

TEST(DragBadgeTest, TheSummaryNamesTheFirstTitlesAndCountsTheRest) {
    struct Case {
        int count;
        QStringList lines;
    };
    const auto titles = [](int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i) list << QStringLiteral("Task %1").arg(i);
        return list;
    };
    // Up to four titles are listed whole. From five on, three are listed and the rest counted, so
    // 5 titles give "and 2 more".
    const Case cases[] = {
        {2, titles(2)},
        // A fourth title takes no more room than the line that would count it.
        {4, titles(4)},
        {5, titles(3) << QStringLiteral("and 2 more")},
        {100000, titles(3) << QStringLiteral("and 99997 more")},
    };
    for (const Case& c : cases) EXPECT_EQ(TDDragSummaryLines(titles(c.count)), c.lines) << c.count;
}
