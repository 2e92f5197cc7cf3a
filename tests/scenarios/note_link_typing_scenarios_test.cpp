// Typing next to the links of a note: a link ends where its address ends, whatever is typed after it.

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "tests/scenarios/scenario_test.h"

#include <QTextDocument>

namespace scenario {
namespace {

// An address that was linked when the note was last saved, in the middle and at the end, and a link
// whose words are no address.
const QString kNote = QStringLiteral(
    "Read <a href=\"https://example.org/plan\">the plan</a>, then see "
    "<a href=\"http://www.example.com\">www.example.com</a> and <a "
    "href=\"http://www.example.net\">www.example.net</a>");

class NoteLinkTypingScenario : public ScenarioTest {
protected:
    // The note of "Order prints" open for editing in the outline.
    void editTheLinkedNote() {
        seedLibrary([](LibrarySeed& seed) {
            QTextDocument note;
            note.setHtml(kNote);
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Order prints"))
                ->setAttributedNotes(&note);
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        click(QStringLiteral("Order prints"));
        press(Qt::Key_Apostrophe, Qt::ControlModifier);
        ASSERT_EQ(focusedWidget(), outline().notes().editor());
    }
};

TEST_F(NoteLinkTypingScenario, TextTypedAfterALinkStaysOutOfIt) {
    ASSERT_NO_FATAL_FAILURE(editTheLinkedNote());

    // At the end of the note, right after the last link.
    press(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" More text here"));
    // In the middle, right after the address of "www.example.com".
    press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < int(QStringLiteral("Read the plan, then see www.example.com").size()); ++i)
        press(Qt::Key_Right);
    type(QStringLiteral(" first"));
    press(Qt::Key_Escape);
    waitForSave();

    const std::optional<StoredTask> prints = storedLibrary().task(QStringLiteral("Order prints"));
    ASSERT_TRUE(prints);
    EXPECT_EQ(prints->notes,
              QStringLiteral("Read the plan, then see www.example.com first and www.example.net More "
                             "text here"));
    EXPECT_EQ(prints->noteLinks, (QStringList{QStringLiteral("the plan -> https://example.org/plan"),
                                              QStringLiteral("www.example.com -> http://www.example.com"),
                                              QStringLiteral("www.example.net -> http://www.example.net")}));
}

// Words typed inside a link's words are still the link's.
TEST_F(NoteLinkTypingScenario, WordsTypedInsideALinkStayLinked) {
    ASSERT_NO_FATAL_FAILURE(editTheLinkedNote());
    press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < int(QStringLiteral("Read the").size()); ++i) press(Qt::Key_Right);
    type(QStringLiteral(" whole"));
    press(Qt::Key_Escape);
    waitForSave();

    const std::optional<StoredTask> prints = storedLibrary().task(QStringLiteral("Order prints"));
    ASSERT_TRUE(prints);
    EXPECT_EQ(prints->noteLinks.value(0), QStringLiteral("the whole plan -> https://example.org/plan"));
}

}  // namespace
}  // namespace scenario
