#pragma once

#include "store/editor_registry.h"
#include "taskviews/task_row_hold.h"

#include <QModelIndex>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;
class TDNotesTextView;
class TDTask;
class TDTaskCell;
class TDTasksView;

// The notes of the task outline: which are shown open in full (every note, or those the user left
// open, by task uid), their closing after the next click (one line at once, taller ones a moment later
// so that the rows under them do not jump away from the pointer), and their editing in the notes
// editor over the note's place in the row.
class TDTasksViewNotes final : public QObject {
    Q_OBJECT

public:
    // How long taller notes stay open after the click that closes them.
    static constexpr int kClosingDelay = 500;
    // A note area this high or lower is one line, closed on the click itself.
    static constexpr qreal kOneLineHeight = 17;

    TDTasksViewNotes(TDTasksView& view, TDTaskCell& taskCell);

    bool expandAll() const { return m_expandAll; }
    // False when nothing changed.
    bool setExpandAll(bool expand);
    bool isExpanded(const TDTask* task) const;
    // Keeps the task's note open, as after its editing ended with a click elsewhere.
    void setExpanded(TDTask* task);
    // After a click in the outline or a context menu.
    void collapseAfterClick();
    // Whether the point (the viewport's coordinates) is on the note of the row's task.
    bool isInNoteArea(const QModelIndex& index, const QPoint& point) const;

    // Edits the note of the row's task in the notes editor, over the note's place in the row. Ending
    // the edit stores a changed note ("Edit Note"); after a click elsewhere the note stays open.
    void editNoteInRow(const QModelIndex& index);
    // nullptr until a note was first edited.
    TDNotesTextView* editor() const { return m_editor; }
    // Scrolls the outline as little as it takes to show the editor's caret, which a row taller than the
    // outline may hold out of sight.
    void keepCaretInSight();
    bool isEditing() const { return !m_editedTaskUID.isEmpty(); }
    // Empty while no note is edited.
    const QString& editedTaskUID() const { return m_editedTaskUID; }
    bool isEditing(const TDTask* task) const;
    // Stores the note being edited and closes the editor, as leaving it by the keyboard does; true when
    // the editor had the keyboard.
    bool endEditing();
    // Stores what the note holds so far; the editor stays open with its caret.
    void writeEditing();
    // The row of the note being edited is as tall as the notes editor needs; 0 for other rows.
    int heightOfRowWithEditor(const TDTask* task, const QModelIndex& index) const;
    // The outline is going: an editor losing the focus has nowhere left to store its note.
    void detachEditor();

private:
    void p_collapse(const QStringList& uids);
    qreal p_noteHeight(const QModelIndex& index) const;
    QRectF p_noteFrameForEditing(const QModelIndex& index, const QRect& cellRect) const;
    void p_placeEditor();
    void p_editorDidEndEditing(bool byMouse);
    TDTask* p_taskWithUID(const QString& uid) const;
    void p_storeNote(TDTask& task);
    QModelIndex p_rowOfTask(TDTask* task) const;

    TDTasksView& m_view;
    TDTaskCell& m_taskCell;
    QSet<QString> m_expanded;
    bool m_expandAll = false;
    QTimer* m_collapseTimer;
    TDNotesTextView* m_editor = nullptr;
    // Places the notes editor once its document has finished a change, never from inside one.
    QTimer* m_placeEditorSoon = nullptr;
    QString m_editedTaskUID;
    // While a note is edited its task counts as edited (it is stored only when the editing ends), and
    // its row stays under the editor wherever a sync or a filter sends the task.
    TDEditLease m_lease;
    TDTaskRowHold m_rowHold;
    // The editing ends from endEditing with the keyboard in the note: a person may have been typing.
    bool m_endingWithKeyboard = false;
    int m_editorHeight = 0;
};
