#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/script_bus_values.h"
#include "auxiliary/gui/scripting_bus.h"
#include "auxiliary/scripting_objects.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/desktop/bus/instance_service.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/test_environment.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>

namespace scenario {
namespace {

QString pathOf(const TDLibraryObject* object) {
    return scriptbus::pathOf(object).path();
}

// The running Ordello's scripting objects served on a bus of the test's own, and a script's connection
// to them.
class ScriptOnBus {
public:
    explicit ScriptOnBus(TDScriptingHost& host) : m_service(m_bus.connect(QStringLiteral("ordello"))) {
        if (!m_bus.isRunning() || m_service.claim({}) != platform::InstanceService::Claim::Owned) return;
        m_scripting = std::make_unique<TDScriptingBus>(host, m_service);
        m_script = m_bus.connect(QStringLiteral("script"));
    }

    bool isServed() const { return m_scripting && m_scripting->isServed(); }

    QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(platform::InstanceService::ServiceName, path, interface, member);
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(m_script.asyncCall(message));
        EXPECT_TRUE(testsupport::spinUntil([&watcher] { return watcher.isFinished(); }));
        return watcher.reply();
    }

    // The titles of the tasks a call answers, in its order.
    QStringList taskTitles(TDLibrary& library, const QString& path, const QString& interface,
                           const QString& member) {
        const QDBusMessage reply = call(path, interface, member);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QList<QDBusObjectPath> paths;
        if (!reply.arguments().isEmpty()) qvariant_cast<QDBusArgument>(reply.arguments().first()) >> paths;
        QStringList titles;
        for (const QDBusObjectPath& task : std::as_const(paths))
            if (const TDTask* found = library.taskWithUID(task.path().section(QLatin1Char('/'), -1)))
                titles.append(found->title());
        return titles;
    }

private:
    testsupport::PrivateBus m_bus;
    platform::InstanceService m_service;
    std::unique_ptr<TDScriptingBus> m_scripting;
    QDBusConnection m_script{QString()};
};

class ScriptGroupScenario : public ScenarioTest {
protected:
    void TearDown() override {
        ScenarioTest::TearDown();
        platform::CalendarStore::setDefaultStore(nullptr);
    }

    // The desktop's calendar folder, in the settings, with one calendar.
    platform::Calendar useCalendarFolder(const QString& title) {
        const QString root = QDir(tempPath()).filePath(QStringLiteral("Calendars"));
        EXPECT_TRUE(QDir().mkpath(root));
        defaults().setValue(QStringLiteral("calendarStoreRootPath"), root);
        calendars = std::make_unique<platform::CalendarStore>(root);
        platform::CalendarStore::setDefaultStore(calendars.get());
        const Result<platform::Calendar> made = calendars->createCalendar(title);
        EXPECT_TRUE(made.ok());
        return made.ok() ? *made : platform::Calendar();
    }

