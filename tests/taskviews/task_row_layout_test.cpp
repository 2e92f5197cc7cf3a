/*
 * Checks the layout of a task row. TDLayOutTaskRow takes a TDTaskRowLayoutInput and returns the
 * title's lines, the checkbox, title and notes frames, and the row height. The hit test, checkbox
 * click, tooltip and priority box helpers then work from those frames. Every test starts from
 * inputFor, a row of a given width and unbounded height inside an outline, and changes single
 * inputs: checkbox, indentation, notes state or outline context. Inside an outline a title line is
 * 15 high, the notes line is 15 high one point under the title, and a checkbox adds 28 to the
 * title's x.
 */
#include "taskviews/task_row_layout.h"
#include "taskviews/task_title_layout.h"
#include "tests/taskviews/row_facts_with_title.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The largest double as height lets no row edge cut off lines or notes. A context of {} is the
// default one, inside an outline, and the notes font is rowFont over Helvetica 11.
TDTaskRowLayoutInput inputFor(const QString& title, qreal width, const QString& notes = QString()) {
    TDTaskRowLayoutInput input;
    input.rowRect = QRectF(0, 0, width, std::numeric_limits<double>::max());
    input.title = TDAttributedTitle(factsWithTitle(title), {}, true);
    input.noteText = notes;
    input.noteFont = TDTitleFonts::rowFont(QFont(QStringLiteral("Helvetica"), 11));
    return input;
}

TEST(TaskRowLayout, LinesNeverSplitATokenWhateverTheWidth) {
    const QStringList titles = {
        QStringLiteral("Call /mum about the /house repairs/ before friday @home"),
        QStringLiteral("word /tag"),
        QStringLiteral("/@several words/ at the start and /end"),
        QStringLiteral("A very long title without any tokens in it that must wrap somewhere sensible"),
        QStringLiteral("Supercalifragilisticexpialidocious"),
    };
    // For each title at each width, every line must start where the last ended, from 0 through to
    // the text's end.
    for (const QString& title : titles) {
        for (qreal width : {60.0, 110.0, 180.0, 400.0, 1000.0}) {
            const TDTaskRowLayout layout = TDLayOutTaskRow(inputFor(title, width));
            const TDStyledTitle& styled = layout.titleLayout->title();
            const QList<TDTitleParser::Range>& lines = layout.titleLines();
            ASSERT_FALSE(lines.isEmpty());
            qsizetype next = 0;
            for (const TDTitleParser::Range& line : lines) {
                EXPECT_EQ(line.location, next) << title.toStdString() << " at " << width;
                next = line.location + line.length;
                // A line may start at a token's first character, never strictly inside it.
                for (const TDTitleParser::Range& token : styled.tokenRanges)
                    EXPECT_FALSE(line.location > token.location &&
                                 line.location < token.location + token.length)
                        << title.toStdString() << " at " << width;
                // A "/" never ends a line away from its word.
                const QString text = styled.text.mid(line.location, line.length).trimmed();
                // Text ending in "/" with a space before it would leave a slash at the line's end,
                // apart from the word it opens.
                EXPECT_FALSE(text.endsWith(QLatin1Char('/')) && text.size() > 1 &&
                             text.at(text.size() - 2).isSpace())
                    << text.toStdString();
            }
            EXPECT_EQ(next, styled.text.size());
            // Inside an outline each line is exactly the minimum line height, so the frame grows
            // by whole lines.
            EXPECT_EQ(layout.titleFrame.height(), TDMinimumTitleLineHeight * lines.size())
                << title.toStdString() << " at " << width;
            if (width >= 1000) {
                EXPECT_EQ(lines.size(), 1) << title.toStdString();
            }
        }
    }
}

TEST(TaskRowLayout, WordThenTagWrapsBeforeTheTagNeverInsideIt) {
    // 28 is the title's x with a checkbox and no indentation, leaving 85 points for text. That is
    // too narrow for both words, so the second line starts at the tag.
    const TDTaskRowLayout layout = TDLayOutTaskRow(inputFor(QStringLiteral("wordwordword /tagtag"), 28 + 85));
    const TDStyledTitle& styled = layout.titleLayout->title();
    ASSERT_EQ(layout.titleLines().size(), 2);
    EXPECT_EQ(styled.text.mid(layout.titleLines()[1].location), QStringLiteral("/tagtag"));
}

