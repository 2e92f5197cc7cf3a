/*
 * Tests PortalHotKeyBackend against a fake desktop portal for global shortcuts on a private bus.
 * The fake portal is registered under the portal's well-known name and desktop path and runs on
 * its own thread. It records each session and each BindShortcuts call under a mutex, because its
 * slots run on that thread while the tests read the records from the main thread. Answers go out
 * as Response signals on request paths built from the caller's unique name. activate() sends the
 * Activated signal that the backend turns into calls to its event handler. The fixture builds the
 * portal first, then the backend, and removes the backend before it stops the portal's thread.
 */
#include "platform/desktop/hotkeys/portal_hot_key_backend.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/support/test_environment.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <gtest/gtest.h>

using platform::PortalHotKeyBackend;
using platform::PortalShortcut;
using platform::PTKeyCombo;
using testsupport::PrivateBus;

namespace {

const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// A session of the fake portal: counts its closing.
class FakePortalSession final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    // Atomic because Close arrives on the portal's thread while closings() reads the count from
    // the test thread.
    std::atomic<int> closed = 0;
public Q_SLOTS:
    // Q_SCRIPTABLE, because the session object is exported with ExportScriptableSlots only.
    Q_SCRIPTABLE void Close() { ++closed; }
};

// The desktop portal's global shortcuts as a desktop offers them: sessions and bindings answer through
// the Response signal of a request object named after the caller and its token. It runs on a thread
// of its own, since the backend asks it with a blocking call whether it offers global shortcuts.
class FakeGlobalShortcutsPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakeGlobalShortcutsPortal(QDBusConnection connection) : m_connection(std::move(connection)) {
        // The shortcut type and its list get D-Bus marshalling here, before the object is
        // registered. Without them the bus could not demarshal BindShortcuts' argument.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        // ExportAllProperties publishes the version property alongside the scriptable slots.
        m_connection.registerObject(
            kDesktopPath, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties);
        m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    uint version() const { return 1; }

    void activate(const QString& session, const QString& identifier, const QString& activationToken = {}) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kDesktopPath, kGlobalShortcuts, QStringLiteral("Activated"));
        QVariantMap options;
        if (!activationToken.isEmpty()) options.insert(QStringLiteral("activation_token"), activationToken);
        // The arguments are the session path, the identifier, a fixed timestamp of 1234 and the
        // options. The options hold activation_token only when a token is given, so the default
        // sends an empty map.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << identifier << qulonglong(1234) << options;
        m_connection.send(signal);
    }

    // The answer to BindShortcuts: 0 binds, 1 is the person's No, 2 another refusal.
    std::atomic<uint> bindResponse = 0;

    qsizetype bindingCount() const {
        QMutexLocker lock(&m_mutex);
        return m_bindings.size();
    }
    // Returns an empty map when the binding index is out of range or no shortcut has that
    // identifier, because QList::value yields a default value there.
    QVariantMap boundProperties(qsizetype binding, const QString& identifier) const {
        QMutexLocker lock(&m_mutex);
        for (const PortalShortcut& shortcut : m_bindings.value(binding))
            if (shortcut.identifier == identifier) return shortcut.properties;
        return {};
    }
    qsizetype bindingSize(qsizetype binding) const {
        QMutexLocker lock(&m_mutex);
        return m_bindings.value(binding).size();
    }
    QStringList sessions() const {
        QMutexLocker lock(&m_mutex);
        return m_sessions;
    }
    // How often the session was closed; -1 for a session never made.
    int closings(qsizetype session) const {
        QMutexLocker lock(&m_mutex);
        // Session indices follow creation order, so closings(0) is the first session made.
        return session >= 0 && session < qsizetype(m_sessionObjects.size())
                   ? m_sessionObjects[session]->closed.load()
                   : -1;
    }

public Q_SLOTS:
    Q_SCRIPTABLE QDBusObjectPath CreateSession(const QVariantMap& options) {
        // For a caller ":1.42" and the token "s1", the path is
        // /org/freedesktop/portal/desktop/session/1_42/s1.
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(p_caller(), options.value(QStringLiteral("session_handle_token")).toString());
        QMutexLocker lock(&m_mutex);
        m_sessions.append(session);
        m_sessionObjects.push_back(std::make_unique<FakePortalSession>());
        // Registers a session object at the returned path, so the backend's Close on that session
        // reaches this fake and is counted.
        m_connection.registerObject(session, m_sessionObjects.back().get(),
                                    QDBusConnection::ExportScriptableSlots);
        return p_answer(options, 0, {{QStringLiteral("session_handle"), session}});
    }
    // Spelt in full: the bus matches the method by the type names moc records.
    Q_SCRIPTABLE QDBusObjectPath BindShortcuts(const QDBusObjectPath&,
                                               const QList<platform::PortalShortcut>& shortcuts,
                                               const QString&, const QVariantMap& options) {
        {
            QMutexLocker lock(&m_mutex);
            // Records the shortcuts exactly as sent, before trigger_description is added, so
            // boundProperties shows what the backend asked for. Refused bindings are recorded too.
            m_bindings.append(shortcuts);
        }
        QList<PortalShortcut> bound = shortcuts;
        // The answer echoes each preferred_trigger as its trigger_description, as a desktop that
        // accepts the preferred keys would.
        for (PortalShortcut& shortcut : bound)
            shortcut.properties.insert(QStringLiteral("trigger_description"),
                                       shortcut.properties.value(QStringLiteral("preferred_trigger")));
        // Any response other than 0 carries an empty result map.
        return p_answer(options, bindResponse,
                        bindResponse == 0
                            ? QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}}
                            : QVariantMap());
    }

