#pragma once

#include "model/group.h"

// A list of tasks: its top-level tasks in "tasks", every task of it at any depth in "listSubtasks".
class TDList final : public TDGroup {
public:
    using TDGroup::TDGroup;

    // Into the archive group (at the top) and back to the end of the folders group.
    void archive();
    void unarchive();
    QList<TDTask*> allTasksInTree() const override;
    const QSet<QString>* keysNotAffectingModifiedDate() const override;
    // While the library loads: one of the list's top-level tasks woke with these figures, before the list.
    void topLevelTaskDidWake(TDTask* task, const TDAggregates& aggregates);

protected:
    // Every task of the list's trees names the list as its top list (a restore leaves them unset).
    void awakeFromFetch() override;
    // A task placed in a list leaves its parent task, moves to the list and takes its archived state.
    void tasksWereAdded(const QList<TDTask*>& tasks) override;
    TDAggregates p_aggregatesOnWake() const override;

private:
    // What the top-level tasks told the list as they woke. Summed in the order of "tasks", so that the
    // list's figures are those a sum over its tasks gives; any other order leaves it to that sum.
    struct WokenTasks {
        TDAggregates sums;
        qsizetype count = 0;
        bool inOrder = true;
        // Tasks of the list's trees that name another top list, or none.
        QList<platform::ManagedObject*> notNamingList;
    };
    bool p_hasAllWokenTasks() const;
    void p_checkTopList(TDTask* top, QList<platform::ManagedObject*>& missing) const;
    std::unique_ptr<WokenTasks> m_wokenTasks;
};
