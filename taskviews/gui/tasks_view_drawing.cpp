// How the task outline paints around its cells: the paper, the rules, the margin line, the tinted
// columns, the section and footer rows, the go-to overlay and the message of an empty list.
#include "foundation/constants.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

using Kind = TDTaskRowItem::Kind;

// Spacing of the rules drawn on down the empty paper below the last row, and part of the
// instruction message's top inset.
constexpr int kRowHeight = 26;
// Where the section title and the footer text start, right of the task column's edge.
constexpr int kSectionTitleInset = 28;
// Shared by footerLinkRect and p_drawFooterRow, so the drawn link and its hit area line up.
constexpr int kFooterInset = 48;

// `digits` are hex colour digits without the leading '#'; `alpha` runs from 0 to 1.
QColor hex(const char* digits, float alpha) {
    QColor color(QString::fromLatin1("#") + QString::fromLatin1(digits));
    color.setAlphaF(alpha);
    return color;
}

QColor white(float level, float alpha) {
    return QColor::fromRgbF(level, level, level, alpha);
}

// Mixes each channel linearly: fraction 0 gives `from`, 1 gives `to`, and the result is always
// opaque. blended(black, 0.25, white) gives a grey of 0.25.
QColor blended(const QColor& from, float fraction, const QColor& to) {
    auto mix = [fraction](float a, float b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), 1.0f);
}

QColor highlighted(const QColor& color, float fraction) {
    return blended(color, fraction, Qt::white);
}

QColor paperYellow() {
    return QColor(255, 252, 214);
}

// A configured font keeps its own size and slant; only the Helvetica fallback takes `size` and
// `italic`. Both go through rowFont.
QFont fontOr(const std::optional<QFont>& font, qreal size, bool italic = false) {
    QFont made = font.value_or(QFont(QStringLiteral("Helvetica")));
    if (!font) {
        made.setPointSizeF(size);
        made.setItalic(italic);
    }
    return TDTitleFonts::rowFont(made);
}

// The sums of a grouping row in the small columns, in from both edges of their column.
constexpr int kGroupingValueInset = 4;

QFont groupingValueFont() {
    return fontOr(TDConstants::shared().TDOtherColumnFont, 11);
}

// The raster engine hands a blended fill of more than 95 scan lines to worker threads. The flat fills
// here are quick on their own and waking the threads costs more, so tall fills go in bands below that.
template <typename Rect, typename Brush>
void fillInBands(QPainter& painter, const Rect& rect, const Brush& brush) {
    // m22 is the vertical device scale, so a band of 95 / scale logical pixels stays under 95 scan
    // lines. At scale 2 the band is 47, and a 200-pixel fill goes as 47, 47, 47, 47 and 12.
    const qreal scale = std::max<qreal>(1, painter.deviceTransform().m22());
    const int band = std::max(1, int(95 / scale));
    for (int offset = 0; offset < rect.height(); offset += band)
        painter.fillRect(Rect(rect.x(), rect.y() + offset, rect.width(),
                              std::min<decltype(rect.height())>(band, rect.height() - offset)),
                         brush);
}

}  // namespace

// --- Colours

QColor TDTasksView::backgroundColor() const {
    // The page is always white when printed.
    if (m_printing) return Qt::white;
    if (!isYellowLook()) return Qt::white;
    const QBrush& notebook = TDConstants::shared().TDNotebookPatternColor;
    // A textured notebook brush has no single colour, so the palette base falls back to paper
    // yellow.
    return notebook.style() == Qt::SolidPattern ? notebook.color() : paperYellow();
}

QColor TDTasksView::alternateColumnOverlayColor() const {
    // A 3% tint, warm on notebook paper, black on white.
    return isYellowLook() ? hex("883300", 0.03f) : white(0.0f, 0.03f);
}

QColor TDTasksView::gridColor() const {
    const QColor green = QColor::fromRgbF(199 / 255.0f, 219 / 255.0f, 197 / 255.0f);
    // On white the rule green is moved a quarter of the way to white.
    return isYellowLook() ? green : highlighted(green, 0.25f);
}

QColor TDTasksView::marginLineColor() const {
    if (m_printing) return hex("eab3a2", 0.8f);
    return isYellowLook() ? hex("fbab52", 0.4f) : hex("ffb3a2", 0.5f);
}

QColor TDTasksView::emptyFolderColor() const {
    TDGroup* group = m_controller.group();
    // With no group the tab type is an empty string; a missing or invalid option falls back to a
    // light grey.
    const QVariantMap options = TDGroup::displayOptionsForTabType(group ? group->tabType() : QString());
    const QColor color =
        options.value(QStringLiteral("tasksViewHeaderBackgroundGradientBottomColor")).value<QColor>();
    return color.isValid() ? color : white(0.9f, 1.0f);
}