private:
    QString p_caller() const {
        // Drops the leading ':' of the unique name and turns dots into underscores, so ":1.42"
        // becomes "1_42".
        return message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    QDBusObjectPath p_answer(const QVariantMap& options, uint response, const QVariantMap& results) {
        const QString request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(p_caller(), options.value(QStringLiteral("handle_token")).toString());
        // The answer follows the call's reply, as a desktop's dialog would.
        QTimer::singleShot(0, this, [this, request, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            m_connection.send(signal);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_connection;
    // Mutable so that the const accessors can lock it.
    mutable QMutex m_mutex;
    QList<QList<PortalShortcut>> m_bindings;
    QStringList m_sessions;
    // Each session object lives on the heap, so its address stays the same while the vector grows.
    // That address is registered on the bus.
    std::vector<std::unique_ptr<FakePortalSession>> m_sessionObjects;
};

class PortalHotKeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.isRunning());
        // The portal is moved to its thread, and the thread is started, before the backend is
        // made. create() can therefore get an answer to its blocking call.
        portal = std::make_unique<FakeGlobalShortcutsPortal>(bus.connect(QStringLiteral("portal")));
        portal->moveToThread(&portalThread);
        portalThread.start();
        backend = PortalHotKeyBackend::create(bus.connect(QStringLiteral("ordello")));
        ASSERT_TRUE(backend) << "the fake portal offers global shortcuts";
        // Records the number, the pressed state and the activation token of each event. The third
        // argument is ignored.
        backend->setEventHandler([this](quint64 number, bool pressed, quint32, const QString& token) {
            events.append({number, pressed});
            tokens.append(token);
        });
    }
    void TearDown() override {
        // The backend goes first, while the portal's thread still runs. The thread is then stopped
        // and joined before the members are destroyed.
        backend.reset();
        portalThread.quit();
        portalThread.wait();
    }
    QString boundTrigger(qsizetype binding, const QString& identifier) const {
        return portal->boundProperties(binding, identifier)
            .value(QStringLiteral("preferred_trigger"))
            .toString();
    }

    // The expected triggers below read "CTRL+ALT+…", which shows that the command modifier is
    // written as CTRL and the option modifier as ALT.
    static constexpr quint64 kCtrlAlt = platform::PTCommandModifier | platform::PTOptionModifier;
    PrivateBus bus;
    QThread portalThread;
    std::unique_ptr<FakeGlobalShortcutsPortal> portal;
    std::unique_ptr<PortalHotKeyBackend> backend;
    QList<std::pair<quint64, bool>> events;
    QStringList tokens;
};

TEST_F(PortalHotKeyBackendTest, RegistrationBindsAndAnActivationDispatchesItsIdentifier) {
    EXPECT_TRUE(
        backend->registerHotKey(1, QStringLiteral("QuickEntry"), PTKeyCombo(Qt::Key_Space, kCtrlAlt)));
    EXPECT_TRUE(backend->registerHotKey(2, QStringLiteral("QuickEntryContext"),
                                        PTKeyCombo(Qt::Key_K, kCtrlAlt | platform::PTShiftModifier)));
    // Both registrations of one pass go into one binding.
    ASSERT_TRUE(testsupport::spinUntil([this] { return portal->bindingCount() == 1; }));
    EXPECT_EQ(portal->bindingSize(0), 2);
    const QVariantMap quickEntry = portal->boundProperties(0, QStringLiteral("QuickEntry"));
    EXPECT_EQ(quickEntry.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+ALT+space"));
    EXPECT_EQ(quickEntry.value(QStringLiteral("description")).toString(), QStringLiteral("Quick Entry"));
    // Key names are written in lower case, for example Qt::Key_K becomes "k".
    EXPECT_EQ(boundTrigger(0, QStringLiteral("QuickEntryContext")), QStringLiteral("CTRL+ALT+SHIFT+k"));

    // An identifier never bound and another program's session reach nothing.
    portal->activate(portal->sessions().last(), QStringLiteral("Unknown"));
    portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/s1"),
                     QStringLiteral("QuickEntry"));
    // All three signals come from one connection and arrive in order. When the first event
    // appears, the two earlier activations have been handled and produced nothing.
    portal->activate(portal->sessions().last(), QStringLiteral("QuickEntryContext"));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !events.isEmpty(); }));
    EXPECT_EQ(events, (QList<std::pair<quint64, bool>>{{2, true}}));
    // With no token sent, the handler gets an empty string.
    EXPECT_EQ(tokens, QStringList{QString()});

    // The compositor's token for activating the panel comes with the press.
    portal->activate(portal->sessions().last(), QStringLiteral("QuickEntry"), QStringLiteral("compositor-7"));
    ASSERT_TRUE(testsupport::spinUntil([this] { return events.size() == 2; }));
    EXPECT_EQ(events.last(), (std::pair<quint64, bool>{1, true}));
    EXPECT_EQ(tokens.last(), QStringLiteral("compositor-7"));
}

