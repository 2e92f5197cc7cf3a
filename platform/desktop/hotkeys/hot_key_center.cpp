/*
 * Keeps registered hot keys by a registration number and turns a backend's press and release
 * reports into one invocation per press. Registration drops an earlier one of the same identifier,
 * takes a fresh number and keeps a copy only if the backend accepts it; the held set filters out
 * key repeats.
 */
#include "platform/desktop/hotkeys/hot_key_center.h"

namespace platform {

PTHotKeyCenter::PTHotKeyCenter(std::unique_ptr<HotKeyBackend> backend) : m_backend(std::move(backend)) {
    if (m_backend)
        m_backend->setEventHandler(
            [this](quint64 number, bool pressed, quint32 timestamp, const QString& activationToken) {
                sendHotKeyEvent(number, pressed, timestamp, activationToken);
            });
}

PTHotKeyCenter::~PTHotKeyCenter() {
    if (!m_backend) return;
    // The map's keys are copied first, and each number is released with the backend before the
    // backend member is destroyed after this body.
    for (quint64 number : m_hotKeys.keys()) m_backend->unregisterHotKey(number);
    // The handler points at this center, which is being destroyed.
    m_backend->setEventHandler(nullptr);
}

bool PTHotKeyCenter::registerHotKey(const PTHotKey& hotKey) {
    // This runs first, so an invalid combo still clears the identifier's earlier registration.
    unregisterHotKey(hotKey.identifier());
    if (!hotKey.keyCombo().isValidHotKeyCombo()) return true;
    // The number is taken before the backend answers, so a refused combo still uses it up.
    const quint64 number = ++m_hotKeyCount;
    if (!m_backend || !m_backend->registerHotKey(number, hotKey.identifier(), hotKey.keyCombo()))
        return false;
    PTHotKey& registered = m_hotKeys[number] = hotKey;
    registered.setRegistrationNumber(number);
    return true;
}

void PTHotKeyCenter::unregisterHotKey(const QString& identifier) {
    const PTHotKey* hotKey = hotKeyWithIdentifier(identifier);
    if (!hotKey) return;
    const quint64 number = hotKey->registrationNumber();
    if (m_backend) m_backend->unregisterHotKey(number);
    m_hotKeys.remove(number);
    m_held.remove(number);
}

const PTHotKey* PTHotKeyCenter::hotKeyWithIdentifier(const QString& identifier) const {
    if (identifier.isEmpty()) return nullptr;
    for (const PTHotKey& hotKey : m_hotKeys)
        if (hotKey.identifier() == identifier) return &hotKey;
    return nullptr;
}

void PTHotKeyCenter::sendHotKeyEvent(quint64 number, bool pressed, quint32 timestamp,
                                     const QString& activationToken) {
    const auto found = m_hotKeys.constFind(number);
    if (found == m_hotKeys.cend()) return;
    if (!pressed) {
        m_held.remove(number);
        return;
    }
    // A held key repeats its press: the action is taken once, not toggled back and forth.
    if (m_held.contains(number)) return;
    m_held.insert(number);
    m_lastTimestamp = timestamp;
    m_lastActivationToken = activationToken;
    // A copy: the action may replace or unregister this very hot key.
    const PTHotKey hotKey = *found;
    hotKey.invoke();
}

}  // namespace platform
