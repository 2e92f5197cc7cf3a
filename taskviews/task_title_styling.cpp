/*
 * Builds styled titles as text plus layered QTextLayout format ranges, where ranges later in the
 * list override earlier ones when formatAt merges them. TDAttributedTitle stacks a base look
 * chosen by the task's state, then filter-match highlights, then token body and marker formats.
 * For display, it also puts zero-width spaces before tokens. TDBigAttributedTitle does the same at
 * card size. TDTitleLineBreaks splits a styled title into lines by width, never inside a token,
 * and TDTitleSliceWithEllipsis cuts a title to a range while keeping formats and tokens aligned.
 * Fonts and colours come from TDTitleFonts::shared(), built once.
 */
#include "taskviews/task_title_styling.h"

#include "controls/color_level_additions.h"
#include "foundation/constants.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// Each RGBA channel moves linearly: fraction 0 keeps `from`, 1 gives `toward`, and 0.35 goes about
// a third of the way.
QColor blended(const QColor& from, qreal fraction, const QColor& toward) {
    auto mix = [fraction](float a, float b) { return float(a + (b - a) * fraction); };
    return QColor::fromRgbF(mix(from.redF(), toward.redF()), mix(from.greenF(), toward.greenF()),
                            mix(from.blueF(), toward.blueF()), mix(from.alphaF(), toward.alphaF()));
}

QColor grey(float level, float alpha = 1.0f) {
    return QColor::fromRgbF(level, level, level, alpha);
}

// A size of zero or less keeps the font's own size; otherwise the size is rounded to whole pixels,
// so 17.6 becomes 18.
QFont sized(const QFont& font, qreal size) {
    if (size <= 0) return font;
    QFont resized = font;
    resized.setPixelSize(int(std::lround(size)));
    return resized;
}

QTextLayout::FormatRange range(qsizetype start, qsizetype length, const QTextCharFormat& format) {
    QTextLayout::FormatRange formatRange;
    formatRange.start = int(start);
    formatRange.length = int(length);
    formatRange.format = format;
    return formatRange;
}

QTextCharFormat fontFormat(const QFont& font) {
    QTextCharFormat format;
    // FontPropertiesAll makes the format carry every font property, so it fully replaces the
    // layout's default font where it applies.
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    return format;
}

// The base look of a title by its task's state: the first of canceled, past due, due soon, past start
// that holds, else the task font, grey when completed. A canceled title names no font: it is set in
// the font of whatever shows it.
QTextCharFormat baseFormat(const TDTaskRowFacts& facts, const TDTitleFonts& fonts, qreal size) {
    if (facts.canceled) {
        QTextCharFormat format;
        format.setFontStrikeOut(true);
        format.setForeground(fonts.doneTextColor);
        return format;
    }
    if (facts.pastDue) return fontFormat(sized(fonts.pastDue, size));
    if (facts.dueSoon) return fontFormat(sized(fonts.dueSoon, size));
    if (facts.pastStart) return fontFormat(sized(fonts.pastStart, size));
    QTextCharFormat format = fontFormat(sized(fonts.task, size));
    // An open task is set in black at about 85% alpha; a completed one takes the done colour.
    format.setForeground(facts.completed ? fonts.doneTextColor : QColor::fromRgbF(0, 0, 0, 0.847059f));
    return format;
}

void addTokenLooks(TDStyledTitle& title, bool selected, bool key, qreal size, const TDTitleFonts& fonts) {
    // The token ranges are replaced by those parsed from the current text.
    title.tokenRanges = TDTitleParser::tokenRangesFromEditingString(title.text);
    for (const TDTitleParser::Range& token : title.tokenRanges)
        TDAddTokenAttributes(title, token, selected, key, size, fonts);
}

