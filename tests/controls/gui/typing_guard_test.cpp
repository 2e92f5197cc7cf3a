// The typing guard, on a clock of the test's: keys typed on after the program ends an editing, and keys
// after a window raised on its own was answered by a key of typing go nowhere until a second's pause (the
// person told once), unless the text field they were typed for still has the keyboard; keys of typing
// that reach such a window go on into their text field, and so does a key typed before the person could
// have seen it come up (one typed with no text before it goes nowhere); a window that would block the text
// field waits for a pause; keys are judged by when they were typed.
#include "controls/gui/typing_guard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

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

TEST_F(TypingGuardTest, KeysThatGoNowhereAreToldOncePerRun) {
    int told = 0;
    guard.setKeysWentNowhereHandler([&told] { ++told; });
    EXPECT_TRUE(keyArrives(field, Qt::Key_A));
    guard.holdKeysTypedOn();
    for (int key = 0; key < 3; ++key) {
        wait(200);
        EXPECT_FALSE(keyArrives(field, Qt::Key_B));
    }
    EXPECT_EQ(told, 1);
    wait(1500);
    EXPECT_TRUE(keyArrives(field, Qt::Key_B));
    guard.holdKeysTypedOn();
    wait(100);
    EXPECT_FALSE(keyArrives(field, Qt::Key_B));
    EXPECT_EQ(told, 2) << "a new run of keys that went nowhere is told again";
}

TEST_F(TypingGuardTest,
       KeysOfTheTypingThatReachAWindowRaisedUnderItGoOnIntoTheTextFieldAndAfterItsAnswerOnlyIntoIt) {
    int told = 0;
    guard.setKeysWentNowhereHandler([&told] { ++told; });
    QTest::keyClicks(field, QStringLiteral("milk"));
    wait(100);
    QDialog raised(&main);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    raised.show();
    // The typing goes on: its keys reach the field, not the window.
    for (int key = 0; key < 3; ++key) {
        wait(300);
        EXPECT_FALSE(keyArrives(ok, Qt::Key_Space)) << "key " << key;
    }
    EXPECT_EQ(field->text(), QStringLiteral("milk   "));
    EXPECT_EQ(told, 0);
    // A pause: the next key is the person's answer, a blank that closes it.
    wait(1200);
    QObject::connect(ok, &QPushButton::clicked, &raised, &QDialog::accept);
    EXPECT_TRUE(keyArrives(ok, Qt::Key_Space));
    ASSERT_FALSE(raised.isVisible()) << "the blank did not answer the window";
    // The keys typed on after the answer were aimed at the text field: they go nowhere else in the
    // window under it, and the person is told; the field, which still has the keyboard, takes them.
    QApplication::setActiveWindow(&main);
    field->setFocus();
    auto* other = new QPushButton(QStringLiteral("Other"), &main);
    other->show();
    wait(200);
    EXPECT_FALSE(keyArrives(other, Qt::Key_B));
    EXPECT_EQ(told, 1);
    wait(100);
    EXPECT_TRUE(keyArrives(field, Qt::Key_B)) << "a key typed for the field that is still there was lost";
    wait(1000);
    EXPECT_TRUE(keyArrives(other, Qt::Key_B));
}

// A window that waited for a pause in the typing comes up in it, and the person resumes typing: a key
// typed less than a person's reaction time after the window came up, and the typing it goes on with,
// land in the text field; the window takes a key typed after a pause that follows. A key typed later
// than that after the window came up is the person's answer.
TEST_F(TypingGuardTest, AKeyTypedBeforeThePersonCouldHaveSeenTheWindowGoesOnIntoTheTextField) {
    QApplication::setActiveWindow(&main);
    ASSERT_EQ(QApplication::focusWidget(), field);
    const struct {
        qint64 shownAfter;  // from the last key typed
        qint64 pause;       // from the last key typed to the next
        bool typedOn;
    } cases[] = {
        {1000, 1100, true}, {1000, 1500, true}, {1400, 1500, true}, {1000, 1900, false}, {1000, 3000, false}};
    for (const auto& c : cases) {
        const QString name =
            QStringLiteral("shown %1 ms and typed %2 ms after the last key").arg(c.shownAfter).arg(c.pause);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("fox"));
        wait(c.shownAfter);
        QDialog raised(&main);
        TDMarkRaisedOnItsOwn(raised);
        auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
        bool answered = false;
        QObject::connect(ok, &QPushButton::clicked, &raised, [&answered] { answered = true; });
        raised.show();
        wait(c.pause - c.shownAfter);
        keyArrives(ok, Qt::Key_Space);
        for (int key = 0; key < 10 && c.typedOn; ++key) {
            wait(90);
            keyArrives(ok, Qt::Key_J);
        }
        EXPECT_EQ(answered, !c.typedOn) << name.toStdString();
        EXPECT_EQ(field->text(), c.typedOn ? QStringLiteral("fox jjjjjjjjjj") : QStringLiteral("fox"))
            << name.toStdString();
        if (c.typedOn) {
            wait(1200);
            keyArrives(ok, Qt::Key_Space);
            EXPECT_TRUE(answered) << "a key after the pause did not answer the window: "
                                  << name.toStdString();
        }
        raised.hide();
        QApplication::setActiveWindow(&main);
        field->setFocus();
        wait(3000);
    }
}

