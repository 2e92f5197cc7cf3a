#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <QAbstractItemView>
#include <QApplication>

namespace {

// Titles typed one after another, each begun and ended with Return, at a person's pace: the tag
// prediction has its pause after each key, and the completion list opens as a tag is typed.
class TitleEntryScenario : public scenario::ScenarioTest {
protected:
    QStringList storedInboxTitles() const { return storedLibrary().titlesIn(QStringLiteral("Inbox")); }

    TDTaskTitleTextView* titleEditor() const { return qobject_cast<TDTaskTitleTextView*>(focusedWidget()); }

    void typeAtPace(const QString& text) {
        for (const QChar letter : text) {
            type(QString(letter));
            if (TDTaskTitleTextView* editor = titleEditor(); editor && editor->isPredictionPending())
                editor->firePredictionTimer();
            settle();
        }
    }

    static bool completionListShown() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QAbstractItemView*>(top) && top->isVisible()) return true;
        return false;
    }
};

// The second title of each pair ends in a tag the first made, so the completion list shows it as the
// title ends: Return ends the title all the same, and the next title is a task of its own.
TEST_F(TitleEntryScenario, TitlesEndingInATagOrContextLandAsTyped) {
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    const QStringList before = storedInboxTitles();
    const QStringList titles{QStringLiteral("Alpha one /green"), QStringLiteral("Alpha two /green"),
                             QStringLiteral("Alpha three @desk"), QStringLiteral("Alpha four @desk"),
                             QStringLiteral("Alpha five")};
    for (const QString& title : titles) {
        press(Qt::Key_Return);
        ASSERT_TRUE(titleEditor()) << "no new title to type for " << title.toStdString();
        typeAtPace(title);
        if (title.startsWith(QStringLiteral("Alpha two"))) {
            EXPECT_TRUE(completionListShown()) << "the list shows the tag typed";
            screenshot(QStringLiteral("title_entry_completion_list"));
        }
        press(Qt::Key_Return);
    }
    waitForSave();
    // New tasks go below the selected one, so the titles stand in the order typed.
    EXPECT_EQ(storedInboxTitles(), titles + before);
}

// A Return that takes a completion the list offers for a part of a tag goes on editing, with the whole
// title in the editor; the next Return ends it.
TEST_F(TitleEntryScenario, AReturnThatTakesACompletionKeepsTheTitleInTheEditor) {
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    const QStringList before = storedInboxTitles();
    press(Qt::Key_Return);
    typeAtPace(QStringLiteral("Plant the beans /greenhouse"));
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    typeAtPace(QStringLiteral("Water the beans /gr"));
    ASSERT_TRUE(completionListShown());
    press(Qt::Key_Return);
    ASSERT_TRUE(titleEditor()) << focusedWidgetName().toStdString();
    EXPECT_EQ(titleEditor()->editedText(), QStringLiteral("Water the beans /greenhouse"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(storedInboxTitles(), QStringList({QStringLiteral("Plant the beans /greenhouse"),
                                                QStringLiteral("Water the beans /greenhouse")}) +
                                       before);
}

}  // namespace
