/*
 * Checks two undo helpers against a real platform undo manager. One is a function that closes an
 * undo group and names its action from how many objects changed. The other is a proxy that
 * forwards calls to a manager and logs grouping, registration, naming and title queries at debug
 * level. Standard error is captured around the calls so the tests can assert on the warnings and
 * debug lines.
 */
#include "model/undo_additions.h"
#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

namespace {

// A count of 1 picks the singular name, 2 or 25 the plural, and 0 leaves the action unnamed and
// warns, quoting the singular name.
TEST(UndoAdditionsTest, TheChangeCountChoosesTheActionName) {
    const struct {
        qsizetype count;
        const char* name;
        bool warns;
    } cases[] = {
        {1, "Delete Task", false}, {2, "Delete Tasks", false}, {25, "Delete Tasks", false}, {0, "", true}};
    for (const auto& c : cases) {
        platform::UndoManager undoManager;
        // Turned off so the explicit group is the only one open, and ending it must bring the
        // level back to zero.
        undoManager.setGroupsByEvent(false);
        undoManager.beginUndoGrouping();
        // One registered no-op undo gives the group something to name.
        undoManager.registerUndo(&undoManager, [] {});
        testing::internal::CaptureStderr();
        endUndoGroupingWithChangeCount(undoManager, c.count, QStringLiteral("Delete Task"),
                                       QStringLiteral("Delete Tasks"));
        const std::string log = testing::internal::GetCapturedStderr();
        // Even the zero count, which only warns, must still end the group.
        EXPECT_EQ(undoManager.groupingLevel(), 0) << c.count;
        EXPECT_EQ(undoManager.undoActionName(), QString::fromLatin1(c.name)) << c.count;
        const bool warned =
            log.find("Number of changed objects is 0 when ending undo group for action \"Delete Task\".") !=
            std::string::npos;
        EXPECT_EQ(warned, c.warns) << log;
    }
}

// The proxy passes every call on, and logs those it knows only at DEBUG.
TEST(ProxyUndoManagerTest, PassesCallsOnAndLogsThemAtDebug) {
    // Runs once at DEBUG, where each listed call is logged, and once at INFO, where the proxy must
    // stay silent.
    for (const int level : {TDLogDebug, TDLogInfo}) {
        platform::UndoManager undoManager;
        TDProxyUndoManager proxy(undoManager);
        int undone = 0;
        setLogLevel(level);
        testsupport::StandardErrorCapture capture;
        proxy.beginUndoGrouping();
        // Registering during the undo makes the manager record it as the redo, so the redo name
        // and title below have something to report.
        proxy.registerUndo(&undoManager, [&] {
            ++undone;
            undoManager.registerUndo(&undoManager, [] {});  // its redo
        });
        proxy.setActionName(QStringLiteral("Edit Task"));
        proxy.endUndoGrouping();
        const QString undoName = proxy.undoActionName();
        const QString undoTitle = proxy.undoMenuItemTitle();
        proxy->undo();  // not one of the logged calls: reaches the manager as it is
        const QString redoName = proxy.redoActionName();
        const QString redoTitle = proxy.redoMenuItemTitle();
        const QString log = capture.text();
        // Reset before any assertion, so an early return from a failed ASSERT still leaves later
        // tests at INFO.
        setLogLevel(TDLogInfo);

        EXPECT_EQ(undone, 1);
        EXPECT_EQ(undoName, QStringLiteral("Edit Task"));
        EXPECT_EQ(undoTitle, undoManager.undoMenuTitleForActionName(QStringLiteral("Edit Task")));
        EXPECT_EQ(redoName, QStringLiteral("Edit Task"));
        EXPECT_EQ(redoTitle, undoManager.redoMenuTitleForActionName(QStringLiteral("Edit Task")));
        QStringList lines;
        for (const QString& line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QLatin1String("DEBUG: ")));
        if (level == TDLogInfo) {
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
            continue;
        }
        ASSERT_EQ(lines.size(), 9) << log.toStdString();
        // The event's own group holds the explicit one.
        EXPECT_EQ(lines[0], QStringLiteral("DEBUG: begin undo grouping: 2"));
        // The target is printed as the manager's address in lowercase hexadecimal after 0x.
        EXPECT_EQ(lines[1], QStringLiteral("DEBUG: register undo with target: 0x%1")
                                .arg(reinterpret_cast<quintptr>(&undoManager), 0, 16));
        // The registration continues on a second line with the callable's description, which names
        // the enclosing test.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("DEBUG:                  selector: ")));
        EXPECT_TRUE(lines[2].contains(QStringLiteral("ProxyUndoManagerTest"))) << lines[2].toStdString();
        EXPECT_EQ(lines.mid(3), (QStringList{
                                    QStringLiteral("DEBUG: setting action name: Edit Task"),
                                    QStringLiteral("DEBUG: end undo grouping: 1"),
                                    QStringLiteral("DEBUG: returning undo action name: Edit Task"),
                                    QStringLiteral("DEBUG: returning undo menu title: %1").arg(undoTitle),
                                    QStringLiteral("DEBUG: returning redo action name: Edit Task"),
                                    QStringLiteral("DEBUG: returning redo menu title: %1").arg(redoTitle),
                                }));
    }
}

}  // namespace
