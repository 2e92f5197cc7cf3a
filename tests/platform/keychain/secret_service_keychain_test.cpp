/*
 * Tests SecretServiceKeychain against a real gnome-keyring-daemon on a private dbus-daemon started
 * in a temporary folder. The test points this process's session bus address at that daemon before
 * the keychain first uses the bus. It then checks that a missing keyring is reported as
 * unavailable, that passwords are stored, replaced, found by account and service, and removed, and
 * that network passwords written through libsecret can be read and removed. Finally it checks that
 * stopping the keyring, and then the bus itself, gives errors instead of ending the process.
 */
#include "platform/keychain/secret_service_keychain.h"
#include "tests/support/test_environment.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("com.brisvale.ordello.syncservice");

// A session bus of the test's own, without service activation, so a keyring answers only once the test
// starts one, and the user's own keyring is never touched.
class PrivateSessionBus {
public:
    // On any failure the constructor returns early with an empty address, which the test asserts
    // against.
    explicit PrivateSessionBus(const QString& folder) : m_folder(folder) {
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1/bus</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                       "eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n")
                       .arg(folder)
                       .toUtf8());
        file.close();
        // --print-address=1 makes the daemon write its address to standard output. The first line
        // is read as that address, after a wait of up to 30 seconds.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config,
                     QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(30000)) return;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        // The keyring is stopped before the bus. Each process gets terminate, up to 10 seconds,
        // then kill. Processes that already stopped are skipped.
        for (QProcess* process : {&m_keyring, &m_bus}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(10000)) process->kill();
            process->waitForFinished();
        }
    }
    QString address() const { return m_address; }

    // A keyring daemon serving secrets, its login keyring made and unlocked with a password on stdin.
    bool startKeyring() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The daemon reaches the private bus, and every file it keeps is under the test's folder.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        environment.insert(QStringLiteral("HOME"), m_folder);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder + QStringLiteral("/run"));
        QDir().mkpath(m_folder + QStringLiteral("/run"));
        // Owner-only access, as the XDG base directory rules require of a runtime directory.
        QFile::setPermissions(m_folder + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                         QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted()) return false;
        // With --unlock the daemon reads the login password from stdin, and closing the write
        // channel ends that input.
        m_keyring.write("test-keyring-password\n");
        m_keyring.waitForBytesWritten(30000);
        m_keyring.closeWriteChannel();
        // True means only that the process started. The daemon may not have taken its bus name
        // yet, which is why the test polls afterwards.
        return true;
    }
    void stopKeyring() {
        m_keyring.terminate();
        m_keyring.waitForFinished(10000);
    }
    void stopBus() {
        m_bus.terminate();
        m_bus.waitForFinished(10000);
    }

private:
    QString m_folder;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