// Inserts a zero-width space before every token, last first so earlier positions hold; the token
// ranges stay in the text without them.
void insertBreakHints(TDStyledTitle& title) {
    for (auto token = title.tokenRanges.crbegin(); token != title.tokenRanges.crend(); ++token) {
        // Tokens are visited from last to first, so the positions of tokens still to come are not
        // yet shifted.
        const int at = int(token->location);
        title.text.insert(at, TDZeroWidthSpace);
        for (QTextLayout::FormatRange& formatRange : title.formats) {
            // A range starting at or after the insertion moves right by one, and a range spanning
            // it grows by one; a base range 0–10 with a space at 3 becomes 0–11.
            if (formatRange.start >= at)
                ++formatRange.start;
            else if (formatRange.start + formatRange.length > at)
                ++formatRange.length;
        }
    }
    // After the insertions, the token with index k has k + 1 spaces before it: tokens at 3 and 8
    // end up at 4 and 10.
    for (qsizetype index = 0; index < title.tokenRanges.size(); ++index)
        title.tokenRanges[index].location += index + 1;
}

}  // namespace

const TDTitleFonts& TDTitleFonts::shared() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const TDTitleFonts fonts = [] {
        const TDConstants& constants = TDConstants::shared();
        TDTitleFonts made;
        made.task = rowFont(constants.TDTaskFont.value_or(QFont()));
        // Where a font the settings name is not installed, the task font in the registered style
        // stands in, so the states still read apart.
        QFont oblique = made.task;
        oblique.setItalic(true);
        QFont bold = made.task;
        bold.setBold(true);
        made.tag = rowFont(constants.TDTaskTagFont.value_or(oblique));
        made.pastDue = rowFont(constants.TDTaskPastDueFont.value_or(bold));
        made.dueSoon = rowFont(constants.TDTaskDueSoonFont.value_or(bold));
        made.pastStart = rowFont(constants.TDTaskPastStartFont.value_or(bold));
        made.tagColor = constants.TDTagTokenColor;
        made.contextTagColor = constants.TDContextTagTokenColor;
        made.doneTextColor = constants.TDCompletedTaskTextColor;
        made.paleYellow = constants.TDSelectionBlendColor;
        made.selectedControl = QColor(0x33, 0x8f, 0xe9);
        return made;
    }();
    return fonts;
}

// Only the `font` argument's style name is read, and it is then cleared so that the weight and
// slant flags take effect.
QFont TDTitleFonts::rowFont(const QFont& font) {
    // Text formats carry weight and slant, not style names: "Bold" or "Oblique" becomes those.
    QFont row = font;
    const QString style = font.styleName();
    if (style.contains(QLatin1String("Bold"), Qt::CaseInsensitive)) row.setBold(true);
    if (style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive) ||
        style.contains(QLatin1String("Italic"), Qt::CaseInsensitive))
        row.setItalic(true);
    row.setStyleName(QString());
    if (row.pixelSize() > 0) return row;
    // A point-sized font keeps its number as a pixel size, so 13 pt becomes 13 px; with no size at
    // all, 12 px is used.
    return sized(row, row.pointSizeF() > 0 ? row.pointSizeF() : 12.0);
}

// Every range covering the index is merged in list order, so later ranges override the properties
// they set.
QTextCharFormat TDStyledTitle::formatAt(qsizetype index) const {
    QTextCharFormat merged;
    for (const QTextLayout::FormatRange& formatRange : formats)
        if (index >= formatRange.start && index < formatRange.start + formatRange.length)
            merged.merge(formatRange.format);
    return merged;
}

QList<QTextLayout::FormatRange> TDStyledTitle::flattenedFormats() const {
    // Every range start and end, plus 0 and the text length, becomes an edge, and each run between
    // two edges takes the merged format at its start: a base 0–10 under a token 3–7 gives runs
    // 0–3, 3–7 and 7–10.
    QList<int> edges = {0, int(text.size())};
    for (const QTextLayout::FormatRange& formatRange : formats)
        edges << formatRange.start << formatRange.start + formatRange.length;
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    QList<QTextLayout::FormatRange> runs;
    for (qsizetype edge = 0; edge + 1 < edges.size(); ++edge) {
        const int start = edges[edge];
        const int end = edges[edge + 1];
        // Edges outside the text and empty runs are skipped, so stale ranges after a text change
        // cannot make runs outside it.
        if (start < 0 || end > text.size() || start >= end) continue;
        runs << range(start, end - start, formatAt(start));
    }
    return runs;
}

