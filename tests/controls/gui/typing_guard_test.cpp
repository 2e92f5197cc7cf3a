// The typing guard, on a clock of the test's: keys typed on after the program ends an editing, keys of
// typing that reach a window raised on its own, and keys after such a window was answered by a key of
// typing are held until a second's pause, and only those.
#include "controls/gui/typing_guard.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TypingGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        field = new QLineEdit(&main);
        main.show();
        field->setFocus();
    }

    // Types a key into the widget at the test's clock, and says whether it arrived.
    bool keyArrives(QWidget* widget, Qt::Key key) {
        bool arrived = false;
        Catcher catcher(arrived);
        widget->installEventFilter(&catcher);
        QTest::keyClick(widget, key, Qt::NoModifier);
        widget->removeEventFilter(&catcher);
        return arrived;
    }
    void wait(qint64 milliseconds) { now += milliseconds; }

    struct Catcher : QObject {
        explicit Catcher(bool& arrived) : arrived(arrived) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) arrived = true;
            return false;
        }
        bool& arrived;
    };

    qint64 now = 0;
    TDTypingGuard guard{[this] { return now; }};
    QWidget main;
    QLineEdit* field = nullptr;
};

TEST_F(TypingGuardTest, KeysTypedOnAfterTheProgramEndedAnEditingAreHeldUntilAPause) {
    EXPECT_TRUE(keyArrives(field, Qt::Key_A));
    guard.holdKeysTypedOn();
    const struct {
        qint64 after;
        bool arrives;
    } keys[] = {{100, false}, {900, false}, {999, false}, {1000, true}, {100, true}};
    for (const auto& key : keys) {
        wait(key.after);
        EXPECT_EQ(keyArrives(field, Qt::Key_B), key.arrives) << "a key " << key.after << " ms on";
    }
}

TEST_F(TypingGuardTest, AWindowRaisedUnderTypingGetsNoKeyOfThatTypingAndAfterItsAnswerTheKeysTypedOnAreHeld) {
    EXPECT_TRUE(keyArrives(field, Qt::Key_A));
    wait(100);
    QDialog raised(&main);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    raised.show();
    // The typing goes on: its keys do not reach the window.
    for (int key = 0; key < 3; ++key) {
        wait(300);
        EXPECT_FALSE(keyArrives(ok, Qt::Key_Space)) << "key " << key;
    }
    // A pause: the next key is the person's answer, a blank that closes it.
    wait(1200);
    QObject::connect(ok, &QPushButton::clicked, &raised, &QDialog::accept);
    EXPECT_TRUE(keyArrives(ok, Qt::Key_Space));
    ASSERT_FALSE(raised.isVisible()) << "the blank did not answer the window";
    // The keys typed on after the answer were not aimed at the window under it.
    wait(200);
    EXPECT_FALSE(keyArrives(field, Qt::Key_B));
    wait(1000);
    EXPECT_TRUE(keyArrives(field, Qt::Key_B));
}

TEST_F(TypingGuardTest, AWindowRaisedWhileNobodyTypesTakesItsKeysAndReturnHoldsNothingAfterIt) {
    QDialog raised(&main);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    ok->setDefault(true);
    raised.show();
    wait(100);
    EXPECT_TRUE(keyArrives(ok, Qt::Key_Return));
    raised.hide();
    wait(100);
    EXPECT_TRUE(keyArrives(field, Qt::Key_B)) << "Return is an answer, not typing";
}

// The person types in the main window; a window raised over another one (the preferences) after a pause
// waits there, but the window system gives it the keyboard all the same: the keys that reach it before
// the keyboard is back go on into the text field, blanks and Return included, and answer nothing. Once
// the keyboard is back, the window is the person's to go to.
TEST_F(TypingGuardTest, KeysThatReachARaisedWindowWhileItsKeyboardGoesBackGoOnIntoTheTextField) {
    QApplication::setActiveWindow(&main);
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->setText(QStringLiteral("bread"));
    QWidget preferences;
    preferences.show();
    QDialog raised(&preferences);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    ok->setDefault(true);
    bool answered = false;
    QObject::connect(ok, &QPushButton::clicked, &raised, [&answered] { answered = true; });
    int returns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, field, [&returns] { ++returns; });
    wait(1500);
    raised.show();
    QEvent given(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&raised, &given);

    QTest::keyClicks(ok, QStringLiteral(" and"));
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("bread and"));
    EXPECT_EQ(returns, 1) << "Return did not reach the field";
    EXPECT_FALSE(answered) << "a key typed for the field answered the window";

    QEvent back(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&main, &back);
    wait(1500);
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_TRUE(answered) << "the window did not take the person's answer once the keyboard was back";
    EXPECT_EQ(field->text(), QStringLiteral("bread and"));
}

}  // namespace
