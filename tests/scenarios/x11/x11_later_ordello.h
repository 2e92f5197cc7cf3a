#pragma once

#include "tests/support/test_environment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace scenario {

// Ordello started again on the test's session bus, as a launcher, an autostart entry, the desktop's
// shortcut or a script starts it: the later process claims the single instance's service, hands its
// arguments over to the running program ("--quick-entry" first for quick entry's toggle) and ends.
class LaterOrdello {
public:
    explicit LaterOrdello(const QString& busAddress) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        m_process.setProcessEnvironment(environment);
    }
    ~LaterOrdello() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    LaterOrdello(const LaterOrdello&) = delete;
    LaterOrdello& operator=(const LaterOrdello&) = delete;

    // Starts it and returns at once: the running program answers its call through the event loop.
    void start(const QStringList& arguments = {}) {
        m_process.start(QStringLiteral(ORDELLO_INSTANCE_PROBE), arguments);
    }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    // Lets the event loop run until it ended; whether it handed over and ended with status 0.
    bool handedOver() {
        testsupport::spinUntil([this] { return hasEnded(); }, 20000);
        return hasEnded() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

}  // namespace scenario
