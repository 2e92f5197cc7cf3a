/*
 * Tests TDDarkButton's labels, colours and layout, and the hints command bar built by
 * TDHintsCommandViewController: its container view, how buttons give way as the bar narrows,
 * enabled states that follow the task menu, its commands and title field, File Task, and the help
 * strips that replace the buttons. HintsBarTest makes an Errands list with one open and one
 * completed task, selects that list and shows the hints view at 1000 by 38 pixels. Events are
 * processed after setup and after each selection, because selection changes reach the buttons only
 * on the next turn of the event loop. Enabled states are compared with validateMenuItem on a
 * freshly built task menu, so the bar and the menu have to agree.
 */
#include "app/gui/dark_button.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/hints_container_view.h"
#include "foundation/gui/tooltip_shortcut.h"
#include "taskviews/task_menus.h"
#include "taskviews/task_window_context.h"
#include "tests/app/gui/command_bar_views_fixture.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace apptest {
namespace {

using Button = TDHintsCommandViewController::Button;

class HintsBarTest : public CommandBarViewsTest {
protected:
    void SetUp() override {
        CommandBarViewsTest::SetUp();
        errands = list(QStringLiteral("Errands"));
        open = addTask(errands, QStringLiteral("Post the letter"));
        done = addTask(errands, QStringLiteral("Water the plants"));
        // The second task is completed before processChanges, so the list starts with one open and
        // one completed task.
        done->setCompleted(true);
        processChanges();
        groups->selectGroup(errands);

        hints = std::make_unique<TDHintsCommandViewController>();
        // The bar takes its task states and commands from this controller, so it is attached
        // before the view is sized and shown.
        hints->setTasksController(tasks.get());
        hints->view()->resize(1000, 38);
        hints->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(hints->view()));
        // Lets queued layout and state updates run before a test starts.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        hints.reset();
        CommandBarViewsTest::TearDown();
    }

    QStringList visibleButtons() {
        // Goes through the Button values from Complete to Archive in order, so the titles come out
        // in row order.
        QStringList titles;
        for (int which = Button::Complete; which <= Button::Archive; ++which)
            if (!hints->button(Button(which))->isHidden()) titles << hints->button(Button(which))->text();
        return titles;
    }
    // A new menu is built on each call; the action has to name an item in TDTaskMenuTemplate,
    // since the found item is dereferenced.
    bool menuValidates(const char* action) {
        TDTaskMenu menu = TDTaskMenuTemplate();
        return tasks->validateMenuItem(*menu.itemWithAction(QLatin1String(action)));
    }
    void select(TDTask* task) {
        tasks->setSelection({task});
        // The processEvents is needed: the buttons take the new selection on the next turn of the
        // event loop.
        QCoreApplication::processEvents();
    }

    TDList* errands = nullptr;
    TDTask* open = nullptr;
    TDTask* done = nullptr;
    std::unique_ptr<TDHintsCommandViewController> hints;
};

// A font's size in the widget's pixels.
qreal pixels(const QFont& font, const QWidget& widget) {
    // A font set in pixels reports a positive pixelSize; otherwise its points are converted at the
    // widget's logical DPI, so 6.75 pt at 96 dpi gives 6.75 × 96 / 72 = 9 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * widget.logicalDpiY() / 72;
}

