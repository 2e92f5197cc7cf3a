#include "taskviews/gui/tasks_view_row_heights.h"

#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/note_text_drawing.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_row_facts.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using Kind = TDTaskRowItem::Kind;

// The first row when it carries a list's title.
constexpr int kHeaderRowHeight = 50;
// A list's section on paper, where the lists are told apart by their titles alone.
constexpr int kPrintedListSectionHeight = 40;

int kindOf(const QModelIndex& index) {
    return index.isValid() ? index.data(TDTaskTreeModel::ItemKindRole).toInt() : int(Kind::Root);
}

int depthOf(const QModelIndex& index) {
    int depth = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) ++depth;
    return depth;
}

const TDTask* taskOf(const QModelIndex& index) {
    return index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
}

// The title's length, read where the task keeps it: a copy of the title would fetch its text as well.
qsizetype titleLength(const TDTask* task) {
    const QVariant& title = task->primitiveValue(TDTaskProperties::of(task->entity()).title);
    if (title.typeId() == QMetaType::QString) return static_cast<const QString*>(title.constData())->size();
    return title.toString().size();
}

}  // namespace

TDTasksViewRowHeights::TDTasksViewRowHeights(const TDTasksView& view) : m_view(view) {
}

int TDTasksViewRowHeights::heightOfRow(const QModelIndex& index) const {
    const TDTaskTreeModel& model = m_view.treeModel();
    const TDTaskRowItem item = model.itemForIndex(index);
    switch (item.kind) {
        case Kind::Task:
            return heightOfTask(item.task(), index, false);
        case Kind::Header:
        case Kind::Section: {
            if (index.parent().isValid()) return kRowHeight;
            if (index.row() == 0) return kHeaderRowHeight;
            if (m_view.isPrinting() && m_view.tasksController().isGroupingByList())
                return kPrintedListSectionHeight;
            if (m_view.hasDummyHeader()) return kRowHeight;
            // A section after one cut short sits closer to its footer.
            const QModelIndex above = model.index(index.row() - 1, 0);
            const int children = model.rowCount(above);
            const bool afterFooter =
                children > 0 && kindOf(model.index(children - 1, 0, above)) == int(Kind::Footer);
            return kHeaderRowHeight + (afterFooter ? 7 : 16);
        }
        case Kind::Footer: {
            const QModelIndex section = index.parent();
            const bool lastRow = !section.isValid() || section.row() == model.rowCount() - 1;
            return lastRow ? kRowHeight : kRowHeight - 13;
        }
        case Kind::Root:
            break;
    }
    return kRowHeight;
}

int TDTasksViewRowHeights::heightOfRowForTask(const QModelIndex& index) const {
    return heightOfTask(taskOf(index), index, false);
}

TDTasksViewRowHeights::HeightCache& TDTasksViewRowHeights::p_currentCache() const {
    HeightCache* cache = &m_uncachedHeights;
    TDGroup* group = m_view.tasksController().group();
    if (m_view.isYellowLook()) {
        cache = &m_yellowHeights;
    } else if (!group || group->uid().isEmpty()) {
        // Without a uid nothing is kept.
        m_uncachedHeights = {};
    } else {
        // Asked once per row: the group's cache is looked up by uid only when the group changes.
        if (group != m_whiteHeightsGroup || !m_currentWhiteHeights) {
            m_currentWhiteHeights = &m_whiteHeights[group->uid()];
            m_whiteHeightsGroup = group;
        }
        cache = m_currentWhiteHeights;
    }
    cache->setTaskColumnWidth(p_measuringWidth());
    return *cache;
}

// The task column's width as it is with the vertical scroll bar shown, whether it is or not. Rows
// measured at the width the bar leaves would make a list about as tall as the window take the bar with
// the rows it wraps taller and lose it with the rows it unwraps, again and again. During a column's
// resize, the width it had when the resize began.
int TDTasksViewRowHeights::p_measuringWidth() const {
    int width = m_view.inColumnLiveResize() ? m_view.savedTaskColumnWidth()
                                            : m_view.columnWidth(TDTaskTreeModel::TaskColumn);
    const QScrollBar* bar = m_view.verticalScrollBar();
    if (!bar->isVisible() && m_view.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
        !m_view.style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, &m_view))
        width -= bar->sizeHint().width();
    return qMax(1, width);
}

