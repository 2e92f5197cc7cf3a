#include "foundation/user_input_dropper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the key presses that reach it.
class KeyCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return QObject::event(event);
    }
};

void postKeyPress(QObject& receiver) {
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

// Runs the call inside an event loop of its own, as a wait or a modal question does.
void inEventLoop(const std::function<void()>& call) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        call();
        loop.quit();
    });
    loop.exec();
}

TEST(UserInputDropper, DropsInputDuringItsWaitButNotInAQuestionAskedWithinIt) {
    KeyCounter receiver;
    {
        const TDUserInputDropper dropping;
        inEventLoop([&] {
            // The wait itself: a key arriving now is dropped, not kept for later.
            postKeyPress(receiver);
            QCoreApplication::processEvents();
            EXPECT_EQ(receiver.presses, 0);
            // A question asked in a loop of its own takes its keys.
            inEventLoop([&] {
                postKeyPress(receiver);
                QCoreApplication::processEvents();
            });
            EXPECT_EQ(receiver.presses, 1);
        });
        postKeyPress(receiver);
        QCoreApplication::processEvents();
        EXPECT_EQ(receiver.presses, 1) << "what arrives as the wait ends is dropped too";
    }
    postKeyPress(receiver);
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.presses, 2) << "input goes through again once it is gone";
}

TEST(UserInputDropper, TellsInputFromOtherEvents) {
    for (const QEvent::Type type :
         {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::Wheel, QEvent::TouchBegin})
        EXPECT_TRUE(TDUserInputDropper::isUserInput(QEvent(type))) << type;
    for (const QEvent::Type type : {QEvent::Timer, QEvent::Paint, QEvent::Show, QEvent::DeferredDelete})
        EXPECT_FALSE(TDUserInputDropper::isUserInput(QEvent(type))) << type;
}

}  // namespace
