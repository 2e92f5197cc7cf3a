// A due date typed with its balloon open, under a compositor that lets no window place itself: the
// balloon shows at the cell without taking the keys, and the date reaches the store.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_completion_view_controller.h"
#include "controls/gui/date_picker.h"
#include "model/group.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/wayland/wayland_session.h"

#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

namespace scenario {
namespace {

// The pixels dark enough to be text on the cell's light paper.
int inkIn(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 110 ? 1 : 0;
    return ink;
}

// What an on-screen keyboard or an input method sends the focused field: the word being composed, then
// the word taken.
void compose(QWidget* field, const QString& preedit, const QString& commit) {
    QList<QInputMethodEvent::Attribute> attributes;
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    attributes.append({QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline});
    attributes.append({QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()});
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QCoreApplication::sendEvent(field, &event);
}

class WaylandScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        const QString reason = waylandtest::unavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << qPrintable(reason);
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    }

    // Ordello running on a list holding "Post the letter", that task's due date being edited.
    void launchEditingTheLettersDueDate() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Post the letter"));
        });
        launch();
        clickGroup(QStringLiteral("Errands"));
        click(QStringLiteral("Post the letter"));
        // Enter edits the title; Tab walks over the date columns shown to the due date.
        press(Qt::Key_Enter, Qt::KeypadModifier);
        press(Qt::Key_Tab);
        if (!outline().isColumnHidden(TDTaskTreeModel::StartColumn)) press(Qt::Key_Tab);
        ASSERT_EQ(outline().editing().editedColumn(), TDTaskTreeModel::DueColumn);
    }
};

TEST_F(WaylandScenario, ADueDateTypedWithItsBalloonOpenReachesTheStore) {
    ASSERT_NO_FATAL_FAILURE(launchEditingTheLettersDueDate());
    TDTasksViewEditing& editing = outline().editing();

    // The balloon opens after a pause in the typing and leaves the keys with the cell.
    type(QStringLiteral("tom"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return editing.datePanel() && editing.datePanel()->isVisible(); }));
    TDBalloonPanel* balloon = editing.datePanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(balloon, testsupport::kLoadedMachineLimit));
    EXPECT_EQ(balloon->windowType(), Qt::ToolTip);
    EXPECT_EQ(focusedWidget(), editing.currentEditor());
    type(QStringLiteral("orrow"));
    ASSERT_TRUE(balloon->isVisible());
    auto* calendar = qobject_cast<TDDateCompletionViewController*>(balloon->viewController());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->datePicker()->dateValue(), QDate(2026, 12, 10)) << "the balloon follows the typing";

    press(Qt::Key_Return);
    waitForSave();
    EXPECT_FALSE(balloon->isVisible());
    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Post the letter"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->due, QDate(2026, 12, 10));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    EXPECT_EQ(quit(), 0);
}

TEST_F(WaylandScenario, ADateComposedByAnInputMethodIsDrawnInTheCellAndReachesTheStore) {
    ASSERT_NO_FATAL_FAILURE(launchEditingTheLettersDueDate());
    TDTasksViewEditing& editing = outline().editing();
    QWidget* cell = focusedWidget();
    ASSERT_EQ(cell, editing.currentEditor());
    ASSERT_TRUE(cell->testAttribute(Qt::WA_InputMethodEnabled)) << "the keyboard's text may come in";
    const int blank = inkIn(cell);

    // While the word is being composed it shows, underlined, before any of it is the cell's text.
    compose(cell, QStringLiteral("tomorrow"), QString());
    settle();
    EXPECT_EQ(editing.currentEditor()->editedText(), QString());
    EXPECT_GT(inkIn(cell), blank + 20) << "the word being composed is drawn";
    screenshot(QStringLiteral("date_cell_composing_wayland"));

    // Taken, it is the cell's text: drawn, followed by the balloon, and the keys stay with the cell.
    compose(cell, QString(), QStringLiteral("tomorrow"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return editing.datePanel() && editing.datePanel()->isVisible(); }));
    EXPECT_EQ(editing.currentEditor()->editedText(), QStringLiteral("tomorrow"));
    EXPECT_GT(inkIn(cell), blank + 20) << "the word taken is drawn";
    EXPECT_EQ(focusedWidget(), cell);
    auto* calendar = qobject_cast<TDDateCompletionViewController*>(editing.datePanel()->viewController());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->datePicker()->dateValue(), QDate(2026, 12, 10));

    press(Qt::Key_Return);
    waitForSave();
    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Post the letter"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->due, QDate(2026, 12, 10));
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
