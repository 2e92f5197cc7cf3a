// Two machines joined through a CalDAV server as the README's "Calendar sync" section sets them up: its
// vdirsyncer configuration, taken from the README as it stands, run against a Radicale server of our
// own on a free loopback port.
#include "model/calendar_store_sync_settings.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/host_defaults.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace synctest {
namespace {

// Limit for each vdirsyncer run; a run that takes longer is killed and the test fails, so a hung
// run cannot hang the test.
constexpr int kProgramTimeoutMs = 60000;

// The first "ini" block of the README's "Calendar sync" section, its list indentation taken off.
QString readmeConfiguration() {
    // ORDELLO_README is used as a path. A README that cannot be read, a missing section and a
    // missing fence all give an empty string, and the test's first assertion reports that.
    QFile readme(QStringLiteral(ORDELLO_README));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("\n## Calendar sync"));
    if (section < 0) return {};
    // The fence is looked for from the section heading on. The closing fence is looked for after
    // the seven characters of "```ini\n", so the opening fence cannot match itself.
    const qsizetype fence = text.indexOf(QStringLiteral("```ini\n"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), fence + 7);
    // The block is rejected when the next "## " heading after the section comes before the fence,
    // because the block would then belong to a later section.
    if (fence < 0 || end < 0 || text.indexOf(QStringLiteral("\n## "), section + 1) < fence) return {};
    // Takes the text between the opening fence's line and the closing fence. Its last element is
    // whatever indentation stands before the closing backticks.
    QStringList lines = text.mid(fence + 7, end - fence - 7).split(u'\n');
    // The first line's indentation sets how much to remove. For example, "   [general]" gives 3.
    const qsizetype indent = lines.first().size() - lines.first().trimmed().size();
    // Each line loses the indentation width, but never more than its own leading whitespace. With
    // an indent of 3, " x" becomes "x" and a blank line stays blank.
    for (QString& line : lines) line = line.mid(qMin(indent, line.size() - line.trimmed().size()));
    return lines.join(u'\n');
}

