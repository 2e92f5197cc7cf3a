/*
 * Tests how a task title becomes styled text. TDAttributedTitle takes row facts, a TDTitleContext
 * and a display flag and returns a TDStyledTitle, whose text, per-character formats and token
 * ranges the tests check. tokenMask reduces a title to a string of 'T' and '.' so that token spans
 * can be compared at a glance. Fonts and colours are mostly compared with the shared TDTitleFonts;
 * a few colours are pinned as exact RGBA values. Further cases cover TDAddTokenAttributes,
 * TDAppendPredictedTokens, TDBigAttributedTitle and the natural width of TDTitleTextLayout.
 */
#include "taskviews/task_title_styling.h"
#include "taskviews/task_title_layout.h"
#include "tests/taskviews/row_facts_with_title.h"

#include "foundation/constants.h"

#include <gtest/gtest.h>

namespace {

// Gives one mask character per title character, 'T' where isTokenAt holds and '.' elsewhere, so
// the mask always has the text's length.
QString tokenMask(const TDStyledTitle& title) {
    QString mask;
    for (qsizetype index = 0; index < title.text.size(); ++index)
        mask += title.isTokenAt(index) ? QLatin1Char('T') : QLatin1Char('.');
    return mask;
}

TEST(TaskTitleStyling, EveryCharacterOfATokenMarkersIncludedCarriesTheTokenProperty) {
    const TDStyledTitle title =
        TDAttributedTitle(factsWithTitle(QStringLiteral("Call /mum about /house repairs/ @home")), {}, false);
    EXPECT_EQ(title.text, QStringLiteral("Call /mum about /house repairs/ @home"));
    // Trace: "Call " gives five dots and "/mum" covers 5..8. A slash-closed tag spans 16..30 with
    // its inner space, so one token may hold several words. Then comes the dot at 31 and "@home"
    // at 32..36, 37 characters in all.
    EXPECT_EQ(tokenMask(title), QStringLiteral(".....TTTT.......TTTTTTTTTTTTTTT.TTTTT"));
    // The markers take the task font at 40 % black, the closing slash of several words too.
    const TDTitleFonts& fonts = TDTitleFonts::shared();
    // 5, 16 and 32 are the opening markers; 30 is the closing slash of the several-word tag.
    for (qsizetype marker : {5, 16, 30, 32}) {
        EXPECT_EQ(title.formatAt(marker).foreground().color(), QColor::fromRgbF(0, 0, 0, 0.4f)) << marker;
        EXPECT_EQ(title.formatAt(marker).font().family(), fonts.task.family()) << marker;
    }
    // Index 7 lies inside "/mum", so it has the tag font; index 5 is the marker, which keeps the
    // upright task font.
    EXPECT_TRUE(title.formatAt(7).font().italic());  // the registered tag font is oblique
    EXPECT_FALSE(title.formatAt(5).font().italic());
    // Slash tags take tagColor and "@" tokens take contextTagColor as background, while plain text
    // sets no brush.
    EXPECT_EQ(title.formatAt(7).background().color(), fonts.tagColor);
    EXPECT_EQ(title.formatAt(34).background().color(), fonts.contextTagColor);
    EXPECT_EQ(title.formatAt(2).background().style(), Qt::NoBrush);
}

TEST(TaskTitleStyling, DisplayPutsAZeroWidthSpaceBeforeEveryTokenAndTheEditorNone) {
    const TDTaskRowFacts facts = factsWithTitle(QStringLiteral("Pay /bills and @town"));
    const TDStyledTitle display = TDAttributedTitle(facts, {}, true);
    const TDStyledTitle editing = TDAttributedTitle(facts, {}, false);
    EXPECT_EQ(display.text.count(TDZeroWidthSpace), 2);
    EXPECT_EQ(editing.text.count(TDZeroWidthSpace), 0);
    // Trace: a space goes in at 4 before "/bills" (5..10) and at 16 before "@town" (17..21), so
    // the display text is 22 characters long, two more than the editor's.
    EXPECT_EQ(display.text, QStringLiteral("Pay \u200B/bills and \u200B@town"));
    // The spaces carry no token look; the tokens keep theirs after them.
    EXPECT_EQ(tokenMask(display), QStringLiteral(".....TTTTTT......TTTTT"));
    // Token ranges count in display-text positions, so the second range starts at 17, after its
    // zero-width space and not at 15.
    ASSERT_EQ(display.tokenRanges.size(), 2);
    EXPECT_EQ(display.text.mid(display.tokenRanges[1].location, display.tokenRanges[1].length),
              QStringLiteral("@town"));
}

TEST(TaskTitleStyling, StatesPickTheBaseLookAndTokensAreNeverStruckThrough) {
    const TDTitleFonts& fonts = TDTitleFonts::shared();
    // In "Old plan /work" the marker is at 9 and the token body starts at 10. The plain words
    // before them are struck out and grey, but neither token character is struck out.
    TDTaskRowFacts canceled = factsWithTitle(QStringLiteral("Old plan /work"));
    canceled.canceled = true;
    const TDStyledTitle struck = TDAttributedTitle(canceled, {}, false);
    EXPECT_TRUE(struck.formatAt(0).fontStrikeOut());
    EXPECT_EQ(struck.formatAt(0).foreground().color(), fonts.doneTextColor);
    EXPECT_FALSE(struck.formatAt(10).fontStrikeOut());
    EXPECT_FALSE(struck.formatAt(9).fontStrikeOut());  // the marker
    // A canceled title names no font: a row sets it in the task font, as it does an open title.
    EXPECT_FALSE(struck.formatAt(0).hasProperty(QTextFormat::FontFamilies));
    EXPECT_FALSE(struck.formatAt(0).hasProperty(QTextFormat::FontPixelSize));
    TDTaskRowFacts open = canceled;
    open.canceled = false;
    // At a width of 1000, the canceled display title and the open one have the same natural width,
    // so the canceled look does not change the metrics.
    EXPECT_EQ(TDTitleTextLayout(TDAttributedTitle(canceled, {}, true), 1000).naturalWidth(),
              TDTitleTextLayout(TDAttributedTitle(open, {}, true), 1000).naturalWidth());

    TDTaskRowFacts completed = factsWithTitle(QStringLiteral("Done"));
    completed.completed = true;
    EXPECT_EQ(TDAttributedTitle(completed, {}, false).formatAt(0).foreground().color(), fonts.doneTextColor);

    TDTaskRowFacts pastDue = factsWithTitle(QStringLiteral("Late"));
    pastDue.pastDue = true;
    // With both past-due and due-soon set, the title takes the bold past-due font and sets no
    // foreground brush at all.
    pastDue.dueSoon = true;
    const QTextCharFormat late = TDAttributedTitle(pastDue, {}, false).formatAt(0);
    EXPECT_TRUE(late.font().bold());                               // the registered past-due font is bold
    EXPECT_FALSE(late.hasProperty(QTextFormat::ForegroundBrush));  // past due carries no colour

    const QTextCharFormat plain =
        TDAttributedTitle(factsWithTitle(QStringLiteral("Open")), {}, false).formatAt(0);
    // An open title with no state gets a fixed near-black foreground, compared as exact float
    // components.
    EXPECT_EQ(plain.foreground().color(), QColor::fromRgbF(0, 0, 0, 0.847059f));
}

TEST(TaskTitleStyling, FilterMatchesAreHighlightedUnlessEditing) {
    TDTitleContext context;
    // An uppercase filter still matches both "Milk" and "milk", so matching ignores case. Indices
    // 0, 3, 14 and 17 are the first and last letters of each match, and 5 lies in "and", between
    // the matches.
    context.filterText = QStringLiteral("MILK");
    const TDTaskRowFacts facts = factsWithTitle(QStringLiteral("Milk and more milk"));
    const TDStyledTitle white = TDAttributedTitle(facts, context, false);
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    for (qsizetype index : {0, 3, 14, 17})
        EXPECT_EQ(white.formatAt(index).background().color(), grey) << index;
    EXPECT_EQ(white.formatAt(5).background().style(), Qt::NoBrush);

    // The yellow look swaps in another highlight colour, checked only as differing from grey and
    // having more red than blue.
    context.yellowLook = true;
    const QColor yellow = TDAttributedTitle(facts, context, false).formatAt(0).background().color();
    EXPECT_NE(yellow, grey);
    EXPECT_GT(yellow.redF(), yellow.blueF());  // leans toward the pale yellow

    // With editing set in the context, matches get no highlight, even though the display flag is
    // false throughout.
    context.editing = true;
    EXPECT_EQ(TDAttributedTitle(facts, context, false).formatAt(0).background().style(), Qt::NoBrush);
}

TEST(TaskTitleStyling, SelectedTokensLeanTowardTheSelectionAndAnEmptyRangeIsRefused) {
    const TDTitleFonts& fonts = TDTitleFonts::shared();
    TDTitleContext context;
    context.selected = true;
    // Index 2 is inside "/tag". When the row is selected, the token's background moves away from
    // tagColor and its text turns plain black.
    const TDStyledTitle selected = TDAttributedTitle(factsWithTitle(QStringLiteral("/tag")), context, false);
    EXPECT_NE(selected.formatAt(2).background().color(), fonts.tagColor);
    EXPECT_EQ(selected.formatAt(2).foreground().color(), QColor(Qt::black));
    // Turning key off while the row stays selected gives yet another token background.
    context.key = false;
    const QColor inactive = TDAttributedTitle(factsWithTitle(QStringLiteral("/tag")), context, false)
                                .formatAt(2)
                                .background()
                                .color();
    EXPECT_NE(inactive, selected.formatAt(2).background().color());

    // A zero-length range is refused: TDAddTokenAttributes returns false and adds no format entry.
    TDStyledTitle title = TDAttributedTitle(factsWithTitle(QStringLiteral("plain")), {}, false);
    const qsizetype before = title.formats.size();
    EXPECT_FALSE(TDAddTokenAttributes(title, {2, 0}, false, true));
    EXPECT_EQ(title.formats.size(), before);
}

TEST(TaskTitleStyling, PredictedTokensAreGreyTokensAfterALeadInSpace) {
    TDStyledTitle title = TDAttributedTitle(factsWithTitle(QStringLiteral("Buy milk")), {}, false);
    TDAppendPredictedTokens(title, {TDToken(QStringLiteral("/errands")), TDToken(QStringLiteral("@shop"))});
    // Each predicted token comes after one space, so the space at 8 before "/errands" (9..16) and
    // the one at 17 before "@shop" (18..22) are part of the appended run.
    EXPECT_EQ(title.text, QStringLiteral("Buy milk /errands @shop"));
    // Every appended character, the lead-in spaces included, is marked both predicted and token
    // and drawn in grey.
    for (qsizetype index = 8; index < title.text.size(); ++index) {
        const QTextCharFormat format = title.formatAt(index);
        EXPECT_TRUE(format.boolProperty(TDPredictedTokenProperty)) << index;
        EXPECT_TRUE(format.boolProperty(TDTokenProperty)) << index;
        EXPECT_EQ(format.foreground().color(), QColor::fromRgbF(0.6f, 0.6f, 0.6f)) << index;
    }
    // Index 7 is the last letter of the typed title, so it does not count as predicted.
    EXPECT_FALSE(title.formatAt(7).boolProperty(TDPredictedTokenProperty));
    const TDTitleFonts& fonts = TDTitleFonts::shared();
    // The predicted tokens keep the tag and context colours in their bodies, but the lead-in space
    // at 8 takes a background other than tagColor.
    EXPECT_EQ(title.formatAt(10).background().color(), fonts.tagColor);
    EXPECT_EQ(title.formatAt(20).background().color(), fonts.contextTagColor);
    EXPECT_NE(title.formatAt(8).background().color(), fonts.tagColor);  // the lead-in is softer
}

TEST(TaskTitleStyling, CardTitleUsesTheCardSizeForTextAndTokens) {
    // The card title is built at pixel size 18, which reaches both plain text and the token.
    const TDStyledTitle card = TDBigAttributedTitle(factsWithTitle(QStringLiteral("Plan /trip")), 18);
    EXPECT_EQ(card.formatAt(0).font().pixelSize(), 18);
    EXPECT_EQ(card.formatAt(7).font().pixelSize(), 18);
    // In "Plan /trip" index 5 is the marker and 7 is inside the token. Card titles get no
    // zero-width spaces.
    EXPECT_TRUE(card.isTokenAt(5));
    EXPECT_EQ(card.formatAt(7).background().color(), TDTitleFonts::shared().tagColor);
    EXPECT_EQ(card.text.count(TDZeroWidthSpace), 0);
}

}  // namespace
