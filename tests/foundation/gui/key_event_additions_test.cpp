/*
 * Checks the key-matching helpers against hand-built QKeyEvents: matchesKey compares an event with
 * a key string and an exact modifier set, matchesCharacter with one character, and
 * keyEventDescription turns an event into a readable line. A table of cases covers modifiers that
 * must match exactly, the ignored keypad flag, control characters, keys with no text and events
 * that are not key presses. An event whose text is two characters must fail both matchers and
 * print a warning to standard error each time.
 */
#include "foundation/gui/key_event_additions.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

namespace {

// Builds a key press with the given text; the default empty text stands for keys such as arrows
// that type nothing.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers, const char* text = "") {
    return QKeyEvent(QEvent::KeyPress, key, modifiers, QString::fromUtf8(text));
}

TEST(KeyEventAdditions, MatchesKeysWithExactlyTheirModifiers) {
    // Each row pairs an event with the key and modifiers it is tested against, and whether they
    // must match.
    const struct {
        const char* what;
        QKeyEvent event;
        QString key;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    } cases[] = {
        {"plain w", press(Qt::Key_W, Qt::NoModifier, "w"), QStringLiteral("w"), Qt::NoModifier, true},
        {"Ctrl+W against w and Ctrl", press(Qt::Key_W, Qt::ControlModifier, "\x17"), QStringLiteral("w"),
         Qt::ControlModifier, true},
        {"Ctrl+W against w alone", press(Qt::Key_W, Qt::ControlModifier, "\x17"), QStringLiteral("w"),
         Qt::NoModifier, false},
        {"Ctrl+Shift+W is upper-case", press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier),
         QStringLiteral("W"), Qt::ControlModifier | Qt::ShiftModifier, true},
        {"keypad flag is ignored", press(Qt::Key_5, Qt::KeypadModifier, "5"), QStringLiteral("5"),
         Qt::NoModifier, true},
        {"Return", press(Qt::Key_Return, Qt::NoModifier, "\r"), QStringLiteral("\r"), Qt::NoModifier, true},
        {"Escape", press(Qt::Key_Escape, Qt::NoModifier, "\x1b"), QStringLiteral("\x1b"), Qt::NoModifier,
         true},
        {"an arrow is no typed character", press(Qt::Key_Left, Qt::NoModifier), QStringLiteral("a"),
         Qt::NoModifier, false},
        {"not a key event",
         QKeyEvent(QEvent::ShortcutOverride, Qt::Key_W, Qt::NoModifier, QStringLiteral("w")),
         QStringLiteral("w"), Qt::NoModifier, false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesKey(c.event, c.key, c.modifiers), c.matches) << c.what;

    // Shift belongs to the modifier set being matched: the same Shift+W event matches 'w' with
    // Shift, but not with no modifiers.
    EXPECT_TRUE(
        matchesCharacter(press(Qt::Key_W, Qt::ShiftModifier, "W"), QLatin1Char('w'), Qt::ShiftModifier));
    EXPECT_FALSE(
        matchesCharacter(press(Qt::Key_W, Qt::ShiftModifier, "W"), QLatin1Char('w'), Qt::NoModifier));
}

TEST(KeyEventAdditions, AnEventOfTwoCharactersNeverMatchesAndWarns) {
    // A key without a known key code whose text is two characters, as an input method may send.
    const QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ab"));
    testsupport::StandardErrorCapture log;
    const bool matched = matchesKey(event, QStringLiteral("ab"), Qt::NoModifier) ||
                         matchesCharacter(event, QLatin1Char('a'), Qt::NoModifier);
    EXPECT_FALSE(matched);
    // One warning per call: the || reaches matchesCharacter only because matchesKey returned
    // false, so both print and the captured text holds the warning twice.
    EXPECT_EQ(
        log.text().count(QStringLiteral("WARNING: Got a key event that is not one character. Not matching!")),
        2);
}

TEST(KeyEventAdditions, DescribesCharactersAndModifiers) {
    EXPECT_EQ(keyEventDescription(press(Qt::Key_A, Qt::NoModifier, "a")),
              QStringLiteral("Characters: 'a'  unmodified: 'a'"));
    // All four modifiers are named in a fixed order after the characters.
    EXPECT_EQ(
        keyEventDescription(press(
            Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier, "A")),
        QStringLiteral("Characters: 'A'  unmodified: 'A'  modifier keys: Command Option Shift Control"));
}

}  // namespace
