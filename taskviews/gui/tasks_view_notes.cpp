#include "taskviews/gui/tasks_view_notes.h"

#include "model/library.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_row_heights.h"
#include "taskviews/notes_comparison.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <utility>

TDTasksViewNotes::TDTasksViewNotes(TDTasksView& view, TDTaskCell& taskCell)
    : QObject(&view),
      m_view(view),
      m_taskCell(taskCell),
      m_expandAll(platform::UserDefaults::standard().boolean(QStringLiteral("expandNotes"))),
      m_collapseTimer(new QTimer(this)) {
    m_taskCell.setExpandAllNotes(m_expandAll);
    m_collapseTimer->setSingleShot(true);
    m_collapseTimer->setInterval(kClosingDelay);
    connect(m_collapseTimer, &QTimer::timeout, this,
            [this] { p_collapse(QStringList(m_expanded.cbegin(), m_expanded.cend())); });
}

TDTask* TDTasksViewNotes::p_taskWithUID(const QString& uid) const {
    TDLibrary* library = m_view.tasksController().library();
    return library && !uid.isEmpty() ? library->taskWithUID(uid) : nullptr;
}

QModelIndex TDTasksViewNotes::p_rowOfTask(TDTask* task) const {
    return task ? m_view.treeModel().indexForItem(TDTaskRowItem::task(task)) : QModelIndex();
}

bool TDTasksViewNotes::setExpandAll(bool expand) {
    if (expand == m_expandAll) return false;
    m_expandAll = expand;
    m_taskCell.setExpandAllNotes(expand);
    return true;
}

bool TDTasksViewNotes::isExpanded(const TDTask* task) const {
    return m_expandAll || (task && m_expanded.contains(task->uid()));
}

void TDTasksViewNotes::setExpanded(TDTask* task) {
    if (!task || m_expanded.contains(task->uid())) return;
    m_expanded.insert(task->uid());
    m_taskCell.setExpandedNotes(m_expanded);
    m_view.rowHeightChanged(p_rowOfTask(task));
}