bool TDAddTokenAttributes(TDStyledTitle& title, TDTitleParser::Range token, bool selected, bool key,
                          qreal fontSize, const TDTitleFonts& fonts) {
    // An empty or out-of-bounds range is logged and adds nothing; the false result tells the
    // caller so.
    if (token.length <= 0 || token.location < 0 || token.location + token.length > title.text.size()) {
        logWithLevel(TDLogWarning, "WARNING", "Trying to set attributes to an invalid range: %@",
                     QStringLiteral("{%1, %2}").arg(token.location).arg(token.length));
        return false;
    }
    const QString tokenText = title.text.mid(token.location, token.length);
    const QColor color = TDTitleParser::isContextTag(tokenText) ? fonts.contextTagColor : fonts.tagColor;

    QTextCharFormat body = fontFormat(sized(fonts.tag, fontSize));
    // Strike-out is turned off so that tokens in a canceled title are not struck through.
    body.setFontStrikeOut(false);
    body.setProperty(TDTokenProperty, true);
    if (!selected) {
        body.setBackground(color);
        body.setForeground(grey(0.2f));
    } else {
        // A selected token's colour moves 35% toward the selection blue in a key view, or toward
        // light grey otherwise.
        body.setBackground(blended(color, 0.35, key ? fonts.selectedControl : grey(0.8f)));
        body.setForeground(QColor(Qt::black));
    }
    title.formats << range(token.location, token.length, body);

    // The token's first character, and its last when it repeats the first, is set dimmed in the
    // task font and drawn over the body.
    QTextCharFormat marker = fontFormat(sized(fonts.task, fontSize));
    marker.setForeground(QColor::fromRgbF(0, 0, 0, 0.4f));
    marker.setFontStrikeOut(false);
    marker.setProperty(TDTokenProperty, true);
    title.formats << range(token.location, 1, marker);
    const qsizetype last = token.location + token.length - 1;
    if (token.length > 1 && title.text.at(last) == title.text.at(token.location))
        title.formats << range(last, 1, marker);
    return true;
}

TDStyledTitle TDAttributedTitle(const TDTaskRowFacts& facts, const TDTitleContext& context, bool forDisplay,
                                const TDTitleFonts& fonts) {
    TDStyledTitle title;
    // Shown, no more than a row lays out is styled (one character more tells the layout to cut it).
    title.text = forDisplay ? facts.title.left(TDLongestLaidOutTitle + 1) : facts.title;
    // A size of 0 keeps the fonts' own sizes.
    title.formats << range(0, title.text.size(), baseFormat(facts, fonts, 0));

    // Filter matches are case-insensitive and do not overlap, since each search resumes after the
    // last match. They are added before the token formats, which override them inside tokens.
    if (context.insideOutline && !context.editing && !context.filterText.isEmpty()) {
        QTextCharFormat match;
        match.setBackground(context.yellowLook ? blended(grey(0.8f), 0.4, fonts.paleYellow) : grey(0.8f));
        match.setForeground(QColor(Qt::black));
        for (qsizetype at = title.text.indexOf(context.filterText, 0, Qt::CaseInsensitive); at >= 0;
             at = title.text.indexOf(context.filterText, at + context.filterText.size(), Qt::CaseInsensitive))
            title.formats << range(at, context.filterText.size(), match);
    }
    // The selected token look applies only to a selected row inside the outline; size 0 keeps the
    // tag font's size.
    addTokenLooks(title, context.insideOutline && context.selected, context.key, 0, fonts);
    // Break hints are added after tokens are parsed, so only display text carries them, and token
    // ranges shift past them.
    if (forDisplay) insertBreakHints(title);
    if (!context.insideOutline) title.lineSpacing = TDOutsideOutlineLineSpacing;
    return title;
}

