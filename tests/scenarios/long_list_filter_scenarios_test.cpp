// Filter by Title over a list of ten thousand tasks, typed at a person's pace: each key reaches the field,
// and the rows shown are the tasks whose titles hold what was typed. How fast each key is answered is
// measured by bench/title_filter_bench.cpp.
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "tests/scenarios/scenario_test.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace scenario {
namespace {

constexpr int kTasks = 10000;
// A person typing briskly.
constexpr int kKeyInterval = 120;

QString numberedTitle(int number) {
    return QStringLiteral("Task %1").arg(number, 5, 10, QLatin1Char('0'));
}

qsizetype tasksHolding(const QString& text) {
    qsizetype count = 0;
    for (int number = 0; number < kTasks; ++number) count += numberedTitle(number).contains(text);
    return count;
}

class LongListFilterScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        testsModels = false;
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* list = seed.list(QStringLiteral("Numbered"));
            QList<platform::ManagedObject*> tasks;
            for (int number = 0; number < kTasks; ++number) {
                TDTask* task = seed.library().createOrphanTask();
                task->setTitle(numberedTitle(number));
                tasks << task;
            }
            ASSERT_TRUE(list->orderedTasks()->insertObjects(tasks, 0).ok());
        });
    }

    // The key sent to the widget with the keyboard, and the event loop let turn once after it, as the
    // window does before the person's next key.
    void pressAndLetTheLoopTurn(int key) {
        QTest::keyClick(focusedWidget(), Qt::Key(key));
        bool turned = false;
        QTimer::singleShot(0, focusedWidget(), [&turned] { turned = true; });
        EXPECT_TRUE(testsupport::spinUntil([&turned] { return turned; })) << "the event loop never turned";
    }
};

TEST_F(LongListFilterScenario, EveryKeyReachesTheFieldAndTheRowsShownAreTheMatch) {
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Numbered"));
    ASSERT_EQ(outline().numberOfRealRows(), kTasks);
    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    auto* field = qobject_cast<QLineEdit*>(focusedWidget());
    ASSERT_NE(field, nullptr) << focusedWidgetName().toStdString();

    const QString typed = QStringLiteral("09999");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::qWait(kKeyInterval);
        const QString expected = typed.left(i + 1);
        pressAndLetTheLoopTurn(Qt::Key_0 + typed.at(i).digitValue());
        EXPECT_EQ(field->text(), expected);
        EXPECT_EQ(outline().numberOfRealRows(), tasksHolding(expected)) << expected.toStdString();
    }
    EXPECT_EQ(shownTasks(), QStringList{numberedTitle(9999)});

    // Escape gives the keyboard back to the rows the filter left.
    pressAndLetTheLoopTurn(Qt::Key_Escape);
    EXPECT_EQ(focusedWidget(), &outline()) << focusedWidgetName().toStdString();
    EXPECT_EQ(shownTasks(), QStringList{numberedTitle(9999)});

    // Back to every task, a key at a time from the end of the words typed.
    press(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_End);
    for (qsizetype left = typed.size(); left > 0; --left) pressAndLetTheLoopTurn(Qt::Key_Backspace);
    EXPECT_EQ(outline().numberOfRealRows(), kTasks);
}

}  // namespace
}  // namespace scenario
