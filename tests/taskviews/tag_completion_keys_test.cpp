#include "taskviews/tag_completion_keys.h"

#include "model/tag.h"
#include "tests/taskviews/tasks_controller_fixture.h"

namespace taskviewstest {
namespace {

using Action = TDTagCompletionKeys::Action;

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
    const char* chosen;
    bool moved;
    bool wholeTag;
    Action expected;
};

// Every key that may take the choice decides the same way; the list's own keys and the rest are
// unchanged by what is typed.
TEST(TagCompletionKeysTest, WhatEachKeyDoesWithTheOpenList) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const KeyCase cases[] = {
        // A tag typed whole that the list leaves out (the task carries it): the key ends the title or
        // moves on as without the list.
        {"ReturnAfterAWholeTag", Qt::Key_Return, none, "blue", "bluetomorrow", false, true,
         Action::CloseAndPassOn},
        {"EnterAfterAWholeTag", Qt::Key_Enter, keypad, "blue", "bluetomorrow", false, true,
         Action::CloseAndPassOn},
        {"TabAfterAWholeTag", Qt::Key_Tab, none, "blue", "bluetomorrow", false, true, Action::CloseAndPassOn},
        {"ShiftTabAfterAWholeTag", Qt::Key_Backtab, shift, "blue", "bluetomorrow", false, true,
         Action::CloseAndPassOn},
        // The choice is what is typed.
        {"ReturnOnTheTypedChoice", Qt::Key_Return, none, "green", "green", false, true,
         Action::CloseAndPassOn},
        {"TabOnTheTypedChoice", Qt::Key_Tab, none, "green", "green", false, true, Action::CloseAndPassOn},
        {"ShiftTabOnTheTypedChoice", Qt::Key_Backtab, shift, "green", "green", false, false,
         Action::CloseAndPassOn},
        {"TabOnTheTypedChoiceOfTwoWords", Qt::Key_Tab, none, "read later", "read later", false, false,
         Action::CloseAndPassOn},
        {"TabWithNothingChosen", Qt::Key_Tab, none, "gr", "", false, false, Action::CloseAndPassOn},
        // A choice that changes a partly typed word is taken.
        {"ReturnCompletesAPartWord", Qt::Key_Return, none, "gre", "green", false, false,
         Action::TakeCompletion},
        {"EnterCompletesAPartWord", Qt::Key_Enter, keypad, "gre", "green", false, false,
         Action::TakeCompletion},
        {"TabCompletesAPartWord", Qt::Key_Tab, none, "gre", "green", false, false, Action::TakeCompletion},
        {"ShiftTabCompletesAPartWord", Qt::Key_Backtab, shift, "gre", "green", false, false,
         Action::TakeCompletion},
        {"ReturnFixesTheLetterCase", Qt::Key_Return, none, "Green", "green", false, false,
         Action::TakeCompletion},
        // Up or Down chose a longer tag over the whole one: the person asked for it.
        {"ReturnAfterMovingInTheList", Qt::Key_Return, none, "blue", "bluetomorrow", true, true,
         Action::TakeCompletion},
        {"TabAfterMovingInTheList", Qt::Key_Tab, none, "blue", "bluetomorrow", true, true,
         Action::TakeCompletion},
        {"ReturnOnAMovedToTypedChoice", Qt::Key_Return, none, "blue", "blue", true, true,
         Action::CloseAndPassOn},
        // The list's own keys.
        {"Down", Qt::Key_Down, none, "blue", "bluetomorrow", false, true, Action::ChooseNext},
        {"Up", Qt::Key_Up, none, "gre", "green", false, false, Action::ChoosePrevious},
        {"Escape", Qt::Key_Escape, none, "gre", "green", false, false, Action::Close},
        // Keys the list leaves alone: letters, the blank, and combinations the editor knows.
        {"ALetter", Qt::Key_F, none, "gre", "green", false, false, Action::PassOn},
        {"ShiftDown", Qt::Key_Down, shift, "gre", "green", false, false, Action::PassOn},
        {"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, "gre", "green", false, false, Action::PassOn},
        {"ShiftReturn", Qt::Key_Return, shift, "gre", "green", false, false, Action::PassOn},
        {"CtrlTab", Qt::Key_Tab, Qt::ControlModifier, "gre", "green", false, false, Action::PassOn},
    };
    for (const KeyCase& c : cases) {
        TDTagCompletionKeys::State state;
        state.typedWord = QString::fromUtf8(c.typed);
        state.chosenCompletion = QString::fromUtf8(c.chosen);
        state.movedInList = c.moved;
        state.typedWordIsWholeTag = c.wholeTag;
        EXPECT_EQ(TDTagCompletionKeys::actionForKey(c.key, c.modifiers, state), c.expected) << c.name;
    }
}

class TagCompletionWholeTagTest : public TasksControllerTest {};

TEST_F(TagCompletionWholeTagTest, AWordIsAWholeTagOnlyByItsWholeTitle) {
    tag(QStringLiteral("blue"));
    tag(QStringLiteral("bluetomorrow"));
    tag(QStringLiteral("read later"));
    tag(QStringLiteral("@home"));
    const struct {
        const char* partial;
        bool whole;
    } cases[] = {
        {"/blue", true},       {"/bluetomorrow", true},   {"/blu", false},  {"/Blue", false},
        {"/read later", true}, {"/read later/", true},    {"/read", false}, {"@home", true},
        {"@ho", false},        {"/home", false},          {"/", false},     {"@", false},
        {"blue", false},       {"/bluetomorrows", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDTagCompletionKeys::isWholeTagTitle(library(), QString::fromUtf8(c.partial)), c.whole)
            << c.partial;
    EXPECT_FALSE(TDTagCompletionKeys::isWholeTagTitle(nullptr, QStringLiteral("/blue")));
}

}  // namespace
}  // namespace taskviewstest