// Listens on a port the system picks, reads its number and frees it when the probe goes out of
// scope. It returns 0 if listening fails, and the test asserts against that.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// A Radicale server over a storage folder of its own, stopped when it goes.
class LoopbackCalDavServer {
public:
    // Asks a running server to stop, and kills it only if it has not exited within five seconds.
    ~LoopbackCalDavServer() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Without a configuration file of the machine's, without authentication: any user name will do.
    bool start(const QString& storage, quint16 port) {
        m_port = port;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Output and errors share one channel, so output() can show everything the server printed
        // when start fails.
        m_process.start(QStringLiteral("radicale"),
                        {QStringLiteral("--config"), QString(), QStringLiteral("--server-hosts"),
                         QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--auth-type"),
                         QStringLiteral("none"), QStringLiteral("--storage-filesystem-folder"), storage});
        // A started process is not yet a listening one, so the loop below polls the port.
        if (!m_process.waitForStarted(10000)) return false;
        // Tries a 200 ms connection, then waits 100 ms, for up to 20 s. It gives up early if the
        // process exits, for example on a bad argument or a port already taken.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200)) return true;
            QThread::msleep(100);
        }
        return false;
    }
    // The trailing slash is kept. The test puts this string in place of the README's url value.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Reads whatever output has built up so far. It is used only in failure messages.
    QString output() { return QString::fromUtf8(m_process.readAll()); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Builds on CalendarSyncTest, whose Home list is mapped to its own Chores calendar. Each machine
// below replaces that store with the folder vdirsyncer fills.
class CalDavRoundTripTest : public CalendarSyncTest {
protected:
    void SetUp() override {
        CalendarSyncTest::SetUp();
        // The base SetUp has already run, so a skipped test still gets the base TearDown.
        if (QStandardPaths::findExecutable(QStringLiteral("vdirsyncer")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
            GTEST_SKIP() << "vdirsyncer and radicale are not installed (scripts/packages.txt lists both)";
    }

    // A machine's home folder with the README's configuration, pointed at the server, and the password.
    QString machineHome(const QString& name, const QString& configuration) {
        // The config goes where vdirsyncer looks once runSynchroniser points XDG_CONFIG_HOME at
        // this home. The server runs without authentication, so the password file's content is
        // never checked.
        const QString home = QDir(tempPath()).filePath(name);
        const QString configFolder = home + QStringLiteral("/.config/vdirsyncer");
        EXPECT_TRUE(QDir().mkpath(configFolder));
        QFile config(configFolder + QStringLiteral("/config"));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(configuration.toUtf8());
        QFile password(configFolder + QStringLiteral("/password"));
        EXPECT_TRUE(password.open(QIODevice::WriteOnly));
        password.write("not checked\n");
        return home;
    }

    // The synchroniser as the person runs it in a shell of that machine.
    void runSynchroniser(const QString& home, const QStringList& arguments, const QByteArray& answers = {}) {
        // HOME and the XDG folders are pointed into the machine's home. Each run therefore sees
        // only that machine's configuration and status and writes its calendars under
        // .local/share, which useCalendarFolderOf reads.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("vdirsyncer"), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
        // The scripted answers are written to standard input, which is then closed. A prompt
        // beyond them reads end of input instead of waiting forever.
        process.write(answers);
        process.closeWriteChannel();
        // FAIL only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop the test.
        if (!process.waitForFinished(kProgramTimeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            FAIL() << "vdirsyncer " << arguments.join(u' ').toStdString() << " did not finish";
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << "vdirsyncer " << arguments.join(u' ').toStdString() << ":\n"
                                         << QString::fromUtf8(process.readAll()).toStdString();
    }

    // Ordello's calendar pass over the machine's calendar folder, with the list synced to "shopping".
    void useCalendarFolderOf(const QString& home, TDList* list) {
        // The old manager goes first, so no manager is alive while the default store is swapped
        // for this machine's folder.
        syncManager.reset();
        store = std::make_unique<platform::CalendarStore>(home +
                                                          QStringLiteral("/.local/share/Ordello/Calendars"));
        platform::CalendarStore::setDefaultStore(store.get());
        // The uid is the name of the folder that vdirsyncer's discover made for the server's
        // "shopping" collection.
        const std::optional<platform::Calendar> shopping = store->calendarWithUid(QStringLiteral("shopping"));
        ASSERT_TRUE(shopping);
        EXPECT_EQ(shopping->title(), QStringLiteral("Shopping")) << "the title comes with metasync";
        TDCalendarStoreSyncSettings settings = library->calendarStoreSyncSettings();
        // The list is mapped first and overall sync is switched on second, the same order the
        // fixture's SetUp uses. The new manager is built only after both, so its first pass sees
        // the mapping.
        settings.setSyncingEnabled(true, list->uid(), *shopping);
        settings.setSyncingEnabled(true);
        syncManager = std::make_unique<TDCalendarStoreSyncManager>(manager.get());
    }
};

TEST_F(CalDavRoundTripTest, ATaskOfAMappedListReachesTheOtherMachineThroughTheReadmesConfiguration) {
    // The username locates the server's collections on disk. The url is later replaced by the
    // loopback server's, and the rest of the configuration stays as written.
    QString configuration = readmeConfiguration();
    ASSERT_FALSE(configuration.isEmpty()) << "no ini block in the README's Calendar sync section";
    const QRegularExpressionMatch url =
        QRegularExpression(QStringLiteral("\nurl = \"([^\"]*)\"")).match(configuration);
    const QRegularExpressionMatch user =
        QRegularExpression(QStringLiteral("\nusername = \"([^\"]*)\"")).match(configuration);
    ASSERT_TRUE(url.hasMatch() && user.hasMatch()) << configuration.toStdString();

    // The server holds a to-do list and a calendar of events, as a person's server does.
    const QString storage = QDir(tempPath()).filePath(QStringLiteral("server"));
    // Radicale keeps each user's collections under collection-root/<user>/<collection>, each with
    // a .Radicale.props file.
    const QString collections = storage + QStringLiteral("/collection-root/") + user.captured(1);
    // Two collections are seeded: one that allows only to-dos and one that allows only events,
    // each with its display name.
    const struct {
        const char* name;
        const char* props;
    } seeded[] = {
        {"shopping",
         R"({"tag": "VCALENDAR", "D:displayname": "Shopping", "C:supported-calendar-component-set": "VTODO"})"},
        {"birthdays",
         R"({"tag": "VCALENDAR", "D:displayname": "Birthdays", "C:supported-calendar-component-set": "VEVENT"})"},
    };
    for (const auto& collection : seeded) {
        const QString folder = collections + QLatin1Char('/') + QString::fromLatin1(collection.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile props(folder + QStringLiteral("/.Radicale.props"));
        ASSERT_TRUE(props.open(QIODevice::WriteOnly));
        props.write(collection.props);
    }
    LoopbackCalDavServer server;
    const quint16 port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(server.start(storage, port)) << server.output().toStdString();
    // Every occurrence of the README's url is replaced, so the configuration otherwise runs
    // exactly as printed.
    configuration.replace(url.captured(1), server.url());

    // Both machines set up as the README says.
    const QString homeA = machineHome(QStringLiteral("machine-a"), configuration);
    const QString homeB = machineHome(QStringLiteral("machine-b"), configuration);
    // Per machine, in order: discover, which answers yes to three prompts, then metasync for the
    // display name, then a first sync.
    for (const QString& machine : {homeA, homeB}) {
        ASSERT_NO_FATAL_FAILURE(runSynchroniser(machine, {QStringLiteral("discover")}, "y\ny\ny\n"));
        ASSERT_NO_FATAL_FAILURE(runSynchroniser(machine, {QStringLiteral("metasync")}));
        ASSERT_NO_FATAL_FAILURE(runSynchroniser(machine, {QStringLiteral("sync")}));
        // Holds only if the README's configuration brings over the to-do collection and leaves the
        // event collection out.
        EXPECT_EQ(QDir(machine + QStringLiteral("/.local/share/Ordello/Calendars"))
                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("shopping")})
            << "a calendar of events is no calendar of tasks";
    }

    // Machine A: a task of the list synced with the calendar.
    ASSERT_NO_FATAL_FAILURE(useCalendarFolderOf(homeA, home));
    // On machine A, home is still the fixture's Home list, now mapped to "shopping".
    TDTask* stamps = addTask(home, QStringLiteral("Buy stamps"));
    const QDateTime due(QDate(2026, 12, 24), QTime(0, 0));
    stamps->setDueDate(due);
    // The pass writes the task into A's shopping folder, and A's sync then uploads it.
    runPass();
    ASSERT_TRUE(calendarTasksByTitle(QStringLiteral("shopping")).contains(QStringLiteral("Buy stamps")));
    ASSERT_NO_FATAL_FAILURE(runSynchroniser(homeA, {QStringLiteral("sync")}));

    // Machine B: its own library and its own record of passes.
    ASSERT_NO_FATAL_FAILURE(runSynchroniser(homeB, {QStringLiteral("sync")}));
    // Machine B gets its own host defaults, library file and list, so nothing recorded by A's
    // passes carries over. The sync manager is dropped before the library manager it was built on.
    syncManager.reset();
    manager.reset();
    auto hostB =
        std::make_unique<platform::UserDefaults>(QDir(tempPath()).filePath(QStringLiteral("host-b.conf")));
    platform::setHostUserDefaults(hostB.get());
    host = std::move(hostB);
    manager =
        std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Machine B.odllibrary")));
    const Result<TDLibrary*> created = manager->createLibrary();
    ASSERT_TRUE(created.ok());
    library = *created;
    // home is rebound to B's new list, which useCalendarFolderOf then maps to "shopping".
    home = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    ASSERT_NO_FATAL_FAILURE(useCalendarFolderOf(homeB, home));
    runPass();

    // Exactly one copy must arrive, in B's mapped list, with the due date intact after the round
    // trip through the server.
    const QList<TDTask*> arrived = tasksTitled(QStringLiteral("Buy stamps"));
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived.first()->list(), home);
    EXPECT_EQ(arrived.first()->dueDate(), due);
}

}  // namespace
}  // namespace synctest