    // Starts Ordello showing the list "Home", synced with a calendar of the title: six open tasks and
    // one completed.
    platform::Calendar launchShowingHomeSyncedWith(const QString& calendarTitle) {
        const platform::Calendar calendar = useCalendarFolder(calendarTitle);
        seedLibrary([&](LibrarySeed& seed) {
            TDGroup* home = seed.list(QStringLiteral("Home"));
            for (int index = 1; index <= 6; ++index) seed.task(home, QStringLiteral("Open %1").arg(index));
            seed.task(home, QStringLiteral("Done"))->setCompleted(true);
            TDCalendarStoreSyncSettings settings = seed.library().calendarStoreSyncSettings();
            settings.setSyncingEnabled(true, home->uid(), calendar);
            settings.setSyncingEnabled(true);
            seed.manager().saveOptionsDictionary();
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Home"));
        return calendar;
    }

    // Another program renames half of the calendar's tasks and completes or reopens them (the even ones
    // in even rounds, the odd ones in odd rounds); answers how many tasks the calendar held.
    qsizetype editHalfAsAnotherProgram(const platform::Calendar& calendar, int round) {
        platform::CalendarStore otherProgram(calendars->rootPath());
        Result<QList<platform::CalendarTask>> written = otherProgram.tasksInCalendar(calendar);
        EXPECT_TRUE(written.ok());
        if (!written) return 0;
        for (qsizetype index = round % 2; index < written->size(); index += 2) {
            platform::CalendarTask task = written->at(index);
            task.setTitle(task.title() + QStringLiteral("+"));
            task.setCompletedDate(task.completedDate().isValid() ? QDateTime()
                                                                 : QDateTime::currentDateTime());
            EXPECT_TRUE(otherProgram.saveTask(task).ok());
        }
        return written->size();
    }

    TDGroup* listNamed(const QString& title) {
        for (TDGroup* group : runningLibrary().allLists())
            if (group->title() == title) return group;
        return nullptr;
    }

    std::unique_ptr<platform::CalendarStore> calendars;
};

// A script sets the selected group to the list already shown, while the list's first calendar pass
// runs and after it: the outline keeps showing the list's tasks each time.
TEST_F(ScriptGroupScenario, TheShownCalendarListChosenAgainByAScriptKeepsShowingItsTasks) {
    launchShowingHomeSyncedWith(QStringLiteral("Chores"));
    const QStringList tasks{QStringLiteral("Open 1"), QStringLiteral("Open 2"), QStringLiteral("Open 3"),
                            QStringLiteral("Open 4"), QStringLiteral("Open 5"), QStringLiteral("Open 6"),
                            QStringLiteral("Done")};
    ASSERT_EQ(shownTasks(), tasks);
    TDGroup* home = listNamed(QStringLiteral("Home"));
    ASSERT_TRUE(home);

    // What the bus's SelectedGroup property calls.
    TDScriptingObjects objects(ordello().scriptingHost());
    for (const bool passDone : {false, true}) {
        SCOPED_TRACE(passDone ? "after the pass" : "during the pass");
        if (passDone) ordello().calendarSync().waitUntilIdle();
        ASSERT_TRUE(objects.setSelectedGroup(home).ok());
        settle();
        EXPECT_EQ(shownGroup(), QStringLiteral("Home"));
        EXPECT_EQ(shownTasks(), tasks);
    }
    ordello().calendarSync().waitUntilIdle();
    settle();
    EXPECT_EQ(shownTasks(), tasks);
    screenshot(QStringLiteral("scenario_script_chooses_shown_calendar_list"));
}

// The titles of the tasks a script reads from a list.
QStringList titlesOf(const QList<TDTask*>& tasks) {
    QStringList titles;
    for (const TDTask* task : tasks) titles.append(task->title());
    return titles;
}

// Another program renames and completes or reopens half of the calendar's tasks each round; the pass
// that takes the changes in is the one where a script chooses the shown list, at each of its steps on
// the main thread. The outline shows what the script reads from the list, the changes included, and so
// it does after the person clicks away and back.
TEST_F(ScriptGroupScenario, TheShownCalendarListChosenAgainWhileAPassWritesItsTasksShowsThem) {
    const platform::Calendar chores = launchShowingHomeSyncedWith(QStringLiteral("Chores"));
    TDGroup* home = listNamed(QStringLiteral("Home"));
    ASSERT_TRUE(home);
    TDCalendarStoreSyncManager& sync = ordello().calendarSync();
    sync.waitUntilIdle();
    settle();

    TDScriptingObjects objects(ordello().scriptingHost());
    int stepsChoosing = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(editHalfAsAnotherProgram(chores, round), 7);
        sync.setPassObserver([&](TDCalendarStoreSyncManager::PassStep, const QString&) {
            ++stepsChoosing;
            EXPECT_TRUE(objects.setSelectedGroup(home).ok());
            EXPECT_EQ(objects.tasks(home).size(), 7);
        });
        sync.startSync();
        sync.waitUntilIdle();
        sync.setPassObserver({});
        settle();
        ASSERT_TRUE(objects.setSelectedGroup(home).ok());
        settle();
        const QStringList listed = titlesOf(objects.tasks(home));
        EXPECT_EQ(listed.filter(QStringLiteral("+")).size(), round == 0 ? 4 : 7);
        EXPECT_EQ(shownTasks(), listed);
    }
    EXPECT_GE(stepsChoosing, 3);
    const QStringList listed = titlesOf(objects.tasks(home));
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    chooseGroupFromKeyboard(QStringLiteral("Home"));
    EXPECT_EQ(shownTasks(), listed);
    screenshot(QStringLiteral("scenario_script_chooses_calendar_list_during_pass"));
}

// A script on the bus sets SelectedGroup to the shown calendar-synced list and lists its tasks, over and
// over while the pass that takes another program's changes in runs on its own: the outline shows what
// the bus lists.
TEST_F(ScriptGroupScenario, TheShownCalendarListChosenAgainOverTheBusShowsWhatTheBusLists) {
    const platform::Calendar chores = launchShowingHomeSyncedWith(QStringLiteral("Chores"));
    TDGroup* home = listNamed(QStringLiteral("Home"));
    ASSERT_TRUE(home);

    ScriptOnBus script(ordello().scriptingHost());
    ASSERT_TRUE(script.isServed());
    const auto listed = [&] {
        return script.taskTitles(runningLibrary(), pathOf(home), scriptbus::kGroupInterface,
                                 QStringLiteral("Tasks"));
    };

    TDCalendarStoreSyncManager& sync = ordello().calendarSync();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            ASSERT_GT(editHalfAsAnotherProgram(chores, round), 0);
            sync.startSync();
        }
        for (int again = 0; again < 5; ++again) {
            const QDBusMessage reply = script.call(
                platform::InstanceService::ObjectPath, scriptbus::kPropertiesInterface, QStringLiteral("Set"),
                {scriptbus::kApplicationInterface, QStringLiteral("SelectedGroup"),
                 QVariant::fromValue(QDBusVariant(QVariant::fromValue(scriptbus::pathOf(home))))});
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            const QStringList tasks = listed();
            EXPECT_EQ(tasks.size(), 7);
            EXPECT_EQ(shownTasks(), tasks);
        }
        sync.waitUntilIdle();
        settle();
        EXPECT_EQ(shownTasks(), listed());
    }
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    chooseGroupFromKeyboard(QStringLiteral("Home"));
    EXPECT_EQ(shownTasks(), listed());
}

