#pragma once

#include <functional>

class QAccessibleEvent;

// Ordello's own accessibility events (a task's checkbox turned, its sub-tasks folded open) go out
// through here: to Qt, which passes them on to the desktop's bridge while a screen reader listens, and
// to the one observer set below. Qt drops every event while no bridge has switched it on, as none can
// offscreen; the observer is how the accessibility tests hear them there.
using TDAccessibilityEventObserver = std::function<void(QAccessibleEvent& event)>;

// Whether an event would reach anyone: building one asks for the interfaces it names, so skip it when not.
bool TDAccessibilityEventsHeard();

void TDSendAccessibilityEvent(QAccessibleEvent& event);

// Replaces the observer (an empty one removes it) and returns the one it replaced.
TDAccessibilityEventObserver TDSetAccessibilityEventObserver(TDAccessibilityEventObserver observer);
