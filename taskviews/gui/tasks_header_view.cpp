#include "taskviews/gui/tasks_header_view.h"

#include "foundation/constants.h"
#include "model/group.h"
#include "platform/base/log.h"
#include "taskviews/gui/task_menu_builder.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_column_autosave.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kHeaderHeight = 28;
// The small columns' titles keep clear of their column's edges.
constexpr int kTitleLeftMargin = 4;
constexpr int kTitleRightMargin = 3;

}  // namespace

QString TDTasksHeaderView::columnTitle(int column) {
    return TDTaskTreeModel::columnTitle(column);
}

TDTasksHeaderBand TDTasksHeaderBand::forGroup(const TDGroup* group, bool bottomEdge) {
    const QVariantMap options = TDGroup::displayOptionsForTabType(group ? group->tabType() : QString());
    return {options.value(QStringLiteral("tasksViewHeaderBackgroundGradientTopColor")).value<QColor>(),
            options.value(QStringLiteral("tasksViewHeaderBackgroundGradientBottomColor")).value<QColor>(),
            bottomEdge};
}

void TDTasksHeaderBand::paint(QPainter& painter, const QRect& bounds) const {
    QLinearGradient band(0, bounds.top(), 0, bounds.bottom() + 1);
    band.setColorAt(0, top);
    band.setColorAt(1, bottom);
    painter.fillRect(bounds, band);
    if (!bottomEdge) return;
    const int height = bounds.height();
    // A soft shadow gathering toward the bottom edge, then the edge itself.
    QLinearGradient shadow(0, bounds.top() + height - 10, 0, bounds.top() + height - 1);
    shadow.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.08f));
    painter.fillRect(QRect(bounds.left(), bounds.top() + height - 10, bounds.width(), 9), shadow);
    QLinearGradient shade(0, bounds.top() + height - 3, 0, bounds.top() + height - 1);
    shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.1f));
    painter.fillRect(QRect(bounds.left(), bounds.top() + height - 3, bounds.width(), 2), shade);
    painter.fillRect(QRect(bounds.left(), bounds.top() + height - 1, bounds.width(), 1),
                     QColor::fromRgbF(0, 0, 0, 0.3f));
}

TDTasksHeaderView::TDTasksHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(TDTaskColumnAutosave::kMinimumWidth);
    setFixedHeight(kHeaderHeight);
    // The outline's own fit asks its cells for sizes they leave to the rows' heights; the outline measures
    // what they paint instead.
    connect(this, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        TDTasksView* outline = p_tasksView();
        if (!outline) return;
        outline->autosizeColumn(column);
        // The fit ends as a drag does: the rows are measured at the new width, and the width is kept.
        outline->columnDidEndResize(column);
    });
}

TDTasksView* TDTasksHeaderView::p_tasksView() const {
    return qobject_cast<TDTasksView*>(parentWidget());
}

QSize TDTasksHeaderView::sizeHint() const {
    return QSize(QHeaderView::sizeHint().width(), kHeaderHeight);
}

void TDTasksHeaderView::tasksViewDidChangeDisplayMode(int displayMode) {
    const bool inList = displayMode == 1 || displayMode == 3 || displayMode == 5;
    if (count() <= TDTaskTreeModel::EstimateColumn) return;
    resizeSection(TDTaskTreeModel::PriorityColumn, inList ? 35 : 25);
    setSectionHidden(TDTaskTreeModel::ListColumn, inList);
    // The other columns start at their own widths once; a width the person drags stays through every
    // change of list.
    if (m_columnsSized) return;
    m_columnsSized = true;
    resizeSection(TDTaskTreeModel::ListColumn, 90);
    for (int column : {TDTaskTreeModel::StartColumn, TDTaskTreeModel::DueColumn}) resizeSection(column, 82);
    resizeSection(TDTaskTreeModel::EstimateColumn, 68);
    setSectionResizeMode(TDTaskTreeModel::TaskColumn, QHeaderView::Stretch);
}

