#include "app/library_end_input_guard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the input that reaches it: what the guard drops does not.
class Receiver final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) ++reached;
        return QObject::event(event);
    }
    int reached = 0;
};

enum class Step { End, EndTyping, Show, Key, Click, KeyToOutliving, ClickToOutliving };

struct Moment {
    qint64 at;
    Step step;
    bool dropped = false;  // for input
};

struct Case {
    const char* name;
    std::vector<Moment> moments;
};

// Whether the press sent to the receiver was dropped on its way.
bool pressDropped(Receiver& to, bool key) {
    const int before = to.reached;
    if (key) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&to, &press);
    } else {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&to, &press);
    }
    return to.reached == before;
}

// Keys and clicks from a library's end until one shows again are dropped, but for a window that outlives
// the library; keys typed on from before are held until a second's pause, also once a library shows,
// unless the person clicks in it: the keys after a click are aimed.
TEST(LibraryEndInputGuardTest, DropsInputUntilALibraryShowsAndKeysTypedOnUntilAPause) {
    using enum Step;
    const std::vector<Case> cases = {
        {"nobody typing",
         {{0, End},
          {50, KeyToOutliving, false},
          {60, ClickToOutliving, false},
          {100, Key, true},
          {150, Click, true},
          {1200, Show},
          {1250, Key, false},
          {1260, Click, false}}},
        {"typing on across a short end",
         {{0, EndTyping},
          {90, Key, true},
          {180, KeyToOutliving, true},
          {200, ClickToOutliving, false},
          {270, Show},
          {360, Key, true},
          {450, KeyToOutliving, true},
          {1449, Key, true},
          {2449, Key, false},
          {2500, Key, false}}},
        {"a click in the library shown under typing",
         {{0, EndTyping},
          {90, Key, true},
          {270, Show},
          {360, Key, true},
          {400, Click, false},
          {450, Key, false}}},
        {"typing on through a long end, then a pause",
         {{0, EndTyping},
          {900, Key, true},
          {1800, Key, true},
          {2700, Show},
          {3600, Key, true},
          {4700, Key, false}}},
        {"a pause before the library shows",
         {{0, EndTyping}, {500, Key, true}, {1500, KeyToOutliving, false}, {2600, Show}, {2700, Key, false}}},
        {"typing on at the outliving window as the library shows",
         {{0, End},
          {100, KeyToOutliving, false},
          {200, Show},
          {300, KeyToOutliving, true},
          {1400, Key, false}}},
        {"a library shown without an end before", {{0, Show}, {10, Key, false}, {20, Click, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 now = 0;
        Receiver mainWindow;
        Receiver outliving;
        TDLibraryEndInputGuard guard([&outliving](const QObject* target) { return target == &outliving; },
                                     [&now] { return now; });
        for (const Moment& moment : c.moments) {
            now = moment.at;
            switch (moment.step) {
                case End:
                case EndTyping:
                    guard.libraryWillEnd(moment.step == EndTyping);
                    break;
                case Show:
                    guard.libraryDidShow();
                    break;
                case Key:
                case Click:
                    EXPECT_EQ(pressDropped(mainWindow, moment.step == Key), moment.dropped) << "at " << now;
                    break;
                case KeyToOutliving:
                case ClickToOutliving:
                    EXPECT_EQ(pressDropped(outliving, moment.step == KeyToOutliving), moment.dropped)
                        << "at " << now;
                    break;
            }
        }
        EXPECT_FALSE(guard.isActing()) << "the guard still acts after the last pause";
    }
}

// The next library's opening holds the event loop: the keys typed on meanwhile are read only after it
// shows, long after the last one read. Judged by the window system's times they were typed on without a
// pause, and are held; the first one typed after a second's pause goes.
TEST(LibraryEndInputGuardTest, KeysTypedOnThroughAStallAreJudgedByWhenTheyWereTyped) {
    qint64 now = 0;
    Receiver mainWindow;
    TDLibraryEndInputGuard guard({}, [&now] { return now; });
    // The window system's clock runs 10 s ahead of the guard's.
    const auto typedAt = [&mainWindow](qint64 windowSystemTime) {
        const int before = mainWindow.reached;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"));
        press.setTimestamp(quint64(windowSystemTime));
        QCoreApplication::sendEvent(&mainWindow, &press);
        return mainWindow.reached == before;
    };
    guard.libraryWillEnd(true);
    now = 90;
    EXPECT_TRUE(typedAt(10090)) << "a key typed as the library ended went on";
    now = 2000;
    guard.libraryDidShow();
    now = 2010;
    EXPECT_TRUE(typedAt(10180)) << "a key typed on before the library showed acted on it";
    EXPECT_TRUE(typedAt(10270)) << "a key typed on before the library showed acted on it";
    now = 2020;
    EXPECT_FALSE(typedAt(11400)) << "a key after a second's pause was held";
    EXPECT_FALSE(guard.isActing());
}

}  // namespace
