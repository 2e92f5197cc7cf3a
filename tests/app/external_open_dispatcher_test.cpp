/*
 * Tests TDExternalOpenDispatcher, which sorts each opened argument (a path, a file link or another
 * link) into a kind and hands it to a TDExternalOpenTarget. While no library is open, it keeps the
 * arguments waiting. RecordingTarget logs every call as one string, so a test can compare the
 * whole order at once. The flags on RecordingTarget let a switch or a restore leave the library
 * closed, which makes the rest wait for libraryDidOpen. The tests cover sorting by extension, runs
 * of files joined into one call, the package taken for the launch, skipping the open package, and
 * calls that come back into the dispatcher from inside a switch.
 */
#include "app/external_open_dispatcher.h"

#include <gtest/gtest.h>

using Kind = TDExternalOpenDispatcher::Kind;

namespace {

// Records what the dispatcher asks; a switch or a restore can leave the library closed until the test
// says it has opened.
class RecordingTarget final : public TDExternalOpenTarget {
public:
    // The dispatcher reads this to decide whether to act now or keep the arguments waiting.
    bool isLibraryOpen() const override { return open; }
    // A closed library reports an empty path, so an argument can only match the open package while
    // the library is open.
    QString libraryPath() const override { return open ? path : QString(); }
    void switchToLibraryAtPath(const QString& package) override {
        calls.append(QStringLiteral("switch ") + package);
        // The path is set before open, so once open, libraryPath already names the new package.
        path = package;
        open = !switchLeavesLibraryClosed;
    }
    void restoreFromBackupAtPath(const QString& backup) override {
        calls.append(QStringLiteral("restore ") + backup);
        // A restore keeps the path as it was; only whether the library is open changes.
        open = !restoreLeavesLibraryClosed;
    }
    void createTasksFromFiles(const QStringList& paths) override {
        // Paths are joined with '|', so one call carrying several files shows as a single entry,
        // for example "tasks /m/a.eml|/f/b.pdf".
        calls.append(QStringLiteral("tasks ") + paths.join(QLatin1Char('|')));
    }
    void openLink(const QString& link) override { calls.append(QStringLiteral("link ") + link); }
    void revealSearchRecord(const QString& record) override {
        calls.append(QStringLiteral("reveal ") + record);
    }

