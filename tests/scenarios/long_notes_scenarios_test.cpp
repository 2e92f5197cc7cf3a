// A task with long notes: its row shows their first line and counts their links at once, reading no
// more than their start, and opened for editing the notes are whole: words typed at their end are saved
// after all the rest.

#include "model/task.h"
#include "model/task_notes.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_row_facts.h"
#include "tests/scenarios/scenario_test.h"

namespace scenario {
namespace {

class LongNotesScenario : public ScenarioTest {};

TEST_F(LongNotesScenario, LongNotesShowTheirStartAndOpenWhole) {
    const QString whole = QStringLiteral("Posts and wire\n") +
                          QStringLiteral("Fence posts, wire mesh. Gate hinges.\n").repeated(3000) +
                          QStringLiteral("Order at https://fence.example or www.wire.example");
    seedLibrary([&whole](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Fencing")), QStringLiteral("Mend the fence"))
            ->setNotesString(whole);
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Fencing"));
    click(QStringLiteral("Mend the fence"));
    ASSERT_EQ(outline().selectedItems().size(), 1);
    TDTask* fence = outline().selectedItems().first().task();
    ASSERT_TRUE(fence && fence->notes());
    EXPECT_FALSE(fence->notes()->isAttributedStringBuilt());
    EXPECT_EQ(TDTaskRowFacts::fromTask(fence).notesSummary,
              QStringLiteral("\uFFFC 2 links.  Posts and wire\u2026"));
    screenshot(QStringLiteral("long_notes_row"));

    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    ASSERT_EQ(focusedWidget(), outline().notes().editor());
    EXPECT_EQ(outline().notes().editor()->toPlainText(), whole);
    press(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" and gloves"));
    screenshot(QStringLiteral("long_notes_editing_end"));
    press(Qt::Key_Escape);
    waitForSave();

    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Mend the fence"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->notes, whole + QStringLiteral(" and gloves"));
    EXPECT_EQ(stored->noteLinks,
              (QStringList{QStringLiteral("https://fence.example -> https://fence.example"),
                           QStringLiteral("www.wire.example -> http://www.wire.example")}));
}

}  // namespace
}  // namespace scenario
