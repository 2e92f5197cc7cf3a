#include "foundation/application_delegate.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "store/library_backup.h"
#include "store/library_manager.h"
#include "store/property_list_export_operation.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/test_environment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

// Generous: it only ends a run that hangs.
constexpr int kHangMilliseconds = 120000;
// The restores' runs are small: this ends one that hangs.
constexpr int kRestoreHangMilliseconds = 60000;

// A session bus address where no bus listens.
// The programs of the list that are not on the PATH, named for a skipped test; empty when all are.
QString missingPrograms(std::initializer_list<const char*> programs) {
    QStringList missing;
    for (const char* program : programs)
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            missing << QString::fromLatin1(program);
    return missing.join(QStringLiteral(", "));
}

QString noBus(const QString& home) {
    return QStringLiteral("unix:path=%1").arg(QDir(home).filePath(QStringLiteral("no-bus")));
}

// Where a sanitized program writes what its sanitizers report. Its own standard error goes to its log,
// and a report ends it with status 1, as a quit that could not save does: without a file of their own,
// reports passed unseen.
QString sanitizerReportPrefix(const QString& home) {
    return QDir(home).filePath(QStringLiteral("sanitizer-report"));
}

// Fails the test with each report the program's sanitizers wrote.
void expectNoSanitizerReport(const QString& home) {
    const QDir folder(home);
    for (const QString& name : folder.entryList({QStringLiteral("sanitizer-report*")}, QDir::Files)) {
        QFile report(folder.filePath(name));
        (void)report.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "the program's sanitizers reported:\n" << report.readAll().toStdString();
        report.remove();
    }
}