// The shown calendar list, chosen again by a script, with rows the tree no longer shows though the
// outline holds them (every task row hidden, one selected): the keys typed into the empty-looking list
// change none of its tasks, and Return makes a task where it is seen.
TEST_F(ScriptGroupScenario, KeysTypedIntoAShownListWhoseRowsAreNotSeenLeaveItsTasksAlone) {
    launchShowingHomeSyncedWith(QStringLiteral("Chores"));
    TDGroup* home = listNamed(QStringLiteral("Home"));
    ASSERT_TRUE(home);
    ordello().calendarSync().waitUntilIdle();
    TDScriptingObjects objects(ordello().scriptingHost());
    ASSERT_TRUE(objects.setSelectedGroup(home).ok());
    settle();
    click(QStringLiteral("Open 3"));
    const QStringList listed = titlesOf(objects.tasks(home));

    const TDTaskTreeModel& rows = outline().treeModel();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.index(row, 0).data(TDTaskTreeModel::ItemKindRole).toInt() == int(TDTaskRowItem::Kind::Task))
            outline().setRowHidden(row, {}, true);
    settle();
    ASSERT_EQ(shownTasks(), QStringList());
    screenshot(QStringLiteral("scenario_keys_into_unseen_rows"));

    const std::pair<int, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_W, Qt::NoModifier},
        {Qt::Key_S, Qt::NoModifier},      {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys) press(key, modifiers);
    press(Qt::Key_Return);
    type(QStringLiteral("Seen"));
    press(Qt::Key_Return);
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Seen")});
    waitForSave();

    const StoredLibrary stored = storedLibrary();
    QStringList kept = stored.titlesIn(QStringLiteral("Home"));
    EXPECT_EQ(kept.removeAll(QStringLiteral("Seen")), 1);
    EXPECT_EQ(kept, listed) << "in the order the script lists";
    for (const QString& title : listed) {
        const std::optional<StoredTask> task = stored.task(title);
        ASSERT_TRUE(task) << title.toStdString();
        EXPECT_EQ(task->status, title == QStringLiteral("Done") ? QStringLiteral("C") : QString())
            << title.toStdString();
        EXPECT_TRUE(task->parent.isEmpty()) << title.toStdString();
    }
    EXPECT_EQ(stored.task(QStringLiteral("Seen")).value_or(StoredTask()).parent, QString());
}