TEST(TaskRowLayout, RowHeightsAndFramesWithAndWithoutNotes) {
    const struct {
        const char* title;
        const char* notes;
        bool drawCheckbox;
        qreal height;
    } cases[] = {
        {"Buy milk", "", true, 26},
        {"Buy milk", "Two litres, semi-skimmed", true, 40},
        {"Buy milk /errands", "", false, 26},
    };
    // Indentation 16 with a checkbox puts the title at 44 and the checkbox at 21, 16 + 5, and 4
    // down. Without a checkbox the title starts at the indentation.
    for (const auto& entry : cases) {
        TDTaskRowLayoutInput input =
            inputFor(QString::fromUtf8(entry.title), 400, QString::fromUtf8(entry.notes));
        input.drawCheckbox = entry.drawCheckbox;
        input.indentation = 16;
        const TDTaskRowLayout layout = TDLayOutTaskRow(input);
        EXPECT_EQ(layout.height, entry.height) << entry.title;
        const qreal titleX = entry.drawCheckbox ? 16 + 28 : 16;
        EXPECT_EQ(layout.titleFrame.topLeft(), QPointF(titleX, 5)) << entry.title;
        EXPECT_EQ(layout.checkboxFrame, entry.drawCheckbox ? QRectF(21, 4, 23, 18) : QRectF());
        // The notes line starts at 21, one under the title's 5 + 15, runs to the row's right edge
        // and makes the row 40 instead of 26.
        if (*entry.notes) {
            // Measured: one below the title.
            EXPECT_EQ(layout.noteFrame, QRectF(titleX, 21, 400 - titleX, 15));
        } else {
            EXPECT_TRUE(layout.noteFrame.isNull());
        }
    }

    // In a real row the notes line sits 4 above the bottom; while the notes are edited it is there even
    // when empty, and open notes grow but never below 15.
    TDTaskRowLayoutInput input = inputFor(QStringLiteral("Buy milk"), 300);
    // The bottom is at 160, so the 15-high notes line sits 4 above it at 141. Its x is 28 because
    // the checkbox is drawn with no indentation.
    input.rowRect = QRectF(0, 100, 300, 60);
    input.editingNote = true;
    const TDTaskRowLayout editing = TDLayOutTaskRow(input);
    EXPECT_EQ(editing.noteFrame, QRectF(28, 160 - 15 - 4, 272, 15));
    input.noteText = QStringLiteral("one\ntwo\nthree\nfour");
    input.noteExpanded = true;
    // Unbounded height lets the open notes take all four lines, more than 40.
    input.rowRect.setHeight(std::numeric_limits<double>::max());
    EXPECT_GT(TDLayOutTaskRow(input).noteFrame.height(), 40);
    input.noteText = QStringLiteral("x");
    // One short line needs less than a line, yet the frame holds at 15.
    EXPECT_EQ(TDLayOutTaskRow(input).noteFrame.height(), 15);
}

