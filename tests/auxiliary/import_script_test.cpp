/*
 * Tests the operation that picks an import script for the foreground window from an ordered list
 * of folders, runs it with the window's class and title as its two arguments, and turns its JSON
 * array of objects into dictionaries. The fixture writes small sh scripts into temporary folders
 * and drives one operation at a time through run. run collects the dictionaries handed to the
 * context block, the standard error text and the sounds played. run waits for the operation's
 * QPointer to turn null, so each operation is expected to delete itself once it has finished.
 */
#include "auxiliary/get_foreground_application_context_operation.h"
#include "tests/support/recording_sound_sink.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

using Operation = TDGetForegroundApplicationContextOperation;

using testsupport::StandardErrorCapture;

class ImportScriptTest : public testsupport::TempFoldersTest {
protected:
    // mkpath also succeeds when the sub-folder already exists, so calling this twice with one name
    // is harmless; the full path is returned.
    QString folder(const QString& name) {
        QDir(tempPath()).mkpath(name);
        return QDir(tempPath()).filePath(name);
    }
    // Opening WriteOnly truncates, so writing the same name again replaces the old script; the
    // test loops rely on this to reuse "Default". Passing executable as false leaves only owner
    // read and write, which is the case scriptPath has to skip.
    QString writeScript(const QString& folderPath, const QString& name, const QByteArray& body,
                        bool executable = true) {
        const QString path = QDir(folderPath).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // dictionaries keeps its empty default unless the block ran, so called is what tells an empty
    // answer apart from no answer.
    struct Outcome {
        bool called = false;
        QList<QVariantMap> dictionaries;
        QString log;
        QStringList sounds;
    };
    // Runs the operation for the window until it is done.
    Outcome run(const TDForegroundWindow& window, const QStringList& folders, int timeLimit = 20000,
                qint64 outputLimit = Operation::DefaultOutputLimitBytes) {
        // The sound sink and the error capture are made before the operation starts, so they
        // record everything it does until run returns.
        testsupport::RecordingSoundSink sounds;
        StandardErrorCapture errors;
        Outcome outcome;
        // QPointer clears itself when the operation is deleted, which is the only sign of
        // completion that run checks.
        QPointer<Operation> operation = new Operation(window, folders);
        operation->setTimeLimit(timeLimit);
        operation->setOutputLimit(outputLimit);
        operation->setDidGetContextBlock([&outcome](const QList<QVariantMap>& dictionaries) {
            outcome.called = true;
            outcome.dictionaries = dictionaries;
        });
        operation->start();
        // The block must only arrive later, from the event loop, never synchronously from start.
        EXPECT_FALSE(outcome.called) << "the block is never called from inside start";
        EXPECT_TRUE(testsupport::spinUntil([&operation] { return operation.isNull(); }));
        outcome.log = errors.text();
        outcome.sounds = sounds.played;
        return outcome;
    }
};

// Folders are searched in order, and in each folder the window class's own script is tried before
// "Default". The first folder holding either one wins: in the second case user has only Default
// and installed has firefox, and user/Default is chosen.
TEST_F(ImportScriptTest, TheFirstFolderWithTheClassScriptOrADefaultWins) {
    const QString user = folder(QStringLiteral("user"));
    const QString installed = folder(QStringLiteral("installed"));
    const QString browser = QStringLiteral("firefox");
    struct Case {
        const char* what;
        QStringList userScripts;
        QStringList installedScripts;
        QString windowClass;
        QString expected;  // "user/..." or "installed/..." or empty
    } cases[] = {
        {"the class's own first",
         {browser, QStringLiteral("Default")},
         {},
         browser,
         QStringLiteral("user/firefox")},
        {"a default in an earlier folder wins",
         {QStringLiteral("Default")},
         {browser},
         browser,
         QStringLiteral("user/Default")},
        {"the installed class script",
         {},
         {browser, QStringLiteral("Default")},
         browser,
         QStringLiteral("installed/firefox")},
        {"no class: the default",
         {browser},
         {QStringLiteral("Default")},
         QString(),
         QStringLiteral("installed/Default")},
        {"a class naming a path is never run",
         {},
         {QStringLiteral("Default")},
         QStringLiteral("../user/firefox"),
         QStringLiteral("installed/Default")},
        {"nothing at all", {}, {}, browser, QString()},
    };
    // Both folders are emptied before each case so that no script from an earlier case changes the
    // result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& path : {user, installed}) {
            QDir dir(path);
            for (const QString& name : dir.entryList(QDir::Files)) dir.remove(name);
        }
        for (const QString& name : c.userScripts) writeScript(user, name, "echo '[]'");
        for (const QString& name : c.installedScripts) writeScript(installed, name, "echo '[]'");
        const QString found = Operation::scriptPath({user, installed}, c.windowClass);
        // An empty expected value stands for a null QString, which is what scriptPath returns when
        // it finds nothing.
        EXPECT_EQ(found, c.expected.isEmpty() ? QString() : QDir(tempPath()).filePath(c.expected));
    }
    // A file that cannot be run is passed over, with a warning.
    writeScript(user, browser, "echo '[]'", false);
    writeScript(installed, QStringLiteral("Default"), "echo '[]'");
    // The capture has to begin before scriptPath runs in order to catch its warning.
    StandardErrorCapture errors;
    EXPECT_EQ(Operation::scriptPath({user, installed}, browser),
              QDir(installed).filePath(QStringLiteral("Default")));
    EXPECT_TRUE(errors.text().contains(QStringLiteral("is not an executable file")));
}

