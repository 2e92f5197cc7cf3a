#include "tests/support/standard_error_capture.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QFile>

namespace synctest {
namespace {

TEST_F(CalendarSyncTest, ADamagedFileIsWarnedAboutOnceOverManyPassesAndNeverTouched) {
    addTask(home, QStringLiteral("Fine"));
    const QByteArray damaged = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:X-DAMAGED\r\nSUMM";
    const QString path = writeForeignFile(chores.uid(), QStringLiteral("damaged.ics"), damaged);
    testsupport::StandardErrorCapture capture;
    for (int pass = 0; pass < 10; ++pass) {
        runPass();
        letTimePassForOthers();
    }
    const QString log = capture.text();
    EXPECT_EQ(log.count(QStringLiteral("Skipped the calendar task file \"%1\"").arg(path)), 1)
        << log.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Fine")));
}

}  // namespace
}  // namespace synctest
