#include "app/gui/command_bar_submenu_view.h"
#include "app/command_bar_state.h"
#include "app/gui/command_view_controller.h"
#include "tests/support/test_environment.h"

#include <QTest>

namespace {

class PlainCommand final : public TDCommandViewController {
protected:
    QWidget* makeView() override { return new QWidget; }
};

// A command slides in from below holding the bar until it is in place; from above or from the left it
// runs on while the next command is taken, and from above it ends two points past the top.
TEST(CommandBarSubmenuView, OnlyTheSlideFromBelowHoldsTheBarAndFromAboveEndsTwoPointsUp) {
    const struct {
        const char* name;
        TDCommandSlide from;
        bool blocks;
        int endY;
    } slides[] = {{"from below", TDCommandSlide::FromBelow, true, 0},
                  {"from above", TDCommandSlide::FromAbove, false, -2},
                  {"from the left", TDCommandSlide::FromLeft, false, 0}};
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.name);
        PlainCommand base;
        PlainCommand slid;
        PlainCommand next;
        QWidget window;
        auto* bar = new TDCommandBarSubmenuView(&window);
        window.resize(400, 38);
        bar->setGeometry(0, 0, 400, 38);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar->setCommandController(&base);
        bar->transitionToCommand(&slid, slide.from, false, true);
        const QRect end(0, slide.endY, 400, 38);
        if (slide.blocks) {
            EXPECT_EQ(slid.view()->geometry(), end);
            continue;
        }
        EXPECT_NE(slid.view()->geometry(), end) << "the slide held the bar";
        // The next command starts from the frames this slide was going to.
        bar->transitionToCommand(&next, TDCommandSlide::FromBelow, false, false);
        EXPECT_EQ(slid.view()->geometry(), end);
        EXPECT_EQ(bar->commandViewControllers().size(), 3);
    }
}

}  // namespace
