/*
 * Tests how TDModalKeyboardKeeper steers keys and focus among modal windows. Its static modalAbove
 * lookup is checked against stacks of QWindows raised with a modality and a transient parent.
 * Keeper instances are checked for whether the focus window returns to the main window after a
 * modal message that held the keyboard is hidden or destroyed. Each case builds its own Stack, so
 * windows left over from one case cannot block another.
 */
#include "controls/gui/modal_keyboard_keeper.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Windows as the program stacks them: the main window, a second window of its own, and modal windows
// each transient for the window it stands on.
struct Stack {
    QWindow main;
    QWindow other;
    // It is declared last, so C++ destroys the raised windows before main and other, the windows
    // they are transient for.
    std::vector<std::unique_ptr<QWindow>> raised;

    // Hidden windows are made by passing shown false. The returned pointer stays owned by
    // `raised`.
    QWindow* raise(Qt::WindowModality modality, QWindow* on, bool shown = true) {
        auto window = std::make_unique<QWindow>();
        window->setModality(modality);
        window->setTransientParent(on);
        if (shown) window->show();
        raised.push_back(std::move(window));
        return raised.back().get();
    }
};

TEST(ModalKeyboardKeeperTest, TheKeysOfABlockedWindowGoToTheModalWindowAboveItAsQtBlocksThem) {
    struct Case {
        const char* name;
        // Raises the modal windows and answers the window asked about and the one expected (or null).
        std::function<std::pair<QWindow*, QWindow*>(Stack&)> arrange;
    };
    const Case cases[] = {
        {"a window-modal message blocks the window it stands on",
         [](Stack& s) {
             return std::pair{&s.main, s.raise(Qt::WindowModal, &s.main)};
         }},
        {"but not another window",
         [](Stack& s) {
             s.raise(Qt::WindowModal, &s.main);
             // `other` is not transient for main, so the message above main does not block it.
             return std::pair<QWindow*, QWindow*>{&s.other, nullptr};
         }},
        {"nor itself",
         [](Stack& s) {
             QWindow* message = s.raise(Qt::WindowModal, &s.main);
             return std::pair<QWindow*, QWindow*>{message, nullptr};
         }},
        {"nor a window that stands on it (a balloon over the message)",
         [](Stack& s) {
             QWindow* message = s.raise(Qt::WindowModal, &s.main);
             // A non-modal window standing on the message is not blocked by it.
             return std::pair<QWindow*, QWindow*>{s.raise(Qt::NonModal, message), nullptr};
         }},
        {"an application-modal window blocks every other window",
         [](Stack& s) {
             return std::pair{&s.other, s.raise(Qt::ApplicationModal, &s.main)};
         }},
        {"a message over a message takes the keys of the window under both",
         [](Stack& s) {
             QWindow* first = s.raise(Qt::WindowModal, &s.main);
             // The expected window is the second, topmost message.
             return std::pair{&s.main, s.raise(Qt::WindowModal, first)};
         }},
        {"a hidden modal window blocks nothing",
         [](Stack& s) {
             s.raise(Qt::WindowModal, &s.main, false);
             return std::pair<QWindow*, QWindow*>{&s.main, nullptr};
         }},
    };
    for (const Case& c : cases) {
        // A fresh stack for each case; main and other are shown before the case raises its
        // windows.
        Stack stack;
        stack.main.show();
        stack.other.show();
        const auto [asked, expected] = c.arrange(stack);
        EXPECT_EQ(TDModalKeyboardKeeper::modalAbove(asked), expected) << c.name;
    }
}

// Where no window manager runs, nothing but the program gives the keyboard on when the window that had
// it goes: an answered message leaves the person where they were before it came.
TEST(ModalKeyboardKeeperTest, TheKeyboardGoesBackWhereItWasWhenTheModalWindowThatHadItGoes) {
    struct Case {
        const char* name;
        std::function<void(Stack&, std::unique_ptr<QWindow>&)> go;
    };
    // Processing events lets activation and focus changes take effect before each check.
    const auto settle = [] { QCoreApplication::processEvents(); };
    const Case cases[] = {
        {"the message is hidden", [](Stack&, std::unique_ptr<QWindow>& message) { message->hide(); }},
        {"the message is destroyed", [](Stack&, std::unique_ptr<QWindow>& message) { message.reset(); }},
    };
    for (const Case& c : cases) {
        // The keeper exists before any window and lives through the whole case.
        TDModalKeyboardKeeper keeper;
        Stack stack;
        stack.main.show();
        stack.main.requestActivate();
        settle();
        // If main never had focus, the last check would prove nothing.
        ASSERT_EQ(QGuiApplication::focusWindow(), &stack.main) << c.name;
        auto message = std::make_unique<QWindow>();
        message->setModality(Qt::WindowModal);
        message->setTransientParent(&stack.main);
        message->show();
        message->requestActivate();
        settle();
        ASSERT_EQ(QGuiApplication::focusWindow(), message.get()) << c.name;
        // The message goes either by hide() or by resetting its unique_ptr, which destroys the
        // window.
        c.go(stack, message);
        settle();
        EXPECT_EQ(QGuiApplication::focusWindow(), &stack.main) << c.name;
    }
}

}  // namespace
