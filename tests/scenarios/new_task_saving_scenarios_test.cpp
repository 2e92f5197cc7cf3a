// A task made by New Task is saved as it is made, untitled or not: what the store holds before a quit
// is what the next start finds.
#include "app/gui/group_tab_control.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "model/managed_object_context.h"
#include "model/tag.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/test_environment.h"

#include <QTest>

#include <cctype>
#include <ostream>

namespace scenario {
namespace {

void seedErrandsAtHome(LibrarySeed& seed) {
    TDGroup* errands = seed.list(QStringLiteral("Errands"));
    TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
    stamps->addTags({seed.tag(QStringLiteral("@home"))});
    TDTask* letter = seed.task(errands, QStringLiteral("Post the letter"));
    letter->addTags({seed.tag(QStringLiteral("@office"))});
}

// Each task as "list: title", in the store's order.
QStringList describe(const StoredLibrary& stored) {
    QStringList tasks;
    for (const StoredTask& task : stored.tasks) tasks << task.list + QStringLiteral(": ") + task.title;
    return tasks;
}

struct NewTaskPlace {
    const char* group;  // where the empty area is double-clicked
    const char* list;   // the list the new task is filed in
    const char* title;  // the untitled task's title: the token of the tag it is made in
};

void PrintTo(const NewTaskPlace& place, std::ostream* out) {
    *out << place.group;
}

class NewTaskSavingScenario : public ScenarioTest, public ::testing::WithParamInterface<NewTaskPlace> {
protected:
    // As a person who pauses: the edit has ended and whatever was scheduled to be saved is saved.
    StoredLibrary storedOnceSettled() {
        TDLibraryManager& manager = ordello().manager();
        manager.managedObjectContext()->processPendingChanges();
        settle();
        EXPECT_TRUE(testsupport::spinUntil([&] { return !manager.isSaveScheduled(); }));
        settle();
        return storedLibrary();
    }
};

// A double click on the outline's empty area makes an untitled task; the edit of its title ends by a
// click on the tab bar and a go-to, not by Return. The store holds the task before the quit, and the
// quit and the next start add nothing.
TEST_P(NewTaskSavingScenario, TheNextStartHasTheTasksStoredBeforeTheQuit) {
    const NewTaskPlace& place = GetParam();
    seedLibrary(seedErrandsAtHome);
    launch();
    chooseGroupFromKeyboard(QString::fromLatin1(place.group));
    press(Qt::Key_C, Qt::ControlModifier);
    doubleClickEmptyArea();
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    TDGroupTabControl& tabs = window().tabControl();
    QTest::mouseClick(&tabs, Qt::LeftButton, Qt::NoModifier, tabs.tabRect(0).center().toPoint());
    settle();
    chooseGroupFromKeyboard(QStringLiteral("@home"));
    press(Qt::Key_Escape);

    const QStringList beforeQuit = describe(storedOnceSettled());
    const QString title = QString::fromLatin1(place.title);
    EXPECT_TRUE(beforeQuit.contains(QString::fromLatin1(place.list) + QStringLiteral(": ") + title))
        << "the new task is not in the store: " << beforeQuit.join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(describe(storedLibrary()), beforeQuit);

    launch();
    chooseGroupFromKeyboard(QString::fromLatin1(place.group));
    EXPECT_TRUE(shownTasks().contains(title));
    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(describe(storedLibrary()), beforeQuit);
}

INSTANTIATE_TEST_SUITE_P(Places, NewTaskSavingScenario,
                         ::testing::Values(NewTaskPlace{"Errands", "Errands", ""},
                                           NewTaskPlace{"Inbox", "Inbox", ""},
                                           NewTaskPlace{"@office", "Inbox", " @office"}),
                         [](const ::testing::TestParamInfo<NewTaskPlace>& info) {
                             std::string name;
                             for (const char* c = info.param.group; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace scenario