// Keys queued while the main thread was busy reach the program long after they were typed: their own
// times say they went on the typing, so they are no answer to the window raised meanwhile.
TEST_F(TypingGuardTest, KeysAreJudgedByWhenTheyWereTypedNotByWhenTheyArrive) {
    const auto type = [](QWidget* widget, Qt::Key key, const QString& text, quint64 typedAt) {
        for (const QEvent::Type kind : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(kind, key, Qt::NoModifier, text);
            event.setTimestamp(typedAt);
            QApplication::sendEvent(widget, &event);
        }
    };
    // The window system's clock runs 50,000 ms ahead of the guard's.
    type(field, Qt::Key_A, QStringLiteral("a"), 50000);
    wait(100);
    QDialog raised(&main);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    bool answered = false;
    QObject::connect(ok, &QPushButton::clicked, &raised, [&answered] { answered = true; });
    raised.show();
    // The main thread was busy for five seconds; the keys typed meanwhile arrive now, each 200 ms after
    // the one before it by their own times.
    wait(5000);
    for (int key = 1; key <= 4; ++key) type(ok, Qt::Key_Space, QStringLiteral(" "), 50000 + 200 * key);
    EXPECT_FALSE(answered) << "a queued key of the typing answered the window";
    EXPECT_EQ(field->text(), QStringLiteral("a    "));
}

// Raised over the window a person types in, a window that would block the text field waits for a
// pause, the typing landing in the field meanwhile.
TEST_F(TypingGuardTest, AWindowThatWouldBlockTheTextFieldWaitsForAPauseInTheTyping) {
    QApplication::setActiveWindow(&main);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("bread"));
    int keys = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, field, [&] {
        if (keys < 5) {
            wait(300);
            QTest::keyClick(field, Qt::Key_X);
            ++keys;
        } else {
            wait(400);
        }
    });
    typing.start(5);
    TDWaitForAPauseInTyping(&main);
    typing.stop();
    EXPECT_EQ(keys, 5) << "the window did not wait for the typing to pause";
    EXPECT_EQ(field->text(), QStringLiteral("breadxxxxx"));

    wait(2000);
    EXPECT_FALSE(guard.isTypingText()) << "a second's pause is no typing";
}

TEST_F(TypingGuardTest, AWindowRaisedWhileNobodyTypesTakesItsKeysAndReturnHoldsNothingAfterIt) {
    QDialog raised(&main);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    ok->setDefault(true);
    raised.show();
    wait(800);
    EXPECT_TRUE(keyArrives(ok, Qt::Key_Return));
    raised.hide();
    wait(100);
    EXPECT_TRUE(keyArrives(field, Qt::Key_B)) << "Return is an answer, not typing";
}

// Nobody typed text, and a person starts typing (for a window that has gone, say) the moment a window
// comes up on its own: a key typed sooner than they could have seen it, and the keys typed on from it,
// go nowhere, Return among them, and the person is told once. A key after a pause answers it.
TEST_F(TypingGuardTest, KeysStartedTheMomentAWindowCameUpWhileNobodyTypedAnswerNothing) {
    int told = 0;
    guard.setKeysWentNowhereHandler([&told] { ++told; });
    wait(3000);
    const struct {
        qint64 firstAfter;  // from the window coming up
        bool answers;
    } cases[] = {{0, false}, {300, false}, {749, false}, {750, true}, {1500, true}};
    for (const auto& c : cases) {
        const std::string name = "the first key " + std::to_string(c.firstAfter) + " ms after it came up";
        told = 0;
        QDialog raised(&main);
        TDMarkRaisedOnItsOwn(raised);
        auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
        ok->setDefault(true);
        bool answered = false;
        QObject::connect(ok, &QPushButton::clicked, &raised, [&answered] { answered = true; });
        raised.show();
        wait(c.firstAfter);
        keyArrives(ok, Qt::Key_Space);
        for (int key = 0; key < 10 && !answered; ++key) {
            wait(90);
            keyArrives(ok, key < 9 ? Qt::Key_J : Qt::Key_Return);
        }
        EXPECT_EQ(answered, c.answers) << name;
        if (!c.answers) {
            EXPECT_EQ(told, 1) << name;
            wait(1200);
            keyArrives(ok, Qt::Key_Return);
            EXPECT_TRUE(answered) << "a key after the pause did not answer the window: " << name;
        }
        raised.hide();
        wait(3000);
    }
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

// The window typed in went (quick entry filed its task) before the person turned to the raised window:
// the keyboard has nowhere to go back to, and the window takes the person's keys.
TEST_F(TypingGuardTest, ARaisedWindowIsThePersonsOnceTheWindowTypedInWent) {
    QWidget panel;
    auto* title = new QLineEdit(&panel);
    panel.show();
    QApplication::setActiveWindow(&panel);
    title->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), title);
    QWidget fullSync;
    fullSync.show();
    QDialog raised(&fullSync);
    TDMarkRaisedOnItsOwn(raised);
    auto* ok = new QPushButton(QStringLiteral("OK"), &raised);
    bool answered = false;
    QObject::connect(ok, &QPushButton::clicked, &raised, [&answered] { answered = true; });
    raised.show();
    panel.hide();
    wait(1500);
    QEvent given(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&raised, &given);
    QTest::keyClick(ok, Qt::Key_Space);
    EXPECT_TRUE(answered) << "the key went to the window that went";
}

}  // namespace
