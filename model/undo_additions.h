#pragma once

#include "platform/undo/undo_manager.h"

#include <QString>

// Ends the open undo group and names its action after how many objects it changed: the singular name
// for one, the plural name for any other number but none. A group that changed nothing keeps no name,
// and the warning says which action it was meant to be.
void endUndoGroupingWithChangeCount(platform::UndoManager& undoManager, qsizetype changeCount,
                                    const QString& singularActionName, const QString& pluralActionName);

// A diagnostic stand-in for a context's undo manager: the calls made through it are passed on and
// logged at DEBUG; everything else reaches the manager through `->`. Nothing uses one unless a developer
// puts it in place; the manager must outlive it.
class TDProxyUndoManager final {
public:
    explicit TDProxyUndoManager(platform::UndoManager& undoManager) : m_undoManager(undoManager) {}

    platform::UndoManager& undoManager() const { return m_undoManager; }
    platform::UndoManager* operator->() const { return &m_undoManager; }

    // Logs the target and, for the selector, the type of the action (which says where it was made).
    void registerUndo(const void* target, platform::UndoManager::Action action);
    QString undoActionName() const;
    QString redoActionName() const;
    void setActionName(const QString& name);
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    // Both log the grouping level after the call.
    void beginUndoGrouping();
    void endUndoGrouping();

private:
    platform::UndoManager& m_undoManager;
};