    bool open = false;
    // This is the path the open library reports when a test leaves it unchanged;
    // OpeningAPackageSwitchesOnceAndTheOpenOneNotAtAll names it with a trailing slash and as a
    // file link.
    QString path = QStringLiteral("/home/u/Ordello Library.odllibrary");
    bool switchLeavesLibraryClosed = false;
    bool restoreLeavesLibraryClosed = false;
    QStringList calls;
};

TEST(ExternalOpenDispatcher, KindsByExtension) {
    const struct {
        const char* argument;
        Kind kind;
    } cases[] = {
        {"/home/u/Work.odllibrary", Kind::LibraryPackage},
        {"/home/u/Work.ODLLIBRARY/", Kind::LibraryPackage},
        {"file:///home/u/Work.odllibrary", Kind::LibraryPackage},
        {"/home/u/backup-2026-12-09-215300.125.odlbackup", Kind::Backup},
        {"/home/u/Backup/Latest.odlbackup.gz", Kind::Backup},
        {"/home/u/Task.odl-metadata", Kind::SearchRecord},
        {"/home/u/Re: lunch.eml", Kind::File},
        {"/home/u/report.pdf", Kind::File},
        {"/home/u/odllibrary", Kind::File},
        {"/home/u/notes.odllibrary.txt", Kind::File},
        {"/home/u/archive.gz", Kind::File},
        {"file:///home/u/My%20Notes.txt", Kind::File},
        {"ordello:add?title=Tea", Kind::Link},
        {"x-com-vantorel-ordello-support:help@example.org", Kind::Link},
        {"https://example.org/a.odllibrary", Kind::Link},
    };
    for (const auto& c : cases) {
        // Names the argument in a failure message, since all cases share one test.
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(TDExternalOpenDispatcher::kindOf(QString::fromUtf8(c.argument)), c.kind);
    }
}

TEST(ExternalOpenDispatcher, EachKindReachesItsActionInOrderFilesInARowTogether) {
    RecordingTarget target;
    target.open = true;
    TDExternalOpenDispatcher dispatcher(target);
    // The library stays open throughout, so every argument is handed on at once, in the order
    // given.
    dispatcher.open({QStringLiteral("/m/a.eml"), QStringLiteral("/f/b.pdf"),
                     QStringLiteral("ordello:add?title=Tea"), QStringLiteral("/f/c.txt"),
                     QStringLiteral("/b/x.odlbackup"), QStringLiteral("/s/r.odl-metadata"),
                     QStringLiteral("file:///f/d%20e.txt"), QStringLiteral("/l/Work.odllibrary")});
    // a.eml and b.pdf are next to each other and go in one call; the link breaks the run, so c.txt
    // gets its own. The file link is decoded: "d%20e" becomes "d e".
    EXPECT_EQ(target.calls, (QStringList{
                                QStringLiteral("tasks /m/a.eml|/f/b.pdf"),
                                QStringLiteral("link ordello:add?title=Tea"),
                                QStringLiteral("tasks /f/c.txt"),
                                QStringLiteral("restore /b/x.odlbackup"),
                                QStringLiteral("reveal /s/r.odl-metadata"),
                                QStringLiteral("tasks /f/d e.txt"),
                                QStringLiteral("switch /l/Work.odllibrary"),
                            }));
    EXPECT_FALSE(dispatcher.hasWaiting());
}

TEST(ExternalOpenDispatcher, WhatArrivesBeforeTheLibraryIsOpenWaitsForIt) {
    RecordingTarget target;
    TDExternalOpenDispatcher dispatcher(target);
    dispatcher.open({QStringLiteral("/f/a.txt"), QStringLiteral("/l/Work.odllibrary")});
    dispatcher.open({QStringLiteral("ordello:///inbox"), QStringLiteral("/f/b.txt")});
    // The target starts closed, so arguments from two open calls all wait.
    EXPECT_TRUE(target.calls.isEmpty()) << "nothing may open a library before the program's own";
    EXPECT_TRUE(dispatcher.hasWaiting());

    // Reporting an open library while isLibraryOpen is still false hands on nothing.
    dispatcher.libraryDidOpen();
    EXPECT_TRUE(target.calls.isEmpty()) << "still closed";

    target.open = true;
    dispatcher.libraryDidOpen();
    // The order across both open calls is kept. The switch leaves the library open, so the link
    // and b.txt follow it at once; a.txt and b.txt are not joined because other kinds lie between
    // them.
    EXPECT_EQ(target.calls,
              (QStringList{QStringLiteral("tasks /f/a.txt"), QStringLiteral("switch /l/Work.odllibrary"),
                           QStringLiteral("link ordello:///inbox"), QStringLiteral("tasks /f/b.txt")}));
    EXPECT_FALSE(dispatcher.hasWaiting());
}

// The launch opens the first package handed over; the rest waits for it, a second package included.
TEST(ExternalOpenDispatcher, TheFirstPackageHandedOverIsTakenForTheLaunch) {
    RecordingTarget target;
    TDExternalOpenDispatcher dispatcher(target);
    dispatcher.open({QStringLiteral("/f/a.txt"), QStringLiteral("file:///l/Work.odllibrary/"),
                     QStringLiteral("ordello:///inbox"), QStringLiteral("/l/Other.odllibrary")});
    EXPECT_EQ(dispatcher.takeLibraryToLaunchWith(), QStringLiteral("/l/Work.odllibrary"));

    target.open = true;
    target.path = QStringLiteral("/l/Work.odllibrary");
    // The path is set to the launched package, so its switch is recognised as the open one and
    // skipped.
    EXPECT_EQ(dispatcher.takeLibraryToLaunchWith(), std::nullopt) << "a library is open: it is a switch";
    dispatcher.libraryDidOpen();
    // The package taken for the launch is never switched to. The second package comes after the
    // others, as a switch.
    EXPECT_EQ(target.calls,
              (QStringList{QStringLiteral("tasks /f/a.txt"), QStringLiteral("link ordello:///inbox"),
                           QStringLiteral("switch /l/Other.odllibrary")}));

    // A second dispatcher on the same target, with no package among its arguments: there is
    // nothing to launch with, and the file keeps waiting while the target is closed.
    TDExternalOpenDispatcher none(target);
    target.open = false;
    none.open({QStringLiteral("/f/b.txt")});
    EXPECT_EQ(none.takeLibraryToLaunchWith(), std::nullopt);
    EXPECT_TRUE(none.hasWaiting());
}

TEST(ExternalOpenDispatcher, AfterASwitchOrRestoreTheRestWaitsForTheNewLibrary) {
    const struct {
        const char* name;
        QString argument;
        // A pointer to member picks which RecordingTarget flag each case sets.
        bool RecordingTarget::*leavesClosed;
        QString call;
    } cases[] = {
        {"switch", QStringLiteral("/l/Work.odllibrary"), &RecordingTarget::switchLeavesLibraryClosed,
         QStringLiteral("switch /l/Work.odllibrary")},
        {"restore", QStringLiteral("/b/x.odlbackup.gz"), &RecordingTarget::restoreLeavesLibraryClosed,
         QStringLiteral("restore /b/x.odlbackup.gz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTarget target;
        target.open = true;
        target.*c.leavesClosed = true;
        TDExternalOpenDispatcher dispatcher(target);
        dispatcher.open({c.argument, QStringLiteral("/f/a.txt")});
        // Only the switch or the restore has run; the target is now closed, so a.txt waits.
        EXPECT_EQ(target.calls, QStringList{c.call});

        target.open = true;
        dispatcher.libraryDidOpen();
        // Once the new library reports open, the waiting file follows the switch or restore.
        EXPECT_EQ(target.calls, (QStringList{c.call, QStringLiteral("tasks /f/a.txt")}));
    }
}

TEST(ExternalOpenDispatcher, OpeningAPackageSwitchesOnceAndTheOpenOneNotAtAll) {
    RecordingTarget target;
    target.open = true;
    TDExternalOpenDispatcher dispatcher(target);
    // The open library named another way (trailing slash, file link) is still the open one.
    dispatcher.open({target.path + QLatin1Char('/'), QStringLiteral("file://") + target.path});
    EXPECT_TRUE(target.calls.isEmpty());

    // Two spellings of one new package: the first switches, and after it the target reports that
    // package open, so the second is skipped.
    dispatcher.open({QStringLiteral("/l/Work.odllibrary"), QStringLiteral("/l/Work.odllibrary/")});
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("switch /l/Work.odllibrary")});
}

// The target reports the library opened from inside a switch, as the program's load notification does.
TEST(ExternalOpenDispatcher, OpenedReportedDuringASwitchKeepsTheOrder) {
    // Calls back into the dispatcher from inside switchToLibraryAtPath, both libraryDidOpen and a
    // fresh open, before the switch returns.
    class ReportingTarget final : public TDExternalOpenTarget {
    public:
        bool isLibraryOpen() const override { return true; }
        QString libraryPath() const override { return path; }
        void switchToLibraryAtPath(const QString& package) override {
            calls.append(QStringLiteral("switch ") + package);
            path = package;
            dispatcher->libraryDidOpen();
            dispatcher->open({QStringLiteral("/f/late.txt")});
        }
        void restoreFromBackupAtPath(const QString&) override {}
        void createTasksFromFiles(const QStringList& paths) override {
            calls.append(QStringLiteral("tasks ") + paths.join(QLatin1Char('|')));
        }
        void openLink(const QString&) override {}
        void revealSearchRecord(const QString&) override {}
        TDExternalOpenDispatcher* dispatcher = nullptr;
        QString path;
        QStringList calls;
    } target;
    TDExternalOpenDispatcher dispatcher(target);
    target.dispatcher = &dispatcher;
    dispatcher.open({QStringLiteral("/l/Work.odllibrary"), QStringLiteral("/f/a.txt")});
    // a.txt is not handed on inside the switch. late.txt, which arrives during the switch, joins
    // it in one call after the switch, so the order stays as the arguments arrived.
    EXPECT_EQ(target.calls, (QStringList{QStringLiteral("switch /l/Work.odllibrary"),
                                         QStringLiteral("tasks /f/a.txt|/f/late.txt")}));
}

}  // namespace
