/*
 * Runs the message-box prompter on an alert that carries an accessory view, once with the label
 * itself as the accessory and once with a plain controller whose "view" property holds the label.
 * A modal hook looks at the live box before clicking its first button, so the checks run while
 * runModal is blocked in the box's loop. Afterwards the label must still exist, be parented back
 * to its owner and be hidden there.
 */
#include "app/gui/message_box_prompter.h"

#include "foundation/alert.h"
#include "tests/support/gui/when_modal.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What shows the details: a widget of its own, or a controller that names its widget as "view".
enum class AccessoryController { Widget, ViewProperty };

class MessageBoxAccessoryTest : public ::testing::TestWithParam<AccessoryController> {};

TEST_P(MessageBoxAccessoryTest, TheViewShowsBetweenTheTextsAndTheButtonsAndGoesBackAfter) {
    QObject controller;
    QWidget owner;
    // QPointer turns null if the box deletes the label, so the later check can report that rather
    // than touch a dangling pointer.
    QPointer<QLabel> view = new QLabel(QStringLiteral("3 tasks were not saved"), &owner);
    QObject* accessory = view.data();
    if (GetParam() == AccessoryController::ViewProperty) {
        controller.setProperty("view", QVariant::fromValue<QWidget*>(view.data()));
        accessory = &controller;
    }
    TDAlert alert{QStringLiteral("Could not save."),
                  QStringLiteral("Try again later."),
                  {QStringLiteral("OK"), QStringLiteral("Cancel")}};
    alert.accessoryViewController = accessory;

    bool between = false;
    // The hook is armed before runModal, which does not return until a button is clicked inside
    // it.
    testsupport::whenModal<QMessageBox>([&](QMessageBox& box) {
        const auto* buttons = box.findChild<QDialogButtonBox*>();
        const QLabel* text = nullptr;
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == alert.informativeText) text = label;
        // In box coordinates, the label's top must be at or below the bottom of the informative
        // text (found by matching its string among all labels) and its bottom at or above the
        // button box's top.
        between = view->isVisible() && box.isAncestorOf(view) && text && buttons &&
                  view->mapTo(&box, QPoint()).y() >= text->mapTo(&box, QPoint(0, text->height())).y() &&
                  view->mapTo(&box, QPoint(0, view->height())).y() <= buttons->mapTo(&box, QPoint()).y();
        QTest::mouseClick(box.buttons().constFirst(), Qt::LeftButton);
    });
    TDMessageBoxPrompter prompter;
    const int chosen = prompter.runModal(alert);

    EXPECT_TRUE(between);
    // Only a non-negative result is required; which index the first button yields is not fixed
    // here.
    EXPECT_GE(chosen, 0);
    ASSERT_FALSE(view.isNull()) << "the box deleted a view it did not own";
    EXPECT_EQ(view->parentWidget(), &owner);
    EXPECT_FALSE(view->isVisibleTo(&owner));
}

INSTANTIATE_TEST_SUITE_P(Controllers, MessageBoxAccessoryTest,
                         ::testing::Values(AccessoryController::Widget, AccessoryController::ViewProperty));

}  // namespace
