/*
 * Table-driven checks of three helpers that need no task library or model. The key map turns a key
 * and its modifiers into a task command. The find walks titles and the text within one title. The
 * estimate slider's scale converts between seconds and slider positions. Each test lists cases
 * with inputs and expected results, loops over them and prints the inputs of any case that fails.
 */
#include "taskviews/task_key_map.h"
#include "taskviews/estimate_slider_scale.h"
#include "taskviews/task_find.h"

#include <gtest/gtest.h>

namespace {

using enum TDTaskKeyCommand;

TEST(TaskKeyMap, KeysAndModifiersGiveTheirCommands) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers meta = Qt::MetaModifier;
    // Keys the map leaves alone come back as BaseTable, among them Ctrl+A, Ctrl+J, Shift+Tab,
    // Ctrl+W, Shift+Space, X and a bare Up. Return gives InsertNewline with or without Ctrl or
    // Shift, while the keypad's Enter gives EditTitle even with KeypadModifier set.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        TDTaskKeyCommand command;
    } cases[] = {
        {Qt::Key_Return, none, InsertNewline},
        {Qt::Key_Return, ctrl, InsertNewline},
        {Qt::Key_Return, shift, InsertNewline},
        {Qt::Key_Up, ctrl, ScrollToTop},
        {Qt::Key_Down, ctrl, ScrollToBottom},
        {Qt::Key_Up, ctrl | alt, MoveTasksUp},
        {Qt::Key_Down, ctrl | alt, MoveTasksDown},
        {Qt::Key_Left, ctrl | alt, MoveTasksLeft},
        {Qt::Key_Right, ctrl | alt, MoveTasksRight},
        {Qt::Key_A, ctrl, BaseTable},
        {Qt::Key_J, ctrl, BaseTable},
        {Qt::Key_Space, none, ToggleCompleted},
        {Qt::Key_Delete, none, DeleteForward},
        {Qt::Key_Backspace, none, DeleteBackward},
        {Qt::Key_Right, none, MoveForward},
        {Qt::Key_L, none, MoveForward},
        {Qt::Key_Left, none, MoveBackward},
        {Qt::Key_H, none, MoveBackward},
        {Qt::Key_L, ctrl | shift, CenterSelection},
        {Qt::Key_L, meta, CenterSelection},
        // The second keys of those that desktops take.
        {Qt::Key_Left, ctrl, MoveTasksLeft},
        {Qt::Key_Right, ctrl, MoveTasksRight},
        {Qt::Key_Up, alt | shift, MoveTasksUp},
        {Qt::Key_Down, alt | shift, MoveTasksDown},
        {Qt::Key_V, meta, PageDown},
        {Qt::Key_Up, ctrl | shift, BaseTable},
        {Qt::Key_Left, alt | shift, BaseTable},
        {Qt::Key_W, none, MoveTasksUpOneRow},
        {Qt::Key_W, shift, MoveTasksUpFiveRows},
        {Qt::Key_W, alt | shift, MoveTasksToTop},
        {Qt::Key_S, none, MoveTasksDownOneRow},
        {Qt::Key_S, shift, MoveTasksDownFiveRows},
        {Qt::Key_S, alt, MoveTasksToBottom},
        {Qt::Key_S, alt | shift, MoveTasksToBottom},
        {Qt::Key_V, alt | shift, PageDown},
        {Qt::Key_V, ctrl | alt, PageUp},
        // Alt with a menu's letter is the menu bar's.
        {Qt::Key_W, alt, BaseTable},
        {Qt::Key_V, alt, BaseTable},
        {Qt::Key_H, alt, BaseTable},
        {Qt::Key_L, alt, BaseTable},
        {Qt::Key_Enter, none, EditTitle},
        {Qt::Key_Enter, Qt::KeypadModifier, EditTitle},
        {Qt::Key_Tab, none, IndentSelected},
        {Qt::Key_Backtab, shift, OutdentSelected},
        {Qt::Key_Tab, shift, BaseTable},
        {Qt::Key_W, ctrl, BaseTable},
        {Qt::Key_Space, shift, BaseTable},
        {Qt::Key_Delete, Qt::KeypadModifier, DeleteForward},
        {Qt::Key_X, none, BaseTable},
        {Qt::Key_Up, none, BaseTable},
    };
    // Only the command is compared here; arrowKey and modifiers are checked for the Arrow cases
    // below. Keys print in hex and modifiers as their integer flags.
    for (const Case& c : cases)
        EXPECT_EQ(TDTaskKeyMap::actionForKey(c.key, c.modifiers).command, c.command)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();

    // h, j, k and l stand for the arrows with the other modifiers; j and k also alone.
    struct ArrowCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        int arrow;
    } arrows[] = {
        {Qt::Key_J, none, Qt::Key_Down},          {Qt::Key_K, none, Qt::Key_Up},
        {Qt::Key_J, shift, Qt::Key_Down},         {Qt::Key_K, shift, Qt::Key_Up},
        {Qt::Key_H, shift, Qt::Key_Left},         {Qt::Key_L, alt | shift, Qt::Key_Right},
        {Qt::Key_L, meta | shift, Qt::Key_Right}, {Qt::Key_K, alt, Qt::Key_Up},
    };
    // Note the exceptions around these: h and l alone give MoveBackward and MoveForward, Alt with
    // h or l is BaseTable, yet Alt+K is an arrow.
    for (const ArrowCase& a : arrows) {
        const TDTaskKeyAction action = TDTaskKeyMap::actionForKey(a.key, a.modifiers);
        EXPECT_EQ(action.command, Arrow) << a.key;
        EXPECT_EQ(action.arrowKey, a.arrow) << a.key;
        // The modifiers are handed on unchanged with the arrow, so Shift+J acts as Shift+Down.
        EXPECT_EQ(action.modifiers, a.modifiers) << a.key;
    }
}

