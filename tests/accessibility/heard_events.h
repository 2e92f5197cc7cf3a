#pragma once

// The accessibility events Ordello sends, caught as the desktop's bridge receives them.

#include "controls/gui/accessibility_events.h"

#include <QAccessible>
#include <QList>
#include <QString>

namespace a11ytest {

// One event, with the element it names read at the moment it was sent.
struct HeardEvent {
    QAccessible::Event type = QAccessible::InvalidEvent;
    int child = -1;
    QString name;
    QString description;
    QAccessible::State state;
};

// Hears every event while it lives; the observer it replaced comes back when it goes.
class HeardEvents {
public:
    HeardEvents();
    ~HeardEvents();
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // The events of the type heard since the last call, which forgets all heard so far.
    QList<HeardEvent> take(QAccessible::Event type);

private:
    TDAccessibilityEventObserver m_previous;
    QList<HeardEvent> m_heard;
};

}  // namespace a11ytest
