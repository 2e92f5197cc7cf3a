/*
 * Tests platform::UserDefaults, a settings store kept in a file at a path under the fixture's temp
 * folder. Registered defaults answer reads but never reach the file, and stored values are
 * converted to the registered type. Writes run while the test thread keeps reading and changing
 * values, and they stay in order. Keys containing slashes form groups, each change emits
 * valueChanged, and dates keep their instant across time zones. Most tests fill a store in an
 * inner scope, let it go out of scope, and then reopen the same path to check what reached the
 * file.
 */
#include "platform/defaults/user_defaults.h"
#include "platform/defaults/settings_write_hook.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <ostream>

namespace {

class UserDefaultsTest : public testsupport::TempFoldersTest {};

TEST_F(UserDefaultsTest, RegisteredValuesAnswerButAreNeverWritten) {
    const QString path = tempPath() + QStringLiteral("/conf/test.conf");
    {
        platform::UserDefaults d(path);
        d.registerDefaults({{QStringLiteral("libraryAutosaveDelay"), 3.0},
                            {QStringLiteral("showBadge"), true},
                            {QStringLiteral("firstWeekday"), 1}});
        EXPECT_EQ(d.real(QStringLiteral("libraryAutosaveDelay")), 3.0);
        EXPECT_TRUE(d.boolean(QStringLiteral("showBadge")));
        // A value that was only registered does not count as stored, even though it answers reads.
        EXPECT_FALSE(d.hasStoredValue(QStringLiteral("showBadge")));
        d.setValue(QStringLiteral("firstWeekday"), 2);
        // Forces the pending write to finish, so the file read below already holds firstWeekday.
        d.synchronize();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The raw file text is searched for key names. Only the key set with setValue may appear;
    // registered keys must not.
    EXPECT_TRUE(text.contains("firstWeekday"));
    EXPECT_FALSE(text.contains("libraryAutosaveDelay"));
    EXPECT_FALSE(text.contains("showBadge"));
}

TEST_F(UserDefaultsTest, StoredValuesKeepTheRegisteredTypeAcrossReopening) {
    const QString path = tempPath() + QStringLiteral("/conf/typed.conf");
    {
        platform::UserDefaults d(path);
        // No defaults are registered yet, so these values are stored with the type they were
        // given.
        d.setValue(QStringLiteral("secondsPerDay"), 27000.5);
        d.setValue(QStringLiteral("hideCompleted"), false);
    }
    platform::UserDefaults d(path);
    d.registerDefaults({{QStringLiteral("secondsPerDay"), 28800.0}, {QStringLiteral("hideCompleted"), true}});
    // The value read back from the file takes the type of the default registered afterwards, so
    // value() reports Double.
    EXPECT_EQ(d.value(QStringLiteral("secondsPerDay")).metaType().id(), QMetaType::Double);
    EXPECT_EQ(d.real(QStringLiteral("secondsPerDay")), 27000.5);
    EXPECT_FALSE(d.boolean(QStringLiteral("hideCompleted")));
    d.removeValue(QStringLiteral("hideCompleted"));
    // Removing the stored value lets the registered default of true show through again.
    EXPECT_TRUE(d.boolean(QStringLiteral("hideCompleted")));
}

TEST_F(UserDefaultsTest, AWholeNumberSettingHoldingAFractionCountsItsIntegerPart) {
    const QString path = tempPath() + QStringLiteral("/conf/whole.conf");
    const QVariantMap registered{{QStringLiteral("secondsPerDay"), 28800}, {QStringLiteral("offset"), 0}};
    {
        platform::UserDefaults d(path);
        d.registerDefaults(registered);
        // Both registered defaults are integers, so these fractional values are converted when
        // set.
        d.setValue(QStringLiteral("secondsPerDay"), 27000.7);
        d.setValue(QStringLiteral("offset"), -2.5);
        // The fraction is cut toward zero: 27000.7 gives 27000 and -2.5 gives -2, not -3.
        EXPECT_EQ(d.integer(QStringLiteral("secondsPerDay")), 27000);
        // The conversion happens on set, so the value in memory is already an Int.
        EXPECT_EQ(d.value(QStringLiteral("secondsPerDay")).metaType().id(), QMetaType::Int);
        EXPECT_EQ(d.integer(QStringLiteral("offset")), -2);
    }
    // Read back from the file, the values are text.
    platform::UserDefaults d(path);
    d.registerDefaults(registered);
    EXPECT_EQ(d.integer(QStringLiteral("secondsPerDay")), 27000);
    EXPECT_EQ(d.integer(QStringLiteral("offset")), -2);
    d.setValue(QStringLiteral("offset"), QStringLiteral("not a number"));
    // Text that cannot be converted to the registered integer type is kept as given.
    EXPECT_EQ(d.value(QStringLiteral("offset")), QVariant(QStringLiteral("not a number")));
}

TEST_F(UserDefaultsTest, ChangesReachTheFileInTheirOrderWhileWritesRunBesideThem) {
    const QString path = tempPath() + QStringLiteral("/conf/behind.conf");
    {
        platform::UserDefaults d(path);
        // Each turn of the event loop sets a write going; the next changes come while it runs.
        for (int i = 0; i < 40; ++i) {
            d.setValue(QStringLiteral("counter"), i);
            d.setValue(QStringLiteral("slot%1").arg(i % 4), i);
            if (i % 7 == 3) d.removeValue(QStringLiteral("slot0"));
            // Starts a write for this turn's changes. The next turn's changes then arrive while
            // that write may still be running.
            QCoreApplication::processEvents();
        }
    }
    platform::UserDefaults d(path);
    // The last turn sets counter to 39. Each slotN keeps the last i with i % 4 == N: slot1 is 37,
    // slot2 is 38 and slot3 is 39.
    EXPECT_EQ(d.integer(QStringLiteral("counter")), 39);
    EXPECT_FALSE(d.hasStoredValue(QStringLiteral("slot0")));  // set last at 36, removed at 38
    EXPECT_EQ(d.integer(QStringLiteral("slot1")), 37);
    EXPECT_EQ(d.integer(QStringLiteral("slot2")), 38);
    EXPECT_EQ(d.integer(QStringLiteral("slot3")), 39);
}

TEST_F(UserDefaultsTest, ReadsAndChangesGoOnWhileTheFileIsBeingWritten) {
    const QString path = tempPath() + QStringLiteral("/conf/stalled.conf");
    platform::UserDefaults d(path);
    d.setValue(QStringLiteral("before"), 1);
    // Puts "before" on disk before the hook is installed, so this write is never stalled.
    d.synchronize();
    // The next write stops at its start until let go.
    QSemaphore writing, letGo;
    // The hook runs at the start of each write and blocks that write until letGo is released. The
    // writing semaphore tells the test thread that the write has reached this point.
    platform::setSettingsWriteHook([&](const QString&) {
        writing.release();
        letGo.acquire();
    });
    // Clears the hook even when an ASSERT returns from the test early, so later writes are not
    // blocked.
    const auto removeHook = qScopeGuard([] { platform::setSettingsWriteHook(nullptr); });
    d.setValue(QStringLiteral("first"), 1);
    QCoreApplication::processEvents();
    // Waits until the write has started and is held in the hook, so the reads and changes below
    // overlap it.
    writing.acquire();
    EXPECT_EQ(d.integer(QStringLiteral("first")), 1);
    EXPECT_EQ(d.integer(QStringLiteral("before")), 1);
    d.setValue(QStringLiteral("second"), 2);
    d.removeValue(QStringLiteral("before"));
    EXPECT_EQ(d.integer(QStringLiteral("second")), 2);
    EXPECT_FALSE(d.hasStoredValue(QStringLiteral("before")));
    letGo.release(2);  // this write and the one the later changes ask for
    d.synchronize();
    const platform::UserDefaults reopened(path);
    // "before", which was removed while the stalled write ran, is absent from the reopened file.
    EXPECT_EQ(reopened.storedKeys(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(reopened.integer(QStringLiteral("second")), 2);
}

TEST_F(UserDefaultsTest, KeysWithSlashesAreGroupsAndRemovingAGroupRemovesItsKeys) {
    const QString path = tempPath() + QStringLiteral("/conf/groups.conf");
    {
        platform::UserDefaults d(path);
        d.setValue(QStringLiteral("window/frame"), QStringLiteral("0 0 10 10"));
        // The doubled and trailing slashes collapse, so this stores the key window/split.
        d.setValue(QStringLiteral("window//split/"), 3);
        d.setValue(QStringLiteral("windows"), true);
        // A leading slash is ignored on read as well.
        EXPECT_EQ(d.integer(QStringLiteral("/window/split")), 3);
        d.synchronize();
        EXPECT_EQ(d.storedKeys(), (QStringList{QStringLiteral("window/frame"), QStringLiteral("window/split"),
                                               QStringLiteral("windows")}));
        // Removing the group removes window/frame and window/split. "windows" only shares the
        // prefix without a slash, so it stays.
        d.removeValue(QStringLiteral("window"));
        EXPECT_EQ(d.storedKeys(), QStringList{QStringLiteral("windows")});
    }
    const platform::UserDefaults reopened(path);
    EXPECT_EQ(reopened.storedKeys(), QStringList{QStringLiteral("windows")});
}

TEST_F(UserDefaultsTest, EachChangeIsSignalledWithTheEffectiveValue) {
    platform::UserDefaults d(tempPath() + QStringLiteral("/conf/signals.conf"));
    d.registerDefaults({{QStringLiteral("logLevel2"), 3}});
    // The spy's second argument is the value that reads now return, not the value that was passed
    // in.
    QSignalSpy spy(&d, &platform::UserDefaults::valueChanged);
    d.setValue(QStringLiteral("logLevel2"), 4);
    d.removeValue(QStringLiteral("logLevel2"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 4);
    // After the removal, the signal carries the registered default of 3.
    EXPECT_EQ(spy.at(1).at(1).toInt(), 3);
}

// Collects the messages logged while it lives, from any thread.
class LoggedMessages {
public:
    // Only one instance may live at a time, because the static handler writes through s_current.
    LoggedMessages() {
        s_current = this;
        // Keeps the handler that was installed before, so it can be put back when this instance is
        // destroyed.
        m_previous = qInstallMessageHandler(&LoggedMessages::record);
    }
    ~LoggedMessages() {
        // Puts the previous handler back before s_current is cleared, so record never runs with a
        // null s_current.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList texts() const {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
        // The handler may run on the thread that writes the file, so the list is guarded by the
        // mutex.
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_texts << text;
    }
    static inline LoggedMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_texts;
};

// Sets the local time zone for the test's length.
class LocalZone {
public:
    explicit LocalZone(const char* zone) { set(zone); }
    ~LocalZone() { set("Europe/Berlin"); }
    // Calls tzset after changing TZ so that local time conversions pick up the new zone.
    void set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
};

// A test parameter. Its name labels the instance and is what PrintTo prints.
struct StoredDate {
    const char* name;
    QDateTime date;
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const StoredDate& date, std::ostream* out) {
    *out << date.name;
}

class StoredDatesTest : public UserDefaultsTest, public ::testing::WithParamInterface<StoredDate> {};

// Kept as a tab keeps its view options: in a map in a list, and on its own. Written in one zone and read
// in another, it is the same instant, and nothing is logged.
TEST_P(StoredDatesTest, ADateReadsBackAsTheSameInstantInAnotherZone) {
    const QString path = tempPath() + QStringLiteral("/conf/dates.conf");
    LocalZone zone("Europe/Berlin");
    const QDateTime date = GetParam().date;
    // Dates are compared as milliseconds since the epoch, so the zone they come back in does not
    // matter.
    const qint64 instant = date.toMSecsSinceEpoch();
    const QVariantList tabs{
        QVariantMap{{QStringLiteral("viewOptions"), QVariantMap{{QStringLiteral("cutoff"), date}}}}};
    // Installed before the first store opens, so messages from its writes are caught too.
    LoggedMessages logged;
    {
        platform::UserDefaults d(path);
        d.setValue(QStringLiteral("tabs"), tabs);
        d.setValue(QStringLiteral("cutoff"), date);
        EXPECT_EQ(d.value(QStringLiteral("cutoff")).toDateTime().toMSecsSinceEpoch(), instant)
            << "before writing";
    }

    // The zone is switched before reopening, so local times are read under a different offset than
    // the one used for writing.
    zone.set("Asia/Tokyo");
    platform::UserDefaults d(path);
    const QVariant nested = d.value(QStringLiteral("tabs"))
                                .toList()
                                .value(0)
                                .toMap()
                                .value(QStringLiteral("viewOptions"))
                                .toMap()
                                .value(QStringLiteral("cutoff"));
    EXPECT_EQ(nested.toDateTime().toMSecsSinceEpoch(), instant);
    EXPECT_EQ(d.value(QStringLiteral("cutoff")).toDateTime().toMSecsSinceEpoch(), instant);
    // Registering a date default converts the stored value to a date. It must still give the same
    // instant.
    d.registerDefaults({{QStringLiteral("cutoff"), QDateTime()}});
    EXPECT_EQ(d.value(QStringLiteral("cutoff")).toDateTime().toMSecsSinceEpoch(), instant)
        << "as a registered date";
    // On failure, the logged messages are printed as the failure text.
    EXPECT_TRUE(logged.texts().isEmpty()) << logged.texts().join(QLatin1Char('\n')).toStdString();
}

// Covers a local time, a time in a named zone and a UTC time. The lambda names each instance after
// its name field.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoredDatesTest,
    ::testing::Values(StoredDate{"LocalTime", QDateTime(QDate(2026, 3, 29), QTime(0, 0))},
                      StoredDate{"InAZone", QDateTime(QDate(2026, 11, 1), QTime(1, 30),
                                                      QTimeZone(QByteArrayLiteral("America/New_York")))},
                      StoredDate{"Utc", QDateTime(QDate(2026, 12, 13), QTime(7, 55, 30, 250), Qt::UTC)}),
    [](const ::testing::TestParamInfo<StoredDate>& info) { return std::string(info.param.name); });

// Earlier builds let QSettings keep a date as a binary variant: such a date still reads, as local time.
TEST_F(UserDefaultsTest, ADateWrittenInTheEarlierFormStillReads) {
    const QString path = tempPath() + QStringLiteral("/conf/earlier.conf");
    const QDateTime date(QDate(2026, 3, 29), QTime(0, 0));
    {
        // Writes with QSettings directly, so the date is stored in QSettings' own form instead of
        // the form UserDefaults writes.
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue(QStringLiteral("tabs"), QVariantList{QVariantMap{{QStringLiteral("cutoff"), date}}});
    }
    platform::UserDefaults d(path);
    EXPECT_EQ(d.value(QStringLiteral("tabs"))
                  .toList()
                  .value(0)
                  .toMap()
                  .value(QStringLiteral("cutoff"))
                  .toDateTime(),
              date);
}

}  // namespace