// The list shown in a tab the person left and came back to, then rearranged: a script choosing that list
// again leaves the outline as the person arranged it.
TEST_F(ScriptGroupScenario, TheShownListChosenAgainByAScriptKeepsItsArrangementInAReturnedTab) {
    seedLibrary([&](LibrarySeed& seed) {
        TDGroup* home = seed.list(QStringLiteral("Home"));
        for (int index = 1; index <= 3; ++index) seed.task(home, QStringLiteral("Open %1").arg(index));
        seed.list(QStringLiteral("Garden"));
    });
    launch();
    clickGroup(QStringLiteral("Home"));
    chooseMenuItem(QStringLiteral("Sort By"), QStringLiteral("Priority"));
    const QStringList byPriority = shownRows();
    clickGroup(QStringLiteral("Garden"), Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Home"));
    ASSERT_EQ(shownRows(), byPriority) << "the tab brings its own arrangement back";
    chooseMenuItem(QStringLiteral("Sort By"), QStringLiteral("Manual Order"));
    const QStringList arranged = shownRows();
    ASSERT_NE(arranged, byPriority);
    TDGroup* home = listNamed(QStringLiteral("Home"));
    ASSERT_TRUE(home);

    TDScriptingObjects objects(ordello().scriptingHost());
    ASSERT_TRUE(objects.setSelectedGroup(home).ok());
    settle();
    EXPECT_EQ(shownRows(), arranged);
    // Away and back, each tab shows what it showed when it was left.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Garden"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shownRows(), arranged);
}

// A person sorts a list and filters it by title, then filters a smart folder: a script reads their
// tasks, and a task's subtasks, as the library keeps them, every one in its stored order.
TEST_F(ScriptGroupScenario, AScriptReadsEveryTaskOfAGroupWhateverTheWindowFiltersOrSorts) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* trip = seed.list(QStringLiteral("Trip"));
        seed.task(trip, QStringLiteral("Rent car"))->setPriority(5);
        seed.task(trip, QStringLiteral("Book ferry"))->setPriority(9);
        TDTask* pack = seed.task(trip, QStringLiteral("Pack"));
        pack->setPriority(1);
        seed.task(trip, QStringLiteral("Passport"), pack);
        seed.task(trip, QStringLiteral("Tickets"), pack);
        seed.smartFolder(QStringLiteral("Bookings"), QStringLiteral("e"));
    });
    launch();
    ScriptOnBus script(ordello().scriptingHost());
    ASSERT_TRUE(script.isServed());
    TDGroup* trip = listNamed(QStringLiteral("Trip"));
    ASSERT_TRUE(trip);
    TDTask* pack = nullptr;
    for (TDTask* task : trip->tasks())
        if (task->title() == QStringLiteral("Pack")) pack = task;
    ASSERT_TRUE(pack);
    TDGroup* bookings = nullptr;
    for (TDGroup* group : runningLibrary().foldersGroup()->subgroups())
        if (group->title() == QStringLiteral("Bookings")) bookings = group;
    ASSERT_TRUE(bookings);

    const QStringList tripAsStored{QStringLiteral("Rent car"), QStringLiteral("Book ferry"),
                                   QStringLiteral("Pack")};
    const auto expectTheTripAsStored = [&] {
        EXPECT_EQ(script.taskTitles(runningLibrary(), pathOf(trip), scriptbus::kGroupInterface,
                                    QStringLiteral("Tasks")),
                  tripAsStored);
        EXPECT_EQ(script.taskTitles(runningLibrary(), pathOf(pack), scriptbus::kTaskInterface,
                                    QStringLiteral("Subtasks")),
                  (QStringList{QStringLiteral("Passport"), QStringLiteral("Tickets")}));
    };

    chooseGroupFromKeyboard(QStringLiteral("Trip"));
    chooseMenuItem(QStringLiteral("Sort By"), QStringLiteral("Priority"));
    settle();
    QStringList topRows = shownTasks();
    topRows.removeIf([](const QString& row) { return row.startsWith(QLatin1Char(' ')); });
    ASSERT_EQ(topRows.size(), 3);
    ASSERT_NE(topRows, tripAsStored);
    {
        SCOPED_TRACE("sorted by priority");
        expectTheTripAsStored();
    }

    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    type(QStringLiteral("Passport"));
    settle();
    ASSERT_EQ(shownTasks(), (QStringList{QStringLiteral("Pack"), QStringLiteral("  Passport")}));
    {
        SCOPED_TRACE("filtered by title");
        expectTheTripAsStored();
    }
    screenshot(QStringLiteral("scenario_script_reads_filtered_list"));

    chooseGroupFromKeyboard(QStringLiteral("Bookings"));
    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    type(QStringLiteral("ferry"));
    settle();
    ASSERT_EQ(shownTasks(), QStringList{QStringLiteral("Book ferry")});
    // Tasks of different lists may share a place in their own lists: the order between them is none.
    QStringList matches = script.taskTitles(runningLibrary(), pathOf(bookings), scriptbus::kGroupInterface,
                                            QStringLiteral("Tasks"));
    matches.sort();
    EXPECT_EQ(matches, (QStringList{QStringLiteral("Book ferry"), QStringLiteral("Rent car"),
                                    QStringLiteral("Tickets")}));
}

