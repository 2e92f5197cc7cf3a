#pragma once

#include "taskviews/task_title_layout.h"

#include <QHash>
#include <QModelIndex>
#include <QString>

#include <optional>

class TDGroup;
class TDTask;
class TDTasksView;

// The heights of the task outline's rows. A task row is reckoned from its title's length (and the lines
// of its long open notes) until it is first painted, then measured at the task column's width and
// cached until it changes: one cache for the yellow lists, one per group (by uid) for the white ones.
// The row of a title being edited follows the editor's lines, the row of a note being edited the notes
// editor.
class TDTasksViewRowHeights {
public:
    // The height every row but a task's is reckoned from, rules included.
    static constexpr int kRowHeight = 26;
    // The tallest a row can be: the tree keeps a row's height in 16 bits, and a taller one would come
    // back shorter than asked. A task row whose open notes need more ends there.
    static constexpr int kTallestRow = 32767;

    explicit TDTasksViewRowHeights(const TDTasksView& view);

    int heightOfRow(const QModelIndex& index) const;
    int heightOfRowForTask(const QModelIndex& index) const;
    // A task row's height, at most kTallestRow: `measure` lays the row out where only a reckoned height
    // is cached.
    int heightOfTask(const TDTask* task, const QModelIndex& index, bool measure) const;
    // How many task rows have been measured rather than reckoned.
    qsizetype measuredCount() const;
    // The width of a row's task cell: the task column's, less the row's indentation.
    int taskCellWidth(const QModelIndex& index) const;
    int taskCellWidth(const QModelIndex& index, int taskColumnWidth) const;

    // The row of a title being edited is `growth` points taller (or shorter) than its stored title
    // needs; 0 gives the row back its own height. False when nothing changed.
    bool setEditedTitleGrowth(const TDTask* task, int growth);

    // The tasks of the rows from first to last (siblings) are measured again when next asked.
    void forget(const QModelIndex& first, const QModelIndex& last);
    void forgetAll();
    // Another group's rows: what was kept without a group's uid goes.
    void rowsWereReset();

private:
    using Heights = QHash<const TDTask*, int>;
    // Heights hold for one width of the task column. A cache met at another width keeps those of the
    // widths it had last, for it comes back to them: a list without a scroll bar and one with it give
    // their rows two widths, and the lists of one cache are shown in turn.
    struct HeightCache {
        static constexpr qsizetype kKeptWidths = 3;
        int taskColumnWidth = -1;
        Heights heights;
        QList<std::pair<int, Heights>> earlierWidths;  // the latest first
        void setTaskColumnWidth(int width);
        void remove(const TDTask* task);
    };
    struct OneLineHeights {
        int plain;
        int withNote;
        qreal linePitch;
        qreal noteLinePitch;
        qreal titleInset;
        qreal averageCharWidth;
        TDCharacterAdvances widest;
    };

    HeightCache& p_currentCache() const;
    int p_measuringWidth() const;
    int p_heightOfTaskTitle(const TDTask* task, const QModelIndex& index, bool measure) const;
    int p_estimatedHeight(const TDTask* task, int width, bool hasNotes) const;
    int p_oneLineHeight(const TDTask* task, int width) const;
    const OneLineHeights& p_oneLineHeights() const;

    const TDTasksView& m_view;
    mutable HeightCache m_yellowHeights;
    mutable QHash<QString, HeightCache> m_whiteHeights;
    mutable HeightCache m_uncachedHeights;
    mutable const TDGroup* m_whiteHeightsGroup = nullptr;
    mutable HeightCache* m_currentWhiteHeights = nullptr;
    mutable std::optional<OneLineHeights> m_oneLineHeights;
    const TDTask* m_grownTitleTask = nullptr;
    int m_titleGrowth = 0;
};