// The dark buttons write their keys in glyphs, in the 9-pixel font and their light text colours; the
// title is 9.5 pixels. A button is just as wide as its key's box and its title need.
TEST(DarkButton, KeysAreWrittenInGlyphsAndTheButtonIsNoWiderThanItsParts) {
    const struct {
        QKeyCombination key;
        QString text;
    } keys[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_K), QStringLiteral("\u2303K")},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K),
         QStringLiteral("\u2303\u21E7K")},
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T), QStringLiteral("\u2303\u2325T")},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Slash), QStringLiteral("\u2303/")},
        {QKeyCombination(Qt::Key_Tab), QStringLiteral("tab")},
        {QKeyCombination(Qt::Key_unknown), QString()},
    };
    // A new button for each key, so no earlier label carries over. Tab is written as the word
    // "tab", and an unknown key gives an empty label.
    for (const auto& entry : keys) {
        SCOPED_TRACE(entry.text.toStdString());
        TDDarkButton button;
        button.setKeyEquivalent(entry.key);
        EXPECT_EQ(button.keyEquivalentLabel().text, entry.text);
        EXPECT_NEAR(pixels(button.keyEquivalentLabel().font, button), 9, 0.01);
    }

    const struct {
        const char* state;
        bool enabled;
        bool down;
        float white;
    } states[] = {
        {"enabled", true, false, 0.8f}, {"pressed", true, true, 0.7f}, {"disabled", false, false, 0.65f}};
    for (const auto& state : states) {
        SCOPED_TRACE(state.state);
        TDDarkButton button;
        button.setKeyEquivalent(QKeyCombination(Qt::ControlModifier, Qt::Key_K));
        button.setEnabled(state.enabled);
        // Down while enabled stands for a button being pressed.
        button.setDown(state.down);
        const QColor expected = QColor::fromRgbF(state.white, state.white, state.white);
        EXPECT_EQ(button.textColor(), expected);
        EXPECT_EQ(button.keyEquivalentLabel().color, expected);
    }

    TDDarkButton button;
    EXPECT_NEAR(pixels(button.titleFont(), button), 9.5, 0.01);
    button.setText(QStringLiteral("Complete"));
    button.setKeyEquivalent(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K));
    // The compact size is narrower than the optimal one, yet the layout at that size must still
    // fit both the title and the key's text.
    EXPECT_LT(button.compactSize().width(), button.optimalSize().width());
    const TDActionButton::DrawInfo drawn = button.calcDrawInfo(QRectF(QPointF(), button.compactSize()));
    EXPECT_GE(drawn.titleBox.width(), QFontMetricsF(button.titleFont()).horizontalAdvance(button.text()));
    // The key's text is never cut: its box is as wide as the text needs.
    EXPECT_GE(
        drawn.shortcutBox.width(),
        QFontMetricsF(button.keyEquivalentLabel().font).horizontalAdvance(button.keyEquivalentLabel().text));
}

// The key sits above the middle of its box: a point for a key of one character, whatever its modifiers,
// half a point for a key written as a word.
TEST(DarkButton, TheKeyOfOneCharacterSitsAPointHighAndANamedKeyHalfAPoint) {
    // The lift is 1 for any key written as one character, whatever its modifiers, and 0.5 for a
    // named key such as Tab or Escape, even with Control.
    const struct {
        QKeyCombination key;
        qreal lift;
    } keys[] = {
        {QKeyCombination(Qt::Key_K), 1},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_K), 1},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, Qt::Key_T), 1},
        {QKeyCombination(Qt::Key_Tab), 0.5},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Escape), 0.5},
    };
    for (const auto& entry : keys) {
        TDDarkButton button;
        button.setText(QStringLiteral("Complete"));
        button.setKeyEquivalent(entry.key);
        SCOPED_TRACE(button.keyEquivalentLabel().text.toStdString());
        const QRectF rect(0, 0, 120, 19);
        const TDActionButton::DrawInfo drawn = button.calcDrawInfo(rect);
        const QFontMetricsF metrics(button.keyEquivalentLabel().font);
        const QSizeF size(metrics.horizontalAdvance(button.keyEquivalentLabel().text), metrics.height());
        // The expected rect centres the text's size horizontally in the key's box, measured from x
        // = 0, and vertically in the 19-pixel height, then snaps it to whole pixels.
        const QRectF centred(
            QPointF((drawn.shortcutBox.width() - size.width()) / 2, (rect.height() - size.height()) / 2),
            size);
        // After snapping, the rect moves half a pixel right and up by the lift: a 13-pixel-high
        // text gives y = 3, so the expected top is 2 for a one-character key and 2.5 for a named
        // key.
        EXPECT_EQ(drawn.shortcutString, QRectF(centred.toAlignedRect()).translated(0.5, -entry.lift));
    }
}