// Titles 0, 2 and 4 hold "milk" in some case. nextMatch returns the index of the next such title
// from the selected one, or -1. Going forward from 4 nothing is left, so it wraps to 0; going
// backwards from 0 it wraps to 4.
TEST(TaskFind, WalksOnFromTheSelectionAndWrapsAround) {
    const QStringList titles{QStringLiteral("Buy milk"), QStringLiteral("call Bob"),
                             QStringLiteral("Milkshake"), QStringLiteral("post"),
                             QStringLiteral("bob's milk")};
    // selected -1 means no selection; selectedFirst lets the selected title itself be the match
    // when going forward.
    struct Case {
        qsizetype selected;
        bool backwards;
        bool selectedFirst;
        qsizetype found;
    } cases[] = {
        {-1, false, true, 0},                        // from the first row
        {0, false, true, 0},                         // the selected title first
        {0, false, false, 2},                        // after it, case ignored
        {2, false, false, 4}, {4, false, false, 0},  // wrapped to the first
        {3, true, true, 2},                          // backwards never starts with the selected title
        {0, true, true, 4},                          // wrapped to the last
        {-1, true, true, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            TDTaskFind::nextMatch(titles, c.selected, QStringLiteral("MILK"), c.backwards, c.selectedFirst),
            c.found)
            << c.selected << " " << c.backwards;
    // "bob" matches titles 1 and 4: from 1 it goes on to 4, and from 4 it wraps back to 1.
    EXPECT_EQ(TDTaskFind::nextMatch(titles, 1, QStringLiteral("bob"), false, false), 4);
    EXPECT_EQ(TDTaskFind::nextMatch(titles, 4, QStringLiteral("bob"), false, false), 1);
    // No title matches, so -1 even with selectedFirst.
    EXPECT_EQ(TDTaskFind::nextMatch(titles, 1, QStringLiteral("nothing"), false, true), -1);
}

// Within one title: on after the selection, or back before it; a match never overlaps the selection.
TEST(TaskFind, MatchInTitleGoesOnFromTheSelection) {
    // Offsets: "aaa" at 0, "milk" at 4, "MILK" at 9; the title is 13 long.
    const QString title = QStringLiteral("aaa milk MILK");
    // start and end bound the selection, end exclusive. found is the match's offset or -1. Nothing
    // wraps within a title: forward from the last MILK gives -1, and backwards from the first milk
    // gives -1.
    struct Case {
        qsizetype start;
        qsizetype end;
        QString text;
        bool backwards;
        qsizetype found;
    } cases[] = {
        {0, 0, QStringLiteral("milk"), false, 4},   {4, 8, QStringLiteral("milk"), false, 9},
        {9, 13, QStringLiteral("milk"), false, -1}, {9, 13, QStringLiteral("milk"), true, 4},
        {4, 8, QStringLiteral("milk"), true, -1},   {13, 13, QStringLiteral("milk"), true, 9},
        {1, 2, QStringLiteral("aa"), true, -1},  // "aa" at 0 runs into the selection
        {2, 3, QStringLiteral("aa"), true, 0},      {0, 0, QString(), false, -1},
    };
    // "milk" finds "MILK" at 9, so the case of letters is ignored here too.
    for (const Case& c : cases)
        EXPECT_EQ(TDTaskFind::matchInTitle(title, c.start, c.end, c.text, c.backwards), c.found)
            << c.start << " " << c.end << " " << c.text.toStdString() << " " << c.backwards;
}

// With an eight-hour work day, the first hour spans positions 0 to 2, 0.5 per quarter hour. From
// there each hour is one position up to eight hours at 9. Beyond 9, each position is one more work
// day: 57600 is two days at 10, and 36000 is a quarter day past 9.
TEST(EstimateSliderScale, PositionsAndSecondsFollowTheThreeRanges) {
    constexpr double day = 28800;
    struct Case {
        double seconds;
        double position;
    } exact[] = {{0, 0},     {900, 0.5},    {3600, 2},   {7200, 3},
                 {28800, 9}, {36000, 9.25}, {57600, 10}, {86400, 11}};
    for (const Case& c : exact) {
        EXPECT_DOUBLE_EQ(TDEstimateSliderScale::positionFromSeconds(c.seconds, day), c.position) << c.seconds;
        EXPECT_DOUBLE_EQ(TDEstimateSliderScale::secondsFromPosition(c.position, day), c.seconds)
            << c.position;
    }
    // Quarter hours, half hours, then whole hours of a work day.
    struct Rounding {
        double position;
        double seconds;
    } rounding[] = {{0.3, 900}, {1.1, 1800}, {2.4, 5400}, {8.8, 28800}, {9.5, 43200}, {9.2, 36000}};
    // Traced: 0.3 is 540 seconds, rounded to the quarter hour 900. 2.4 is 5040, rounded to the
    // half hour 5400. 9.2 is 1.2 days or 34560, rounded to the whole hour 36000.
    for (const Rounding& r : rounding)
        EXPECT_DOUBLE_EQ(TDEstimateSliderScale::secondsFromPosition(r.position, day), r.seconds)
            << r.position;
    // The bound between half hours and work days stays at eight hours whatever the work day.
    EXPECT_DOUBLE_EQ(TDEstimateSliderScale::positionFromSeconds(28800, 36000), 9);
    // With a ten-hour day, one full day also lands on 9, the same position as eight hours.
    EXPECT_DOUBLE_EQ(TDEstimateSliderScale::positionFromSeconds(36000, 36000), 9);
}

}  // namespace
