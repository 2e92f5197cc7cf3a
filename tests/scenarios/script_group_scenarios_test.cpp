#include "app/gui/ordello_composition.h"
#include "auxiliary/scripting_objects.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_store.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "tests/scenarios/scenario_test.h"

#include <QDir>

namespace scenario {
namespace {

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

    std::unique_ptr<platform::CalendarStore> calendars;
};

// A script sets the selected group to the list already shown, while the list's first calendar pass
// runs and after it: the outline keeps showing the list's tasks each time.
TEST_F(ScriptGroupScenario, TheShownCalendarListChosenAgainByAScriptKeepsShowingItsTasks) {
    const platform::Calendar chores = useCalendarFolder(QStringLiteral("Chores"));
    seedLibrary([&](LibrarySeed& seed) {
        TDGroup* home = seed.list(QStringLiteral("Home"));
        for (int index = 1; index <= 6; ++index) seed.task(home, QStringLiteral("Open %1").arg(index));
        seed.task(home, QStringLiteral("Done"))->setCompleted(true);
        TDCalendarStoreSyncSettings settings = seed.library().calendarStoreSyncSettings();
        settings.setSyncingEnabled(true, home->uid(), chores);
        settings.setSyncingEnabled(true);
        seed.manager().saveOptionsDictionary();
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Home"));
    const QStringList tasks{QStringLiteral("Open 1"), QStringLiteral("Open 2"), QStringLiteral("Open 3"),
                            QStringLiteral("Open 4"), QStringLiteral("Open 5"), QStringLiteral("Open 6"),
                            QStringLiteral("Done")};
    ASSERT_EQ(shownTasks(), tasks);
    TDGroup* home = nullptr;
    for (TDGroup* group : runningLibrary().allLists())
        if (group->title() == QStringLiteral("Home")) home = group;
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

}  // namespace
}  // namespace scenario
