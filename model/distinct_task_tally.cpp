#include "model/distinct_task_tally.h"

#include "model/group.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/objectstore/object_model.h"

#include <QList>
#include <QSet>

#include <utility>
#include <vector>

namespace {

using TDRecordKeys::kStatus;
using TDRecordKeys::kSubtasks;
using TDRecordKeys::kTasks;

// Open and without subtasks, with the two properties looked up once per entity: a rebuild asks it of
// every task of a large library.
bool isOpenLeaf(const TDTask* task) {
    thread_local const platform::EntityDescription* entity = nullptr;
    thread_local quint64 model = 0;
    thread_local const platform::AttributeDescription* status = nullptr;
    thread_local const platform::RelationshipDescription* subtasks = nullptr;
    if (task->entity() != entity || task->entity()->model()->serial() != model) {
        entity = task->entity();
        model = entity->model()->serial();
        status = entity->attribute(kStatus);
        subtasks = entity->relationship(kSubtasks);
    }
    return task->primitiveValue(status).isNull() && task->objects(subtasks).isEmpty();
}

}  // namespace

void TDDistinctTaskTally::rebuild() {
    m_openLeaf.clear();
    m_openLeaves = 0;
    // Everything under a member counts: a walk stops at a tree already walked from a member inside it,
    // so each task is visited once however the members nest.
    std::vector<const TDTask*> pending;
    for (platform::ManagedObject* object : m_group->objects(kTasks)) {
        if (const TDTask* task = TDTask::from(object)) pending.push_back(task);
        while (!pending.empty()) {
            const TDTask* next = pending.back();
            pending.pop_back();
            if (next->isDeleted() || m_openLeaf.contains(next)) continue;
            p_set(next, true);
            for (platform::ManagedObject* child : next->objects(kSubtasks))
                if (const TDTask* subtask = TDTask::from(child)) pending.push_back(subtask);
        }
    }
}

void TDDistinctTaskTally::recountTrees(const QList<platform::ManagedObject*>& roots) {
    // Trees nested among the roots (a chain whose every task changed) are walked once, not once per root:
    // a walk down stops at a task recounted already, and a walk up at a task whose subtasks' answer is
    // known: whether they stand under a live member.
    QSet<const TDTask*> recounted;
    QHash<const TDTask*, bool> underMemberBelow;
    std::vector<std::pair<const TDTask*, bool>> pending;
    QList<const TDTask*> path;
    for (platform::ManagedObject* object : roots) {
        const TDTask* root = TDTask::from(object);
        if (!root || recounted.contains(root)) continue;
        path.clear();
        bool underMember = false;
        for (const TDTask* ancestor = root->parentTask(); ancestor; ancestor = ancestor->parentTask()) {
            if (const auto found = underMemberBelow.constFind(ancestor); found != underMemberBelow.cend()) {
                underMember = *found;
                break;
            }
            path.append(ancestor);
            if (!ancestor->isDeleted() && p_isMember(ancestor)) {
                underMember = true;
                break;
            }
        }
        for (const TDTask* ancestor : path) underMemberBelow.insert(ancestor, underMember);
        pending.emplace_back(root, underMember);
        while (!pending.empty()) {
            const auto [task, parentCounted] = pending.back();
            pending.pop_back();
            const bool counted = !task->isDeleted() && (parentCounted || p_isMember(task));
            recounted.insert(task);
            underMemberBelow.insert(task, counted);
            p_set(task, counted);
            for (platform::ManagedObject* child : task->objects(kSubtasks))
                if (const TDTask* subtask = TDTask::from(child); subtask && !recounted.contains(subtask))
                    pending.emplace_back(subtask, counted);
        }
    }
}

void TDDistinctTaskTally::refresh(const TDTask* task) {
    const auto found = m_openLeaf.find(task);
    if (found == m_openLeaf.end()) return;
    const bool openLeaf = isOpenLeaf(task);
    if (*found == openLeaf) return;
    *found = openLeaf;
    m_openLeaves += openLeaf ? 1 : -1;
}

bool TDDistinctTaskTally::p_isMember(const TDTask* task) const {
    return m_group->objects(kTasks).contains(const_cast<TDTask*>(task));
}

void TDDistinctTaskTally::p_set(const TDTask* task, bool counted) {
    const auto found = m_openLeaf.find(task);
    if (!counted) {
        if (found == m_openLeaf.end()) return;
        if (*found) --m_openLeaves;
        m_openLeaf.erase(found);
        return;
    }
    const bool openLeaf = isOpenLeaf(task);
    if (found == m_openLeaf.end()) {
        m_openLeaf.insert(task, openLeaf);
        if (openLeaf) ++m_openLeaves;
    } else if (*found != openLeaf) {
        *found = openLeaf;
        m_openLeaves += openLeaf ? 1 : -1;
    }
}