void TDTasksViewRowHeights::HeightCache::setTaskColumnWidth(int width) {
    if (width == taskColumnWidth) return;
    Heights atWidth;
    const auto kept = std::find_if(earlierWidths.begin(), earlierWidths.end(),
                                   [width](const auto& earlier) { return earlier.first == width; });
    if (kept != earlierWidths.end()) {
        atWidth = std::move(kept->second);
        earlierWidths.erase(kept);
    }
    if (taskColumnWidth >= 0) earlierWidths.prepend({taskColumnWidth, std::move(heights)});
    if (earlierWidths.size() >= kKeptWidths) earlierWidths.resize(kKeptWidths - 1);
    heights = std::move(atWidth);
    taskColumnWidth = width;
}

void TDTasksViewRowHeights::HeightCache::remove(const TDTask* task) {
    heights.remove(task);
    for (auto& earlier : earlierWidths) earlier.second.remove(task);
}

// Rows nobody has seen yet are reckoned, not laid out: a long list shows at once, and each row is
// measured when it is first painted. The cache keeps reckoned heights negative, measured ones positive.
int TDTasksViewRowHeights::heightOfTask(const TDTask* task, const QModelIndex& index, bool measure) const {
    if (!task || task->isDeleted()) return kRowHeight;
    if (const int editing = m_view.notes().heightOfRowWithEditor(task, index))
        return qMin(editing, kTallestRow);
    const int height = p_heightOfTaskTitle(task, index, measure);
    return qMin(task == m_grownTitleTask ? qMax(kRowHeight, height + m_titleGrowth) : height, kTallestRow);
}

bool TDTasksViewRowHeights::setEditedTitleGrowth(const TDTask* task, int growth) {
    if (growth == 0) task = nullptr;
    if (task == m_grownTitleTask && growth == m_titleGrowth) return false;
    m_grownTitleTask = task;
    m_titleGrowth = growth;
    return true;
}

int TDTasksViewRowHeights::p_heightOfTaskTitle(const TDTask* task, const QModelIndex& index,
                                               bool measure) const {
    HeightCache& heights = p_currentCache();
    Heights& cache = heights.heights;
    const auto cached = cache.constFind(task);
    if (cached != cache.constEnd() && (cached.value() > 0 || !measure)) return std::abs(cached.value());
    // A first look at a long list reckons every row in turn: room for all of them at once, and the
    // tasks below on their way from memory.
    TDTaskTreeModel& model = m_view.treeModel();
    if (cache.isEmpty()) cache.reserve(model.rowCount());
    model.prefetchTasksBelow(index);
    const int width = taskCellWidth(index, heights.taskColumnWidth);
    // The notes' text is read once. An open note is laid out at once, its height being no guess; but long
    // notes take long to lay out: they wait, reckoned by their lines, until their row comes into sight.
    const QString notes = task->notesString();
    const bool hasNotes = !notes.isEmpty();
    const bool noteOpen = hasNotes && m_view.notes().isExpanded(task);
    const bool longNoteOpen = noteOpen && notes.size() > TDNoteTextDrawing::kLongestPlainNotesSetAtEachPaint;
    if (!measure && (!noteOpen || longNoteOpen)) {
        int estimate = p_estimatedHeight(task, width, hasNotes);
        if (longNoteOpen)
            estimate +=
                int(std::ceil(qreal(notes.count(QLatin1Char('\n'))) * p_oneLineHeights().noteLinePitch));
        cache.insert(task, -estimate);
        return estimate;
    }
    int height = noteOpen ? 0 : p_oneLineHeight(task, width);
    if (height == 0) height = int(std::ceil(m_view.taskRowLayout(index, QRect(0, 0, width, 0), true).height));
    cache.insert(task, height);
    return height;
}

int TDTasksViewRowHeights::taskCellWidth(const QModelIndex& index) const {
    return taskCellWidth(index, p_measuringWidth());
}

int TDTasksViewRowHeights::taskCellWidth(const QModelIndex& index, int taskColumnWidth) const {
    const int indentationLevels = depthOf(index) + (m_view.rootIsDecorated() ? 1 : 0);
    return qMax(1, taskColumnWidth - indentationLevels * m_view.indentation());
}

