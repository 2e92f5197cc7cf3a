#include "app/gui/option_key_watcher.h"

#include "foundation/option_key_notifications.h"
#include "platform/notifications/notification_center.h"

#include <QEvent>
#include <QKeyEvent>

#include <optional>

TDOptionKeyWatcher::TDOptionKeyWatcher(QObject* parent) : QObject(parent) {
}

namespace {

// Whether Alt is held once the modifier key of the event went down or up; nullopt for any other key,
// which changes nothing. X names the left Alt key Meta while Shift is held, so both are Alt's key.
std::optional<bool> altHeldAfter(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return key.type() == QEvent::KeyPress;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_CapsLock:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return key.modifiers().testFlag(Qt::AltModifier);
        default:
            return std::nullopt;
    }
}

}  // namespace

bool TDOptionKeyWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Each event reaches the filter once per widget it passes; the state decides, not the count.
            if (const std::optional<bool> held = altHeldAfter(*static_cast<QKeyEvent*>(event))) p_set(*held);
            break;
        case QEvent::ApplicationDeactivate:
            p_set(false);
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void TDOptionKeyWatcher::p_set(bool down) {
    if (down == m_down) return;
    m_down = down;
    platform::NotificationCenter::defaultCenter().post(down ? TDOptionKeyDown : TDOptionKeyUp);
}