// A person sorts a list by priority and filters it by title; a script makes a task at index 1 and moves
// another to index 0 over the bus: they stand there in the order the script reads back, and the window,
// put back to its manual order, shows them there too.
TEST_F(ScriptGroupScenario, AScriptMakesAndMovesTasksAtTheIndexItReadsWhateverTheWindowFiltersOrSorts) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* trip = seed.list(QStringLiteral("Trip"));
        seed.task(trip, QStringLiteral("Rent car"))->setPriority(5);
        seed.task(trip, QStringLiteral("Book ferry"))->setPriority(9);
        seed.task(trip, QStringLiteral("Pack"))->setPriority(1);
        seed.task(trip, QStringLiteral("Water"))->setPriority(3);
    });
    launch();
    ScriptOnBus script(ordello().scriptingHost());
    ASSERT_TRUE(script.isServed());
    TDGroup* trip = listNamed(QStringLiteral("Trip"));
    ASSERT_TRUE(trip);
    const auto readTrip = [&] {
        return script.taskTitles(runningLibrary(), pathOf(trip), scriptbus::kGroupInterface,
                                 QStringLiteral("Tasks"));
    };
    ASSERT_EQ(readTrip(), (QStringList{QStringLiteral("Rent car"), QStringLiteral("Book ferry"),
                                       QStringLiteral("Pack"), QStringLiteral("Water")}));

    chooseGroupFromKeyboard(QStringLiteral("Trip"));
    chooseMenuItem(QStringLiteral("Sort By"), QStringLiteral("Priority"));
    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    type(QStringLiteral("r"));
    settle();
    const QStringList sortedAndFiltered = shownTasks();
    ASSERT_EQ(sortedAndFiltered.size(), 3);
    ASSERT_FALSE(sortedAndFiltered.contains(QStringLiteral("Pack")));
    ASSERT_NE(sortedAndFiltered.first(), QStringLiteral("Rent car"));

    const QDBusMessage made =
        script.call(pathOf(trip), scriptbus::kGroupInterface, QStringLiteral("MakeTask"),
                    {QVariantMap{{QStringLiteral("Title"), QStringLiteral("Sunscreen")}}, 1});
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    TDTask* water = nullptr;
    for (TDTask* task : trip->tasks())
        if (task->title() == QStringLiteral("Water")) water = task;
    ASSERT_TRUE(water);
    const QDBusMessage moved = script.call(pathOf(water), scriptbus::kTaskInterface, QStringLiteral("Move"),
                                           {QVariant::fromValue(scriptbus::pathOf(trip)), 0});
    ASSERT_EQ(moved.type(), QDBusMessage::ReplyMessage) << moved.errorMessage().toStdString();

    const QStringList stored{QStringLiteral("Water"), QStringLiteral("Rent car"), QStringLiteral("Sunscreen"),
                             QStringLiteral("Book ferry"), QStringLiteral("Pack")};
    EXPECT_EQ(readTrip(), stored);
    screenshot(QStringLiteral("scenario_script_makes_and_moves_in_filtered_list"));
    chooseMenuItem(QStringLiteral("Sort By"), QStringLiteral("Manual Order"));
    settle();
    QStringList shownInStoredOrder = stored;
    shownInStoredOrder.removeAll(QStringLiteral("Pack"));
    EXPECT_EQ(shownTasks(), shownInStoredOrder) << "the title filter still hides Pack";
}

}  // namespace
}  // namespace scenario
