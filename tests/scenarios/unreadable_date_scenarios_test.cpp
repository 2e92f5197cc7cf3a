// Dates and estimates typed in words the program cannot read: Return keeps them in editing, selected,
// with a beep; any other end of the edit keeps the stored value and beeps too.

#include "app/gui/hints_container_view.h"
#include "app/gui/main_window.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/recording_sound_sink.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace scenario {
namespace {

// Column indices of the outline's model; each case names the cell it double-clicks by one of
// these.
constexpr int kDue = TDTaskTreeModel::DueColumn;
constexpr int kEstimate = TDTaskTreeModel::EstimateColumn;

// The due date seeded on "Buy stamps"; expectStampsAsSeeded compares the stored date against it,
// so a refused edit that slipped into the store shows up as a changed date.
const QDate kSeededDue(2026, 12, 24);

// One entry the cells refuse: the model column whose cell is edited, and the words typed there,
// read as UTF-8.
struct Unreadable {
    int column;
    const char* text;
};

// Words a person might well type that no cell reads.
const Unreadable kUnreadable[] = {{kDue, "31 feb"},
                                  {kDue, "next blursday"},
                                  {kDue, "13/45/2026"},
                                  {kDue, "every month on the 1st"},
                                  {kEstimate, "a while"}};

// Each test seeds one list, "Errands", holding one task, then drives its outline cells, the
// inspector or the front card from the keyboard; sounds records what the program plays, so beeps
// can be counted per key.
class UnreadableDateScenario : public ScenarioTest {
protected:
    // The seed must be set before launch so the library the program opens already holds the task,
    // with both a due date and an estimate for the two columns under test.
    void launchWithStamps() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
            // Noon is only the time of day; the store is checked by date alone.
            stamps->setDueDate(QDateTime(kSeededDue, QTime(12, 0)));
            stamps->setEstimatedTime(30 * 60);
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
    }

    // Reads the selection from whichever field has the keyboard: a QTextEdit for an outline cell,
    // a QLineEdit in the inspector or on a card. The fallback text makes a failed comparison say
    // that no text field had focus.
    QString selectedText() const {
        if (auto* text = qobject_cast<QTextEdit*>(focusedWidget())) return text->textCursor().selectedText();
        if (auto* line = qobject_cast<QLineEdit*>(focusedWidget())) return line->selectedText();
        return QStringLiteral("(no text field has the keyboard)");
    }

    // Only the due date is checked, since each caller typed into a due field.
    void expectStampsAsSeeded() {
        const std::optional<StoredTask> stamps = storedLibrary().task(QStringLiteral("Buy stamps"));
        ASSERT_TRUE(stamps);
        EXPECT_EQ(stamps->due, kSeededDue);
    }

    // Cleared just before the key under test, so its list holds only the sounds that key and the
    // ones after it caused.
    testsupport::RecordingSoundSink sounds;
};

TEST_F(UnreadableDateScenario, ReturnOnWordsACellCannotReadKeepsThemSelectedAndBeeps) {
    launchWithStamps();
    for (const Unreadable& words : kUnreadable) {
        SCOPED_TRACE(words.text);
        doubleClick(QStringLiteral("Buy stamps"), words.column);
        QWidget* editor = focusedWidget();
        ASSERT_TRUE(qobject_cast<QTextEdit*>(editor));
        // Ctrl+A selects the cell's current value so the typed words replace it instead of being
        // added to it.
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromUtf8(words.text));
        // Cleared after typing, so a sound made while typing is not counted against Return.
        sounds.played.clear();

        press(Qt::Key_Return);
        // The editor captured before Return must still have focus: the refused words leave the
        // cell open.
        EXPECT_EQ(focusedWidget(), editor) << "the cell is still edited";
        EXPECT_EQ(selectedText(), QString::fromUtf8(words.text));
        EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
        if (words.column == kDue && QString::fromUtf8(words.text) == QStringLiteral("31 feb"))
            screenshot(QStringLiteral("due_cell_refuses_31_feb"));

        // Escape gives the words up quietly.
        press(Qt::Key_Escape);
        // Escape hands focus back to the outline, and the list still holds just the one beep, so
        // Escape plays nothing.
        EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
        EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    }

    // Tab away from unread words keeps the stored date, with a beep; words it reads are taken quietly.
    doubleClick(QStringLiteral("Buy stamps"), kDue);
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("31 feb"));
    sounds.played.clear();
    // Tab ends the edit by moving on; the beep marks the refusal. Escape then closes whatever Tab
    // opened, and the store must still hold the seeded date.
    press(Qt::Key_Tab);
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    press(Qt::Key_Escape);
    expectStampsAsSeeded();

    doubleClick(QStringLiteral("Buy stamps"), kDue);
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("28 feb 2027"));
    sounds.played.clear();
    // Words the cell reads: Return ends the edit silently and the typed date replaces the seeded
    // one in the store.
    press(Qt::Key_Return);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    EXPECT_EQ(sounds.played, QStringList());
    waitForSave();
    const std::optional<StoredTask> stamps = storedLibrary().task(QStringLiteral("Buy stamps"));
    ASSERT_TRUE(stamps);
    EXPECT_EQ(stamps->due, QDate(2027, 2, 28));
}

