/*
 * Runs a private session bus daemon and opens two named connections to it, one for the program's
 * side and one for a script's, so calls between them cross a real bus. benchCallTaskProperties
 * builds a group's TaskProperties call and waits with the event loop running, so a service
 * registered on the other connection in this process can still answer.
 */
#include "bench/bench_script_bus.h"

#include "platform/desktop/bus/instance_service.h"
#include "platform/desktop/bus/object_path_element.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

namespace {
const QString kOrdelloConnection = QStringLiteral("bench-ordello");
const QString kScriptConnection = QStringLiteral("bench-script");
}  // namespace

BenchScriptBus::BenchScriptBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address")});
    // --print-address writes the bus address as the first output line; a daemon that fails to
    // start, or prints nothing within ten seconds, leaves the address empty.
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

BenchScriptBus::~BenchScriptBus() {
    // The named connections are dropped before their daemon is stopped.
    QDBusConnection::disconnectFromBus(kOrdelloConnection);
    QDBusConnection::disconnectFromBus(kScriptConnection);
    m_daemon.terminate();
    m_daemon.waitForFinished();
}

QDBusConnection BenchScriptBus::ordelloConnection() const {
    // After the first call the same name returns the existing connection.
    return QDBusConnection::connectToBus(m_address, kOrdelloConnection);
}

QDBusConnection BenchScriptBus::scriptConnection() const {
    return QDBusConnection::connectToBus(m_address, kScriptConnection);
}

QDBusMessage benchCallTaskProperties(QDBusConnection& script, const QString& groupUID,
                                     const QStringList& properties) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        platform::InstanceService::ServiceName,
        QStringLiteral("/com/vantorel/Ordello/groups/") + platform::objectPathElement(groupUID),
        QStringLiteral("com.vantorel.Ordello.Group"), QStringLiteral("TaskProperties"));
    // The requested property names go in as the call's one argument; the call times out after
    // 60000 ms.
    call << properties;
    QDBusPendingCallWatcher watcher(script.asyncCall(call, 60000));
    while (!watcher.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return watcher.reply();
}
