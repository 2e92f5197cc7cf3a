/*
 * Lays a read-only text view over a found task's title cell, styled as a selected title being
 * edited, with the match selected in the find colour. showMatch selects and scrolls to the row,
 * creates the view on first use, places it through the task column's delegate, and records where
 * cell and overlay stood. Model signals, header resizes, selection changes, resizing or
 * deactivation of the view, and a check before each viewport paint all lead to remove, which hides
 * the view and drops the matched index. The query methods answer only while isShown holds, and
 * otherwise give -1, nullptr, an empty string or 0.
 */
#include "taskviews/gui/tasks_view_find_highlight.h"

#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_row_facts.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTextCursor>

namespace {

// The find's own mark over the selected row's colour.
const QColor kFindMatchColor(255, 235, 60);

}  // namespace

// The view is the parent, so this object is deleted with it.
TDTasksViewFindHighlight::TDTasksViewFindHighlight(TDTasksView& view) : QObject(&view), m_view(view) {
    QAbstractItemModel* model = &view.treeModel();
    // Rows that come, go or move take the match's place away.
    connect(model, &QAbstractItemModel::modelReset, this, &TDTasksViewFindHighlight::remove);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TDTasksViewFindHighlight::remove);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TDTasksViewFindHighlight::remove);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TDTasksViewFindHighlight::remove);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TDTasksViewFindHighlight::remove);
    // Data changes remove the overlay only when they touch the matched row.
    connect(model, &QAbstractItemModel::dataChanged, this, &TDTasksViewFindHighlight::p_dataChanged);
    // A resized column changes the cell's width under the overlay.
    connect(view.header(), &QHeaderView::sectionResized, this, &TDTasksViewFindHighlight::remove);
    // The view's own filter catches resizes and window deactivation.
    view.installEventFilter(this);
    // Whatever moved the rows (a row above opened, closed or measured anew), the rows are laid out
    // again before they are painted.
    view.viewport()->installEventFilter(this);
}

bool TDTasksViewFindHighlight::showMatch(TDTask* task, qsizetype start, qsizetype length) {
    const QModelIndex item =
        task ? m_view.treeModel().indexForItem(TDTaskRowItem::task(task)) : QModelIndex();
    // A null task or one without a row returns false, leaving any earlier overlay as it was.
    if (!item.isValid()) return false;
    m_view.revealItem(item.siblingAtColumn(0));
    // Selection is changed only when the row is not already the sole selected one.
    if (m_view.selectedItem() != item.siblingAtColumn(0) || m_view.selectedItems().size() != 1)
        m_view.selectItem(item.siblingAtColumn(0));
    const QModelIndex cell = item.siblingAtColumn(TDTaskTreeModel::TaskColumn);
    m_view.scrollTo(cell);
    if (!m_matchesTextView) p_makeTextView();

    TDTaskRowFacts facts = TDTaskRowFacts::fromTask(task);
    TDTitleContext context;
    context.selected = true;
    context.editing = true;
    context.yellowLook = m_view.isYellowLook();
    m_matchesTextView->setEditedText(facts.title);
    // The title gets the same formats the editor would show for a selected, edited title, so the
    // overlay matches what lies under it.
    m_matchesTextView->applyFormats(TDAttributedTitle(facts, context, false).flattenedFormats());
    QPalette colors = m_matchesTextView->palette();
    // The background takes the row's selection colour; the find colour marks only the match.
    colors.setColor(QPalette::Base, m_view.selectionColor());
    m_matchesTextView->setPalette(colors);

    // The option describes a selected, active cell, so the delegate places the overlay exactly
    // where it would place the title editor.
    QStyleOptionViewItem option;
    option.rect = m_view.visualRect(cell);
    option.widget = &m_view;
    option.font = m_view.font();
    option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
    m_view.itemDelegateForColumn(TDTaskTreeModel::TaskColumn)
        ->updateEditorGeometry(m_matchesTextView, option, cell);
    QTextCursor match(m_matchesTextView->document());
    // The end is characterCount() - 1 because the document counts a closing paragraph separator.
    // For "Buy milk" (count 9, end 8), start 6 with length 5 clamps to 6..8 and selects "lk".
    const int end = m_matchesTextView->document()->characterCount() - 1;
    match.setPosition(qBound(0, int(start), end));
    match.setPosition(qBound(0, int(start + length), end), QTextCursor::KeepAnchor);
    m_matchesTextView->setTextCursor(match);
    // Cell, cell rectangle and overlay position are kept for p_rowMovedUnderOverlay.
    m_matchedItem = cell;
    m_placedCell = option.rect;
    m_placedOverlay = m_matchesTextView->pos();
    m_matchesTextView->show();
    m_matchesTextView->raise();
    // Set last: showing the match set the selection, which takes any earlier overlay away.
    if (!m_selectionWatch)
        m_selectionWatch = connect(m_view.selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                   &TDTasksViewFindHighlight::remove);
    return true;
}