// The texts of the hints strip shown under the list.
QString shownHints(const QWidget& window) {
    // Only visible labels count, joined with " | "; the result is empty when the window has no
    // hints container, which the test asserts against.
    QStringList texts;
    if (const auto* hints = window.findChild<TDHintsContainerView*>())
        for (const QLabel* label : hints->findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
    return texts.join(QStringLiteral(" | "));
}

// The hints under the list say what Return does with what is typed: "Done" only for words the cell reads.
TEST_F(UnreadableDateScenario, TheHintsOfferReturnOnlyForWordsTheCellReads) {
    launchWithStamps();
    const struct {
        int column;
        const char* text;
        bool done;
    } cases[] = {{kDue, "31 feb", false},
                 {kDue, "28 feb 2027", true},
                 {kEstimate, "a while", false},
                 {kEstimate, "45m", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        doubleClick(QStringLiteral("Buy stamps"), c.column);
        ASSERT_TRUE(qobject_cast<QTextEdit*>(focusedWidget()));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromUtf8(c.text));
        // Read while the editor is still open, before Escape gives the words up.
        const QString hints = shownHints(window());
        ASSERT_FALSE(hints.isEmpty());
        // "Done" must appear exactly when the case says the cell reads its words, and be absent
        // otherwise.
        EXPECT_EQ(hints.contains(QStringLiteral("Done")), c.done) << hints.toStdString();
        if (!c.done && c.column == kDue) screenshot(QStringLiteral("hints_for_unread_date"));
        press(Qt::Key_Escape);
    }
}

// The inspector's and the card's fields refuse the same way.
TEST_F(UnreadableDateScenario, TheInspectorAndTheCardRefuseWordsTheyCannotRead) {
    launchWithStamps();
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
    auto* inspector = window().findChild<TDTaskInfoView*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    click(QStringLiteral("Buy stamps"));
    QLineEdit* inspectorDue = inspector->field(TDTaskInfoViewController::Field::DueDate);
    // Kept so the field's text can be compared after the refused edit ends.
    const QString shownDue = inspectorDue->text();
    QTest::mouseClick(inspectorDue, Qt::LeftButton);
    // settle lets the click's focus change land before it is asserted.
    settle();
    ASSERT_EQ(focusedWidget(), inspectorDue);
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("next blursday"));
    sounds.played.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(focusedWidget(), inspectorDue);
    EXPECT_EQ(selectedText(), QStringLiteral("next blursday"));
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    // Another click ends the edit: the stored date stays, and the field shows it again.
    click(QStringLiteral("Buy stamps"));
    // Ending the edit with a click beeps again, so two beeps are recorded since the clear.
    EXPECT_EQ(sounds.played, (QStringList{QStringLiteral("beep"), QStringLiteral("beep")}));
    EXPECT_EQ(inspectorDue->text(), shownDue);

    // Ctrl+Alt+C switches to cards; the front card's due field is then edited the same way.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    TDCardsView* cards = window().tasksViewController().cardsView();
    ASSERT_TRUE(cards && cards->isVisible());
    QLineEdit* cardDue = cards->frontCardView()->field(TDCardView::DueField);
    QTest::mouseClick(cardDue, Qt::LeftButton);
    settle();
    ASSERT_EQ(focusedWidget(), cardDue);
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("31 feb"));
    sounds.played.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(focusedWidget(), cardDue);
    EXPECT_EQ(selectedText(), QStringLiteral("31 feb"));
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    // Escape ends the card's edit, and the stored date must still be the seeded one.
    press(Qt::Key_Escape);
    expectStampsAsSeeded();
}

}  // namespace
}  // namespace scenario
