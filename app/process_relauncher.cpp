#include "app/process_relauncher.h"

#include <QProcess>

bool TDStartWhenProcessEnds(qint64 processIdentifier, const QString& program, const QStringList& arguments) {
    // The program and its arguments go to the shell as its own, never spliced into the script.
    const QString script =
        QStringLiteral("pid=$1; shift; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.1; done; exec \"$@\"");
    QStringList shellArguments{QStringLiteral("-c"), script, QStringLiteral("sh"),
                               QString::number(processIdentifier), program};
    shellArguments += arguments;
    return QProcess::startDetached(QStringLiteral("/bin/sh"), shellArguments);
}