void TDTasksViewFindHighlight::p_makeTextView() {
    // As a child of the viewport, the overlay moves with the rows when they scroll.
    m_matchesTextView = new TDTasksViewTextView(m_view.viewport());
    m_matchesTextView->setObjectName(QStringLiteral("findHighlight"));
    m_matchesTextView->setAccessibleName(tr("Found text"));
    m_matchesTextView->setReadOnly(true);
    m_matchesTextView->setTextInteractionFlags(Qt::NoTextInteraction);
    // Taking neither text interaction nor focus leaves every key with the outline.
    m_matchesTextView->setFocusPolicy(Qt::NoFocus);
    // Clicks reach the row below it.
    m_matchesTextView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_matchesTextView->document()->setDefaultFont(TDTitleFonts::rowFont(TDTitleFonts::shared().task));
    QPalette colors = m_matchesTextView->palette();
    // The match colour is set for both active and inactive groups, because the overlay never has
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, kFindMatchColor);
        colors.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_matchesTextView->setPalette(colors);
}

void TDTasksViewFindHighlight::remove() {
    // This may be called when nothing is shown; each step then has no effect.
    disconnect(m_selectionWatch);
    m_selectionWatch = {};
    m_matchedItem = QPersistentModelIndex();
    if (m_matchesTextView) m_matchesTextView->hide();
}

bool TDTasksViewFindHighlight::isShown() const {
    // The persistent index becomes invalid when its row goes, so a hidden-but-stale overlay never
    // counts as shown.
    return m_matchesTextView && m_matchesTextView->isVisible() && m_matchedItem.isValid();
}

int TDTasksViewFindHighlight::matchedRow() const {
    return isShown() ? m_view.rowForItem(QModelIndex(m_matchedItem).siblingAtColumn(0)) : -1;
}

TDTask* TDTasksViewFindHighlight::matchedTask() const {
    // The task is read from the model through TaskRole, not stored here.
    return isShown() ? m_matchedItem.data(TDTaskTreeModel::TaskRole).value<TDTask*>() : nullptr;
}

QString TDTasksViewFindHighlight::text() const {
    return isShown() ? m_matchesTextView->toPlainText() : QString();
}

qsizetype TDTasksViewFindHighlight::selectionStart() const {
    return isShown() ? m_matchesTextView->textCursor().selectionStart() : 0;
}

qsizetype TDTasksViewFindHighlight::selectionEnd() const {
    return isShown() ? m_matchesTextView->textCursor().selectionEnd() : 0;
}

bool TDTasksViewFindHighlight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowDeactivate:
            if (watched == &m_view && isShown()) remove();
            break;
        case QEvent::Paint:
            // Hidden before the rows paint, the overlay is not drawn over another row even once.
            if (watched == m_view.viewport() && isShown() && p_rowMovedUnderOverlay()) remove();
            break;
        default:
            break;
    }
    // The base result is returned, so every event still reaches its widget.
    return QObject::eventFilter(watched, event);
}

bool TDTasksViewFindHighlight::p_rowMovedUnderOverlay() const {
    // A row under a closed one has no rectangle.
    const QRect cell = m_view.visualRect(m_matchedItem);
    // Scrolling shifts cell and overlay alike and is kept: scrolling 20 up moves the cell top
    // 100→80 and the overlay 102→82. A row above opening by 18 moves the cell to 118 while the
    // overlay stays at 102, so the overlay is removed.
    return cell.size() != m_placedCell.size() ||
           cell.topLeft() - m_placedCell.topLeft() != m_matchesTextView->pos() - m_placedOverlay;
}

void TDTasksViewFindHighlight::p_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // Changes under another parent cannot touch the matched row.
    if (!isShown() || topLeft.parent() != m_matchedItem.parent()) return;
    // With rows 3 to 5 changed and the match on row 4, the overlay goes.
    if (m_matchedItem.row() >= topLeft.row() && m_matchedItem.row() <= bottomRight.row()) remove();
}