// The row outline is the active highlight moved 35% toward black.
QColor TDTasksView::editedRowOutlineColor() {
    const QColor selected = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    return blended(selected, 0.35f, Qt::black);
}

void TDTasksView::p_changeColors() {
    const QPalette system = QApplication::palette();
    const QColor selected = system.color(QPalette::Active, QPalette::Highlight);
    const QColor secondary = system.color(QPalette::Inactive, QPalette::Highlight);
    const QColor lightYellow = hex("fff5b3", 1.0f);
    if (isYellowLook()) {
        // On notebook paper the system highlights are mixed toward light yellow, the inactive one
        // further; on white both are halved toward white.
        m_selectionColor = blended(selected, 0.4f, lightYellow);
        m_secondarySelectionColor = blended(secondary, 0.6f, lightYellow);
    } else {
        m_selectionColor = highlighted(selected, 0.5f);
        m_secondarySelectionColor = highlighted(secondary, 0.5f);
    }
    // The cells fill selected rows with the palette's highlight.
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::Highlight, m_selectionColor);
    colors.setColor(QPalette::Inactive, QPalette::Highlight, m_secondarySelectionColor);
    // Text is black on the lightened highlights.
    colors.setColor(QPalette::HighlightedText, Qt::black);
    colors.setColor(QPalette::Text, Qt::black);
    // Base matches backgroundColor, so cells without their own fill show the page colour.
    colors.setColor(QPalette::Base, backgroundColor());
    setPalette(colors);
}

// Counts the shown columns that sit between the task column and this one in visual order, and
// tints on an even count. With the task column at visual 1 and shown columns at 2 and 4 around a
// hidden 3, column 2 has none between and is tinted, column 4 has one and is plain. Hidden columns
// and those at or left of the task column are never tinted.
bool TDTasksView::isAlternateColumn(int column) const {
    const QHeaderView* columns = header();
    const int taskPosition = columns->visualIndex(TDTaskTreeModel::TaskColumn);
    const int position = columns->visualIndex(column);
    if (position <= taskPosition || columns->isSectionHidden(column)) return false;
    int shownBetween = 0;
    for (int visual = taskPosition + 1; visual < position; ++visual)
        if (!columns->isSectionHidden(columns->logicalIndex(visual))) ++shownBetween;
    return shownBetween % 2 == 0;
}

// --- Painting

void TDTasksView::paintEvent(QPaintEvent* event) {
    // The background goes down before the base class paints the cells over it; the grid, edit
    // outline, message and overlay go after, on top.
    p_measureVisibleRows();
    const QRect clip = event->rect();
    // Set only while the base class paints, so drawRow can clip task rows to this paint's area.
    m_paintedRect = clip;
    // An empty folder is no sheet of paper: it takes its tab's colour, unruled.
    const bool emptyFolder = m_displayMode == TDTasksController::FolderMode && numberOfRows() == 0;
    if (emptyFolder) {
        // A printed empty folder gets no fill at all.
        if (!m_printing) {
            QPainter painter(viewport());
            fillInBands(painter, clip, emptyFolderColor());
        }
    } else {
        QPainter painter(viewport());
        p_drawPaper(painter, clip);
    }
    TDExtendedOutlineView::paintEvent(event);
    // Cleared so a drawRow outside this paint is not clipped to a stale rect.
    m_paintedRect = QRect();
    QPainter painter(viewport());
    painter.setClipRect(clip);
    if (!emptyFolder) p_drawGrid(painter, clip);
    p_drawEditedRowOutline(painter);
    if (!m_instructionMessage.isEmpty()) p_drawInstructionMessage(painter);
    // The go-to overlay darkens everything painted so far by 15%.
    if (m_drawsOverlay) fillInBands(painter, clip, QColor::fromRgbF(0, 0, 0, 0.15f));
}

void TDTasksView::p_drawPaper(QPainter& painter, const QRect& clip) const {
    const QBrush& notebook = TDConstants::shared().TDNotebookPatternColor;
    // A printed page keeps its white.
    if (m_printing) return;
    if (isYellowLook() && notebook.style() == Qt::TexturePattern)
        fillInBands(painter, clip, notebook);
    else
        fillInBands(painter, clip, backgroundColor());
    // A faint light line down the left edge.
    fillInBands(painter, QRect(0, clip.top(), 1, clip.height()), white(1.0f, 0.25f));
}

