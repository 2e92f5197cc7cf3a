// The start after a run that ended without quitting: the person is told once, over the window, that
// changes of the last seconds may be missing, and may send that run's log with Contact Support.
#include "app/crash_marker.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/support_window.h"
#include "auxiliary/support_request.h"
#include "foundation/log_files.h"
#include "platform/defaults/user_defaults.h"
#include "tests/scenarios/scenario_test.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace scenario {
namespace {

class CrashNoticeScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Errands")); });
    }
    // What a run that crashed leaves: its log, and its marker naming a process that is gone.
    QString leaveCrashedRun() {
        QDir().mkpath(logFolderPath());
        const QString log =
            QDir(logFolderPath()).filePath(logFileNamePrefix() + QStringLiteral("2026-12-08.log"));
        QFile written(log);
        EXPECT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("INFO Starting\n");
        QFile marker(TDCrashMarker::defaultPath());
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("999999999\n");
        return log;
    }
    QList<TDAlert> crashNotices() const {
        QList<TDAlert> notices;
        for (const TDAlert& alert : prompter.shown)
            if (alert.messageText == QStringLiteral("Ordello quit unexpectedly")) notices << alert;
        return notices;
    }
};

TEST_F(CrashNoticeScenario, WithoutASupportAddressTheNoticeSaysWhereTheLogIsAndOnlyOnce) {
    const QString log = leaveCrashedRun();
    launch();
    ASSERT_EQ(crashNotices().size(), 1);
    const TDAlert notice = crashNotices().first();
    EXPECT_TRUE(notice.informativeText.contains(QStringLiteral("last few seconds")));
    EXPECT_TRUE(notice.informativeText.contains(log));
    EXPECT_EQ(notice.buttons, QStringList{QStringLiteral("Dismiss")});
    EXPECT_FALSE(ordello().supportWindow());

    // A clean quit, then a start that says nothing.
    ASSERT_EQ(quit(), 0);
    prompter.shown.clear();
    launch();
    EXPECT_TRUE(crashNotices().isEmpty());
}

TEST_F(CrashNoticeScenario, ContactSupportOpensWithThatRunsLogTicked) {
    const QString log = leaveCrashedRun();
    defaults().setValue(TDSupportRequestURLKey, QStringLiteral("https://support.example.org"));
    prompter.answers = {0};
    launch();
    ASSERT_EQ(crashNotices().size(), 1);
    EXPECT_EQ(crashNotices().first().buttons,
              (QStringList{QStringLiteral("Contact Support…"), QStringLiteral("Dismiss")}));
    ASSERT_TRUE(ordello().supportWindow());
    TDSupportWindow& support = *ordello().supportWindow();
    EXPECT_TRUE(support.isVisible());
    QCheckBox* previousLog = nullptr;
    for (QCheckBox* box : support.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Log of the run that quit")) previousLog = box;
    ASSERT_NE(previousLog, nullptr);
    EXPECT_TRUE(previousLog->isChecked());
    EXPECT_EQ(previousLog->toolTip(), log);
    screenshot(QStringLiteral("support_after_crash"));
}

TEST_F(CrashNoticeScenario, DismissedTheNoticeOpensNothing) {
    leaveCrashedRun();
    defaults().setValue(TDSupportRequestURLKey, QStringLiteral("https://support.example.org"));
    prompter.answers = {1};
    launch();
    ASSERT_EQ(crashNotices().size(), 1);
    EXPECT_FALSE(ordello().supportWindow());
}

}  // namespace
}  // namespace scenario
