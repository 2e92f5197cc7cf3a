#pragma once

#include <QObject>

// While it lives, what a person types or clicks in this program is dropped, not held for later: for the
// waits in which the library shown is about to end, since input held would reach the next library. A
// question asked meanwhile in an event loop of its own (an operation's error) still takes its answer.
// Installed on the application; main thread.
class TDUserInputDropper final : public QObject {
public:
    TDUserInputDropper();
    ~TDUserInputDropper() override;
    TDUserInputDropper(const TDUserInputDropper&) = delete;
    TDUserInputDropper& operator=(const TDUserInputDropper&) = delete;

    // Whether the event is one a person's keys, pointer, wheel, touch or pen make.
    static bool isUserInput(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The event loops running where it was made, and the one wait that runs within them.
    int m_loopLevel;
};
