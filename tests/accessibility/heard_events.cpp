/*
 * Installs an accessibility event observer while alive, recording each event's type and child
 * together with its element's name, description and state read at that moment; the destructor puts
 * back the observer it replaced.
 */
#include "tests/accessibility/heard_events.h"

#include <utility>

namespace a11ytest {

HeardEvents::HeardEvents()
    : m_previous(TDSetAccessibilityEventObserver([this](QAccessibleEvent& event) {
          // An event without an interface keeps an empty name, an empty description and a default
          // state.
          HeardEvent heard{.type = event.type(), .child = event.child()};
          if (QAccessibleInterface* element = event.accessibleInterface()) {
              heard.name = element->text(QAccessible::Name);
              heard.description = element->text(QAccessible::Description);
              heard.state = element->state();
          }
          m_heard << heard;
      })) {
}

HeardEvents::~HeardEvents() {
    TDSetAccessibilityEventObserver(std::move(m_previous));
}

QList<HeardEvent> HeardEvents::take(QAccessible::Event type) {
    QList<HeardEvent> taken;
    // std::exchange empties m_heard before filtering, so events of other types are discarded, not
    // kept for a later take.
    for (const HeardEvent& heard : std::exchange(m_heard, {}))
        if (heard.type == type) taken << heard;
    return taken;
}

}  // namespace a11ytest