qreal TDTasksViewNotes::p_noteHeight(const QModelIndex& index) const {
    if (!index.isValid()) return 0;
    const QRect cell = m_view.visualRect(index.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    // A row hidden under a collapsed parent shows no note.
    if (cell.isEmpty()) return 0;
    return m_view.taskRowLayout(index, cell).noteFrame.height();
}

void TDTasksViewNotes::collapseAfterClick() {
    QStringList oneLine;
    for (const QString& uid : std::as_const(m_expanded))
        if (p_noteHeight(p_rowOfTask(p_taskWithUID(uid))) <= kOneLineHeight) oneLine.append(uid);
    p_collapse(oneLine);
    if (!m_expanded.isEmpty()) m_collapseTimer->start();
}

void TDTasksViewNotes::p_collapse(const QStringList& uids) {
    if (uids.isEmpty()) return;
    QModelIndexList rows;
    for (const QString& uid : uids) {
        m_expanded.remove(uid);
        if (TDTask* task = p_taskWithUID(uid)) rows.append(p_rowOfTask(task));
    }
    m_taskCell.setExpandedNotes(m_expanded);
    for (const QModelIndex& index : std::as_const(rows)) m_view.rowHeightChanged(index);
}

bool TDTasksViewNotes::isInNoteArea(const QModelIndex& index, const QPoint& point) const {
    if (!TDTaskCell::taskForIndex(index)) return false;
    const QRect cell = m_view.visualRect(index.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    return m_view.taskRowLayout(index, cell).noteFrame.contains(point);
}

// Editing a note

bool TDTasksViewNotes::isEditing(const TDTask* task) const {
    return isEditing() && task && task->uid() == m_editedTaskUID;
}

void TDTasksViewNotes::editNoteInRow(const QModelIndex& index) {
    TDTask* task = TDTaskCell::taskForIndex(index);
    if (!task) return;
    if (!m_editor) {
        m_editor = new TDNotesTextView(m_view.viewport());
        m_editor->setFont(TDTaskCell::noteFont());
        m_editor->document()->setDocumentMargin(0);
        m_editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
        connect(m_editor, &TDNotesTextView::editingFinished, this, &TDTasksViewNotes::p_editorDidEndEditing);
        m_editor->setLinkOpening([&controller = m_view.tasksController()](const QString& link) {
            controller.openLink({QUrl(link), link});
        });
        m_placeEditorSoon = new QTimer(this);
        m_placeEditorSoon->setSingleShot(true);
        m_placeEditorSoon->setInterval(0);
        connect(m_placeEditorSoon, &QTimer::timeout, this, &TDTasksViewNotes::p_placeEditor);
        connect(m_editor, &QTextEdit::textChanged, m_placeEditorSoon, qOverload<>(&QTimer::start));
        connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TDTasksViewNotes::keepCaretInSight);
        // Rows that come, go or move above the note being edited (a sync's answer) move its row: the
        // editor follows once the change is over, once for a burst of changes.
        const TDTaskTreeModel* model = &m_view.treeModel();
        const auto placeSoon = qOverload<>(&QTimer::start);
        connect(model, &QAbstractItemModel::rowsInserted, m_placeEditorSoon, placeSoon);
        connect(model, &QAbstractItemModel::rowsRemoved, m_placeEditorSoon, placeSoon);
        connect(model, &QAbstractItemModel::rowsMoved, m_placeEditorSoon, placeSoon);
        connect(model, &QAbstractItemModel::layoutChanged, m_placeEditorSoon, placeSoon);
        connect(model, &QAbstractItemModel::modelReset, m_placeEditorSoon, placeSoon);
        // Up, Down and Backspace at the note's edges move editing to a title.
        m_editor->setLeavingHandler([this](TDEditorCommand command) {
            TDTask* edited = p_taskWithUID(m_editedTaskUID);
            return edited && m_view.editing().leaveNote(*m_editor, edited, command);
        });
    }
    // The note's text stands on a plain ground of the paper's colour while it is edited.
    QPalette colors = m_editor->palette();
    colors.setColor(QPalette::Base, m_view.backgroundColor());
    m_editor->setPalette(colors);
    m_editor->viewport()->setAutoFillBackground(true);
    m_editor->setAttributedString(task->attributedNotes().get());
    m_editedTaskUID = task->uid();
    m_lease = m_view.tasksController().libraryManager().editorRegistry().lease(m_editedTaskUID);
    m_rowHold = m_view.treeModel().holdRow(index);
    // Open in full while it is edited.
    m_expanded.insert(task->uid());
    m_taskCell.setExpandedNotes(m_expanded);
    p_placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void TDTasksViewNotes::keepCaretInSight() {
    if (!m_editor || !m_editor->isVisible()) return;
    const QRect caret =
        m_editor->cursorRect().translated(m_editor->viewport()->mapTo(m_view.viewport(), QPoint()));
    const QRect shown = m_view.viewport()->rect();
    QScrollBar* bar = m_view.verticalScrollBar();
    if (caret.bottom() > shown.bottom())
        bar->setValue(bar->value() + caret.bottom() - shown.bottom());
    else if (caret.top() < shown.top())
        bar->setValue(bar->value() - (shown.top() - caret.top()));
}

// The note's place in the row: under the title, as wide as the note (one line under the title for a
// task without notes).
QRectF TDTasksViewNotes::p_noteFrameForEditing(const QModelIndex& index, const QRect& cellRect) const {
    // Laid out unbounded, the note starts right under the title.
    const TDTaskRowLayout layout = m_view.taskRowLayout(index, cellRect, true);
    if (!layout.noteFrame.isEmpty()) return layout.noteFrame;
    return QRectF(layout.titleFrame.left(), layout.titleFrame.bottom(), layout.titleFrame.width(), 0);
}

// Over the note's place in the row, as tall as its text; the row grows and shrinks with it.
void TDTasksViewNotes::p_placeEditor() {
    // A task that lost its row keeps its editor where it stood until the person ends the editing.
    const QModelIndex index = p_rowOfTask(p_taskWithUID(m_editedTaskUID));
    if (!index.isValid()) return;
    // A new height can bring or take the outline's scroll bar, which changes the task column's width:
    // the text wraps again at the new width until width and height agree.
    for (int pass = 0; pass < 3; ++pass) {
        const QRectF width =
            p_noteFrameForEditing(index, QRect(0, 0, m_view.rowHeights().taskCellWidth(index), 0));
        // The text wraps at the note's width whatever size the editor has at the moment.
        m_editor->setLineWrapColumnOrWidth(int(width.width()));
        const int height = int(std::ceil(std::max(kOneLineHeight, m_editor->document()->size().height())));
        if (height == m_editorHeight) break;
        m_editorHeight = height;
        m_view.rowHeightChanged(index);
        m_view.doItemsLayout();
    }
    const QRectF frame =
        p_noteFrameForEditing(index, m_view.visualRect(index.siblingAtColumn(TDTaskTreeModel::TaskColumn)));
    m_editor->setGeometry(QRectF(frame.topLeft(), QSizeF(frame.width(), m_editorHeight)).toAlignedRect());
}

int TDTasksViewNotes::heightOfRowWithEditor(const TDTask* task, const QModelIndex& index) const {
    if (!m_editor || !isEditing(task)) return 0;
    const QRect cell(0, 0, m_view.rowHeights().taskCellWidth(index), 0);
    const TDTaskRowLayout layout = m_view.taskRowLayout(index, cell, true);
    const qreal noteHeight = layout.noteFrame.isEmpty() ? 0 : layout.noteFrame.height();
    return int(std::ceil(layout.height - noteHeight + m_editorHeight));
}

void TDTasksViewNotes::p_editorDidEndEditing(bool byMouse) {
    const QString uid = std::exchange(m_editedTaskUID, QString());
    m_editor->hide();
    m_editorHeight = 0;
    TDTask* task = p_taskWithUID(uid);
    if (task) p_storeNote(*task);
    // Stored, the row follows its task.
    m_rowHold.release();
    m_lease.release(std::exchange(m_endingWithKeyboard, false));
    if (!task) return;
    // A click elsewhere keeps the note open; other ways of leaving close it.
    if (byMouse)
        m_view.rowHeightChanged(p_rowOfTask(task));
    else
        p_collapse({uid});
}

void TDTasksViewNotes::p_storeNote(TDTask& task) {
    const std::unique_ptr<QTextDocument> edited = m_editor->attributedString();
    if (!TDNotesDiffer(task.attributedNotes().get(), edited.get())) return;
    task.setAttributedNotes(edited.get());
    if (platform::UndoManager* undo = m_view.tasksController().undoManager())
        undo->setActionName(tr("Edit Note"));
}

void TDTasksViewNotes::writeEditing() {
    if (TDTask* task = isEditing() ? p_taskWithUID(m_editedTaskUID) : nullptr) p_storeNote(*task);
}

bool TDTasksViewNotes::endEditing() {
    if (!isEditing()) return false;
    // The editor's losing the keyboard stores the note; without the keyboard it is stored here.
    const bool hadFocus = m_editor->hasFocus();
    m_endingWithKeyboard = hadFocus;
    if (hadFocus) m_view.setFocus(Qt::OtherFocusReason);
    if (isEditing()) p_editorDidEndEditing(false);
    return hadFocus;
}

void TDTasksViewNotes::detachEditor() {
    if (m_editor) m_editor->disconnect(this);
    m_rowHold.release();
    m_lease.release();
}