// The firefox script echoes $1 as a title. Default joins $1 and $2 with a bar, so which script ran
// and what it was given can both be read from the output.
TEST_F(ImportScriptTest, ScriptsGetTheWindowWithoutAShellAndAnswerImportDictionaries) {
    const QString scripts = folder(QStringLiteral("scripts"));
    // Each prints its arguments back as the titles of two tasks.
    writeScript(
        scripts, QStringLiteral("firefox"),
        "printf '[{\"title\": \"%s\", \"url\": \"https://example.org\"}, {\"notes\": \"n\"}]' \"$1\"");
    writeScript(scripts, QStringLiteral("Default"), "printf '[{\"title\": \"%s|%s\"}]' \"$1\" \"$2\"");
    // hostile holds both $(...) and backtick command substitution, and either one would create the
    // trap file if the title ever passed through a shell.
    const QString trap = QDir(tempPath()).filePath(QStringLiteral("pwned"));
    const QString hostile = QStringLiteral("$(touch %1); `touch %1`").arg(trap);

    Outcome own = run({QStringLiteral("firefox"), hostile}, {scripts});
    ASSERT_TRUE(own.called) << own.log.toStdString();
    ASSERT_EQ(own.dictionaries.size(), 2);
    // The title comes back byte for byte, so the argument reached the script as one literal
    // string.
    EXPECT_EQ(own.dictionaries[0].value(QStringLiteral("title")).toString(), hostile);
    EXPECT_EQ(own.dictionaries[0].value(QStringLiteral("url")).toString(),
              QStringLiteral("https://example.org"));
    EXPECT_EQ(own.dictionaries[1].value(QStringLiteral("notes")).toString(), QStringLiteral("n"));
    EXPECT_FALSE(QFile::exists(trap)) << "the title reached a shell";
    // A successful run plays no sound; failures beep, as the test below shows.
    EXPECT_TRUE(own.sounds.isEmpty());

    // gedit has no script of its own, so Default runs and receives both the class and the title.
    Outcome fallback = run({QStringLiteral("gedit"), QStringLiteral("notes.txt")}, {scripts});
    ASSERT_TRUE(fallback.called);
    EXPECT_EQ(fallback.dictionaries.value(0).value(QStringLiteral("title")).toString(),
              QStringLiteral("gedit|notes.txt"));

    // Wayland tells no window: the default gets empty arguments.
    Outcome unknown = run({}, {scripts});
    // The bar alone shows that both arguments were still passed, each of them empty.
    ASSERT_TRUE(unknown.called);
    EXPECT_EQ(unknown.dictionaries.value(0).value(QStringLiteral("title")).toString(), QStringLiteral("|"));
}

