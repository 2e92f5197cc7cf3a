#pragma once

#include "tests/support/test_environment.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

namespace scenario {

// A person looking at the windows that come up, for a scenario that answers one from a timer: a window is
// read once it has stood with the keyboard for a person's reaction time. Ordello takes no answer sooner
// from a window that came up on its own.
class PersonsEye {
public:
    // Looked at on each tick: the window with the keyboard now (null for none). True once it is read.
    bool hasRead(const QWidget* window) {
        if (!window || !window->isVisible()) {
            m_window = nullptr;
            return false;
        }
        if (m_window != window) {
            m_window = window;
            m_since.start();
        }
        return m_since.elapsed() >= testsupport::kPersonsReactionTime;
    }

private:
    QPointer<const QWidget> m_window;
    QElapsedTimer m_since;
};

}  // namespace scenario