// The program's environment: a home of its own and the given session bus, nothing of the test's.
QProcessEnvironment programEnvironment(const QString& home, const QString& busAddress) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        const QString options = environment.value(key);
        environment.insert(key, (options.isEmpty() ? QString() : options + u':') +
                                    QStringLiteral("log_path=") + sanitizerReportPrefix(home));
    }
    for (const char* name :
         {"ORDELLO_TESTING", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(home).filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    QDir().mkpath(QDir(home).filePath(QStringLiteral("run")));
    return environment;
}

// A session bus of the test's own, so that the program never meets the desktop's.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(kHangMilliseconds)) return;
        testsupport::spinUntil(
            [this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
            kHangMilliseconds);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        m_daemon.terminate();
        m_daemon.waitForFinished(kHangMilliseconds);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The real program under a virtual X server with a home of its own, with `variables` added to its
// environment.
class ProgramRun {
public:
    explicit ProgramRun(const QString& home, const QString& busAddress = {},
                        const QMap<QString, QString>& variables = {})
        : m_home(home) {
        QProcessEnvironment environment =
            programEnvironment(home, busAddress.isEmpty() ? noBus(home) : busAddress);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            environment.insert(it.key(), it.value());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -a picks a free display; the shell tells it, with its key, for typing, and the program's
        // own id, for the signal.
        m_process.start(QStringLiteral("xvfb-run"),
                        {QStringLiteral("-a"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"display $DISPLAY $XAUTHORITY\"; \"$0\" & child=$!; "
                                        "echo \"pid $child\"; wait $child"),
                         QStringLiteral(ORDELLO_EXECUTABLE)});
    }
    ~ProgramRun() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kHangMilliseconds);
        }
        expectNoSanitizerReport(m_home);
    }

    bool started() { return m_process.waitForStarted(kHangMilliseconds); }
    qint64 programPid() { return p_shellLine("pid ").toLongLong(); }
    // The display the program shows on and the file of its key, such as ":99" and "/tmp/x/Xauthority".
    QList<QByteArray> display() { return p_shellLine("display ").split(' '); }
    void terminate(qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); }
    // The program's exit status, or -1 when it hung.
    int waitForExit(int milliseconds = kHangMilliseconds) {
        if (!m_process.waitForFinished(milliseconds)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QByteArray output() { return m_output + m_process.readAll(); }

private:
    // What follows `key` on the line of the shell's output that begins with it.
    QByteArray p_shellLine(const QByteArray& key) {
        testsupport::spinUntil(
            [&] {
                m_output += m_process.readAll();
                return m_output.contains(key) && m_output.indexOf('\n', m_output.indexOf(key)) > 0;
            },
            kHangMilliseconds);
        if (!m_output.contains(key)) return {};
        const qsizetype at = m_output.indexOf(key) + key.size();
        return m_output.mid(at, m_output.indexOf('\n', at) - at).trimmed();
    }

    QString m_home;
    QProcess m_process;
    QByteArray m_output;
};

QString newestLog(const QString& home) {
    const QDir logs(QDir(home).filePath(QStringLiteral(".local/share/Ordello/Logs")));
    const QStringList names = logs.entryList({QStringLiteral("ordello *")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : logs.filePath(names.last());
}

QString contents(const QString& path) {
    if (path.isEmpty()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// A later process, started while a first one runs: it needs no screen to hand over or to be refused.
struct LaterRun {
    int status = -1;  // -1: it hung or crashed
    QByteArray output;
};
LaterRun runLater(const QString& home, const QString& busAddress, const QString& folder,
                  const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = programEnvironment(home, busAddress);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(ORDELLO_EXECUTABLE), arguments);
    LaterRun run;
    if (process.waitForFinished(kHangMilliseconds) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.output = process.readAll();
    expectNoSanitizerReport(home);
    return run;
}

QString defaultPackage(const QString& home) {
    return QDir(home).filePath(QStringLiteral(".local/share/Ordello/Ordello Library.odllibrary"));
}

// The titles at the top of the library's Inbox, read by the test itself once the program has quit.
QStringList inboxTitles(const QString& package) {
    testsupport::RecordingAppDelegate delegate;
    TDSetAppDelegate(&delegate);
    QStringList titles;
    {
        TDLibraryManager manager(package);
        const Result<TDLibrary*> loaded = manager.loadLibrary();
        if (loaded) {
            for (TDTask* task : loaded.value()->inboxGroup()->orderedTasks()->objectsAs<TDTask>())
                titles << task->title();
        } else {
            titles << QStringLiteral("not loaded: ") + loaded.error().description;
        }
        manager.closeDiscardingChanges();
    }
    TDSetAppDelegate(nullptr);
    return titles;
}

// Waits until the log of the newest run says the window stands with the library open.
bool waitForLaunch(const QString& home) {
    return testsupport::spinUntil(
        [&home] { return contents(newestLog(home)).contains(QStringLiteral("Launching the app took")); },
        kHangMilliseconds);
}

TEST(ProgramRunTest, CreatesTheLibraryQuitsCleanlyOnSigtermAndOpensItAgain) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    const QString package = defaultPackage(home.path());

    {
        ProgramRun run(home.path());
        ASSERT_TRUE(run.started());
        const qint64 pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output().toStdString();
        ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
        const QString log = contents(newestLog(home.path()));
        EXPECT_TRUE(log.contains(QStringLiteral("Creating new library at '%1'").arg(package)))
            << log.toStdString();
        EXPECT_TRUE(QFileInfo::exists(QDir(package).filePath(QStringLiteral("library.sqlite3"))));
        run.terminate(pid);
        EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    }
    const QString firstLog = newestLog(home.path());
    EXPECT_TRUE(contents(firstLog).contains(QStringLiteral("Quitting with status 0")));
    // Two runs in the same second would share one log: the first one's is moved out of the way.
    ASSERT_TRUE(QFile::rename(firstLog, QFileInfo(firstLog).dir().filePath(QStringLiteral("first-run.txt"))));

    ProgramRun again(home.path());
    ASSERT_TRUE(again.started());
    const qint64 pid = again.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForLaunch(home.path()));
    const QString log = contents(newestLog(home.path()));
    EXPECT_TRUE(log.contains(QStringLiteral("Opened library at '%1'").arg(package))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Creating new library")));
    EXPECT_FALSE(log.contains(QStringLiteral("ended unexpectedly"))) << "the first run quit cleanly";
    again.terminate(pid);
    EXPECT_EQ(again.waitForExit(), 0);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every file under the folder with its bytes, to show that nothing was written; the lock holds whichever
// process last opened the library.
QMap<QString, QByteArray> filesUnder(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == QStringLiteral("library.lock")) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

TEST(ProgramRunTest, SigtermWhileALaunchAlertIsUpEndsTheProgramAndWritesNothing) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    struct Case {
        const char* name;
        bool damagedLibrary;  // a library whose store is damaged, with a backup to offer
        QString alertLine;    // what the log says just before the alert
    };
    const Case cases[] = {
        // A folder of the person's own where the library would go: the program asks where it is.
        {"library question", false, QStringLiteral("holds no library")},
        {"restore offer", true, QStringLiteral("Application presenting error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString package = defaultPackage(home.path());
        if (c.damagedLibrary) {
            ProgramRun first(home.path());
            ASSERT_TRUE(first.started());
            const qint64 pid = first.programPid();
            ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
            first.terminate(pid);
            ASSERT_EQ(first.waitForExit(), 0);
            const QString firstLog = newestLog(home.path());
            ASSERT_TRUE(
                QFile::rename(firstLog, QFileInfo(firstLog).dir().filePath(QStringLiteral("first-run.txt"))));
            writeFile(QDir(package).filePath(QStringLiteral("library.sqlite3")), QByteArray(4096, 'x'));
            writeFile(QDir(package).filePath(QStringLiteral("Backup/backup-2026-01-01-000000.odlbackup")),
                      QByteArray("<plist/>"));
        } else {
            writeFile(QDir(package).filePath(QStringLiteral("notes.txt")), QByteArray("mine"));
        }
        ProgramRun run(home.path());
        ASSERT_TRUE(run.started());
        const qint64 pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output().toStdString();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return contents(newestLog(home.path())).contains(c.alertLine); }, kHangMilliseconds))
            << contents(newestLog(home.path())).toStdString();
        // As the alert stands: the opening may have set damaged files aside before asking.
        const QMap<QString, QByteArray> asked = filesUnder(package);
        run.terminate(pid);
        // Far more than the moment it takes: only a program that ignores the signal fails here.
        EXPECT_EQ(run.waitForExit(10000), 0) << contents(newestLog(home.path())).toStdString();
        EXPECT_TRUE(contents(newestLog(home.path())).contains(QStringLiteral("Quitting with status 0")));
        const QMap<QString, QByteArray> after = filesUnder(package);
        EXPECT_EQ(after.keys(), asked.keys());
        for (const QString& name : asked.keys())
            EXPECT_EQ(after.value(name), asked.value(name)) << name.toStdString();
    }
}

TEST(ProgramRunTest, AFirstStartKilledBeforeItsStoreMovedInIsFinishedByTheNextStart) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    const QString package = defaultPackage(home.path());
    // What a first start killed before its store moved in leaves.
    ASSERT_TRUE(QDir().mkpath(QDir(package).filePath(QStringLiteral(".new-library-Qx81Za"))));
    QFile lock(QDir(package).filePath(QStringLiteral("library.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    ProgramRun run(home.path());
    ASSERT_TRUE(run.started());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
    const QString log = contents(newestLog(home.path()));
    EXPECT_TRUE(log.contains(QStringLiteral("holds only what an interrupted first start left")))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(package).filePath(QStringLiteral(".new-library-Qx81Za"))));
    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_FALSE(inboxTitles(package).value(0).startsWith(QStringLiteral("not loaded")));
}

TEST(ProgramRunTest, LaterProcessHandsItsFileToTheRunningOneOverTheSessionBusAndEnds) {
    if (const QString missing = missingPrograms({"xvfb-run", "dbus-daemon"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString folder = QDir(home.path()).filePath(QStringLiteral("notes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("Handed over.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from the later process");
    file.close();

    ProgramRun run(home.path(), bus.address());
    ASSERT_TRUE(run.started());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();

    // A path relative to the later process's own folder.
    const LaterRun later = runLater(home.path(), bus.address(), folder, {QStringLiteral("Handed over.txt")});
    EXPECT_EQ(later.status, 0) << later.output.toStdString();
    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();

    const QString log = contents(newestLog(home.path()));
    EXPECT_EQ(log.count(QStringLiteral("Starting")), 1) << "the later process writes no log\n"
                                                        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("No session bus"))) << log.toStdString();
    EXPECT_EQ(inboxTitles(defaultPackage(home.path())).value(0),
              QStringLiteral("Look at \"Handed over.txt\""));
}

// A script's call with the desktop's own command-line tool; its printed answer, empty when it failed.
QString scriptCall(const QString& busAddress, const QStringList& arguments) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                QStringList{QStringLiteral("call"), QStringLiteral("--address"), busAddress,
                            QStringLiteral("--dest"), QStringLiteral("com.vantorel.Ordello")} +
                    arguments);
    if (!gdbus.waitForFinished(kHangMilliseconds) || gdbus.exitCode() != 0) return {};
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}

TEST(ProgramRunTest, ALinkHandedOverAndAScriptOnTheSessionBusAddTasksToTheRunningOne) {
    if (const QString missing = missingPrograms({"xvfb-run", "dbus-daemon", "gdbus"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ProgramRun run(home.path(), bus.address());
    ASSERT_TRUE(run.started());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();

    // As `xdg-open` starts a later process with the link.
    const LaterRun later = runLater(home.path(), bus.address(), home.path(),
                                    {QStringLiteral("ordello:///inbox/tasks?method=POST&title=From+a+link")});
    EXPECT_EQ(later.status, 0) << later.output.toStdString();

    const QString inbox = scriptCall(
        bus.address(), {QStringLiteral("--object-path"), QStringLiteral("/com/vantorel/Ordello"),
                        QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                        QStringLiteral("com.vantorel.Ordello.Application"), QStringLiteral("Inbox")});
    const QString path = inbox.section(QLatin1Char('\''), 1, 1);
    ASSERT_TRUE(path.startsWith(QStringLiteral("/com/vantorel/Ordello/groups/"))) << inbox.toStdString();
    const QString made =
        scriptCall(bus.address(), {QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                                   QStringLiteral("com.vantorel.Ordello.Group.MakeTask"),
                                   QStringLiteral("{'Title': <'From a script'>}"), QStringLiteral("0")});
    EXPECT_TRUE(made.contains(QStringLiteral("/com/vantorel/Ordello/tasks/"))) << made.toStdString();

    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_EQ(inboxTitles(defaultPackage(home.path())).mid(0, 2),
              (QStringList{QStringLiteral("From a script"), QStringLiteral("From a link")}));
}

TEST(ProgramRunTest, WithoutSessionBusLaterProcessIsRefusedByTheLibraryLock) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    ProgramRun run(home.path());
    ASSERT_TRUE(run.started());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
    const QString log = contents(newestLog(home.path()));
    EXPECT_EQ(log.count(QStringLiteral("No session bus")), 1) << log.toStdString();

    const QString marker = QDir(home.path()).filePath(QStringLiteral(".local/share/Ordello/Logs/running"));
    const QString runningMarker = contents(marker);
    ASSERT_FALSE(runningMarker.isEmpty());
    const QFileInfo settings(QDir(home.path()).filePath(QStringLiteral(".config/Ordello/Ordello.conf")));
    const QString runningSettings = contents(settings.filePath());
    const QDateTime settingsWritten = settings.lastModified();

    const LaterRun later = runLater(home.path(), noBus(home.path()), home.path(), {});
    EXPECT_NE(later.status, 0) << later.output.toStdString();
    EXPECT_NE(later.status, -1) << "the later process hung";
    EXPECT_TRUE(later.output.contains("Ordello is already running with this library"))
        << later.output.toStdString();
    // The refused process leaves the running one's crash marker as it found it.
    EXPECT_EQ(contents(marker), runningMarker);
    EXPECT_EQ(contents(settings.filePath()), runningSettings);
    EXPECT_EQ(QFileInfo(settings.filePath()).lastModified(), settingsWritten);

    // The first one runs on undisturbed, and its clean quit is known as one.
    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A person at the keyboard of the program's X server, typing into the window that has it.
class Keyboard {
public:
    // The display and the file of its key, as ProgramRun::display() tells them.
    explicit Keyboard(const QList<QByteArray>& display) {
        // The connection finds the key through the environment.
        const QByteArray ownKey = qgetenv("XAUTHORITY");
        qputenv("XAUTHORITY", display.value(1));
        m_connection = xcb_connect(display.value(0).constData(), nullptr);
        if (ownKey.isNull())
            qunsetenv("XAUTHORITY");
        else
            qputenv("XAUTHORITY", ownKey);
        m_symbols = xcb_key_symbols_alloc(m_connection);
        if (isConnected()) m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Keyboard() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    // Waits until an alert other than `previous` has the keyboard: a shown window without a title (the
    // main window and the restore window have theirs). Between two alerts the keyboard falls back to
    // the screen itself, which is not one. The alert, or XCB_NONE when none came.
    xcb_window_t waitForAlert(xcb_window_t previous = XCB_NONE) {
        xcb_window_t alert = XCB_NONE;
        testsupport::spinUntil(
            [&] {
                const xcb_window_t focus = p_focus();
                if (focus != previous && focus != m_root && p_isShown(focus) && p_title(focus).isEmpty())
                    alert = focus;
                return alert != XCB_NONE;
            },
            kRestoreHangMilliseconds);
        return alert;
    }
    // Each key pressed and let go in turn.
    void type(std::initializer_list<xcb_keysym_t> keys) {
        for (const xcb_keysym_t key : keys) {
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, key);
            const xcb_keycode_t code = codes ? codes[0] : 0;
            std::free(codes);
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_flush(m_connection);
    }

private:
    xcb_window_t p_focus() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }
    bool p_isShown(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }
    QByteArray p_title(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
            nullptr);
        QByteArray title;
        if (reply)
            title = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

// Writes a backup of a library whose Inbox holds `count` more tasks, "Restored 1" to "Restored <count>".
void writeBackupOfTasks(const QString& path, int count) {
    QTemporaryDir scratch;
    const QString package = QDir(scratch.path()).filePath(QStringLiteral("Backed up.odllibrary"));
    testsupport::RecordingAppDelegate delegate;
    TDSetAppDelegate(&delegate);
    {
        TDLibraryManager manager(package);
        const Result<TDLibrary*> created = manager.createLibrary();
        ASSERT_TRUE(created.ok());
        TDOrderedCollection* inbox = created.value()->inboxGroup()->orderedTasks();
        for (int i = 1; i <= count; ++i) {
            TDTask* task = created.value()->createOrphanTask();
            task->setTitle(QStringLiteral("Restored %1").arg(i));
            ASSERT_TRUE(inbox->addObject(task).ok());
        }
        ASSERT_TRUE(manager.close().ok());
    }
    TDSetAppDelegate(nullptr);
    std::make_shared<TDPropertyListExportOperation>(package, path)->start();
    ASSERT_TRUE(QFileInfo::exists(path));
}

// A first run that creates the library at the default place and quits; its log is moved out of the way
// of the next run's.
void createLibraryInFirstRun(const QString& home, const QString& busAddress = {}) {
    ProgramRun first(home, busAddress);
    ASSERT_TRUE(first.started());
    const qint64 pid = first.programPid();
    ASSERT_TRUE(waitForLaunch(home)) << contents(newestLog(home)).toStdString();
    first.terminate(pid);
    ASSERT_EQ(first.waitForExit(), 0);
    const QString firstLog = newestLog(home);
    ASSERT_TRUE(QFile::rename(firstLog, QFileInfo(firstLog).dir().filePath(QStringLiteral("first-run.txt"))));
}

const QByteArray kDamagedStore(4096, 'x');

void damageStore(const QString& package) {
    writeFile(QDir(package).filePath(QStringLiteral("library.sqlite3")), kDamagedStore);
}

bool logSays(const QString& home, const QString& text) {
    return testsupport::spinUntil([&] { return contents(newestLog(home)).contains(text); },
                                  kRestoreHangMilliseconds);
}

TEST(ProgramRunTest, ARestoreAtLaunchAndOneWhileRunningThenSigtermEndWithStatusZero) {
    if (const QString missing = missingPrograms({"xvfb-run", "dbus-daemon"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString package = defaultPackage(home.path());
    // The first run leaves the backup that the damaged library's offer names.
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path(), bus.address()));
    damageStore(package);
    const QString handedOver = QDir(home.path()).filePath(QStringLiteral("Handed over.odlbackup"));
    ASSERT_NO_FATAL_FAILURE(writeBackupOfTasks(handedOver, 1));

    ProgramRun run(home.path(), bus.address());
    ASSERT_TRUE(run.started());
    Keyboard keyboard(run.display());
    ASSERT_TRUE(keyboard.isConnected());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    // "Cannot open library": "Restore Backup" is the button after "Quit".
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Application presenting error")));
    const xcb_window_t offer = keyboard.waitForAlert();
    ASSERT_NE(offer, XCB_NONE);
    keyboard.type({XKB_KEY_Tab, XKB_KEY_space});
    // "Finished restoring library".
    const xcb_window_t finished = keyboard.waitForAlert(offer);
    ASSERT_NE(finished, XCB_NONE) << contents(newestLog(home.path())).toStdString();
    keyboard.type({XKB_KEY_Return});
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Launching the app took")))
        << contents(newestLog(home.path())).toStdString();

    const LaterRun later = runLater(home.path(), bus.address(), home.path(), {handedOver});
    EXPECT_EQ(later.status, 0) << later.output.toStdString();
    // "Restore from backup?": "Restore".
    const xcb_window_t asked = keyboard.waitForAlert(finished);
    ASSERT_NE(asked, XCB_NONE) << contents(newestLog(home.path())).toStdString();
    keyboard.type({XKB_KEY_Return});
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Restored the library from '%1'").arg(handedOver)))
        << contents(newestLog(home.path())).toStdString();

    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(kRestoreHangMilliseconds), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_TRUE(contents(newestLog(home.path())).contains(QStringLiteral("Quitting with status 0")));
    EXPECT_TRUE(inboxTitles(package).contains(QStringLiteral("Restored 1")));
}

// A quit at launch cancels the restore: the package stays whole (the damaged one as it was, or, when the
// restore was past the point of no return, the restored one) and no alert holds the end.
TEST(ProgramRunTest, SigtermDuringARestoreAtLaunchEndsWithStatusZeroAndThePackageWhole) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    const QString package = defaultPackage(home.path());
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path()));
    damageStore(package);
    // One backup, large enough that its restore still runs when the signal comes.
    const QDir backups(QDir(package).filePath(TDBackupFolderName));
    for (const QString& name : backups.entryList(QDir::Files | QDir::System))
        ASSERT_TRUE(QFile::remove(backups.filePath(name)));
    ASSERT_NO_FATAL_FAILURE(
        writeBackupOfTasks(backups.filePath(TDBackupFileName(QDateTime::currentDateTimeUtc())), 500));

    ProgramRun run(home.path());
    ASSERT_TRUE(run.started());
    Keyboard keyboard(run.display());
    ASSERT_TRUE(keyboard.isConnected());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Application presenting error")));
    ASSERT_NE(keyboard.waitForAlert(), XCB_NONE);
    keyboard.type({XKB_KEY_Tab, XKB_KEY_space});
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Restoring the library from")));

    run.terminate(pid);
    EXPECT_EQ(run.waitForExit(kRestoreHangMilliseconds), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_TRUE(contents(newestLog(home.path())).contains(QStringLiteral("Quitting with status 0")));
    QFile store(QDir(package).filePath(QStringLiteral("library.sqlite3")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll() == kDamagedStore ||
                inboxTitles(package).contains(QStringLiteral("Restored 1")));
    const QDir folder = QFileInfo(package).dir();
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QStringLiteral("restore")))
            << "left by the restore: " << name.toStdString();
}

// Makes a task at the top of the running program's Inbox through its scripting interface; false when
// the calls failed.
bool makeInboxTaskByScript(const QString& busAddress, const QString& title) {
    const QString inbox = scriptCall(
        busAddress, {QStringLiteral("--object-path"), QStringLiteral("/com/vantorel/Ordello"),
                     QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                     QStringLiteral("com.vantorel.Ordello.Application"), QStringLiteral("Inbox")});
    const QString path = inbox.section(QLatin1Char('\''), 1, 1);
    if (!path.startsWith(QStringLiteral("/com/vantorel/Ordello/groups/"))) return false;
    return scriptCall(busAddress, {QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                                   QStringLiteral("com.vantorel.Ordello.Group.MakeTask"),
                                   QStringLiteral("{'Title': <'%1'>}").arg(title), QStringLiteral("0")})
        .contains(QStringLiteral("/com/vantorel/Ordello/tasks/"));
}

// Files that no one may change, not even root, for as long as it lives (chattr +i): a write to them or
// into the folder among them fails as on a disk gone read-only. Changeable again at its end, so the
// temporary home can go.
class ImmutableFiles {
public:
    explicit ImmutableFiles(const QStringList& paths) : m_paths(paths) {
        m_result = chattr(QStringLiteral("+i"));
    }
    ~ImmutableFiles() { release(); }
    void release() {
        if (m_result.isEmpty()) chattr(QStringLiteral("-i"));
        m_result = QStringLiteral("released");
    }
    // Empty when every file was made immutable, else what chattr said.
    QString failure() const { return m_result; }

private:
    QString chattr(const QString& flag) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("chattr"), QStringList{flag} + m_paths);
        if (!process.waitForFinished(kHangMilliseconds)) return QStringLiteral("chattr hung");
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
        return QString::fromUtf8(process.readAll()).trimmed();
    }

    QStringList m_paths;
    QString m_result;
};

// The package folder and its store files. Not the journal's index, which SQLite writes through shared
// memory: a page of it made immutable ends the program with a bus error, as no disk going read-only does.
QStringList packageAndStoreFiles(const QString& package) {
    QStringList paths{package};
    for (const QString& name : {QStringLiteral("library.sqlite3"), QStringLiteral("library.sqlite3-wal")})
        if (QFileInfo::exists(QDir(package).filePath(name))) paths << QDir(package).filePath(name);
    return paths;
}

void setFirstRunLogAside(const QString& home, const QString& name) {
    const QString log = newestLog(home);
    ASSERT_TRUE(QFile::rename(log, QFileInfo(log).dir().filePath(name)));
}

// A quit signal, as a desktop session's end sends, has no one to answer a question: a save that fails
// then is logged, the program ends with a failure at once, and the next start says what was lost.
TEST(ProgramRunTest, ASigtermWhoseSaveFailsEndsWithAFailureAndTheNextStartTellsOfTheLostChanges) {
    if (const QString missing = missingPrograms({"xvfb-run", "dbus-daemon", "gdbus", "chattr"});
        !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "only root may make files immutable, which makes the save fail";
    QTemporaryDir home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString package = defaultPackage(home.path());
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path(), bus.address()));
    {
        ProgramRun run(home.path(), bus.address());
        ASSERT_TRUE(run.started());
        const qint64 pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output().toStdString();
        ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
        ImmutableFiles frozen(packageAndStoreFiles(package));
        if (!frozen.failure().isEmpty()) {
            run.terminate(pid);
            run.waitForExit();
            GTEST_SKIP() << "this file system does not take chattr +i: " << frozen.failure().toStdString();
        }
        ASSERT_TRUE(makeInboxTaskByScript(bus.address(), QStringLiteral("Lost at quit")));
        // The autosave fails, and its error is up when the signal comes.
        ASSERT_TRUE(logSays(home.path(), QStringLiteral("Could not save library")))
            << contents(newestLog(home.path())).toStdString();
        run.terminate(pid);
        const int status = run.waitForExit();
        EXPECT_NE(status, -1) << "the program hung or crashed\n"
                              << contents(newestLog(home.path())).toStdString();
        EXPECT_GT(status, 0);
        const QString log = contents(newestLog(home.path()));
        EXPECT_TRUE(log.contains(QStringLiteral("Quitting without saving the changes to '%1'").arg(package)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Quitting with status 1"))) << log.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(setFirstRunLogAside(home.path(), QStringLiteral("unsaved-run.txt")));

    ProgramRun again(home.path(), bus.address());
    ASSERT_TRUE(again.started());
    Keyboard keyboard(again.display());
    ASSERT_TRUE(keyboard.isConnected());
    const qint64 pid = again.programPid();
    ASSERT_GT(pid, 0) << again.output().toStdString();
    ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
    EXPECT_TRUE(logSays(home.path(),
                        QStringLiteral("The last run quit without saving its changes to '%1'").arg(package)))
        << contents(newestLog(home.path())).toStdString();
    EXPECT_NE(keyboard.waitForAlert(), XCB_NONE) << "the notice of the lost changes";
    keyboard.type({XKB_KEY_Return});
    again.terminate(pid);
    EXPECT_EQ(again.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_FALSE(contents(newestLog(home.path())).contains(QStringLiteral("ended unexpectedly")));
    EXPECT_FALSE(inboxTitles(package).contains(QStringLiteral("Lost at quit")));
}

// A library moved away while open: its changes follow it, nothing is made at its old place, and the
// person hears of it then and at the next start.
TEST(ProgramRunTest, ALibraryMovedAwayWhileOpenIsToldOfAndNeverMadeAnewAtItsOldPlace) {
    if (const QString missing = missingPrograms({"xvfb-run", "dbus-daemon", "gdbus"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString package = defaultPackage(home.path());
    const QString moved = QDir(home.path()).filePath(QStringLiteral("Elsewhere/Moved.odllibrary"));
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path(), bus.address()));
    {
        ProgramRun run(home.path(), bus.address());
        ASSERT_TRUE(run.started());
        Keyboard keyboard(run.display());
        ASSERT_TRUE(keyboard.isConnected());
        const qint64 pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output().toStdString();
        ASSERT_TRUE(waitForLaunch(home.path())) << contents(newestLog(home.path())).toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
        ASSERT_TRUE(QDir().rename(package, moved));
        EXPECT_TRUE(logSays(home.path(), QStringLiteral("was moved to '%1'").arg(moved)))
            << contents(newestLog(home.path())).toStdString();
        EXPECT_NE(keyboard.waitForAlert(), XCB_NONE) << "the notice of the move";
        keyboard.type({XKB_KEY_Return});
        EXPECT_TRUE(makeInboxTaskByScript(bus.address(), QStringLiteral("After the move")));
        run.terminate(pid);
        EXPECT_EQ(run.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(package)) << "made anew at the old place";
    EXPECT_TRUE(inboxTitles(moved).contains(QStringLiteral("After the move")));
    ASSERT_NO_FATAL_FAILURE(setFirstRunLogAside(home.path(), QStringLiteral("moving-run.txt")));

    ProgramRun again(home.path(), bus.address());
    ASSERT_TRUE(again.started());
    Keyboard keyboard(again.display());
    ASSERT_TRUE(keyboard.isConnected());
    const qint64 pid = again.programPid();
    ASSERT_GT(pid, 0) << again.output().toStdString();
    EXPECT_TRUE(logSays(
        home.path(), QStringLiteral("Asking for a library: The library \"%1\" cannot be used: it is missing.")
                         .arg(package)))
        << contents(newestLog(home.path())).toStdString();
    EXPECT_NE(keyboard.waitForAlert(), XCB_NONE) << "the question where the library is";
    again.terminate(pid);
    EXPECT_EQ(again.waitForExit(), 0) << contents(newestLog(home.path())).toStdString();
    EXPECT_FALSE(QFileInfo::exists(package));
}

// Fills the store of a closed library with copies of one of its tasks, SQLite alone, so that a library
// that takes a while to read is made in moments.
void growStore(const QString& package, int copies) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open(QFile::encodeName(QDir(package).filePath(QStringLiteral("library.sqlite3"))).constData(),
                     &db),
        SQLITE_OK);
    const QByteArray sql = QStringLiteral(
                               "CREATE TEMP TABLE one AS SELECT * FROM t_Task LIMIT 1;"
                               "UPDATE temp.one SET pk = NULL;"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO t_Task SELECT one.* FROM temp.one, n;")
                               .arg(copies)
                               .toUtf8();
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_free(message);
    // As a closed library is: its journal moved into the file.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A quit signal while a large library is being read, when no event loop runs to deliver it: the
// opening stops and the program ends at once, as at the launch's questions, writing nothing.
TEST(ProgramRunTest, SigtermWhileALargeLibraryOpensEndsTheProgramAndWritesNothing) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    const QString package = defaultPackage(home.path());
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path()));
    ASSERT_NO_FATAL_FAILURE(growStore(package, 200000));
    const QMap<QString, QByteArray> before = filesUnder(package);

    ProgramRun run(home.path());
    ASSERT_TRUE(run.started());
    const qint64 pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output().toStdString();
    ASSERT_TRUE(logSays(home.path(), QStringLiteral("Opening library at '%1'").arg(package)))
        << contents(newestLog(home.path())).toStdString();
    run.terminate(pid);
    // Far more than the moment it takes: only a program that reads on regardless fails here.
    EXPECT_EQ(run.waitForExit(10000), 0) << contents(newestLog(home.path())).toStdString();
    const QString log = contents(newestLog(home.path()));
    EXPECT_TRUE(log.contains(QStringLiteral("Quitting with status 0"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Opened library at"))) << "the signal came too late to show it";
    const QMap<QString, QByteArray> after = filesUnder(package);
    EXPECT_EQ(after.keys(), before.keys());
    for (const QString& name : before.keys())
        EXPECT_EQ(after.value(name), before.value(name)) << name.toStdString();
}

// Every entry under the folder with its bytes (a link's target) and the time it was last modified to the
// nanosecond: what shows that nothing was written, removed or added. The lock holds whichever process
// last opened the library; the folder's own time changes as SQLite makes its journal's files beside the
// store when it opens it and removes them when it closes it.
QMap<QString, QByteArray> entriesWithTimesUnder(const QString& folder) {
    QMap<QString, QByteArray> entries;
    const auto add = [&](const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return;
        QByteArray entry = QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
                           QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ';
        if (S_ISLNK(info.st_mode)) {
            entry += QFile::encodeName(QFile::symLinkTarget(path));
        } else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) entry += file.readAll();
        }
        entries.insert(QDir(folder).relativeFilePath(path), entry);
    };
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() != QStringLiteral("library.lock")) add(path);
    }
    return entries;
}

// A quit signal at each step of a library's opening, where the program holds its opening for the test
// (ORDELLO_HOLD_OPENING_AT): the program ends with status 0 soon after, and the package is as it was,
// every file byte for byte and every time, the older backups all there. After the last step an ordinary
// quit would save the library, its options and a backup.
TEST(ProgramRunTest, SigtermAtEachStepOfALibraryOpeningEndsTheProgramAndWritesNothing) {
    if (const QString missing = missingPrograms({"xvfb-run"}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " not installed";
    QTemporaryDir home;
    const QString package = defaultPackage(home.path());
    ASSERT_NO_FATAL_FAILURE(createLibraryInFirstRun(home.path()));
    // Rows enough that their read and the waking of their objects each ask whether to stop.
    ASSERT_NO_FATAL_FAILURE(growStore(package, 5000));
    // Backups of earlier days beside the first run's.
    const QDir backups(QDir(package).filePath(TDBackupFolderName));
    const QStringList made = backups.entryList({TDBackupFilePrefix + u'*'}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    for (const int daysAgo : {1, 9})
        ASSERT_TRUE(
            QFile::copy(backups.filePath(made.first()),
                        backups.filePath(TDBackupFileName(QDateTime::currentDateTimeUtc().addDays(-daysAgo)) +
                                         QStringLiteral(".gz"))));
    const QMap<QString, QByteArray> before = entriesWithTimesUnder(package);

    for (const char* step :
         {"before-rows", "rows", "after-rows", "before-window", "after-window", "end-of-launch"}) {
        SCOPED_TRACE(step);
        ProgramRun run(home.path(), {},
                       {{QStringLiteral("ORDELLO_TESTING"), QStringLiteral("1")},
                        {QStringLiteral("ORDELLO_HOLD_OPENING_AT"), QString::fromLatin1(step)}});
        ASSERT_TRUE(run.started());
        const qint64 pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output().toStdString();
        ASSERT_TRUE(
            logSays(home.path(), QStringLiteral("Holding the opening at '%1'").arg(QLatin1String(step))))
            << contents(newestLog(home.path())).toStdString();
        run.terminate(pid);
        // Far more than the moment it takes: only a program that opens on regardless fails here.
        EXPECT_EQ(run.waitForExit(kRestoreHangMilliseconds), 0)
            << contents(newestLog(home.path())).toStdString();
        const QString log = contents(newestLog(home.path()));
        EXPECT_TRUE(log.contains(QStringLiteral("Stopped opening the library at '%1'").arg(package)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Quitting with status 0"))) << log.toStdString();
        const QMap<QString, QByteArray> after = entriesWithTimesUnder(package);
        EXPECT_EQ(after.keys(), before.keys());
        for (const QString& name : before.keys())
            EXPECT_TRUE(after.value(name) == before.value(name)) << name.toStdString() << " was written";
        ASSERT_NO_FATAL_FAILURE(
            setFirstRunLogAside(home.path(), QStringLiteral("%1.txt").arg(QLatin1String(step))));
    }
}

}  // namespace
