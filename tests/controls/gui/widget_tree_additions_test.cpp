#include "controls/gui/widget_tree_additions.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window of a frame holding a label and a line edit, then a second line edit after the frame.
struct WidgetTree {
    QWidget window;
    QFrame* frame = new QFrame(&window);
    QLabel* label = new QLabel(frame);
    QLineEdit* inner = new QLineEdit(frame);
    QLineEdit* outer = new QLineEdit(&window);
};

TEST(WidgetTreeAdditionsTest, FindsTheWidgetItselfOrTheFirstMatchDepthFirst) {
    WidgetTree tree;
    EXPECT_EQ(subviewOfClass<QLineEdit>(tree.outer), tree.outer);
    // The frame comes before the outer edit, so its own edit is found first.
    EXPECT_EQ(subviewOfClass<QLineEdit>(&tree.window), tree.inner);
    EXPECT_EQ(subviewOfClass<QFrame>(&tree.window), tree.frame);
    EXPECT_EQ(subviewOfClass<QLabel>(&tree.window), tree.label);
    EXPECT_EQ(subviewOfClass<QLineEdit>(tree.label), nullptr);
    EXPECT_EQ(subviewOfClass<QLineEdit>(nullptr), nullptr);
}

}  // namespace