const TDTasksViewRowHeights::OneLineHeights& TDTasksViewRowHeights::p_oneLineHeights() const {
    if (m_oneLineHeights) return *m_oneLineHeights;
    // Outlines set in the same fonts share the figures: a new outline lays out no probes again.
    static std::optional<std::pair<QList<QFont>, OneLineHeights>> shared;
    const TDTitleFonts& fonts = TDTitleFonts::shared();
    const QList<QFont> usedFonts{fonts.task, fonts.pastDue, TDTaskCell::noteFont()};
    if (!shared || shared->first != usedFonts) {
        TDTaskRowFacts probe;
        probe.title = QStringLiteral("x");
        TDTaskRowLayoutInput input;
        input.rowRect = QRectF(0, 0, 1000, std::numeric_limits<double>::max());
        input.title = TDAttributedTitle(probe, TDTitleContext(), true);
        input.noteFont = TDTaskCell::noteFont();
        const TDTaskRowLayout plain = TDLayOutTaskRow(input);
        input.noteText = probe.title;
        const TDTaskRowLayout noted = TDLayOutTaskRow(input);
        // Two lines of title tell how far apart its lines are.
        probe.title = QStringLiteral("x x");
        input.title = TDAttributedTitle(probe, TDTitleContext(), true);
        input.noteText.clear();
        input.rowRect.setWidth(1000 - plain.titleFrame.width() + 1);
        const TDTaskRowLayout twoLines = TDLayOutTaskRow(input);
        const qsizetype lines = qMax<qsizetype>(2, twoLines.titleLines().size());
        // The widest of the fonts a title is set in.
        const TDCharacterAdvances widest(fonts.pastDue);
        shared.emplace(usedFonts, OneLineHeights{int(std::ceil(plain.height)), int(std::ceil(noted.height)),
                                                 (twoLines.height - plain.height) / qreal(lines - 1),
                                                 QFontMetricsF(input.noteFont).lineSpacing(),
                                                 1000 - plain.titleFrame.width(),
                                                 widest.metrics().averageCharWidth(), widest});
    }
    m_oneLineHeights = shared->second;
    return *m_oneLineHeights;
}

// A title that clearly fits on one line, without its notes open, needs no layout: a row of one line
// is as tall as any other. 0 when the row has to be laid out.
int TDTasksViewRowHeights::p_oneLineHeight(const TDTask* task, int width) const {
    const OneLineHeights& heights = p_oneLineHeights();
    const QString title = task->title();
    if (title.size() > 120) return 0;
    // Only the title and the notes line count: the rest of the row's facts are not read.
    QString summary;
    if (task->hasNotes())
        if (const auto notes = task->attributedNotesSummary()) summary = notes->toPlainText();
    if (summary.contains(QLatin1Char('\n'))) return 0;
    // Tokens are drawn a little wider than their text.
    const qreal needed = heights.widest.width(title) * 1.1 + 24;
    if (needed >= width - heights.titleInset) return 0;
    return summary.isEmpty() ? heights.plain : heights.withNote;
}

// The likely height from the title's length and whether there are notes, with no text shaped: right
// for the usual one-line rows, near enough for the others until they are measured.
int TDTasksViewRowHeights::p_estimatedHeight(const TDTask* task, int width, bool hasNotes) const {
    const OneLineHeights& heights = p_oneLineHeights();
    const qreal available = qMax<qreal>(1, width - heights.titleInset - 24);
    const qreal needed = qreal(titleLength(task)) * heights.averageCharWidth * 1.1;
    const int lines = qMax(1, int(std::ceil(needed / available)));
    const int height = hasNotes ? heights.withNote : heights.plain;
    return height + int(std::ceil((lines - 1) * heights.linePitch));
}

qsizetype TDTasksViewRowHeights::measuredCount() const {
    const auto measured = [](const HeightCache& cache) {
        return std::count_if(cache.heights.cbegin(), cache.heights.cend(),
                             [](int height) { return height > 0; });
    };
    qsizetype count = measured(m_yellowHeights);
    for (const HeightCache& heights : m_whiteHeights) count += measured(heights);
    return count;
}

void TDTasksViewRowHeights::forget(const QModelIndex& first, const QModelIndex& last) {
    if (!first.isValid()) return;
    const TDTaskTreeModel& model = m_view.treeModel();
    for (int row = first.row(); row <= last.row(); ++row) {
        const TDTask* task = taskOf(model.index(row, 0, first.parent()));
        if (!task) continue;
        m_yellowHeights.remove(task);
        for (HeightCache& cache : m_whiteHeights) cache.remove(task);
    }
}

void TDTasksViewRowHeights::forgetAll() {
    m_yellowHeights = {};
    m_whiteHeights.clear();
    m_currentWhiteHeights = nullptr;
}

void TDTasksViewRowHeights::rowsWereReset() {
    m_uncachedHeights = {};
    m_currentWhiteHeights = nullptr;
}
