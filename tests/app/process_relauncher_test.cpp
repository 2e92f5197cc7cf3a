#include "app/process_relauncher.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

class ProcessRelauncherTest : public testsupport::TempFoldersTest {};

// Ordello started again before the old process has gone would hand itself over to it and end.
TEST_F(ProcessRelauncherTest, TheProgramStartsOnlyOnceTheProcessHasEndedWithItsArgumentsWhole) {
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        pause();
        _exit(0);
    }
    // Blanks, quotes and a dollar reach the program as they are, never read by the shell.
    const QString folder = QDir(tempPath()).filePath(QStringLiteral("it's a \"$HOME\" folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString started = QDir(folder).filePath(QStringLiteral("started"));
    ASSERT_TRUE(TDStartWhenProcessEnds(
        running, QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("echo \"$1\" > \"$0\""), started, QStringLiteral("a b")}));
    // Only a start that did not wait could write it; a correct one never does while the process runs.
    EXPECT_FALSE(testsupport::spinUntil([&started] { return QFileInfo::exists(started); }, 1500))
        << "started while the old process still ran";

    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    ASSERT_TRUE(testsupport::spinUntil([&started] { return QFileInfo::exists(started); }));
    QFile file(started);
    // The shell may still be writing the line.
    ASSERT_TRUE(testsupport::spinUntil([&file] {
        if (!file.open(QIODevice::ReadOnly)) return false;
        const bool whole = file.readAll() == "a b\n";
        file.close();
        return whole;
    }));
}

}  // namespace
