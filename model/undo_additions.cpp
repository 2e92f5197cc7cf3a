/*
 * Names and closes undo groups by change count, and implements a proxy undo manager. Each proxy
 * method forwards its call to the wrapped manager and logs the call, or for queries the answer, at
 * DEBUG level.
 */
#include "model/undo_additions.h"

#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

void endUndoGroupingWithChangeCount(platform::UndoManager& undoManager, qsizetype changeCount,
                                    const QString& singularActionName, const QString& pluralActionName) {
    // Any count other than 0 and 1, negative included, takes the plural name. With 0 no name is
    // set, but the group is still ended.
    if (changeCount == 1)
        undoManager.setActionName(singularActionName);
    else if (changeCount != 0)
        undoManager.setActionName(pluralActionName);
    else
        logWithLevel(TDLogWarning, "WARNING",
                     "Number of changed objects is 0 when ending undo group for action \"%@\".",
                     singularActionName);
    undoManager.endUndoGrouping();
}

namespace {

QString demangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which the unique_ptr frees with std::free. When
    // status is not 0, the raw mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

// The name or title the wrapped manager answered, logged as the answer to `what`.
QString loggedAnswer(const char* what, const QString& answer) {
    // Returns the answer unchanged, so each getter can forward it in one expression.
    logWithLevel(TDLogDebug, "DEBUG", "returning %@: %@", QString::fromLatin1(what), answer);
    return answer;
}

}  // namespace

void TDProxyUndoManager::registerUndo(const void* target, platform::UndoManager::Action action) {
    // The target is logged only as a hexadecimal address and is passed on unchanged.
    logWithLevel(TDLogDebug, "DEBUG", "register undo with target: %@",
                 QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(target), 0, 16));
    logWithLevel(TDLogDebug, "DEBUG", "                 selector: %@",
                 demangledTypeName(action.target_type()));
    m_undoManager.registerUndo(target, std::move(action));
}

QString TDProxyUndoManager::undoActionName() const {
    return loggedAnswer("undo action name", m_undoManager.undoActionName());
}

QString TDProxyUndoManager::redoActionName() const {
    return loggedAnswer("redo action name", m_undoManager.redoActionName());
}

void TDProxyUndoManager::setActionName(const QString& name) {
    logWithLevel(TDLogDebug, "DEBUG", "setting action name: %@", name);
    m_undoManager.setActionName(name);
}

QString TDProxyUndoManager::undoMenuItemTitle() const {
    return loggedAnswer("undo menu title", m_undoManager.undoMenuItemTitle());
}

QString TDProxyUndoManager::redoMenuItemTitle() const {
    return loggedAnswer("redo menu title", m_undoManager.redoMenuItemTitle());
}

void TDProxyUndoManager::beginUndoGrouping() {
    m_undoManager.beginUndoGrouping();
    // Logged after the call, so the level includes the group just opened; after endUndoGrouping it
    // shows the level left.
    logWithLevel(TDLogDebug, "DEBUG", "begin undo grouping: %ld", m_undoManager.groupingLevel());
}

void TDProxyUndoManager::endUndoGrouping() {
    m_undoManager.endUndoGrouping();
    logWithLevel(TDLogDebug, "DEBUG", "end undo grouping: %ld", m_undoManager.groupingLevel());
}
