/*
 * Binds hot keys through the desktop portal's GlobalShortcuts interface over D-Bus. registerHotKey
 * and unregisterHotKey only edit the bindings and schedule a zero-delay rebind. The rebind closes
 * the old session, asks for a new one, and on its Response binds every binding at once; p_request
 * watches the request object that carries each answer. m_busy holds off a second rebind until
 * p_bindingFinished, which starts one when m_changed shows the bindings moved meanwhile. Activated
 * and Deactivated signals of the current session are mapped back to registration numbers by
 * identifier.
 */
#include "platform/desktop/hotkeys/portal_hot_key_backend.h"

#include "platform/base/log.h"
#include "platform/desktop/hotkeys/key_symbols.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>

#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// How long the start waits for the portal to say whether it offers global shortcuts.
constexpr int kPortalProbeMilliseconds = 2000;

// "QuickEntryContext" reads "Quick Entry Context" in the desktop's list of shortcuts.
QString shortcutDescription(const QString& identifier) {
    // A space goes before each capital except a first character: "ABC" gives "A B C", and
    // "quickEntry" gives "quick Entry".
    QString words;
    for (const QChar character : identifier) {
        if (character.isUpper() && !words.isEmpty()) words += QLatin1Char(' ');
        words += character;
    }
    return words;
}

// The handle may come as an object path or as a string. Any other value gives an empty path, which
// p_sessionCreated counts as no session.
QString sessionPath(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>()) return qvariant_cast<QDBusObjectPath>(value).path();
    return value.toString();
}
}  // namespace

// This is written as a D-Bus structure of a string and a dictionary, the (sa{sv}) element of the
// portal's shortcut lists.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.identifier << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.identifier >> shortcut.properties;
    argument.endStructure();
    return argument;
}

std::unique_ptr<PortalHotKeyBackend> PortalHotKeyBackend::create(const QDBusConnection& bus) {
    if (!bus.isConnected()) return nullptr;
    QDBusMessage probe = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    probe << kShortcutsInterface << QStringLiteral("version");
    const QDBusMessage answer = bus.call(probe, QDBus::Block, kPortalProbeMilliseconds);
    // Any answer but a reply, whether an error or a timeout, means no backend, and the error text
    // is logged.
    if (answer.type() != QDBusMessage::ReplyMessage) {
        logWithLevel(TDLogInfo, "INFO", "The desktop portal offers no global shortcuts: %@",
                     answer.errorMessage());
        return nullptr;
    }
    return std::make_unique<PortalHotKeyBackend>(bus);
}

