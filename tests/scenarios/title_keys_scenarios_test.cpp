// The title keys while a title is edited, in the outline and on a card alike: Ctrl+Return adds a task
// below and Shift+Return a child, each new task's title edited next, though the Task menu's Open Link
// items share the keys; Escape ends the editing of a title or a note and keeps what was typed.

#include "app/gui/main_window.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <functional>
#include <optional>

namespace {

class TitleKeysScenario : public scenario::ScenarioTest, public ::testing::WithParamInterface<bool> {
protected:
    bool onCards() const { return GetParam(); }
    // Edit Task (Ctrl+E) puts the selected task's title, or the front card's, into editing.
    void editTitle() {
        press(Qt::Key_E, Qt::ControlModifier);
        if (!onCards()) {
            ASSERT_NE(focusedWidgetName(), QStringLiteral("TDTasksView"));
            return;
        }
        TDCardsView* cards = window().tasksViewController().cardsView();
        ASSERT_TRUE(cards && cards->isVisible());
        ASSERT_EQ(focusedWidget(), cards->frontCardView()->titleField());
    }
};

TEST_P(TitleKeysScenario, CtrlReturnAddsATaskBelowAndShiftReturnAChild) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Water plants"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    if (onCards())
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    else
        click(QStringLiteral("Buy stamps"));

    editTitle();
    press(Qt::Key_End);
    type(QStringLiteral(" now"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("Post the letter"));
    press(Qt::Key_Return);
    waitForSave();
    scenario::StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy stamps now"), QStringLiteral("Post the letter"),
                           QStringLiteral("Water plants")}));

    editTitle();
    press(Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("Find an envelope"));
    press(Qt::Key_Return);
    waitForSave();
    stored = storedLibrary();
    ASSERT_TRUE(stored.task(QStringLiteral("Find an envelope")));
    EXPECT_EQ(stored.task(QStringLiteral("Find an envelope"))->parent, QStringLiteral("Post the letter"));
}

// Escape ends the editing of a title or a note and hands the keyboard back to the list or the card; what
// was typed is kept, as Return or a click elsewhere would keep it.
TEST_P(TitleKeysScenario, EscapeEndsTheEditingAndKeepsWhatWasTyped) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"))->setNotesString(QStringLiteral("Ten of them"));
        seed.task(errands, QStringLiteral("Water plants"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    if (onCards())
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    else
        click(QStringLiteral("Buy stamps"));
    const auto listOrCard = [this]() -> QWidget* {
        if (!onCards()) return &outline();
        return window().tasksViewController().cardsView();
    };
    const struct {
        const char* editor;
        Qt::Key key;  // with Ctrl: Edit Task, Edit Note
        const char* typed;
        std::function<QString(const scenario::StoredTask&)> stored;
        const char* kept;
    } editors[] = {
        {"title", Qt::Key_E, " today", [](const scenario::StoredTask& task) { return task.title; },
         "Buy stamps today"},
        {"note", Qt::Key_Apostrophe, " at the post office",
         [](const scenario::StoredTask& task) { return task.notes; }, "Ten of them at the post office"},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.editor);
        press(editor.key, Qt::ControlModifier);
        ASSERT_NE(focusedWidget(), listOrCard()) << "no editing began";
        press(Qt::Key_End, Qt::ControlModifier);
        type(QString::fromLatin1(editor.typed));
        press(Qt::Key_Escape);
        EXPECT_EQ(focusedWidget(), listOrCard()) << focusedWidgetName().toStdString();
        waitForSave();
        const std::optional<scenario::StoredTask> task =
            storedLibrary().task(QStringLiteral("Buy stamps today"));
        ASSERT_TRUE(task) << storedLibrary().titlesIn(QStringLiteral("Errands")).join(u',').toStdString();
        EXPECT_EQ(editor.stored(*task), QString::fromLatin1(editor.kept));
    }
}

INSTANTIATE_TEST_SUITE_P(OutlineAndCards, TitleKeysScenario, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Cards" : "Outline");
                         });

}  // namespace
