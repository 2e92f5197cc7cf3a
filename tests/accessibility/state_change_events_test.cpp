// What a screen reader hears while a task is completed or its sub-tasks fold: the changed state of the
// right element, as the events Ordello hands to the desktop's bus say it.
#include "app/gui/main_window.h"
#include "controls/gui/accessibility_events.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

#include <QTest>

namespace a11ytest {
namespace {

// One state change as the bus would receive it: which element, named as it was named then, and
// what it says of the state that changed.
struct StateChange {
    QString name;
    QString description;
    bool checkedChanged = false;
    bool expandedChanged = false;
    bool checked = false;
    bool expanded = false;
};

// Catches the state changes Ordello announces while it lives, as the desktop's bridge would receive
// them; the observer it replaced comes back when it goes.
class StateChangeRecorder {
public:
    StateChangeRecorder()
        : m_previous(TDSetAccessibilityEventObserver([this](QAccessibleEvent& event) { record(event); })) {}
    ~StateChangeRecorder() { TDSetAccessibilityEventObserver(std::move(m_previous)); }
    StateChangeRecorder(const StateChangeRecorder&) = delete;
    StateChangeRecorder& operator=(const StateChangeRecorder&) = delete;

    QList<StateChange> takeChanges() { return std::exchange(m_changes, {}); }

private:
    void record(QAccessibleEvent& event) {
        if (event.type() != QAccessible::StateChanged) return;
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
        StateChange change{.checkedChanged = bool(changed.checked),
                           .expandedChanged = bool(changed.expanded)};
        // The element as the bridge finds it: the event's object, and the child it names.
        if (QAccessibleInterface* element = event.accessibleInterface()) {
            change.name = element->text(QAccessible::Name);
            change.description = element->text(QAccessible::Description);
            change.checked = element->state().checked;
            change.expanded = element->state().expanded;
        }
        m_changes << change;
    }

