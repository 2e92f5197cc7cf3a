/*
 * Prints a task outline through an off-screen TDTasksViewController that has its own
 * TDTaskListModel. The constructor gives the copy the shown controller's group, filters and saved
 * view options, and hands its view to m_options so the print choices act on it. print prepares the
 * printer and lays the copy out at the page width through layOut. layOut measures every row over a
 * few passes and splits the rows into pages with TDPaginateRows. Each page then gets the column
 * titles in its top margin, an optional header and footer, and its slice of rows recorded as a
 * QPicture.
 */
#include "taskviews/gui/tasks_print.h"

#include "model/group.h"
#include "platform/base/clock.h"
#include "taskviews/gui/tasks_header_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

namespace {

// Measuring rows can change the heights of the rows below; a few passes settle them.
constexpr int kMeasurePasses = 4;
// Height in points of the title strip, drawn above the paint rect's origin and so inside the top
// margin.
constexpr double kColumnTitleHeight = 16;
constexpr double kColumnTitlePointSize = 12;
// Room kept between a column's title and the lines either side of it.
constexpr double kColumnTitlePadding = 3;
// The size of the header's and footer's text.
constexpr double kHeaderFooterPointSize = 9;

}  // namespace

TDTasksPrintJob::TDTasksPrintJob(TDTasksViewController& shown, platform::UserDefaults& defaults)
    : m_copyModel(shown.tasksController().libraryManager()),
      m_copy(std::make_unique<TDTasksViewController>(m_copyModel.tasks(), m_copyModel.treeModel())),
      m_options(defaults) {
    TDTasksController& source = shown.tasksController();
    // The copy starts from the options the shown list has now.
    source.saveViewOptions();
    TDTasksController& tasks = m_copy->tasksController();
    // The copy's own controller keeps its options to itself, so the print choices applied to it
    // are not stored as the list's options.
    tasks.setSavesOptions(false);
    TDTasksView& view = m_copy->tasksView();
    view.setPrinting(true);
    // Drawn into pages only: never a window of its own.
    m_copy->setAttribute(Qt::WA_DontShowOnScreen);
    tasks.setGroup(source.group());
    // A new group clears the filter, so the shown one follows it.
    tasks.setHideOldCompletedTasks(source.hideOldCompletedTasks());
    tasks.setFilterTags(source.filterTags());
    tasks.setTitleFilterPredicate(source.titleFilterPredicate());
    view.deselectAll();
    // From here the options act on the copy's view, so each toggle in the print dialog reaches the
    // outline before it is laid out.
    m_options.setPresentation(&view);
}

TDTasksPrintJob::~TDTasksPrintJob() = default;

QString TDTasksPrintJob::jobTitle() const {
    const TDGroup* group = m_copy->tasksController().group();
    // Without a group the job takes a fixed application name.
    return group ? group->title() : QStringLiteral("Ordello");
}

void TDTasksPrintJob::preparePrinter(QPrinter& printer) const {
    printer.setDocName(jobTitle());
    // The painter's origin is the printable area's corner, so negative y values draw into the top
    // margin, where the titles and header go.
    printer.setFullPage(false);
    printer.setPageMargins(kMargins, QPageLayout::Point);
    // Pixels of the page as large as the screen's, so text is laid out with the screen's measures.
    printer.setResolution(m_copy->tasksView().logicalDpiY());
}

int TDTasksPrintJob::print(QPrinter& printer) {
    TDTasksView& view = m_copy->tasksView();
    view.setPrintsLines(m_options.printLines());
    preparePrinter(printer);
    // Printer pixels per point: at 96 dpi, 96 / 72 ≈ 1.333.
    const double pixelsPerPoint = printer.resolution() / 72.0;
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    // Example: an A4 width of 595 pt minus margins of 30 and 0 leaves 565 pt ≈ 753 px; 20 pt less
    // is 727 px.
    const int width = qRound(paper.width() - kWidthInset * pixelsPerPoint);
    QList<TDPrintPage> pages = layOut(width, paper.height());
    // An empty list still prints one page, with titles and an optional header and footer but no
    // rows, so the count returned is 1.
    if (pages.isEmpty()) pages.append({0, 0});

    QPainter painter;
    // Zero tells TDRunPrintDialog that nothing was printed; a failed newPage below does the same.
    if (!painter.begin(&printer)) return 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) return 0;
        const TDPrintPage& page = pages.at(i);
        p_drawColumnTitles(painter, pixelsPerPoint);
        if (m_options.printHeaderAndFooter())
            p_drawHeaderAndFooter(painter, QRectF(QPointF(0, 0), paper.size()), pixelsPerPoint, int(i + 1),
                                  int(pages.size()));
        if (page.bottom > page.top) {
            // Drawn on a printer a widget becomes a picture of pixels; recorded first, its text stays
            // text.
            QPicture rows;
            // render puts the region's top-left at the target offset, so each page's first row
            // lands at the top of the paint rect, under the titles.
            view.render(&rows, QPoint(0, 0), QRegion(0, page.top, width, page.bottom - page.top),
                        QWidget::DrawChildren);
            painter.drawPicture(0, 0, rows);
        }
    }
    // The page count, or zero when the painter cannot finish.
    return painter.end() ? int(pages.size()) : 0;
}