// Open notes sit 4 above the bottom of a row tall enough for them (the height measured for them, or
// more); in a shorter row they start under the title and run on past the row's end.
TEST(TaskRowLayout, OpenNotesNeverRiseOverTheTitle) {
    TDTaskRowLayoutInput input =
        inputFor(QStringLiteral("Buy milk"), 300, QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"));
    input.noteExpanded = true;
    const TDTaskRowLayout measured = TDLayOutTaskRow(input);
    // Six lines measured in an unbounded row: the notes start one under the title, and their
    // height is kept to compare with each shorter or taller row.
    const qreal noteHeight = measured.noteFrame.height();
    ASSERT_GT(noteHeight, 60);
    const qreal underTitle = measured.titleFrame.bottom() + 1;
    ASSERT_EQ(measured.noteFrame.top(), underTitle);
    const struct {
        const char* row;
        qreal height;
        qreal noteTop;  // from the row's top
    } cases[] = {
        {"as measured", measured.height, underTitle},
        {"taller", measured.height + 30, underTitle + 30},
        {"a line short", measured.height - 15, underTitle},
        {"title and one line", underTitle + 15 + 4, underTitle},
        {"no more than the title", 26, underTitle},
    };
    // Rows start at 100. A taller row moves the notes down with its bottom, 30 taller and 30
    // lower. A shorter row leaves them under the title at full height, running past the row.
    for (const auto& entry : cases) {
        input.rowRect = QRectF(0, 100, 300, entry.height);
        const TDTaskRowLayout layout = TDLayOutTaskRow(input);
        EXPECT_EQ(layout.noteFrame, QRectF(28, 100 + entry.noteTop, 272, noteHeight)) << entry.row;
        // The title never moves with the notes: it stays where it was measured, shifted only by
        // the row's top.
        EXPECT_EQ(layout.titleFrame, measured.titleFrame.translated(0, 100)) << entry.row;
    }
}

// Outside an outline (the timer's row) the title and notes sit a point lower, a title beside notes is one
// line high whatever its lines, and every line of a title has 4 more under it.
TEST(TaskRowLayout, OutsideAnOutlineTitlesAndNotesSitLowerAndTitleLinesAreSpaced) {
    const QString longTitle = QStringLiteral("Write the quarterly report for the board");
    const struct {
        const char* row;
        QString title;
        const char* notes;
        bool inside;
        qreal titleTop;
        qreal titleHeight;
        qreal noteTop;  // 0: no notes line
    } cases[] = {
        {"one line, inside", QStringLiteral("Buy milk"), "", true, 5, 15, 0},
        {"one line, outside", QStringLiteral("Buy milk"), "", false, 6, 19, 0},
        {"with notes, inside", QStringLiteral("Buy milk"), "Semi-skimmed", true, 5, 15, 21},
        {"with notes, outside", QStringLiteral("Buy milk"), "Semi-skimmed", false, 6, 19, 26},
        {"two lines, inside", longTitle, "", true, 5, 30, 0},
        {"two lines, outside", longTitle, "", false, 6, 38, 0},
        {"two lines with notes, outside", longTitle, "Figures from March", false, 6, 19, 26},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.row);
        TDTaskRowLayoutInput input = inputFor(entry.title, 400, QString::fromUtf8(entry.notes));
        TDTitleContext context;
        context.insideOutline = entry.inside;
        // Both the title's context and the input carry insideOutline, so the title's text layout
        // and the row's frames are built for the same case.
        input.title = TDAttributedTitle(factsWithTitle(entry.title), context, true);
        input.insideOutline = entry.inside;
        input.drawCheckbox = false;
        // Wide enough for the short title, two lines for the long one.
        input.rowRect.setWidth(QFontMetricsF(TDTitleFonts::shared().task).horizontalAdvance(longTitle) * 0.7);
        const TDTaskRowLayout layout = TDLayOutTaskRow(input);
        // Outside an outline a line is 15 with 4 under it, 19, so two lines make 38. Beside notes
        // the title is one line of 19, and the notes start at 26, one under 6 + 19; inside they
        // start at 21.
        EXPECT_EQ(layout.titleFrame.top(), entry.titleTop);
        EXPECT_EQ(layout.titleFrame.height(), entry.titleHeight);
        if (entry.noteTop > 0) {
            // x is 0: there is no checkbox and no indentation.
            EXPECT_EQ(layout.noteFrame, QRectF(0, entry.noteTop, input.rowRect.width(), 15));
        } else {
            EXPECT_TRUE(layout.noteFrame.isNull());
        }
    }

    // The room under a line shown last may be cut off; the line itself may not.
    TDTitleContext outside;
    outside.insideOutline = false;
    const TDTitleTextLayout twoLines(
        TDAttributedTitle(factsWithTitle(longTitle), outside, true),
        QFontMetricsF(TDTitleFonts::shared().task).horizontalAdvance(longTitle) * 0.7);
    ASSERT_EQ(twoLines.lines().size(), 2);
    // The first line needs its 15, and its 4 only once a second line follows. 33 is 19 + 14, one
    // short of the second line; 34 holds both.
    EXPECT_EQ(twoLines.linesWithin(14), 0);
    EXPECT_EQ(twoLines.linesWithin(15), 1);
    EXPECT_EQ(twoLines.linesWithin(33), 1);
    EXPECT_EQ(twoLines.linesWithin(34), 2);
    EXPECT_EQ(twoLines.linesWithin(100), 2);
}

TEST(TaskRowLayout, PriorityBoxIsCentredSixBelowTheTop) {
    // The box is 17 by 18, six below the top and centred across: 10 + (25 − 17) / 2 = 14. At width
    // 60 the centre gives 21.5, and the box sits at 21.
    EXPECT_EQ(TDPriorityBoxFrame(QRectF(10, 20, 25, 26)), QRectF(14, 26, 17, 18));
    EXPECT_EQ(TDPriorityBoxFrame(QRectF(0, 0, 60, 26)), QRectF(21, 6, 17, 18));
}