void TDTasksHeaderView::setGroup(const TDGroup* group, bool hasRows) {
    // An empty folder fills the outline with the band's bottom colour: no edge between them.
    const bool emptyFolder = group && group->tabType() == QLatin1String("folder") && !hasRows;
    m_band = TDTasksHeaderBand::forGroup(group, !emptyFolder);
    viewport()->update();
}

QMenu* TDTasksHeaderView::columnsMenu(QWidget* parent) {
    // The controller's column command ends an edit first and lays the toolbar out again over the columns.
    TDTasksView* outline = p_tasksView();
    return outline ? TDTaskMenuBuilder::makeMenu(outline->tasksController(), &TDHeaderMenuTemplate, parent)
                   : nullptr;
}

void TDTasksHeaderView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = columnsMenu(this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TDTasksHeaderView::mousePressEvent(QMouseEvent* event) {
    checkColumnSanity();
    const int x = int(event->position().x());
    if (p_columnAt(x) < 0) return;
    const int handle = p_resizeHandleAt(x);
    if (handle < 0) return;
    // A double click's first press starts a resize like any other; the double click fits the column.
    TDTasksView* outline = p_tasksView();
    if (outline && event->button() == Qt::LeftButton && m_resizingColumn < 0) {
        m_resizingColumn = handle;
        outline->columnWillStartResize(handle);
    }
    QHeaderView::mousePressEvent(event);
}

void TDTasksHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    QHeaderView::mouseReleaseEvent(event);
    if (m_resizingColumn < 0 || event->button() != Qt::LeftButton) return;
    const int column = std::exchange(m_resizingColumn, -1);
    if (TDTasksView* outline = p_tasksView()) outline->columnDidEndResize(column);
}

int TDTasksHeaderView::p_columnAt(int x) const {
    int column = logicalIndexAt(x);
    for (; column < 0 && x >= 0; column = logicalIndexAt(x)) {
        logWithLevel(TDLogDebug, "DEBUG", "no column at x: %f", qreal(x));
        --x;
    }
    return column;
}

// As the header's own drag finds its handles: the grip margin either side of each shown column's edge.
int TDTasksHeaderView::p_resizeHandleAt(int x) const {
    int visual = visualIndexAt(x);
    if (visual < 0) return -1;
    const int column = logicalIndex(visual);
    const int left = sectionViewportPosition(column);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    int handle = -1;
    if (x < left + grip) {
        while (handle < 0 && --visual >= 0)
            if (!isSectionHidden(logicalIndex(visual))) handle = logicalIndex(visual);
    } else if (x > left + sectionSize(column) - grip) {
        handle = column;
    }
    return handle >= 0 && sectionResizeMode(handle) == QHeaderView::Interactive ? handle : -1;
}

void TDTasksHeaderView::checkColumnSanity() const {
    // Sections abut: each shown column starts where the shown ones before it end.
    qreal rightEdge = 0;
    for (int column = 0; column < count(); ++column) {
        if (isSectionHidden(column)) continue;
        const qreal leftEdge = sectionPosition(column);
        if (leftEdge != rightEdge) {
            logWithLevel(TDLogDebug, "DEBUG", "column %ld fails sanity check", qint64(column));
            logWithLevel(TDLogDebug, "DEBUG", "right edge: %f", rightEdge);
            logWithLevel(TDLogDebug, "DEBUG", " left edge: %f", leftEdge);
        }
        rightEdge += sectionSize(column);
    }
}

QFont TDTasksHeaderView::titleFont() {
    QFont font = TDTitleFonts::rowFont(TDConstants::shared().TDOtherColumnFont.value_or(QFont()));
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() - 1);
    else
        font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

QSize TDTasksHeaderView::sectionSizeFromContents(int logicalIndex) const {
    if (logicalIndex <= TDTaskTreeModel::TaskColumn) return QSize(0, kHeaderHeight);
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(columnTitle(logicalIndex));
    return QSize(kTitleLeftMargin + int(std::ceil(title)) + kTitleRightMargin, kHeaderHeight);
}

void TDTasksHeaderView::setListHeaderLook(bool listHeaderLook) {
    m_listHeaderLook = listHeaderLook;
    viewport()->update();
}