PortalHotKeyBackend::PortalHotKeyBackend(const QDBusConnection& bus) : m_bus(bus) {
    // The shortcut type and its list must be registered before a QVariant holding them can be
    // marshalled or an answer unmarshalled.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // The bus finds the slot's argument types by name: each must be known before the first signal.
    qRegisterMetaType<QDBusObjectPath>();
    // These stay connected for the backend's whole life, and the slots drop signals of any session
    // but the current one.
    m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(p_activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Deactivated"), this,
                  SLOT(p_deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalHotKeyBackend::~PortalHotKeyBackend() {
    // Stops watching a pending answer and closes the session with the portal.
    p_endRequest();
    p_closeSession();
}

bool PortalHotKeyBackend::registerHotKey(quint64 number, const QString& identifier, const PTKeyCombo& combo) {
    // A number already bound is replaced. The answer is always true, because whether the desktop
    // takes the combo is known only later, and then it is logged.
    m_bindings.insert(number, {identifier, combo});
    p_scheduleBinding();
    return true;
}

void PortalHotKeyBackend::unregisterHotKey(quint64 number) {
    // Only a removal that changed the bindings starts a rebind.
    if (m_bindings.remove(number)) p_scheduleBinding();
}

QString PortalHotKeyBackend::preferredTrigger(const PTKeyCombo& combo) {
    char name[64];
    const quint32 keysym = TDKeysymForQtKey(combo.keyCode());
    // A zero keysym or a failed name lookup into the 64-byte buffer yields no trigger.
    if (!keysym || xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
    QString trigger;
    // Modifiers are named in this fixed order, so Command with Shift on the key whose keysym is
    // named "space" gives "CTRL+SHIFT+space".
    const std::pair<quint64, const char*> modifiers[] = {{PTCommandModifier, "CTRL+"},
                                                         {PTOptionModifier, "ALT+"},
                                                         {PTControlModifier, "LOGO+"},
                                                         {PTShiftModifier, "SHIFT+"}};
    for (const auto& [modifier, word] : modifiers)
        if (combo.modifiers() & modifier) trigger += QLatin1String(word);
    // Only the Function flag: a bare key is never offered, the desktop lets the person choose.
    if (trigger.isEmpty()) return {};
    return trigger + QString::fromLatin1(name);
}

void PortalHotKeyBackend::p_scheduleBinding() {
    // A replacement unregisters and registers at once: one binding serves both.
    if (m_scheduled) return;
    m_scheduled = true;
    // The zero-delay timer runs after the current event, so several registrations and removals in
    // one turn lead to a single rebind.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        p_bindAnew();
    });
}

void PortalHotKeyBackend::p_bindAnew() {
    // A rebind in progress is not interrupted; p_bindingFinished starts another once it ends.
    if (m_busy) {
        m_changed = true;
        return;
    }
    // The portal binds a session only once, so the old session goes before any new one.
    p_closeSession();
    // With no bindings left, closing the old session is all there is to do, and no new session is
    // asked for.
    if (m_bindings.isEmpty()) return;
    m_busy = true;
    // m_tokens also numbers the request tokens, so each session token differs from every earlier
    // one in this object's life.
    const QString token = QStringLiteral("ordello_session%1").arg(++m_tokens);
    p_request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
              SLOT(p_sessionCreated(uint, QVariantMap)));
}

void PortalHotKeyBackend::p_sessionCreated(uint response, const QVariantMap& results) {
    p_endRequest();
    // Response 0 is success; any other answer leaves the session empty.
    m_session = response == 0 ? sessionPath(results.value(QStringLiteral("session_handle"))) : QString();
    if (m_session.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING",
                     "The desktop portal made no session for global shortcuts (answer %@)", response);
        p_bindingFinished();
        return;
    }
    QList<PortalShortcut> shortcuts;
    // Every binding goes into the one call, with a preferred trigger only where the combo has one
    // the portal can name.
    for (const Binding& binding : std::as_const(m_bindings)) {
        QVariantMap properties{{QStringLiteral("description"), shortcutDescription(binding.identifier)}};
        if (const QString trigger = preferredTrigger(binding.combo); !trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), trigger);
        shortcuts.append({binding.identifier, properties});
    }
    // The arguments are the session path, the shortcut list and an empty parent window; p_request
    // appends the options with the handle token.
    p_request(QStringLiteral("BindShortcuts"),
              {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()},
              {}, SLOT(p_shortcutsBound(uint, QVariantMap)));
}

void PortalHotKeyBackend::p_shortcutsBound(uint response, const QVariantMap& results) {
    p_endRequest();
    if (response != 0) {
        // The person declined, or the desktop would not: the keys stay the desktop's.
        logWithLevel(TDLogWarning, "WARNING", "The desktop did not bind the global shortcuts (answer %@)",
                     response);
        // The new session has nothing bound, so it is closed rather than kept.
        p_closeSession();
        p_bindingFinished();
        return;
    }
    QList<PortalShortcut> bound;
    // The list arrives as a raw D-Bus argument to unmarshal. If it is missing, every binding is
    // logged as not bound.
    if (const QVariant value = results.value(QStringLiteral("shortcuts")); value.canConvert<QDBusArgument>())
        qvariant_cast<QDBusArgument>(value) >> bound;
    // Each binding is only logged here, because the center already counted it as registered.
    for (const Binding& binding : std::as_const(m_bindings)) {
        const auto found = std::find_if(
            bound.cbegin(), bound.cend(),
            [&binding](const PortalShortcut& shortcut) { return shortcut.identifier == binding.identifier; });
        if (found == bound.cend())
            logWithLevel(TDLogWarning, "WARNING", "The desktop did not bind the global shortcut %@",
                         binding.identifier);
        else
            logWithLevel(TDLogInfo, "INFO", "The desktop bound the global shortcut %@ to %@",
                         binding.identifier,
                         found->properties.value(QStringLiteral("trigger_description")).toString());
    }
    p_bindingFinished();
}

