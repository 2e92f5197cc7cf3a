/*
 * Measures how a task row's notes are drawn. It finds the task's cell in the outline's tree model
 * by title, paints that cell with the column's delegate into a white image, and scans the row
 * layout's note frame for grey ink. From the first column that has ink, the longest run down that
 * column or the next is taken as the stroke. The scan then walks right along the stroke's rows
 * until a gap of more than three empty columns, which gives the word width.
 */
#include "tests/scenarios/note_ink.h"

#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_tree_model.h"

#include <QAbstractItemDelegate>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <functional>

namespace scenario {
namespace {

QModelIndex taskCellOf(const TDTasksView& view, const QString& title) {
    const QAbstractItemModel& model = view.treeModel();
    // Depth-first over every row, returning the first match. Rows with no task still have their
    // children searched.
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            // Returns the task column's cell, the one the delegate paints, even though the search
            // walks column 0.
            if (task && task->title() == title) return index.siblingAtColumn(TDTaskTreeModel::TaskColumn);
            if (const QModelIndex found = find(index); found.isValid()) return found;
        }
        return {};
    };
    return find({});
}

// Text ink: grey, never the link colour nor the notebook's.
bool isInk(QRgb pixel) {
    const int lightest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int darkest = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    // For example, (128,128,128) has a spread of 0 and a grey of 128, so it counts as ink. Pure
    // blue has a spread of 255 and white has a grey of 255, so neither counts.
    return lightest - darkest <= 40 && qGray(pixel) < 200;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const NoteInk& ink) {
    return out << "stroke " << ink.stemHeight << " px, word " << ink.wordWidth << " px, grey " << ink.darkest;
}

std::optional<NoteInk> inkOfNotes(const TDTasksView& view, const QString& title) {
    const QModelIndex cell = taskCellOf(view, title);
    if (!cell.isValid()) return std::nullopt;
    QStyleOptionViewItem option;
    // The rect is placed at the origin so that layout coordinates and image pixels agree.
    option.rect = QRect(QPoint(0, 0), view.visualRect(cell).size());
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    option.font = view.font();
    option.palette = view.palette();
    option.widget = &view;
    const QRect frame =
        view.taskRowLayout(cell, option.rect).noteFrame.toAlignedRect().intersected(option.rect);
    if (frame.isEmpty()) return std::nullopt;
    QImage picture(option.rect.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    view.itemDelegateForColumn(TDTaskTreeModel::TaskColumn)->paint(&painter, option, cell);
    painter.end();

    const auto columnHasInk = [&](int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y)
            if (isInk(picture.pixel(x, y))) return true;
        return false;
    };
    int first = frame.left();
    while (first <= frame.right() && !columnHasInk(first, frame.top(), frame.bottom())) ++first;
    // No inked column in the frame means no notes are drawn.
    if (first > frame.right()) return std::nullopt;
    // The first letter's upright stroke: the first run of ink down its column (or the next, where the
    // stroke straddles two).
    NoteInk ink;
    int strokeTop = frame.bottom();
    int strokeBottom = frame.top();
    // Both the first column and the one after it are tried, and the longer run wins.
    for (int x = first; x <= std::min(first + 1, frame.right()); ++x) {
        int y = frame.top();
        while (y <= frame.bottom() && !isInk(picture.pixel(x, y))) ++y;
        const int top = y;
        for (; y <= frame.bottom() && isInk(picture.pixel(x, y)); ++y)
            ink.darkest = std::min(ink.darkest, qGray(picture.pixel(x, y)));
        if (y - top > ink.stemHeight) {
            ink.stemHeight = y - top;
            strokeTop = top;
            strokeBottom = y - 1;
        }
    }
    // The word runs on across the stroke's rows until a gap as wide as a space.
    int last = first;
    // With last at 20, the loop stops at x = 24, so up to three blank columns may sit between
    // letters.
    for (int x = first; x <= frame.right() && x - last <= 3; ++x)
        if (columnHasInk(x, strokeTop, strokeBottom)) last = x;
    ink.wordWidth = last - first + 1;
    return ink;
}

}  // namespace scenario