TEST_F(HintsBarTest, TheStripsFillTheirHintsContainerWhichOutlivesTheController) {
    // The bar's view is a TDHintsContainerView whose delegate is the controller; resizes lay the
    // shown strip out over the container's whole rect.
    auto* container = qobject_cast<TDHintsContainerView*>(hints->view());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->delegate(), static_cast<TDHintsContainerDelegate*>(hints.get()));
    container->resize(700, 38);
    EXPECT_EQ(hints->mainButtonsView()->geometry(), container->rect());
    hints->showDateHelp();
    // After the switch to the date help, the next resize fills that strip instead of the buttons.
    container->resize(640, 38);
    EXPECT_EQ(hints->shownStrip()->geometry(), container->rect());

    // A bar that took the view keeps it after the controller has gone; its frame changes reach no one.
    QWidget bar;
    // Reparenting to bar keeps the container alive when the controller is destroyed. The later
    // resize must not reach the dead controller, and the null delegate shows that it was cleared.
    container->setParent(&bar);
    hints.reset();
    container->resize(500, 38);
    EXPECT_EQ(container->delegate(), nullptr);
}

// Every button keeps its key's slice, empty for a command without a key, and room for its title; the tip
// names the key as this desktop writes it.
TEST_F(HintsBarTest, EveryButtonKeepsItsKeySliceEmptyWithoutAKey) {
    for (int which = Button::Complete; which <= Button::Archive; ++which) {
        const TDDarkButton* button = hints->button(Button(which));
        SCOPED_TRACE(button->text().toStdString());
        // Begin Timing and Estimate are the only buttons without a key.
        const bool keyless = which == Button::BeginTiming || which == Button::Estimate;
        EXPECT_EQ(button->keyEquivalentLabel().text.isEmpty(), keyless);
        const TDActionButton::DrawInfo drawn = button->calcDrawInfo(QRectF(button->rect()));
        // The key's box never shrinks below kShortcutBoxWidth and is exactly that wide for a
        // keyless button, so titles start at the same place in every button.
        EXPECT_GE(drawn.shortcutBox.width(), TDActionButton::kShortcutBoxWidth);
        if (keyless) EXPECT_EQ(drawn.shortcutBox.width(), TDActionButton::kShortcutBoxWidth);
        // The title's box starts right where the key's box ends.
        EXPECT_EQ(drawn.titleBox.left(), drawn.shortcutBox.right());
        EXPECT_GE(drawn.titleBox.width(),
                  QFontMetricsF(button->titleFont()).horizontalAdvance(button->text()));
        // The tip spells out what the face writes in glyphs.
        if (!keyless)
            EXPECT_TRUE(button->toolTip().endsWith(
                QStringLiteral(" (%1)").arg(TDShortcutLabel(button->keyEquivalent()))))
                << button->toolTip().toStdString();
    }
}

TEST_F(HintsBarTest, NarrowingHidesButtonsThatWouldTouchTheFieldAndWideningShowsThem) {
    QStringList all;
    for (const char* title : {"Complete", "Cancel", "Begin Timing", "Start Today", "Tag", "Edit", "Estimate",
                              "File Task", "Archive"})
        all << QString::fromLatin1(title);
    hints->view()->resize(1400, 38);
    EXPECT_EQ(visibleButtons(), all);

    // The widths get smaller each time, so buttons are hidden step by step, down to a bar too
    // narrow for any but Archive.
    for (int width : {900, 700, 560, 420, 300, 120}) {
        SCOPED_TRACE(width);
        hints->view()->resize(width, 38);
        const int fieldLeft = hints->searchField()->x();
        // Archive is left out of the rule, since it stays shown at every width, as checked below.
        for (int which = Button::Complete; which < Button::Archive; ++which) {
            const QWidget* button = hints->button(Button(which));
            // Hidden exactly when it would come within 6 points of the field.
            EXPECT_EQ(button->isHidden(), button->geometry().right() + 1 + 6 > fieldLeft) << which;
        }
        EXPECT_FALSE(hints->button(Button::Archive)->isHidden());
        EXPECT_FALSE(hints->searchField()->isHidden());
    }
    hints->view()->resize(420, 38);
    const QStringList narrow = visibleButtons();
    EXPECT_LT(narrow.size(), all.size());
    EXPECT_EQ(narrow.last(), QStringLiteral("Archive"));
    // They go from the right: what is left is the start of the row.
    EXPECT_EQ(narrow.mid(0, narrow.size() - 1), all.mid(0, narrow.size() - 1));

    // Widening again brings every button back, so hiding does not stick.
    hints->view()->resize(1400, 38);
    EXPECT_EQ(visibleButtons(), all);
}

