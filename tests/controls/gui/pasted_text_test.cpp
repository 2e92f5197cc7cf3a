/*
 * Checks how pasted clipboard data is reduced to one line of text. Each run of line breaks,
 * whether "\n", "\r\n", blank lines, U+2028 or U+2029, becomes one space, and text without breaks
 * is kept as it is. Data with no text form, an empty QMimeData, or a null pointer gives an empty
 * QString.
 */
#include "controls/gui/pasted_text.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(PastedTextTest, LineBreaksBecomeOneSpaceAndDataWithoutTextGivesNothing) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QString expected;
    };
    const Case cases[] = {
        {"no form at all", [](QMimeData&) {}, QString()},
        {"no text", [](QMimeData& data) { data.setData(QStringLiteral("image/png"), "png"); }, QString()},
        {"one line", [](QMimeData& data) { data.setText(QStringLiteral("29 feb 2028")); },
         QStringLiteral("29 feb 2028")},
        {"lines", [](QMimeData& data) { data.setText(QStringLiteral("Buy\nfirst-class\r\n\r\nstamps")); },
         QStringLiteral("Buy first-class stamps")},
        {"line and paragraph separators",
         [](QMimeData& data) { data.setText(QStringLiteral("Ring\u2028the\u2029bank")); },
         QStringLiteral("Ring the bank")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        c.fill(data);
        // A fresh QMimeData per case, so no form set by an earlier case can leak into the next.
        EXPECT_EQ(TDPastedTextOnOneLine(&data), c.expected);
    }
    // A null pointer is accepted and gives nothing, like data without text.
    EXPECT_EQ(TDPastedTextOnOneLine(nullptr), QString());
}

}  // namespace