void TDAppendPredictedTokens(TDStyledTitle& title, const QList<TDToken>& tokens, const TDTitleFonts& fonts) {
    if (tokens.isEmpty()) return;
    // Predicted tokens are appended to the text with backgrounds in their formats but are not
    // added to tokenRanges.
    QTextCharFormat predicted = fontFormat(fonts.tag);
    predicted.setForeground(grey(0.6f));
    predicted.setProperty(TDTokenProperty, true);
    predicted.setProperty(TDPredictedTokenProperty, true);
    auto colorOf = [&fonts](const TDToken& token) {
        return TDTitleParser::isContextTag(token.title()) ? fonts.contextTagColor : fonts.tagColor;
    };
    auto append = [&title, &predicted](const QString& text, const QColor& background) {
        QTextCharFormat format = predicted;
        format.setBackground(background);
        title.formats << range(title.text.size(), text.size(), format);
        title.text += text;
    };
    // A title without a trailing space gets a separating space, coloured from the first token's
    // colour through highlightWithLevel.
    if (!title.text.endsWith(QLatin1Char(' ')))
        append(QStringLiteral(" "), highlightWithLevel(colorOf(tokens.first()), 0.5));
    for (qsizetype index = 0; index < tokens.size(); ++index) {
        // Each space between predicted tokens takes the colour of the token that follows it.
        if (index > 0) append(QStringLiteral(" "), colorOf(tokens[index]));
        append(tokens[index].editingString(), colorOf(tokens[index]));
    }
}

TDStyledTitle TDBigAttributedTitle(const TDTaskRowFacts& facts, qreal fontSize, const TDTitleFonts& fonts) {
    // The card size comes from the user defaults and is truncated to a whole number; 18 is used if
    // that gives zero or less.
    if (fontSize <= 0)
        fontSize =
            qreal(int(platform::UserDefaults::standard().real(QStringLiteral("cardTaskTitleFontSize"))));
    if (fontSize <= 0) fontSize = 18;
    TDStyledTitle title;
    title.text = facts.title;
    QTextCharFormat base = baseFormat(facts, fonts, fontSize);
    // Only an open task with no date state is set in plain black on a card.
    if (!facts.canceled && !facts.pastDue && !facts.dueSoon && !facts.pastStart && !facts.completed)
        base.setForeground(QColor(Qt::black));
    title.formats << range(0, title.text.size(), base);
    // Card tokens always take the unselected look, so the key argument has no effect here.
    addTokenLooks(title, false, true, fontSize, fonts);
    return title;
}

TDStyledTitle TDTitleSliceWithEllipsis(const TDStyledTitle& title, qsizetype from, qsizetype end) {
    while (end > from && (title.text.at(end - 1).isSpace() || title.text.at(end - 1) == QChar(0x200B))) --end;
    TDStyledTitle cut;
    cut.text = title.text.mid(from, end - from) + QChar(0x2026);
    cut.lineSpacing = title.lineSpacing;
    // Format ranges are clipped to the slice and shifted to start at 0, and ranges wholly outside
    // are dropped. No range covers the ellipsis, so it takes the layout's default format.
    for (QTextLayout::FormatRange range : title.formats) {
        const qsizetype start = std::max<qsizetype>(range.start, from);
        range.length = std::min<qsizetype>(range.start + range.length, end) - start;
        range.start = start - from;
        if (range.length > 0) cut.formats << range;
    }
    for (TDTitleParser::Range token : title.tokenRanges) {
        const qsizetype start = std::max<qsizetype>(token.location, from);
        token.length = std::min<qsizetype>(token.location + token.length, end) - start;
        token.location = start - from;
        if (token.length > 0) cut.tokenRanges << token;
    }
    return cut;
}

QList<TDTitleParser::Range> TDTitleLineBreaks(const TDStyledTitle& title, qreal width) {
    // An empty title is one empty line.
    if (title.text.isEmpty()) return {{0, 0}};
    // Where each character starts on one unbounded line.
    QTextLayout measure(title.text, TDTitleFonts::shared().task);
    measure.setFormats(title.flattenedFormats());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    measure.setTextOption(option);
    measure.beginLayout();
    QTextLine whole = measure.createLine();
    // A single unbounded line gives the x position of every character, which the other overload
    // measures with.
    whole.setNumColumns(int(title.text.size()));
    measure.endLayout();
    return TDTitleLineBreaks(title, width, whole);
}