TEST_F(PortalHotKeyBackendTest, AReplacedComboIsBoundInAFreshSessionAndTheOldOneNoLongerFires) {
    backend->registerHotKey(1, QStringLiteral("QuickEntry"), PTKeyCombo(Qt::Key_Space, kCtrlAlt));
    ASSERT_TRUE(testsupport::spinUntil([this] { return portal->bindingCount() == 1; }));
    // Saved so that an activation on this older session can be sent after it has been replaced.
    const QString first = portal->sessions().last();

    // The center replaces a hot key by unregistering, then registering under a new number.
    backend->unregisterHotKey(1);
    backend->registerHotKey(2, QStringLiteral("QuickEntry"), PTKeyCombo(Qt::Key_J, kCtrlAlt));
    ASSERT_TRUE(testsupport::spinUntil([this] { return portal->bindingCount() == 2; }));
    EXPECT_EQ(boundTrigger(1, QStringLiteral("QuickEntry")), QStringLiteral("CTRL+ALT+j"));
    // The first session was closed exactly once when it was replaced.
    EXPECT_EQ(portal->closings(0), 1);
    ASSERT_NE(portal->sessions().last(), first);

    portal->activate(first, QStringLiteral("QuickEntry"));
    portal->activate(portal->sessions().last(), QStringLiteral("QuickEntry"));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !events.isEmpty(); }));
    EXPECT_EQ(events, (QList<std::pair<quint64, bool>>{{2, true}}));

    // With nothing left to bind, the session closes and no new one is made.
    backend->unregisterHotKey(2);
    ASSERT_TRUE(testsupport::spinUntil([this] { return portal->closings(1) == 1; }));
    // Two sessions in total, so removing the last hot key made no third session.
    EXPECT_EQ(portal->sessions().size(), 2);
}

TEST_F(PortalHotKeyBackendTest, ARefusedBindingIsLoggedAndNothingFires) {
    // Each refusal also serves as the hot key number, and its session index is refusal - 1 (0,
    // then 1).
    for (const uint refusal : {1u, 2u}) {
        SCOPED_TRACE(refusal);
        portal->bindResponse = refusal;
        testing::internal::CaptureStderr();
        backend->registerHotKey(refusal, QStringLiteral("QuickEntry"), PTKeyCombo(Qt::Key_Space, kCtrlAlt));
        // The refused session is closed again.
        const bool closed =
            testsupport::spinUntil([this, refusal] { return portal->closings(refusal - 1) == 1; });
        // Stderr is read back before the assertion, so the capture is ended even if the session
        // never closed.
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(closed);
        EXPECT_TRUE(log.contains(QStringLiteral("The desktop did not bind the global shortcuts")))
            << log.toStdString();
        // An activation on the refused session must produce no event. The empty events list
        // checked at the end shows this.
        portal->activate(portal->sessions().last(), QStringLiteral("QuickEntry"));
        backend->unregisterHotKey(refusal);
    }
    // A later binding that the desktop accepts still fires: only its press arrives.
    portal->bindResponse = 0;
    backend->registerHotKey(3, QStringLiteral("QuickEntry"), PTKeyCombo(Qt::Key_Space, kCtrlAlt));
    // The count is 3 because the two refused bindings were recorded as well.
    ASSERT_TRUE(testsupport::spinUntil([this] { return portal->bindingCount() == 3; }));
    portal->activate(portal->sessions().last(), QStringLiteral("QuickEntry"));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !events.isEmpty(); }));
    EXPECT_EQ(events, (QList<std::pair<quint64, bool>>{{3, true}}));
}

TEST(PortalHotKeyBackend, IsNotOfferedWhereNoPortalAnswers) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Without a portal name on the bus, create() declines with nullptr instead of returning a
    // backend.
    EXPECT_EQ(PortalHotKeyBackend::create(bus.connect(QStringLiteral("alone"))), nullptr);
}

}  // namespace

#include "portal_hot_key_backend_test.moc"