void TDTasksView::p_drawGrid(QPainter& painter, const QRect& clip) const {
    // Tinted columns after the task column, one in two.
    for (int column = TDTaskTreeModel::TaskColumn + 1; column < TDTaskTreeModel::ColumnCount; ++column) {
        // Printed pages take no column tints.
        if (m_printing || !isAlternateColumn(column)) continue;
        fillInBands(painter,
                    QRect(columnViewportPosition(column), clip.top(), columnWidth(column), clip.height()),
                    alternateColumnOverlayColor());
    }

    // A rule along the bottom of every task row, then on down the empty paper.
    const QColor rule = m_printing && !m_printsLines ? QColor(Qt::transparent) : gridColor();
    int lastBottom = -1;
    // The first row meeting the top of the clip; x = 1 stays inside the viewport.
    QModelIndex item = indexAt(QPoint(1, qMax(0, clip.top())));
    // Any column but a hidden one gives the first row's top; the rows below follow it.
    int top = item.isValid() ? visualRect(item.siblingAtColumn(TDTaskTreeModel::TaskColumn)).top() : 0;
    while (item.isValid() && top <= clip.bottom()) {
        const int bottom = top + rowHeight(item) - 1;
        const QModelIndex below = indexBelow(item);
        const int kind = p_kind(item);
        // Task rows get a rule; a footer only when it is the very last row. Header and section
        // rows draw their own bottom rule.
        const bool ruled = kind == int(Kind::Task) || (kind == int(Kind::Footer) && !below.isValid());
        if (ruled) painter.fillRect(QRect(0, bottom, viewport()->width(), 1), rule);
        lastBottom = bottom;
        top = bottom + 1;
        item = below;
    }
    // No row met the clip. With rows the rules follow the last one; with none they start at 25 on
    // notebook paper with a library (-1 + 26) and at 75 otherwise (49 + 26).
    if (lastBottom < 0) {
        const int rows = numberOfRows();
        lastBottom =
            rows > 0 ? rectOfRow(rows - 1).bottom() : (isYellowLook() && m_controller.library() ? -1 : 49);
        if (rows > 0 && lastBottom > clip.bottom()) lastBottom = clip.bottom();
    }
    // Only rules at or below the clip's top are filled, but the spacing still counts from
    // lastBottom.
    for (int y = lastBottom + kRowHeight; y <= clip.bottom(); y += kRowHeight)
        if (y >= clip.top()) painter.fillRect(QRect(0, y, viewport()->width(), 1), rule);

    // The margin line: double on notebook paper, single and a little wider on white.
    const qreal x = columnViewportPosition(TDTaskTreeModel::TaskColumn) - 1;
    const QColor margin = marginLineColor();
    if (isYellowLook()) {
        fillInBands(painter, QRectF(x, clip.top(), 1, clip.height()), margin);
        fillInBands(painter, QRectF(x + 3, clip.top(), 1, clip.height()), margin);
    } else {
        fillInBands(painter, QRectF(x + 1, clip.top(), 1.2, clip.height()), margin);
    }
}

// The row being edited is outlined, not filled; while a cell is edited no selected row is filled.
void TDTasksView::p_drawEditedRowOutline(QPainter& painter) const {
    // A negative row means no cell is being edited.
    const int row = editedRow();
    if (row < 0 || m_printing) return;
    // The half-pixel inset puts the 1-pixel antialiased pen on pixel centres; the outline then
    // stops two pixels above the row's bottom, clear of the rule drawn there.
    const QRectF inset = QRectF(rectOfRow(row)).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF outline(inset.x() + 1, inset.y() + 1, inset.width() - 2, inset.height() - 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(editedRowOutlineColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, 5, 5);
    painter.restore();
}

void TDTasksView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const int kind = p_kind(index);
    if (kind == int(Kind::Task)) {
        // A copy, so the cleared highlight below changes only this row's drawing.
        QStyleOptionViewItem shown = option;
        if (editedRow() >= 0)
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                shown.palette.setColor(group, QPalette::Highlight, Qt::transparent);
        // A task row draws no more of itself than the paint covers: a row of open notes taller than the
        // view is drawn a view at a time.
        painter->save();
        // Null outside paintEvent, where no extra clip applies.
        if (!m_paintedRect.isNull()) painter->setClipRect(m_paintedRect, Qt::IntersectClip);
        TDExtendedOutlineView::drawRow(painter, shown, index);
        painter->restore();
        return;
    }
    // Header, section and footer rows are painted whole by their own painters from the column-0
    // index; any other kind is left to the base class.
    switch (Kind(kind)) {
        case Kind::Header:
        case Kind::Section:
            p_drawGroupingRow(*painter, option.rect, index.siblingAtColumn(0));
            return;
        case Kind::Footer:
            p_drawFooterRow(*painter, option.rect, index.siblingAtColumn(0));
            return;
        default:
            TDExtendedOutlineView::drawRow(painter, option, index);
    }
}