QList<TDTitleParser::Range> TDTitleLineBreaks(const TDStyledTitle& title, qreal width,
                                              const QTextLine& whole) {
    const QString& text = title.text;
    if (text.isEmpty()) return {{0, 0}};
    auto x = [&whole](qsizetype index) { return whole.cursorToX(int(index)); };
    // Trailing spaces are left out of a line's width, so they may hang past the edge.
    auto lineWidth = [&](qsizetype start, qsizetype end) {
        while (end > start && (text.at(end - 1).isSpace() || text.at(end - 1) == QChar(0x200B))) --end;
        return x(end) - x(start);
    };
    // Most titles fit on one line: left to right, no break before the end could make a shorter one.
    const bool leftToRight = std::none_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
               direction == QChar::DirRLO || direction == QChar::DirRLI;
    });
    if (leftToRight && lineWidth(0, text.size()) <= width) return {{0, text.size()}};

    QList<qsizetype> breaks;  // the offsets a line may start at
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    // Candidates are Unicode line-break opportunities, excluding the text's start and end.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        // A break at a token's edge is allowed; only a break with token characters on both sides
        // is dropped.
        const bool inToken = title.isTokenAt(at) && title.isTokenAt(at - 1);
        const bool afterLoneSlash =
            text.at(at - 1) == QLatin1Char('/') && at >= 2 && text.at(at - 2).isSpace();
        if (!inToken && !afterLoneSlash) breaks << at;
    }
    // The text's end is always the last candidate, so every line finds an end.
    breaks << text.size();

    QList<TDTitleParser::Range> lines;
    qsizetype start = 0;
    qsizetype firstCandidate = 0;  // the first break after `start`
    qsizetype lastCut = 0;         // the length of the last line cut out of a word
    while (start < text.size()) {
        while (breaks[firstCandidate] <= start) ++firstCandidate;
        // Measuring inside a long word costs as much as the word: the line's left edge is measured once.
        const qreal left = x(start);
        auto widthTo = [&](qsizetype end) {
            while (end > start && (text.at(end - 1).isSpace() || text.at(end - 1) == QChar(0x200B))) --end;
            return x(end) - left;
        };
        qsizetype end = -1;
        // Lines fill greedily: the furthest candidate that fits wins, and the first too-wide
        // candidate after a fit stops the search.
        for (qsizetype index = firstCandidate; index < breaks.size(); ++index) {
            const qsizetype candidate = breaks[index];
            const bool tooWide = widthTo(candidate) > width;
            if (end >= 0 && tooWide) break;
            // A line starting at a token never cuts: the token is kept whole even if it is wider
            // than the line.
            if (end < 0 && tooWide && !title.isTokenAt(start)) {
                // A word wider than the line: cut it where it stops fitting. The lines cut from one word
                // are much alike, so the last one's length is tried first, then the rest halved.
                qsizetype fits = start + 1;
                qsizetype tooLong = candidate;
                // If a word's first cut held 37 characters, the next line tries 37 and then 38
                // before falling back to halving.
                if (const qsizetype guess = start + lastCut; lastCut > 0 && guess < candidate) {
                    (widthTo(guess) <= width ? fits : tooLong) = guess;
                    if (fits == guess && guess + 1 < candidate)
                        (widthTo(guess + 1) <= width ? fits : tooLong) = guess + 1;
                }
                // Throughout the halving, `fits` is start + 1 or a width that fits, and `tooLong`
                // does not fit.
                while (tooLong - fits > 1) {
                    const qsizetype middle = (fits + tooLong) / 2;
                    (widthTo(middle) <= width ? fits : tooLong) = middle;
                }
                end = fits;
                lastCut = fits - start;
                break;
            }
            end = candidate;
        }
        if (end < 0) end = text.size();
        lines << TDTitleParser::Range{start, end - start};
        start = end;
    }
    return lines;
}
