#pragma once

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class TDTask;

// Which tasks of the task outline are expanded, kept by uid also while a task is hidden under a
// collapsed parent: a parent opened again brings back the subtasks that were open when it closed. It
// reads the rows of a task tree model (its task and kind roles) and opens and closes them through the
// outline that shows them.
class TDTaskExpansionMemory {
public:
    // What the memory asks of the outline. Expanding or collapsing a row tells the memory of it through
    // rowExpanded and rowCollapsed, as the outline's own expansions do.
    class Outline {
    public:
        virtual ~Outline() = default;
        virtual bool isExpanded(const QModelIndex& item) const = 0;
        virtual void expand(const QModelIndex& item) = 0;
        virtual void collapse(const QModelIndex& item) = 0;
    };

    TDTaskExpansionMemory(const QAbstractItemModel& model, Outline& outline);

    bool isRemembered(const TDTask* task) const;
    // The uids of every task remembered as expanded, sorted.
    QStringList uids() const;
    void forget() { m_expanded.clear(); }

    // The outline opened or closed a row.
    void rowExpanded(const QModelIndex& item);
    void rowCollapsed(const QModelIndex& item);

    // Opens a task's row; with `expandChildren` every subtask below it opens too, shown or not yet.
    void expandItem(const QModelIndex& item, bool expandChildren);
    // Closes a task's row; with `collapseChildren` every subtask below it closes and is forgotten too.
    void collapseItem(const QModelIndex& item, bool collapseChildren);
    // Runs the outline's collapse of every row unrecorded, and forgets every task.
    void collapseAll(const std::function<void()>& collapseRows);
    // Opens every one of the rows (all the rows that have children) and remembers exactly their tasks.
    void openAll(const QList<QModelIndex>& rows);
    // Remembers the items' tasks and opens each row whose ancestors are among them too; every other row
    // closes, but sections when `sectionsStayOpen`. `beforeChanges` runs once before the first row opens
    // or closes, and not at all when every row stands as it should.
    void restore(const QList<QPersistentModelIndex>& items, bool sectionsStayOpen,
                 const std::function<void()>& beforeChanges = {});

private:
    TDTask* p_task(const QModelIndex& item) const;
    bool p_isSection(const QModelIndex& item) const;

    // While the memory itself opens and closes rows, the outline's reports are not recorded.
    class Pause {
    public:
        explicit Pause(TDTaskExpansionMemory& memory) : m_memory(memory) { ++m_memory.m_paused; }
        ~Pause() { --m_memory.m_paused; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        TDTaskExpansionMemory& m_memory;
    };

    const QAbstractItemModel& m_model;
    Outline& m_outline;
    QSet<QString> m_expanded;
    int m_paused = 0;
};