QList<TDPrintPage> TDTasksPrintJob::layOut(int width, int pageHeight) {
    // Only the width matters here; p_measureRows then sets the height to the sum of the rows.
    m_copy->resize(width, qMax(1, m_copy->height()));
    m_copy->show();
    p_measureRows();
    return TDPaginateRows(p_rowHeights(), pageHeight);
}

void TDTasksPrintJob::p_measureRows() {
    TDTasksView& view = m_copy->tasksView();
    // Rows are measured as they are painted: painting the whole list measures them all.
    int height = -1;
    for (int pass = 0; pass < kMeasurePasses; ++pass) {
        view.doItemsLayout();
        int total = 0;
        for (int rowHeight : p_rowHeights()) total += rowHeight;
        // Example: the sums 400, then 520, then 520 again stop at the third pass. Without a repeat
        // the loop ends after kMeasurePasses passes anyway.
        if (total == height) break;
        height = total;
        // Tall enough for every row to be in the viewport, so the render below paints and measures
        // them all.
        m_copy->resize(m_copy->width(), qMax(1, height));
        QPicture sink;
        view.render(&sink, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}

QList<int> TDTasksPrintJob::p_rowHeights() const {
    const TDTasksView& view = m_copy->tasksView();
    QList<int> heights;
    // Walks the rows in shown order with indexBelow, so rows under collapsed parents are not
    // counted. Heights are screen pixels, which match the printer's after preparePrinter.
    for (QModelIndex row = view.model()->index(0, TDTaskTreeModel::TaskColumn); row.isValid();
         row = view.indexBelow(row))
        heights.append(view.visualRect(row).height());
    return heights;
}

void TDTasksPrintJob::p_drawColumnTitles(QPainter& painter, double pixelsPerPoint) const {
    const TDTasksView& view = m_copy->tasksView();
    const QHeaderView& columns = *view.header();
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(kColumnTitlePointSize);
    font.setUnderline(true);
    painter.save();
    painter.setFont(font);
    const double height = kColumnTitleHeight * pixelsPerPoint;
    const int taskPosition = columns.visualIndex(TDTaskTreeModel::TaskColumn);
    // Right to left over the visual positions after the task column: the task column and the
    // columns before it get no title.
    for (int visual = columns.count() - 1; visual > taskPosition; --visual) {
        const int column = columns.logicalIndex(visual);
        if (columns.isSectionHidden(column)) continue;
        // The box sits just above the rows, from −height to 0, at the column's place in the copy's
        // viewport.
        const QRectF box(view.columnViewportPosition(column), -height, view.columnWidth(column), height);
        painter.setPen(Qt::black);
        // A title wider than its column is set smaller rather than run into the next column's line.
        const QString title = TDTasksHeaderView::columnTitle(column);
        const QRectF room =
            box.adjusted(kColumnTitlePadding * pixelsPerPoint, 0, -kColumnTitlePadding * pixelsPerPoint, 0);
        painter.setFont(font);
        const double needed = painter.boundingRect(room, Qt::AlignCenter, title).width();
        // Example: room 40 px and title 50 px give 12 × 40 / 50 = 9.6 pt. With no room the title
        // keeps its full size.
        if (needed > room.width() && room.width() > 0) {
            QFont smaller = font;
            smaller.setPointSizeF(kColumnTitlePointSize * room.width() / needed);
            painter.setFont(smaller);
        }
        painter.drawText(room, Qt::AlignCenter, title);
        if (m_options.printLines()) {
            // Pen width 0 draws a cosmetic one-pixel line. The 0.5 offsets centre it on the pixel
            // at the column's left edge, running from the strip's top to just above the rows.
            painter.setPen(QPen(QColor::fromRgbF(0.7f, 0.7f, 0.7f), 0, Qt::DotLine));
            painter.drawLine(QPointF(box.left() + 0.5, box.top() + 0.5), QPointF(box.left() + 0.5, -0.5));
        }
    }
    painter.restore();
}

void TDTasksPrintJob::p_drawHeaderAndFooter(QPainter& painter, const QRectF& page, double pixelsPerPoint,
                                            int pageNumber, int pageCount) const {
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(kHeaderFooterPointSize);
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    const double line = 14 * pixelsPerPoint;
    // Example: −45 pt + 6 pt puts the header at −39 pt to −25 pt, above the title strip at −16 pt
    // to 0.
    const QRectF header(0, -kMargins.top() * pixelsPerPoint + 6 * pixelsPerPoint, page.width(), line);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
                     QLocale().toString(TDClock::currentDateTime(), QLocale::ShortFormat));
    painter.drawText(header, Qt::AlignHCenter | Qt::AlignVCenter, jobTitle());
    // The footer runs from 8 pt to 22 pt below the paint rect, inside the 30 pt bottom margin.
    const QRectF footer(0, page.height() + 8 * pixelsPerPoint, page.width(), line);
    painter.drawText(
        footer, Qt::AlignHCenter | Qt::AlignVCenter,
        QCoreApplication::translate("TDTasksPrintJob", "Page %1 of %2").arg(pageNumber).arg(pageCount));
    painter.restore();
}
