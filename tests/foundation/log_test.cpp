/*
 * Tests logging support: log file naming, pruning and claiming, level filtering, standard-error
 * output of stack traces and binary values, the per-thread timing stack, printf-style formatting
 * and radix strings. Level filtering runs in a child process: logInChild starts this same test
 * binary filtered to LogChild.*, passing the log path and stored level through environment
 * variables. The child stores the level in its own defaults file, sends standard error to the log
 * file, reads the level and logs one line per level. LogTest resets the level after each test and
 * cleans up through TempFoldersTest.
 */
#include "platform/base/log.h"
#include "foundation/log_files.h"
#include "foundation/timing.h"
#include "foundation/utilities.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <optional>

#include <unistd.h>

namespace {

class LogTest : public testsupport::TempFoldersTest {
protected:
    void TearDown() override {
        // Tests may change the process-wide log level; setting it back to info keeps that change
        // from reaching later tests in the same process.
        setLogLevel(TDLogInfo);
        TempFoldersTest::TearDown();
    }
};

struct NameCase {
    int h, m, s;
    const char* expected;
};

TEST(LogFileName, IsExecutableDateAndSecondsSinceMidnight) {
    // The number is seconds since midnight in six digits: 12:34:56 gives 12 × 3600 + 34 × 60 + 56
    // = 45296, and 23:59:59 gives the largest, 86399.
    const NameCase cases[] = {
        {12, 34, 56, "Ordello 2026-12-07-045296.log"},
        {0, 0, 7, "Ordello 2026-12-07-000007.log"},
        {0, 1, 40, "Ordello 2026-12-07-000100.log"},
        {23, 59, 59, "Ordello 2026-12-07-086399.log"},
    };
    for (const auto& c : cases) {
        const QDateTime moment(QDate(2026, 12, 7), QTime(c.h, c.m, c.s));
        EXPECT_EQ(logFileNameForMoment(QStringLiteral("Ordello "), moment), QString::fromLatin1(c.expected));
    }
}

TEST_F(LogTest, PruningKeepsNineOfOursAndNeverTouchesOthers) {
    const QString folder = tempPath() + QStringLiteral("/Logs");
    QDir().mkpath(folder);
    // Twelve files of ours, numbered 01 to 12 in the day field, plus one file with another prefix.
    for (int i = 0; i < 12; ++i) {
        QFile f(folder +
                QStringLiteral("/Ordello 2026-12-%1-000000.log").arg(i + 1, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile other(folder + QStringLiteral("/Other 2026-01-01-000000.log"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));

    pruneLogFiles(QStringLiteral("Ordello "), folder);

    const QStringList left = logFilesWithPrefix(QStringLiteral("Ordello "), folder);
    // Nine remain and the list starts at the fourth file, so the three oldest by name were
    // removed; running the prune again finds nothing more to delete.
    ASSERT_EQ(left.size(), 9);
    EXPECT_TRUE(left.first().endsWith(QStringLiteral("2026-12-04-000000.log")));
    EXPECT_TRUE(QFile::exists(other.fileName()));

    pruneLogFiles(QStringLiteral("Ordello "), folder);
    EXPECT_EQ(logFilesWithPrefix(QStringLiteral("Ordello "), folder).size(), 9);
}

TEST_F(LogTest, RunsStartedInOneSecondEachGetAFileOfTheirOwnSortedByStart) {
    const QString folder = tempPath() + QStringLiteral("/Logs");
    const QDateTime moment(QDate(2026, 12, 7), QTime(0, 0, 7));
    const QString prefix = QStringLiteral("Ordello ");
    const QString first = claimLogFileForMoment(folder, prefix, moment);
    QFile running(first);
    ASSERT_TRUE(running.open(QIODevice::Append));
    running.write("running\n");
    running.close();

    // The same second again: the first file is not reused, and later claims get _2, then _3,
    // before the extension.
    const QString second = claimLogFileForMoment(folder, prefix, moment);
    const QString third = claimLogFileForMoment(folder, prefix, moment);

    EXPECT_TRUE(first.endsWith(QStringLiteral("/Ordello 2026-12-07-000007.log")));
    EXPECT_TRUE(second.endsWith(QStringLiteral("/Ordello 2026-12-07-000007_2.log")));
    EXPECT_TRUE(third.endsWith(QStringLiteral("/Ordello 2026-12-07-000007_3.log")));
    // In name order '.' comes before '_', so '000007.log' precedes '000007_2.log' and the listing
    // follows the order of claiming.
    EXPECT_EQ(logFilesWithPrefix(prefix, folder), (QStringList{first, second, third}));
    ASSERT_TRUE(running.open(QIODevice::ReadOnly));
    // Claiming later files left the first file's contents as they were.
    EXPECT_EQ(running.readAll(), QByteArray("running\n"));
}

// Runs a child that redirects standard error to the file and logs at the given levels.
QString logInChild(const QString& path, const QString& storedLevel) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=LogChild.*")});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORDELLO_LOG_CHILD_PATH"), path);
    env.insert(QStringLiteral("ORDELLO_LOG_CHILD_LEVEL"), storedLevel);
    // The child runs its one test whatever shard of the whole run its parent is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.start();
    // Waits up to 60 seconds; whatever the child managed to write is then read back from the file.
    child.waitForFinished(60000);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Not a test of its own: the body of logInChild's child process.
TEST(LogChild, WritesLines) {
    const QString path = qEnvironmentVariable("ORDELLO_LOG_CHILD_PATH");
    // Without the path variable this is an ordinary run of the suite, so the test skips.
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of a log test";
    platform::UserDefaults defaults(path + QStringLiteral(".conf"));
    const QString level = qEnvironmentVariable("ORDELLO_LOG_CHILD_LEVEL");
    // An empty level leaves logLevel unset in the defaults file, so the default level applies.
    if (!level.isEmpty()) defaults.setValue(QStringLiteral("logLevel"), level.toInt());
    platform::UserDefaults::setStandard(&defaults);
    // Standard error goes to the file before the level is read and the lines are logged, so every
    // line that passes the filter lands in the file.
    ASSERT_TRUE(redirectStandardErrorToFile(path));
    readLogLevelDefault();
    logWithLevel(TDLogError, "ERROR", "error %d", 1);
    logWithLevel(TDLogWarning, "WARNING", "warning %@", QStringLiteral("two"));
    logWithLevel(TDLogInfo, "INFO", "Starting");
    logWithLevel(TDLogDebug, "DEBUG", "debug %.1f", 4.0);
    // Clears the standard defaults so they no longer point at the local object, which goes away at
    // the end of this scope.
    platform::UserDefaults::setStandard(nullptr);
}

TEST_F(LogTest, LevelsFilterLinesAndTwoRunsAppendToOneFile) {
    struct Case {
        const char* stored;
        std::vector<const char*> kept;
        std::vector<const char*> dropped;
    };
    // No stored level keeps error, warning and info; 4 keeps all four; 1 keeps only errors; 0
    // keeps nothing. Kept lines are matched with their level prefix and formatted arguments, such
    // as %@ with a string giving 'two'.
    const Case cases[] = {
        {"", {"ERROR: error 1", "WARNING: warning two", "INFO: Starting"}, {"DEBUG"}},
        {"4", {"ERROR: error 1", "INFO: Starting", "DEBUG: debug 4.0"}, {}},
        {"1", {"ERROR: error 1"}, {"WARNING", "INFO", "DEBUG"}},
        {"0", {}, {"ERROR", "WARNING", "INFO", "DEBUG"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes a file of its own, run0.log onward, so lines from one case cannot
        // satisfy another.
        const QString path = tempPath() + QStringLiteral("/Logs/run%1.log").arg(n++);
        const QString text = logInChild(path, QString::fromLatin1(c.stored));
        for (const char* k : c.kept)
            EXPECT_TRUE(text.contains(QLatin1String(k))) << k << " in " << text.toStdString();
        for (const char* d : c.dropped) EXPECT_FALSE(text.contains(QLatin1String(d))) << d;
    }
    // A second run in the same second appends instead of truncating.
    const QString shared = tempPath() + QStringLiteral("/Logs/shared.log");
    logInChild(shared, QString());
    const QString twice = logInChild(shared, QString());
    EXPECT_EQ(twice.count(QStringLiteral("INFO: Starting")), 2);
}

TEST(Timing, StackIsPerThreadAndEmptyPopIsZero) {
    // Nothing has been pushed yet, so popping reads 0.
    EXPECT_EQ(popElapsedSeconds(), 0.0);
    pushTimestamp();
    // 2000 microseconds is 2 ms, comfortably above the 1 ms bound.
    usleep(2000);
    EXPECT_GT(popElapsedSeconds(), 0.001);
    // The single push was consumed, so the stack is empty again.
    EXPECT_EQ(popElapsedSeconds(), 0.0);
}

TEST(FormatString, ProgramFormats) {
    // %@ takes the string argument as it is; the %0Nld fields pad with zeros, so 100 becomes
    // 000100.
    EXPECT_EQ(formatString("%@%04ld-%02ld-%02ld-%06ld.log", QStringLiteral("Ordello "), 2026, 1, 5, 100),
              QStringLiteral("Ordello 2026-01-05-000100.log"));
    EXPECT_EQ(formatString("took %lf seconds", 1.5), QStringLiteral("took 1.500000 seconds"));
    EXPECT_EQ(formatString("100%% of %@", 3), QStringLiteral("100% of 3"));
    // A %@ with no argument left prints (null).
    EXPECT_EQ(formatString("missing %@"), QStringLiteral("missing (null)"));
    // 171 in two upper-case hex digits is AB.
    EXPECT_EQ(formatString("%02X", 171), QStringLiteral("AB"));
}

TEST(StringWithRadix, GroupsDigitsInFoursFromTheRightAndRefusesOtherRadixes) {
    // A space goes before each full group of four digits counted from the right, giving a leading
    // space when the digit count is a multiple of four. For example, 255 is eight binary digits, '
    // 1111 1111', while 0x12345 has five digits and gives '1 2345'. 35 × 36 + 10 = 1270 is 'za' in
    // radix 36; radixes outside 2 to 36 give no value.
    const struct {
        quint64 value;
        int radix;
        std::optional<QString> expected;
    } cases[] = {
        {255, 2, QStringLiteral(" 1111 1111")},
        {5, 2, QStringLiteral("101")},
        {0, 16, QStringLiteral("0")},
        {0x12345, 16, QStringLiteral("1 2345")},
        {35 * 36 + 10, 36, QStringLiteral("za")},
        {~quint64(0), 16, QStringLiteral(" ffff ffff ffff ffff")},
        {255, 37, std::nullopt},
        {255, 1, std::nullopt},
        {0, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringWithRadix(c.value, c.radix), c.expected) << c.value << " in radix " << c.radix;
}

// What the call writes to standard error.
QString standardErrorOf(const std::function<void()>& call) {
    testsupport::StandardErrorCapture capture;
    call();
    return capture.text();
}

TEST_F(LogTest, StackTracesAndBinaryGoToStandardError) {
    // One symbolised frame a line, each naming the binary it lies in.
    const QString stack = standardErrorOf([] { printStackTrace(); });
    const QStringList frames = stack.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(frames.size(), 3) << stack.toStdString();
    const QString binary = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(frames.first().contains(binary)) << stack.toStdString();

    // An exception without a trace, or with one that holds no address, says so instead.
    for (const QString& trace : {QString(), QStringLiteral("not an address")}) {
        // An empty trace and one that is not an address take the same path: a single line naming
        // the exception's name and reason.
        const QString text = standardErrorOf([&] {
            printExceptionStackTrace({QStringLiteral("TDOddException"), QStringLiteral("why"), trace});
        });
        EXPECT_TRUE(
            text.contains(QStringLiteral("Did not find trace string in exception: TDOddException: why")))
            << text.toStdString();
        // Exactly one newline: the message alone, with no frames after it.
        EXPECT_EQ(text.count(QLatin1Char('\n')), 1) << text.toStdString();
    }

    const QString binaryLine = standardErrorOf([] { logBinary(5); });
    // 5 prints as a line ending in the value, two tabs, and its binary digits 101 after 35 spaces
    // of padding.
    EXPECT_TRUE(binaryLine.endsWith(QStringLiteral(": 5\t\t") + QString(35, QLatin1Char(' ')) +
                                    QStringLiteral("101\n")))
        << binaryLine.toStdString();
}

TEST_F(LogTest, DeletingAllLogFilesTakesOnlyLogFilesAndStaysInTheFolder) {
    const QDir logs(tempPath() + QStringLiteral("/Logs"));
    const QDir outside(tempPath() + QStringLiteral("/Outside"));
    // Both folders get an old subfolder, so the test can see that deletion reaches into subfolders
    // of the log folder but not outside it.
    for (const QDir& dir : {logs, outside}) ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("old"))));
    const QStringList gone = {logs.filePath(QStringLiteral("Ordello 2026-12-07-000007.log")),
                              logs.filePath(QStringLiteral("old/Other.log"))};
    // Files whose names do not end in .log are kept, even run.log.txt, which has .log inside its
    // name.
    const QStringList kept = {logs.filePath(QStringLiteral("notes.txt")),
                              logs.filePath(QStringLiteral("old/run.log.txt")),
                              outside.filePath(QStringLiteral("elsewhere.log"))};
    for (const QString& path : gone + kept) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    // A link inside the log folder points at the outside folder; elsewhere.log surviving shows
    // that links are not followed.
    ASSERT_TRUE(QFile::link(outside.path(), logs.filePath(QStringLiteral("linked"))));

    deleteAllLogFiles(logs.path());

    for (const QString& path : gone) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    deleteAllLogFiles(tempPath() + QStringLiteral("/missing"));  // nothing there: nothing happens
}

}  // namespace