// A network password as other programs keep them, with just the attributes given.
bool storeNetworkPassword(const std::vector<std::pair<const char*, const char*>>& attributes,
                          const char* password) {
    static const SecretSchema schema = [] {
        // Zero-initialised, so the entries after the fifth attribute are null and end the
        // attribute list. The schema is built only once, on the first call.
        SecretSchema made{};
        made.name = "org.gnome.keyring.NetworkPassword";
        made.attributes[0] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {"object", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[3] = {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[4] = {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER};
        return made;
    }();
    // The table has no destroy functions, so it only borrows the caller's strings and unref does
    // not free them.
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    for (const auto& [name, value] : attributes)
        g_hash_table_insert(table, const_cast<char*>(name), const_cast<char*>(value));
    GError* error = nullptr;
    // Attribute values are passed as strings even for the integer port, for example "8443".
    // Attributes that are left out are not stored on the item.
    const bool stored = secret_password_storev_sync(&schema, table, SECRET_COLLECTION_DEFAULT, "earlier item",
                                                    password, nullptr, &error);
    g_hash_table_unref(table);
    if (error) g_error_free(error);
    return stored;
}

bool toolsPresent() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

class SecretServiceKeychainTest : public testsupport::TempFoldersTest {};

// Against a real Secret Service on a private bus: absent is an error of its own, never "no password";
// once the keyring runs, passwords are stored, replaced, found by account and removed.
TEST_F(SecretServiceKeychainTest, StoresFindsAndRemovesPasswordsAndTellsAnAbsentKeyring) {
    if (!toolsPresent())
        GTEST_SKIP() << "dbus-daemon and gnome-keyring-daemon are needed (scripts/packages.txt)";
    // tempPath() comes from TempFoldersTest, so the config, socket and keyring files are all in
    // the fixture's folder.
    PrivateSessionBus bus(tempPath());
    ASSERT_FALSE(bus.address().isEmpty());
    // Set before the first use of the session bus in this process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());

    platform::SecretServiceKeychain keychain;
    auto absent = keychain.findPassword(kService, QStringLiteral("alice"));
    ASSERT_FALSE(absent.ok());
    // At this point the bus has no keyring and starts no service on demand, so the error must be
    // KeychainErrorUnavailable.
    EXPECT_EQ(absent.error().code, platform::KeychainErrorUnavailable)
        << absent.error().description.toStdString();

    ASSERT_TRUE(bus.startKeyring());
    // Waits for the daemon to take its name on the bus.
    bool answered = false;
    // Up to 600 tries 50 ms apart, which is about 30 seconds.
    for (int attempt = 0; attempt < 600 && !answered; ++attempt) {
        answered = keychain.findPassword(kService, QStringLiteral("alice")).ok();
        if (!answered) QThread::msleep(50);
    }
    ASSERT_TRUE(answered);

    // A colon, a space and a non-ASCII letter check that the password round-trips unchanged.
    const QString password = QStringLiteral("pa:ss wörd");
    ASSERT_TRUE(keychain.storePassword(kService, QStringLiteral("alice"), password).ok());
    auto found = keychain.findPassword(kService, QStringLiteral("alice"));
    ASSERT_TRUE(found.ok()) << found.error().description.toStdString();
    EXPECT_EQ(found->value_or(QString()), password);
    ASSERT_TRUE(keychain.storePassword(kService, QStringLiteral("alice"), QStringLiteral("new")).ok());
    EXPECT_EQ(keychain.findPassword(kService, QStringLiteral("alice"))->value_or(QString()),
              QStringLiteral("new"));
    auto other = keychain.findPassword(kService, QStringLiteral("bob"));
    ASSERT_TRUE(other.ok());
    // An account with no password is a successful lookup with no value, not an error.
    EXPECT_FALSE(other->has_value());
    auto otherService = keychain.findPassword(QStringLiteral("com.example.other"), QStringLiteral("alice"));
    ASSERT_TRUE(otherService.ok());
    EXPECT_FALSE(otherService->has_value());
    ASSERT_TRUE(keychain.removePassword(kService, QStringLiteral("alice")).ok());
    EXPECT_FALSE(keychain.findPassword(kService, QStringLiteral("alice"))->has_value());

    // Internet passwords of earlier versions: an item without path and port is the one of no path and
    // port 0; one of another port is another item and stays when the first is removed.
    const platform::InternetPasswordItem earlier{QStringLiteral("sync.example.org"), QStringLiteral("alice"),
                                                 QString(), 0, QStringLiteral("https")};
    platform::InternetPasswordItem otherPort = earlier;
    otherPort.port = 8443;
    // Written without port and object, so the lookup for earlier (no path, port 0) must match this
    // item.
    ASSERT_TRUE(storeNetworkPassword(
        {{"server", "sync.example.org"}, {"user", "alice"}, {"protocol", "https"}}, "old"));
    ASSERT_TRUE(storeNetworkPassword(
        {{"server", "sync.example.org"}, {"user", "alice"}, {"protocol", "https"}, {"port", "8443"}},
        "port"));
    auto old = keychain.findInternetPassword(earlier);
    ASSERT_TRUE(old.ok()) << old.error().description.toStdString();
    EXPECT_EQ(old->value_or(QString()), QStringLiteral("old"));
    // The network item is not visible as a service password of the same account.
    EXPECT_FALSE(keychain.findPassword(kService, QStringLiteral("alice"))->has_value());
    ASSERT_TRUE(keychain.removeInternetPassword(earlier).ok());
    EXPECT_FALSE(keychain.findInternetPassword(earlier)->has_value());
    EXPECT_EQ(keychain.findInternetPassword(otherPort)->value_or(QString()), QStringLiteral("port"));

    bus.stopKeyring();
    auto gone = keychain.findPassword(kService, QStringLiteral("alice"));
    ASSERT_FALSE(gone.ok());
    // With the bus still up, only a nonzero error code is required, not necessarily
    // KeychainErrorUnavailable.
    EXPECT_NE(gone.error().code, 0);

    // The bus itself going away is an error to report, never the end of the process: the shared
    // connection's closing (its default handler is what would end the process) is waited for.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(connection);
    bool closed = false;
    g_signal_connect_after(connection, "closed",
                           G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer flag) {
                               *static_cast<bool*>(flag) = true;
                           }),
                           &closed);
    bus.stopBus();
    EXPECT_TRUE(testsupport::spinUntil([&closed] { return closed; }));
    // The handler points at a local variable, and the shared connection can outlive this scope, so
    // the handler is removed first.
    g_signal_handlers_disconnect_by_data(connection, &closed);
    g_object_unref(connection);
    auto noBus = keychain.findPassword(kService, QStringLiteral("alice"));
    ASSERT_FALSE(noBus.ok());
    // Once the connection has closed, lookups report the keyring as unavailable again.
    EXPECT_EQ(noBus.error().code, platform::KeychainErrorUnavailable);
}

}  // namespace
