// A title being typed when something other than the person's own keys ends its editing (a script's
// choice of list, a link, another window showing a task): what was typed is stored, and the keys typed
// on before a pause act on nothing. A script's save ends nothing: it stores what is typed so far.

#include "app/gui/ordello_composition.h"
#include "auxiliary/scripting_host.h"
#include "auxiliary/scripting_objects.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <QTest>

#include <functional>

namespace scenario {
namespace {

class OutsideEditingEndScenario : public ScenarioTest {
protected:
    TDGroup* listNamed(const QString& title) const {
        for (TDGroup* group : runningLibrary().allLists())
            if (group->title() == title) return group;
        return nullptr;
    }
    TDTask* taskTitled(const QString& title) const {
        for (TDTask* task : runningLibrary().allTasks())
            if (task->title() == title) return task;
        return nullptr;
    }
};

TEST_F(OutsideEditingEndScenario, KeysTypedOnAfterAnEndNotThePersonsActOnNothing) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Water plants"));
        seed.task(seed.list(QStringLiteral("Work")), QStringLiteral("Report"));
    });
    launch();
    TDScriptingObjects objects(ordello().scriptingHost());
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"the bus's SelectedGroup",
         [&] { EXPECT_TRUE(objects.setSelectedGroup(listNamed(QStringLiteral("Work"))).ok()); }},
        {"a link to a list", [&] { objects.host().revealObject(listNamed(QStringLiteral("Work"))); }},
        {"a link to a task, or Show Task",
         [&] { objects.host().revealObject(taskTitled(QStringLiteral("Report"))); }},
    };
    QString title = QStringLiteral("Buy stamps");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        click(title);
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
        press(Qt::Key_End);
        type(QStringLiteral(" and more"));
        title += QStringLiteral(" and more");

        test.end();
        settle();
        ASSERT_FALSE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << "the editing went on";
        // Aimed at the title: Space would complete a task, w and s move one, Return make one.
        type(QStringLiteral(" sw today"));
        press(Qt::Key_Return);
        type(QStringLiteral("x"));
        press(Qt::Key_Return);
        waitForSave();
        screenshot(QStringLiteral("scenario_outside_editing_end"));

        const StoredLibrary stored = storedLibrary();
        EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
                  (QStringList{title, QStringLiteral("Water plants")}));
        EXPECT_EQ(stored.titlesIn(QStringLiteral("Work")), QStringList{QStringLiteral("Report")});
        EXPECT_EQ(stored.tasks.size(), 3) << "a key typed on made a task";
        for (const StoredTask& task : stored.tasks)
            EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed";
        // A second's pause opens the gate for the next case.
        QTest::qWait(1100);
    }
}

// A script saves while the person types a title: what is typed so far is in the store, the editor stays
// open with its caret, and every key typed on lands in the title.
TEST_F(OutsideEditingEndScenario, AScriptsSaveStoresTheTitleSoFarAndTheTypingGoesOn) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Water plants"));
    });
    launch();
    TDScriptingObjects objects(ordello().scriptingHost());
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    press(Qt::Key_E, Qt::ControlModifier);
    press(Qt::Key_End);
    type(QStringLiteral(" and balloo"));

    EXPECT_TRUE(objects.save().ok());
    settle();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy stamps and balloo"), QStringLiteral("Water plants")}));
    ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << "the save ended the editing";
    type(QStringLiteral("ns"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy stamps and balloons"), QStringLiteral("Water plants")}));
}

}  // namespace
}  // namespace scenario
