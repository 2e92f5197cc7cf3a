#include "controls/gui/modal_keyboard_keeper.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

// What a window stands on: its parent, or the window it is transient for.
const QWindow* standsOn(const QWindow* window) {
    return window->parent() ? window->parent() : window->transientParent();
}

// Whether `base` is the window or one it stands on, however far down.
bool restsOn(const QWindow* window, const QWindow* base) {
    for (const QWindow* below = window; below; below = standsOn(below))
        if (below == base) return true;
    return false;
}

// Qt's own rule: a modal window blocks every window but itself and those that stand on it; a window-modal
// one only the windows it stands on, with the windows that stand on those.
bool blocks(const QWindow* modal, const QWindow* window) {
    if (!modal->isVisible() || restsOn(window, modal)) return false;
    switch (modal->modality()) {
        case Qt::ApplicationModal:
            return true;
        case Qt::WindowModal:
            for (const QWindow* below = window; below; below = standsOn(below))
                if (restsOn(modal, below)) return true;
            return false;
        case Qt::NonModal:
            return false;
    }
    return false;
}

QWindow* blockerOf(const QWindow* window) {
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (candidate != window && candidate->modality() != Qt::NonModal && blocks(candidate, window))
            return candidate;
    return nullptr;
}

}  // namespace

TDModalKeyboardKeeper::TDModalKeyboardKeeper(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &TDModalKeyboardKeeper::p_focusWindowChanged);
}

QWindow* TDModalKeyboardKeeper::modalAbove(const QWindow* window) {
    QWindow* above = nullptr;
    // Each step goes to a window that blocks the one before: no more steps than there are windows.
    for (qsizetype steps = QGuiApplication::topLevelWindows().size(); window && steps > 0; --steps) {
        QWindow* blocker = blockerOf(window);
        if (!blocker) break;
        above = blocker;
        window = blocker;
    }
    return above;
}

void TDModalKeyboardKeeper::p_focusWindowChanged(QWindow* window) {
    // Pop-ups and tooltips take no keyboard of their own.
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
    if (QWindow* modal = modalAbove(window)) modal->requestActivate();
}