void TDTasksView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // Only task rows get branch marks.
    if (p_kind(index) != int(Kind::Task)) return;
    TDExtendedOutlineView::drawBranches(painter, rect, index);
}

void TDTasksView::p_drawGroupingRow(QPainter& painter, const QRect& rowRect, const QModelIndex& index) const {
    const QModelIndex titleIndex = index.siblingAtColumn(TDTaskTreeModel::TaskColumn);
    const QString title = titleIndex.data().toString();
    const TDCellDressings dressing(titleIndex.data(TDTaskTreeModel::DressingRole).toInt());
    const TDConstants& constants = TDConstants::shared();
    // The first top-level row.
    const bool topRow = !index.parent().isValid() && index.row() == 0;
    const int taskX = columnViewportPosition(TDTaskTreeModel::TaskColumn);
    const QRect bounds(0, rowRect.y(), viewport()->width(), rowRect.height());
    painter.save();

    // In list mode each grouping row but the first becomes a label instead of a bar.
    if (m_displayMode == TDTasksController::ListMode && !topRow) {
        // A label: a white rounded tab with a soft shadow, the title inside.
        const QFont font = fontOr(constants.TDTasksGroupingHeaderFont, 12, true);
        const QFontMetricsF metrics(font);
        // The width runs from the view's left edge past the title's start to its end, plus 14 of
        // padding.
        const qreal width = metrics.horizontalAdvance(title) + taskX + kSectionTitleInset + 14;
        // Starting at -10 pushes the left corners out of view, so only the right end shows
        // rounded.
        QRectF label(-10, rowRect.y() + 3, width + 10, rowRect.height() - 6);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.12f));
        // The shadow is the same shape one pixel lower at 12% black, drawn under the white label.
        painter.drawRoundedRect(label.translated(0, 1), 3, 3);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(label, 3, 3);
        painter.setFont(font);
        painter.setPen(constants.TDGroupingHeaderTextColor);
        painter.drawText(QRectF(taskX + kSectionTitleInset - 1, label.y(), width, label.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        painter.restore();
        return;
    }

    // A list header: a bar across the list with a fine shadowed line above.
    const int above = index.row() - 1;
    bool afterFooter = false;
    // For a top-level row, the previous top-level row's last child decides: a footer there means
    // the line above sits 5 pixels into this row instead of 14.
    if (above >= 0 && !index.parent().isValid()) {
        const QModelIndex previous = m_model.index(above, 0);
        const int children = m_model.rowCount(previous);
        afterFooter = children > 0 && p_kind(m_model.index(children - 1, 0, previous)) == int(Kind::Footer);
    }
    const int offset = afterFooter ? 5 : 14;
    const int y = rowRect.y();
    // A printed page takes gradients without their transparency: paper gets the lines alone.
    if (!topRow) {
        // The fade is left off paper; only the solid line prints.
        if (!m_printing) {
            QLinearGradient shade(0, y + offset - 7, 0, y + offset);
            shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
            shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.1f));
            painter.fillRect(QRect(bounds.x(), y + offset - 7, bounds.width(), 7), shade);
        }
        painter.fillRect(QRect(bounds.x(), y + offset, bounds.width(), 1), QColor::fromRgbF(0, 0, 0, 0.25f));
    }
    // The light line sits just under the dark line, or at the row top for the first row.
    const int highlightY = topRow ? y : y + offset + 1;
    painter.fillRect(QRect(bounds.x(), highlightY, bounds.width(), 1), white(1.0f, 0.25f));
    if (!m_printing) {
        QLinearGradient light(0, highlightY, 0, rowRect.bottom());
        light.setColorAt(0, white(1.0f, 0.15f));
        light.setColorAt(1, white(1.0f, 0.0f));
        // The light fades from just under the light line to the row's bottom.
        painter.fillRect(QRect(bounds.x(), highlightY + 1, bounds.width(), rowRect.bottom() - highlightY),
                         light);
    }
    // The bottom rule of the bar.
    painter.fillRect(QRect(bounds.x(), rowRect.bottom(), bounds.width(), 1), gridColor());

    // A list header row gets the large 22-point font and dark grey text; other grouping rows the
    // italic 12-point one.
    const bool listHeaderFont = dressing.testFlag(TDCellDressing::ListHeader);
    QFont font = listHeaderFont ? fontOr(constants.TDListHeaderFont, 22)
                                : fontOr(constants.TDTasksGroupingHeaderFont, 12, true);
    // On paper each list's section is titled as a smaller list header.
    if (m_printing && !topRow && m_controller.isGroupingByList()) {
        QFont listHeader = constants.TDListHeaderFont.value_or(QFont(QStringLiteral("Helvetica")));
        listHeader.setPointSizeF(18);
        font = fontOr(listHeader, 18);
    }
    painter.setFont(font);
    painter.setPen(listHeaderFont ? white(0.2f, 1.0f) : constants.TDGroupingHeaderTextColor);
    const QFontMetricsF metrics(font);
    // Bottom-aligned text ends 4 pixels above the row's bottom.
    const QRectF titleRect(taskX - 1 + kSectionTitleInset, y,
                           viewport()->width() - taskX - kSectionTitleInset, rowRect.height() - 4);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                     metrics.elidedText(title, Qt::ElideRight, titleRect.width()));

    // What the section sums up in the small columns, level with the title's baseline.
    const QFont small = groupingValueFont();
    painter.setFont(small);
    painter.setPen(white(0.35f, 1.0f));
    for (int column = TDTaskTreeModel::TaskColumn + 1; column < TDTaskTreeModel::ColumnCount; ++column) {
        if (isColumnHidden(column)) continue;
        const QString value = index.siblingAtColumn(column).data().toString();
        if (value.isEmpty()) continue;
        // A 23-pixel box ending 4 pixels above the row's bottom, so the sums sit on the title's
        // line.
        const QRect cell(columnViewportPosition(column) + kGroupingValueInset, y + rowRect.height() - 27,
                         columnWidth(column) - 2 * kGroupingValueInset, 23);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         QFontMetricsF(small).elidedText(value, Qt::ElideRight, cell.width()));
    }
    painter.restore();
}

