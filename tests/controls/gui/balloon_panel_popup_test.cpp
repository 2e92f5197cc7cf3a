// A balloon that takes the keyboard is one of Qt's pop-ups while it shows, and only then: however it is
// shown and hidden, once it is gone the keys typed into its window reach that window again.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/completion_view_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TypingContent final : public TDCompletionViewController {
public:
    TypingContent() : field(new QLineEdit(this)) { field->setGeometry(10, 10, 180, 24); }
    QSize sizeHint() const override { return {200, 100}; }

    std::function<void()> onShow;
    QLineEdit* field;

protected:
    void showEvent(QShowEvent* event) override {
        TDCompletionViewController::showEvent(event);
        if (onShow) std::exchange(onShow, nullptr)();
    }
};

class BalloonPanelPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(200, 200, 600, 400);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        content = new TypingContent;
        balloon =
            std::make_unique<TDBalloonPanel>(field, QPoint(300, 260), 2, QRect(250, 240, 100, 20), content);
        balloon->setCanBecomeKeyWindow(true);
    }

    void open() {
        balloon->orderFront();
        content->field->setFocus();
        QApplication::processEvents();
    }

    // A letter typed as the window system brings it reaches the window's field.
    void expectTheWindowTakesKeys(const char* how) {
        field->clear();
        if (!field->hasFocus()) field->setFocus();
        QTest::keyClick(window.windowHandle(), Qt::Key_A);
        QApplication::processEvents();
        EXPECT_EQ(field->text(), QStringLiteral("a")) << how;
    }

    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    TypingContent* content = nullptr;
    std::unique_ptr<TDBalloonPanel> balloon;
};

TEST_F(BalloonPanelPopupTest, ShownItIsTheOpenPopUpAndClosedByAClickElsewhereItIsNone) {
    open();
    EXPECT_EQ(QApplication::activePopupWidget(), balloon.get());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 380));
    QApplication::processEvents();
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    expectTheWindowTakesKeys("after a click elsewhere");
}

TEST_F(BalloonPanelPopupTest, HiddenAsItShowsItIsNoPopUpAndShowsAgainLater) {
    // The content confirms and hides its balloon while the balloon is being shown.
    content->onShow = [this] { balloon->orderOut(); };
    open();
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Qt counts a hidden pop-up";
    expectTheWindowTakesKeys("after a balloon hidden as it showed");

    open();
    EXPECT_TRUE(balloon->isVisible()) << "the balloon no longer shows";
    EXPECT_EQ(QApplication::activePopupWidget(), balloon.get());
    balloon->orderOut();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(BalloonPanelPopupTest, ShownAgainAsItHidesItIsNoPopUpOnceHidden) {
    open();
    // The focus going back to the window as the balloon hides brings the balloon up again once.
    bool again = false;
    const QMetaObject::Connection connection =
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [&](QWidget*, QWidget* now) {
            if (now != field || again) return;
            again = true;
            balloon->orderFront();
        });
    balloon->orderOut();
    QObject::disconnect(connection);
    ASSERT_TRUE(again);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Qt counts a hidden pop-up";
    expectTheWindowTakesKeys("after a balloon shown again as it hid");

    open();
    EXPECT_TRUE(balloon->isVisible()) << "the balloon no longer shows";
    balloon->orderOut();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace
