/*
 * Lays out a styled title with QTextLayout in lines of a fixed pitch, using the breaks that
 * TDTitleLineBreaks chooses instead of Qt's own wrapping, and paints token pills before the text.
 * The constructor does all the layout: it cuts long titles, strips token backgrounds from the text
 * formats, sets one unbounded line, and lays out again line by line only when more than one line
 * is needed. TDCharacterAdvances is a separate width estimate that caches Latin-1 character
 * advances.
 */
#include "taskviews/task_title_layout.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPillRadius = 3.0;
constexpr qreal kPillOutset = 2.0;

// A line is 1.25 em of the task font, never less than the minimum: the families that stand in for the
// design's fonts report hinted heights that differ by a few pixels, and rows must keep their heights.
qreal linePitch(const QFont& font) {
    // pixelSize() is -1 for a point-sized font, so the resolved pixel size is used instead; a 14
    // px font gives ceil(17.5) = 18.
    const qreal em = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return std::max(TDMinimumTitleLineHeight, std::ceil(1.25 * em));
}

}  // namespace

TDTitleTextLayout::TDTitleTextLayout(const TDStyledTitle& title, qreal width)
    : m_title(title.text.size() > TDLongestLaidOutTitle
                  ? TDTitleSliceWithEllipsis(title, 0, TDLongestLaidOutTitle)
                  : title) {
    // Tokens get their background from the pills; the layout draws only their text.
    QList<QTextLayout::FormatRange> formats = m_title.flattenedFormats();
    // Predicted tokens keep their background in the text formats: they are not in
    // m_title.tokenRanges, so draw paints no pill for them.
    for (QTextLayout::FormatRange& run : formats)
        if (run.format.boolProperty(TDTokenProperty) && !run.format.boolProperty(TDPredictedTokenProperty))
            run.format.clearBackground();
    m_layout = std::make_unique<QTextLayout>(m_title.text, TDTitleFonts::shared().task);
    m_layout->setFormats(formats);
    m_pitch = linePitch(m_layout->font());
    // Set on one unbounded line first: most titles fit, and that line is then the one drawn.
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    QTextLine whole = m_layout->createLine();
    // The single line takes every character, and its cursor positions serve TDTitleLineBreaks
    // without a second measuring layout.
    if (whole.isValid()) whole.setNumColumns(int(m_title.text.size()));
    m_layout->endLayout();
    m_lines = whole.isValid() ? TDTitleLineBreaks(m_title, width, whole) : TDTitleLineBreaks(m_title, width);
    // A title on one line keeps this NoWrap line, centred vertically in the pitch; floor keeps it
    // on whole pixels.
    if (whole.isValid() && m_lines.size() == 1) {
        whole.setPosition(QPointF(0, std::floor((m_pitch - whole.height()) / 2)));
        // The height includes the spacing after the line, a full lineStep.
        m_height = lineStep();
        return;
    }
    // Each line takes exactly its characters (setNumColumns is honoured with WrapAnywhere).
    option.setWrapMode(QTextOption::WrapAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    qreal y = 0;
    for (const TDTitleParser::Range& range : m_lines) {
        QTextLine line = m_layout->createLine();
        // If QTextLayout stops giving lines, m_height counts only the lines placed.
        if (!line.isValid()) break;
        line.setNumColumns(int(range.length));
        // With pitch 18 and spacing 2, lines start at 0, 20 and 40 plus their centring offset, and
        // the height is 60.
        line.setPosition(QPointF(0, y + std::floor((m_pitch - line.height()) / 2)));
        y += lineStep();
    }
    m_layout->endLayout();
    m_height = y;
}

TDTitleTextLayout::~TDTitleTextLayout() = default;

// The token's range is clipped to each line's characters, and lines it does not reach are skipped.
QList<QRectF> TDTitleTextLayout::tokenRects(const TDTitleParser::Range& token) const {
    QList<QRectF> rects;
    for (int index = 0; index < m_layout->lineCount(); ++index) {
        const QTextLine line = m_layout->lineAt(index);
        const qsizetype start = std::max<qsizetype>(token.location, line.textStart());
        const qsizetype end =
            std::min<qsizetype>(token.location + token.length, line.textStart() + line.textLength());
        if (start >= end) continue;
        const qreal left = line.cursorToX(int(start));
        const qreal right = line.cursorToX(int(end));
        // On a line taller than the pitch, the pill is centred on a pitch-high band; its height is
        // capped at the pitch and inset half a pixel at the top.
        const qreal top = line.y() + std::max<qreal>(0, (line.height() - m_pitch) / 2);
        rects << QRectF(left - kPillOutset, top + 0.5, right - left + 2 * kPillOutset,
                        std::min(line.height(), m_pitch) - 0.5);
    }
    return rects;
}

int TDTitleTextLayout::linesWithin(qreal height) const {
    // The first line needs a full pitch and each further line a lineStep: with pitch 18, step 20
    // and height 60, (60 − 18) / 20 = 2.1 gives 2, plus 1 is 3 lines, capped at the number of
    // lines.
    if (m_lines.isEmpty() || height < m_pitch) return 0;
    // The room under the last line shown may be cut off.
    return int(std::min<qsizetype>(m_lines.size(), qsizetype((height - m_pitch) / lineStep()) + 1));
}

qreal TDTitleTextLayout::naturalWidth() const {
    qreal width = 0;
    for (int index = 0; index < m_layout->lineCount(); ++index)
        width = std::max(width, m_layout->lineAt(index).naturalTextWidth());
    return width;
}

void TDTitleTextLayout::draw(QPainter& painter, const QPointF& origin) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TDTitleParser::Range& token : m_title.tokenRanges) {
        // The colour is read from the token's last character; a token with no brush there gets no
        // pill.
        const QBrush background = m_title.formatAt(token.location + token.length - 1).background();
        if (background.style() == Qt::NoBrush) continue;
        for (const QRectF& rect : tokenRects(token)) {
            QPainterPath pill;
            pill.addRoundedRect(rect.translated(origin), kPillRadius, kPillRadius);
            painter.fillPath(pill, background);
        }
    }
    // The pills are filled first so that the text is drawn over them.
    painter.restore();
    m_layout->draw(&painter, origin);
}

TDCharacterAdvances::TDCharacterAdvances(const QFont& font) : m_metrics(font) {
    // -1 marks an advance not yet measured.
    m_latin1.fill(-1);
}

qreal TDCharacterAdvances::width(const QString& text) const {
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Any character beyond Latin-1 makes the whole string be shaped at once, and the partial
        // sum is dropped.
        if (code >= m_latin1.size()) return m_metrics.horizontalAdvance(text);
        qreal& advance = m_latin1[code];
        // Advances are measured on first use; the array is mutable so that const width() can fill
        // it.
        if (advance < 0) advance = m_metrics.horizontalAdvance(c);
        width += advance;
    }
    return width;
}