void TDTasksHeaderView::p_paintListHeader(QPainter& painter, const QRect& bounds) const {
    const auto* outline = qobject_cast<const TDTasksView*>(parentWidget());
    if (!outline) return;
    painter.fillRect(bounds, outline->backgroundColor());
    painter.fillRect(QRect(bounds.left(), bounds.top(), 1, bounds.height()), QColor::fromRgbF(1, 1, 1, 0.5f));
    const QColor tint = outline->displayMode() == 1 ? QColor::fromRgbF(0x88 / 255.0f, 0x33 / 255.0f, 0, 0.03f)
                                                    : outline->alternateColumnOverlayColor();
    for (int column = TDTaskTreeModel::TaskColumn + 1; column < count(); ++column) {
        if (isSectionHidden(column) || !outline->isAlternateColumn(column)) continue;
        painter.fillRect(
            QRect(sectionViewportPosition(column), bounds.top(), sectionSize(column), bounds.height()), tint);
    }
    // The title sits on the header's foot, in from the column's edge by the rows' checkbox.
    QFont font = TDConstants::shared().TDListHeaderFont.value_or(QFont(QStringLiteral("Helvetica")));
    if (!TDConstants::shared().TDListHeaderFont) font.setPointSizeF(28);
    // The list-header font is set for a list's title row: in the header's height it would lose the tops
    // of its letters, so it shrinks until its line fits.
    painter.setFont(font);
    while (painter.fontMetrics().height() > bounds.height() - 2 && font.pixelSize() != 1) {
        font.setPixelSize(std::max(1, QFontInfo(font).pixelSize() - 1));
        painter.setFont(font);
    }
    painter.setPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    const QRect column(sectionViewportPosition(TDTaskTreeModel::TaskColumn) + 24, bounds.top(),
                       sectionSize(TDTaskTreeModel::TaskColumn) - 24, bounds.height());
    const int cellHeight = painter.fontMetrics().height();
    painter.drawText(QRect(column.left(), column.bottom() + 1 - cellHeight, column.width(), cellHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(columnTitle(TDTaskTreeModel::TaskColumn),
                                                      Qt::ElideRight, column.width()));
}

void TDTasksHeaderView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect bounds = viewport()->rect();
    if (m_listHeaderLook) {
        p_paintListHeader(painter, bounds);
        painter.end();
        QHeaderView::paintEvent(event);
        return;
    }
    m_band.paint(painter, bounds);
    if (const auto* outline = qobject_cast<const TDTasksView*>(parentWidget())) {
        // The tinted columns of the rows continue up through the header.
        for (int column = TDTaskTreeModel::TaskColumn + 1; column < count(); ++column) {
            if (isSectionHidden(column) || !outline->isAlternateColumn(column)) continue;
            painter.fillRect(
                QRect(sectionViewportPosition(column), 0, sectionSize(column), bounds.height() - 1),
                QColor::fromRgbF(0, 0, 0, 0.03f));
        }
        // A dotted rule closes the small columns off from the scroll bar.
        if (outline->hasTasks() && count() > TDTaskTreeModel::EstimateColumn &&
            !isSectionHidden(TDTaskTreeModel::EstimateColumn)) {
            const int x = sectionViewportPosition(TDTaskTreeModel::EstimateColumn) +
                          sectionSize(TDTaskTreeModel::EstimateColumn) - 1;
            for (int y = 0; y < bounds.height() - 1; y += 2)
                painter.fillRect(QRect(x, y, 1, 1), QColor::fromRgbF(0, 0, 0, 0.25f));
        }
    }
    painter.end();
    QHeaderView::paintEvent(event);
}

void TDTasksHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The task column's title is the group's, drawn by the outline's first row; the list and priority
    // columns need none.
    if (logicalIndex <= TDTaskTreeModel::TaskColumn) return;
    painter->save();
    painter->setFont(titleFont());
    painter->setPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    const int y = (rect.height() - 18) / 2 - 1;
    painter->drawText(rect.adjusted(kTitleLeftMargin, y, -kTitleRightMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columnTitle(logicalIndex));
    painter->restore();
}
