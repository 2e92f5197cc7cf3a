/*
 * Keeps one observer in a function-local static that all three functions share. Sending hands the
 * event to the observer first and then to Qt, and setting swaps the stored observer out with
 * std::exchange.
 */
#include "controls/gui/accessibility_events.h"

#include <QAccessible>

#include <utility>

namespace {

TDAccessibilityEventObserver& observer() {
    static TDAccessibilityEventObserver current;
    return current;
}

}  // namespace

bool TDAccessibilityEventsHeard() {
    return QAccessible::isActive() || bool(observer());
}

void TDSendAccessibilityEvent(QAccessibleEvent& event) {
    if (observer()) observer()(event);
    QAccessible::updateAccessibility(&event);
}

TDAccessibilityEventObserver TDSetAccessibilityEventObserver(TDAccessibilityEventObserver replacement) {
    return std::exchange(observer(), std::move(replacement));
}