TEST_F(HintsBarTest, ButtonStatesFollowTheTaskMenuOnTheNextTurnAfterASelectionChange) {
    // Nothing selected: the task buttons are off, as their menu items.
    EXPECT_FALSE(hints->completeButtonEnabled());
    EXPECT_FALSE(hints->button(Button::Complete)->isEnabled());
    EXPECT_FALSE(hints->button(Button::BeginTiming)->isEnabled());

    tasks->setSelection({open});
    // The change reaches the buttons on the next turn of the event loop, not at once.
    EXPECT_FALSE(hints->button(Button::Complete)->isEnabled());
    QCoreApplication::processEvents();
    const struct {
        Button button;
        const char* action;
        // A pointer to the controller's matching enabled-state getter, so each row checks the
        // getter and the button against the same menu item.
        bool (TDHintsCommandViewController::*property)() const;
    } items[] = {
        {Button::Complete, "toggleCompleted", &TDHintsCommandViewController::completeButtonEnabled},
        {Button::Cancel, "toggleCanceled", &TDHintsCommandViewController::cancelButtonEnabled},
        {Button::BeginTiming, "beginTiming", &TDHintsCommandViewController::beginButtonEnabled},
        {Button::StartToday, "toggleStartToday", &TDHintsCommandViewController::todayButtonEnabled},
        {Button::Tag, "tag", &TDHintsCommandViewController::tagButtonEnabled},
        {Button::FileTask, "showFileToGroupWindow", &TDHintsCommandViewController::fileButtonEnabled},
    };
    // Both tasks are checked, because the open and the completed one enable different commands.
    for (TDTask* task : {open, done}) {
        select(task);
        for (const auto& item : items) {
            SCOPED_TRACE(task->title().toStdString() + " " + item.action);
            EXPECT_EQ((hints.get()->*item.property)(), menuValidates(item.action));
            EXPECT_EQ(hints->button(item.button)->isEnabled(), menuValidates(item.action));
        }
    }
    // A completed task can be reopened but not timed.
    EXPECT_TRUE(hints->button(Button::Complete)->isEnabled());
    EXPECT_FALSE(hints->button(Button::BeginTiming)->isEnabled());
    select(open);
    EXPECT_TRUE(hints->button(Button::BeginTiming)->isEnabled());
}

TEST_F(HintsBarTest, ButtonsSendTheirCommandsAndTheFieldFiltersByTitle) {
    select(open);
    QTest::mouseClick(hints->button(Button::Complete), Qt::LeftButton);
    // The click runs the command on the selection at once.
    EXPECT_TRUE(open->isCompleted());

    QTest::keyClicks(hints->searchField(), QStringLiteral("plants"));
    // Each typed character is passed on as the tasks controller's title filter; clearing the field
    // ends the filtering.
    EXPECT_EQ(tasks->titleFilterString(), QStringLiteral("plants"));
    hints->searchField()->clear();
    EXPECT_FALSE(tasks->isFilteringByTitle());
}