// The width a grouping sum needs: its text rounded up plus both insets, 0 when there is none.
int TDTasksView::p_groupingValueWidth(const QModelIndex& cell) const {
    const QString value = cell.data().toString();
    if (value.isEmpty()) return 0;
    return int(std::ceil(QFontMetricsF(groupingValueFont()).horizontalAdvance(value))) +
           2 * kGroupingValueInset;
}

// The footer's link area: empty for non-footer rows or empty text, at least 13 pixels high,
// measured in the same font p_drawFooterRow uses.
QRect TDTasksView::footerLinkRect(const QModelIndex& index) const {
    if (p_kind(index) != int(Kind::Footer)) return {};
    const QString text = index.siblingAtColumn(TDTaskTreeModel::TaskColumn).data().toString();
    if (text.isEmpty()) return {};
    const QRect row = visualRect(index.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    const QFont font = fontOr(TDConstants::shared().TDOtherColumnFont, 11);
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    const int x = columnViewportPosition(TDTaskTreeModel::TaskColumn) + kFooterInset;
    return QRect(x, row.y(), width, qMax(row.height(), 13));
}

void TDTasksView::p_drawFooterRow(QPainter& painter, const QRect& rowRect, const QModelIndex& index) const {
    const QString text = index.siblingAtColumn(TDTaskTreeModel::TaskColumn).data().toString();
    if (text.isEmpty()) return;
    // Hovered or pressed underlines the link; only pressed turns it black.
    const bool over = m_footerHovered == index || m_footerPressed == index;
    QFont font = fontOr(TDConstants::shared().TDOtherColumnFont, 11);
    font.setUnderline(over);
    painter.save();
    painter.setFont(font);
    painter.setPen(over && m_footerPressed == index ? QColor(Qt::black) : white(0.4f, 1.0f));
    const QRect link = footerLinkRect(index);
    // The box starts 6 pixels above the row and is 2 wider than the link, so the centred text sits
    // 3 pixels above the row's middle.
    painter.drawText(QRect(link.x(), rowRect.y() - 6, link.width() + 2, rowRect.height() + 6),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void TDTasksView::p_drawInstructionMessage(QPainter& painter) const {
    // The message starts 57 pixels down with a header or on white, 36 on notebook paper, and sits
    // 45 in from each side.
    const int top = hasDummyHeader() || !isYellowLook() ? 57 : kRowHeight + 10;
    const QRect frame = viewport()->rect().adjusted(45, top, -45, -top);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(12);
    font.setItalic(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(white(0.5f, 1.0f));
    painter.drawText(frame, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_instructionMessage);
    painter.restore();
}