TEST(TaskRowLayout, ClicksInTheCheckboxToggleAndTooltipsExplain) {
    TDTaskRowFacts facts = factsWithTitle(QStringLiteral("Water plants"));
    facts.recurrenceDescription = QStringLiteral("Repeats every week");
    facts.notes = QStringLiteral("first line\nsecond line");
    // The layout gets the notes as one line of text; the tooltip reads facts.notes with its line
    // break.
    TDTaskRowLayoutInput input = inputFor(facts.title, 300, QStringLiteral("first line second line"));
    input.rowRect = QRectF(0, 0, 300, 40);
    const TDTaskRowLayout layout = TDLayOutTaskRow(input);

    // box lies in the checkbox frame, 5, 4, 23 by 18 with no indentation. outside is just a
    // release point away from the box, here the title's.
    const QPointF box(15, 12), title(100, 10), note(100, 28), outside(100, 10);
    EXPECT_EQ(TDHitTestTaskRow(layout, box), TDTaskRowHit::Checkbox);
    EXPECT_EQ(TDHitTestTaskRow(layout, title), TDTaskRowHit::Title);
    EXPECT_EQ(TDHitTestTaskRow(layout, note), TDTaskRowHit::Note);
    // A press and a release both in the box toggle completion; a release anywhere else does
    // nothing. For a canceled task the box toggles cancellation instead.
    EXPECT_EQ(TDCheckboxCommandForClick(layout, box, box, facts), TDCheckboxCommand::ToggleCompletion);
    EXPECT_EQ(TDCheckboxCommandForClick(layout, box, outside, facts), TDCheckboxCommand::None);
    facts.canceled = true;
    EXPECT_EQ(TDCheckboxCommandForClick(layout, box, box, facts), TDCheckboxCommand::ToggleCancellation);

    // Over the box the tooltip gives the recurrence, over the notes line the notes, and over the
    // title a null string.
    EXPECT_EQ(TDTaskRowToolTip(layout, box, facts, input.noteFont), facts.recurrenceDescription);
    EXPECT_EQ(TDTaskRowToolTip(layout, note, facts, input.noteFont), facts.notes);
    EXPECT_TRUE(TDTaskRowToolTip(layout, title, facts, input.noteFont).isNull());
    // One line shows in the tooltip when it needs more height than the notes line has.
    const struct {
        QString notes;
        bool shown;
    } lines[] = {
        {QStringLiteral("short"), false},
        {QStringLiteral("a line of notes long enough to wrap in a notes line three hundred points wide, ")
             .repeated(3),
         true},
        // One word runs on past the notes line's end without needing another line.
        {QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(3), false},
    };
    // Short notes fit the 272-point notes line and give no tooltip; notes that wrap past it do.
    for (const auto& entry : lines) {
        facts.notes = entry.notes;
        EXPECT_EQ(TDTaskRowToolTip(layout, note, facts, input.noteFont).isNull(), !entry.shown)
            << entry.notes.toStdString();
    }
    // Long notes give only their start, never half a character.
    for (const QString& unit : {QStringLiteral("word "), QStringLiteral("\U0001F600a")}) {
        // With 400000 repeats the tip is cut well under 5000 characters. It is a prefix of the
        // notes with its last character replaced by an ellipsis. A character outside the basic
        // plane checks that the cut never leaves the first half of a surrogate pair.
        facts.notes = unit.repeated(400000);
        const QString tip = TDTaskRowToolTip(layout, note, facts, input.noteFont);
        ASSERT_LT(tip.size(), 5000);
        EXPECT_TRUE(facts.notes.startsWith(tip.chopped(1)));
        EXPECT_EQ(tip.back(), QChar(0x2026));
        EXPECT_FALSE(tip.at(tip.size() - 2).isHighSurrogate());
    }
}

// Whether a title clearly fits is told from summed advances: near the shaped width for Latin text, the
// shaped width itself for anything else.
TEST(TaskRowLayout, CharacterAdvancesStayNearTheShapedWidth) {
    const QFont font = TDTitleFonts::shared().pastDue;
    const TDCharacterAdvances advances(font);
    const QFontMetricsF shaped(font);
    for (const QString& text :
         {QStringLiteral("Shown task 42 with a title of usual length"),
          QStringLiteral("Café: AVAVA Tower office /errands @home"), QStringLiteral("WWW")}) {
        const qreal width = shaped.horizontalAdvance(text);
        // For Latin text, including AVAVA and a run of W, the summed advances must fall within 5%
        // of the shaped width either way.
        EXPECT_GT(advances.width(text), 0.95 * width) << text.toStdString();
        EXPECT_LT(advances.width(text), 1.05 * width) << text.toStdString();
    }
    const QString other = QStringLiteral("Buy \u65e5\u672c\u8336 and \u0627\u0644\u0634\u0627\u064a");
    // Text with characters from other scripts gives exactly the shaped width, and an empty string
    // gives 0.
    EXPECT_EQ(advances.width(other), shaped.horizontalAdvance(other));
    EXPECT_EQ(advances.width(QString()), 0);
}

}  // namespace