// The window's side of File Task: which tasks it was asked to file.
class FilingWindow final : public TDTaskWindowContext {
public:
    bool isWindowKey() const override { return true; }
    bool isTitleFilterFieldFirstResponder() const override { return false; }
    void focusInitialFirstResponder() override {}
    bool isEditingGroupTitle() const override { return false; }
    QString selectedTabGroupUID() const override { return {}; }
    QVariantMap selectedTabViewOptions() const override { return {}; }
    void selectGroup(TDGroup*) override {}
    void tasksControllerDidEnableTaskFilter(bool) override {}
    void tasksModeDidChange(TDTasksMode) override {}
    bool isQuickEntry() const override { return quickEntry; }
    bool selectTabForGroup(TDGroup*) override { return false; }
    void addTabWithGroup(TDGroup*) override {}
    void updateToolbarLayout() override {}
    // Appends one entry per call, so the test checks both how many calls were made and which tasks
    // each one carried.
    void showFileToGroupWindow(const QList<TDTask*>& tasks, TDTasksMode) override { filed << tasks; }

    QList<QList<TDTask*>> filed;
    bool quickEntry = false;
};

TEST_F(HintsBarTest, FileTaskOpensThePanelForTheSelectionAndIsOffWhereTheMenuRefusesIt) {
    FilingWindow filingWindow;
    tasks->setWindowContext(&filingWindow);
    TDDarkButton* file = hints->button(Button::FileTask);
    // With nothing selected the menu refuses File Task, so the button starts off.
    EXPECT_FALSE(file->isEnabled());

    select(open);
    ASSERT_TRUE(file->isEnabled());
    QTest::mouseClick(file, Qt::LeftButton);
    // One click produced exactly one request, holding only the open task.
    EXPECT_EQ(filingWindow.filed, QList<QList<TDTask*>>{{open}});

    // Quick entry files its own way: the button follows the menu item there too.
    filingWindow.quickEntry = true;
    // Quick entry with the completed task selected: the menu refuses the item, and both the button
    // and fileButtonEnabled follow it.
    tasks->setSelection({done});
    QCoreApplication::processEvents();
    EXPECT_FALSE(file->isEnabled());
    EXPECT_FALSE(hints->fileButtonEnabled());
    // filingWindow lives on the stack, so it is detached before the test ends.
    tasks->setWindowContext(nullptr);
}

TEST_F(HintsBarTest, EachHelpStripReplacesTheButtonsAndAskingAgainChangesNothing) {
    // The bar starts on its main buttons.
    EXPECT_EQ(hints->shownStrip(), hints->mainButtonsView());
    const struct {
        void (TDHintsCommandViewController::*show)();
    } strips[] = {{&TDHintsCommandViewController::showTitleHelp},
                  {&TDHintsCommandViewController::showNoteHelp},
                  {&TDHintsCommandViewController::showDateHelp},
                  {&TDHintsCommandViewController::showEstimateHelp},
                  {&TDHintsCommandViewController::showUnreadDateHelp},
                  {&TDHintsCommandViewController::showUnreadEstimateHelp},
                  {&TDHintsCommandViewController::showMainButtons}};
    QList<QWidget*> seen;
    // Each help call shows a strip never shown before in this test; a second call to the same
    // method keeps that strip and leaves it visible.
    for (const auto& strip : strips) {
        (hints.get()->*strip.show)();
        QWidget* shown = hints->shownStrip();
        ASSERT_TRUE(shown);
        EXPECT_FALSE(seen.contains(shown));
        seen << shown;
        // Each new strip fills the bar's whole rect.
        EXPECT_EQ(shown->geometry(), hints->view()->rect());
        (hints.get()->*strip.show)();
        EXPECT_EQ(hints->shownStrip(), shown);
        EXPECT_TRUE(shown->isVisible());
    }
    // The last entry, showMainButtons, brings back the buttons the bar started with.
    EXPECT_EQ(hints->shownStrip(), hints->mainButtonsView());
}

}  // namespace
}  // namespace apptest
