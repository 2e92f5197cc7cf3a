/*
 * Registers the shared test account on a loopback sync server and points the user defaults'
 * service address at it. Optionally it also writes the server's authority certificate to a file
 * and names that file in the defaults, so the client trusts the server.
 */
#include "tests/sync/support/loopback_account.h"

#include "platform/defaults/user_defaults.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QFile>

namespace synctest {

void serveTestAccount(LoopbackSyncServer& server, platform::UserDefaults& defaults) {
    server.addAccount({kUser, kPassword, kEmail});
    defaults.setValue(QStringLiteral("corvaneSyncServiceURL"), server.baseURL());
}

bool serveTrustedTestAccount(LoopbackSyncServer& server, platform::UserDefaults& defaults,
                             const QString& anchorsPath) {
    serveTestAccount(server, defaults);
    QFile pem(anchorsPath);
    // On a failed open, write or flush this returns before the certificates setting is stored, so
    // the defaults never name an unwritten file.
    if (!pem.open(QIODevice::WriteOnly) ||
        pem.write(LoopbackSyncServer::authorityCertificate().toPem()) < 0 || !pem.flush())
        return false;
    defaults.setValue(QStringLiteral("corvaneSyncServiceCertificates"), anchorsPath);
    return true;
}

}  // namespace synctest
