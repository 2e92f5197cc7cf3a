#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QRect>

class TDTask;
class TDTasksView;
class TDTasksViewTextView;

// The read-only overlay a find shows its match on while no cell is edited: the found title laid over
// the row's own, the match marked. It takes neither keys nor clicks, so the next key does what it would
// have done without the find. It goes when the selection is set, the rows reload or move, the found row
// moves or changes height under it (a row above opened, closed or grown), the outline or its columns
// are resized, a cell starts being edited, or the window stops being the active one.
class TDTasksViewFindHighlight final : public QObject {
    Q_OBJECT

public:
    explicit TDTasksViewFindHighlight(TDTasksView& view);

    // Selects the task and shows `length` characters of its title from `start` as found; false when
    // the task has no row.
    bool showMatch(TDTask* task, qsizetype start, qsizetype length);
    void remove();
    bool isShown() const;
    // The row of the match shown; -1 when none is.
    int matchedRow() const;
    TDTask* matchedTask() const;
    // The overlay; nullptr until a match was first shown.
    TDTasksViewTextView* matchesTextView() const { return m_matchesTextView; }
    // The title shown and where the match lies in it.
    QString text() const;
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void p_makeTextView();
    void p_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    bool p_rowMovedUnderOverlay() const;

    TDTasksView& m_view;
    TDTasksViewTextView* m_matchesTextView = nullptr;
    QPersistentModelIndex m_matchedItem;
    // The found cell's rectangle and the overlay's place when it was laid over the cell; scrolling
    // moves both alike.
    QRect m_placedCell;
    QPoint m_placedOverlay;
    QMetaObject::Connection m_selectionWatch;
};