// An empty object carries nothing to import: it makes no task beside the others, and alone the panel
// opens as without context.
TEST_F(ImportScriptTest, AnEmptyObjectIsLeftOut) {
    const QString scripts = folder(QStringLiteral("scripts"));
    const struct {
        const char* output;
        QStringList titles;
    } cases[] = {
        {R"([{}, {"title": "Read"}, {}])", {QStringLiteral("Read")}},
        {R"([{}])", {}},
    };
    // In the second case every object is empty, yet called must be true: the block receives an
    // empty list rather than not being called at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // The JSON is wrapped in single quotes for echo, which works because none of these outputs
        // contains a single quote.
        writeScript(scripts, QStringLiteral("Default"), "echo '" + QByteArray(c.output) + "'");
        const Outcome outcome = run({}, {scripts});
        ASSERT_TRUE(outcome.called) << outcome.log.toStdString();
        QStringList titles;
        for (const QVariantMap& dictionary : outcome.dictionaries)
            titles.append(dictionary.value(QStringLiteral("title")).toString());
        EXPECT_EQ(titles, c.titles);
        EXPECT_TRUE(outcome.sounds.isEmpty());
    }
}

// Each failure must leave the block uncalled, log its own message and play exactly one "beep". In
// several cases the output would parse on its own, such as the exit 3 case and the trailing '[]'
// after too much output, so the failure comes from the exit code or the limit alone.
TEST_F(ImportScriptTest, AFailedRunBeepsLogsAndGivesNoTasks) {
    const QString scripts = folder(QStringLiteral("scripts"));
    struct Case {
        const char* what;
        QByteArray body;
        const char* logged;
        int timeLimit;
        qint64 outputLimit;
    } cases[] = {
        {"a non-zero exit", "echo '[{\"title\": \"x\"}]'; exit 3", "Error running script", 20000, 1 << 20},
        {"a time-out", "exec sleep 30", "no answer within", 300, 1 << 20},
        {"too much output", "head -c 100000 /dev/zero | tr '\\0' ' '; echo '[]'", "bytes of output", 20000,
         1000},
        {"malformed JSON", "echo '[{\"title\": '", "is incorrect", 20000, 1 << 20},
        {"not an array", "echo '{\"title\": \"x\"}'", "is incorrect", 20000, 1 << 20},
        {"an array of strings", "echo '[\"x\"]'", "is incorrect", 20000, 1 << 20},
    };
    // The same Default file is rewritten for each case, and run is given that case's time and
    // output limits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeScript(scripts, QStringLiteral("Default"), c.body);
        const Outcome outcome = run({}, {scripts}, c.timeLimit, c.outputLimit);
        EXPECT_FALSE(outcome.called);
        EXPECT_TRUE(outcome.log.contains(QLatin1String(c.logged))) << outcome.log.toStdString();
        EXPECT_EQ(outcome.sounds, QStringList{QStringLiteral("beep")});
    }

    // No script at all: nothing happens, not even a beep.
    QFile::remove(QDir(scripts).filePath(QStringLiteral("Default")));
    // A missing script is not an error: no call, no beep, and nothing logged at ERROR level.
    const Outcome none = run({QStringLiteral("firefox"), QString()}, {scripts});
    EXPECT_FALSE(none.called);
    EXPECT_TRUE(none.sounds.isEmpty());
    EXPECT_FALSE(none.log.contains(QStringLiteral("ERROR")));
}

}  // namespace