    TDAccessibilityEventObserver m_previous;
    QList<StateChange> m_changes;
};

std::string describeChanges(const QList<StateChange>& changes) {
    QStringList lines;
    for (const StateChange& change : changes)
        lines << QStringLiteral("\"%1\" (%2) checked%3=%4%5")
                     .arg(change.name, change.description,
                          change.checkedChanged ? QStringLiteral("(changed)") : QString())
                     .arg(change.checked)
                     .arg(change.expandedChanged ? QStringLiteral(" expanded(changed)") : QString());
    return lines.join(QLatin1String("; ")).toStdString();
}

class StateChangeEventsTest : public scenario::ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        seedLibrary([](scenario::LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            TDTask* parcel = seed.task(errands, QStringLiteral("Post the parcel"));
            seed.task(errands, QStringLiteral("Find the address"), parcel);
            seed.task(errands, QStringLiteral("Water the plants"));
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
    }

    QRect checkboxFrame(const QString& title) const {
        for (int row = 0; row < outline().model()->rowCount(); ++row) {
            const QModelIndex index = outline().model()->index(row, TDTaskTreeModel::TaskColumn);
            if (index.data(Qt::AccessibleTextRole).toString() != title) continue;
            QStyleOptionViewItem option;
            option.rect = outline().visualRect(index);
            option.widget = &outline();
            auto* cell =
                qobject_cast<TDTaskCell*>(outline().itemDelegateForColumn(TDTaskTreeModel::TaskColumn));
            return cell ? cell->rowLayout(option, index).checkboxFrame.toRect() : QRect();
        }
        return {};
    }

    bool isShown(const QString& title) const {
        for (const QString& line : shownTasks())
            if (line.trimmed() == title) return true;
        return false;
    }

    // The changes of one kind, leaving out the others a step may raise on the way.
    static QList<StateChange> only(const QList<StateChange>& changes, bool StateChange::*changed) {
        QList<StateChange> kept;
        for (const StateChange& change : changes)
            if (change.*changed) kept << change;
        return kept;
    }
};

TEST_F(StateChangeEventsTest, CompletingARowFromTheKeyboardOrItsCheckboxSaysItsTitleCellIsChecked) {
    click(QStringLiteral("Water the plants"));
    StateChangeRecorder recorder;
    press(Qt::Key_Space);
    QList<StateChange> checked = only(recorder.takeChanges(), &StateChange::checkedChanged);
    ASSERT_EQ(checked.size(), 1) << describeChanges(checked);
    EXPECT_EQ(checked.first().name, QStringLiteral("Water the plants"));
    EXPECT_TRUE(checked.first().checked);

    press(Qt::Key_Space);
    checked = only(recorder.takeChanges(), &StateChange::checkedChanged);
    ASSERT_EQ(checked.size(), 1) << describeChanges(checked);
    EXPECT_EQ(checked.first().name, QStringLiteral("Water the plants"));
    EXPECT_FALSE(checked.first().checked);

    // Another row's checkbox, clicked while the focus stays where it was.
    const QRect box = checkboxFrame(QStringLiteral("Buy stamps"));
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    settle();
    checked = only(recorder.takeChanges(), &StateChange::checkedChanged);
    ASSERT_EQ(checked.size(), 1) << describeChanges(checked);
    EXPECT_EQ(checked.first().name, QStringLiteral("Buy stamps"));
    EXPECT_TRUE(checked.first().checked);
}

TEST_F(StateChangeEventsTest, FoldingARowsSubTasksOpenOrShutSaysSoOfItsTitleCell) {
    click(QStringLiteral("Post the parcel"));
    const bool wasOpen = isShown(QStringLiteral("Find the address"));
    StateChangeRecorder recorder;
    for (const bool open : {!wasOpen, wasOpen}) {
        press(open ? Qt::Key_Right : Qt::Key_Left);
        ASSERT_EQ(isShown(QStringLiteral("Find the address")), open);
        const QList<StateChange> expanded = only(recorder.takeChanges(), &StateChange::expandedChanged);
        ASSERT_EQ(expanded.size(), 1) << (open ? "opening: " : "shutting: ") << describeChanges(expanded);
        EXPECT_EQ(expanded.first().name, QStringLiteral("Post the parcel"));
        EXPECT_EQ(expanded.first().expanded, open);
        EXPECT_TRUE(
            expanded.first().description.endsWith(open ? QStringLiteral("shown") : QStringLiteral("hidden")))
            << expanded.first().description.toStdString();
    }
}

TEST_F(StateChangeEventsTest, ACardsCheckboxSaysWhenItsTaskIsCompleted) {
    click(QStringLiteral("Water the plants"));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    auto* cards = window().findChild<TDCardsView*>();
    ASSERT_TRUE(cards && cards->isVisible() && cards->frontCardView());
    ASSERT_EQ(cards->frontCardView()->titleField()->editedText(), QStringLiteral("Water the plants"));
    TDCardCheckbox* checkbox = cards->frontCardView()->checkboxButton();
    ASSERT_TRUE(checkbox->isVisible());
    StateChangeRecorder recorder;
    QTest::mouseClick(checkbox, Qt::LeftButton, Qt::NoModifier, checkbox->rect().center());
    settle();
    // Completed, the task leaves the deck: its box turns first, and the next task's card says what
    // it is in its own words, its box raising no change of its own. (The outline behind the cards
    // raises its row's.)
    QList<StateChange> checked;
    for (const StateChange& change : only(recorder.takeChanges(), &StateChange::checkedChanged))
        if (change.name == QStringLiteral("Completed")) checked << change;
    ASSERT_EQ(checked.size(), 1) << describeChanges(checked);
    EXPECT_TRUE(checked.first().checked);
    EXPECT_NE(cards->frontCardView()->titleField()->editedText(), QStringLiteral("Water the plants"));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
}

}  // namespace
}  // namespace a11ytest
