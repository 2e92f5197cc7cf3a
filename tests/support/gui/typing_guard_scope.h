#pragma once

#include "controls/gui/typing_guard.h"
#include "store/editor_registry.h"
#include "store/library_manager.h"

namespace testsupport {

// The program's typing guard, told by the manager's editors as the composition root wires it, for as
// long as the scope lives.
class TypingGuardScope {
public:
    explicit TypingGuardScope(TDLibraryManager& manager) : m_registry(manager.editorRegistry()) {
        m_registry.setTypingInterruptedHandler([this] { m_guard.holdKeysTypedOn(); });
    }
    ~TypingGuardScope() { m_registry.setTypingInterruptedHandler({}); }
    TypingGuardScope(const TypingGuardScope&) = delete;
    TypingGuardScope& operator=(const TypingGuardScope&) = delete;

private:
    TDTypingGuard m_guard;
    TDEditorRegistry& m_registry;
};

}  // namespace testsupport