void PortalHotKeyBackend::p_bindingFinished() {
    // Cleared before rescheduling, so the scheduled rebind is not turned away as busy.
    m_busy = false;
    if (!m_changed) return;
    m_changed = false;
    p_scheduleBinding();
}

void PortalHotKeyBackend::p_request(const QString& method, QVariantList arguments, QVariantMap options,
                                    const char* slot) {
    // The portal answers on a request object named after this connection and the token.
    const QString token = QStringLiteral("ordello%1").arg(++m_tokens);
    // A unique name such as ":1.42" becomes "1_42", so for token 7 the path ends in
    // "/request/1_42/ordello7".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // The slot's name is kept because p_endRequest must disconnect with the same signature it
    // connected with.
    m_requestSlot = QString::fromLatin1(slot);
    m_bus.connect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this, slot);
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    call.setArguments(arguments);
    // The watcher is parented to this object and deletes itself once its reply has been read.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, method, expected = m_requestPath, slot] {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (expected != m_requestPath) return;  // given up meanwhile
                // A refused call ends the whole rebind: nothing waits for a Response, the session
                // is closed, and a queued change may start afresh.
                if (reply.isError()) {
                    logWithLevel(TDLogWarning, "WARNING", "The desktop portal refused %@: %@", method,
                                 reply.error().message());
                    p_endRequest();
                    p_closeSession();
                    p_bindingFinished();
                    return;
                }
                // An older portal names the request object its own way.
                const QString handle = reply.value().path();
                // A reply naming the path already watched needs nothing more; another path
                // replaces the watch.
                if (handle == m_requestPath) return;
                p_endRequest();
                m_requestPath = handle;
                m_requestSlot = QString::fromLatin1(slot);
                m_bus.connect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"),
                              this, slot);
            });
}

void PortalHotKeyBackend::p_endRequest() {
    // This runs after every answer and on every failure; with no request pending it does nothing.
    if (m_requestPath.isEmpty()) return;
    m_bus.disconnect(kPortalService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     m_requestSlot.toLatin1().constData());
    m_requestPath.clear();
    m_requestSlot.clear();
}

void PortalHotKeyBackend::p_closeSession() {
    if (m_session.isEmpty()) return;
    // The close is sent without waiting for a reply. The path is forgotten at once, so a later
    // Activated signal from that session is ignored.
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, m_session, kSessionInterface,
                                              QStringLiteral("Close")));
    m_session.clear();
}

qint64 PortalHotKeyBackend::p_numberOf(const QString& identifier) const {
    // A linear search in key order: a repeated identifier maps to its lowest number, and -1 means
    // the identifier is no longer bound.
    for (auto binding = m_bindings.cbegin(); binding != m_bindings.cend(); ++binding)
        if (binding->identifier == identifier) return qint64(binding.key());
    return -1;
}

void PortalHotKeyBackend::p_activated(const QDBusObjectPath& session, const QString& identifier, qulonglong,
                                      const QVariantMap& options) {
    // The portal's time is not the display server's: the window manager could not use it. The token is
    // what lets the compositor hand the keyboard to the window the press opens.
    if (session.path() != m_session) return;
    if (const qint64 number = p_numberOf(identifier); number >= 0)
        deliver(quint64(number), true, 0, options.value(QStringLiteral("activation_token")).toString());
}

void PortalHotKeyBackend::p_deactivated(const QDBusObjectPath& session, const QString& identifier, qulonglong,
                                        const QVariantMap&) {
    if (session.path() != m_session) return;
    if (const qint64 number = p_numberOf(identifier); number >= 0) deliver(quint64(number), false, 0);
}

}  // namespace platform
