// A new sub-task takes its parent's context: what the person types stays apart from the inherited tokens,
// so the saved task keeps both its words and its tags.

#include "tests/scenarios/scenario_test.h"

namespace {

class InheritedTagsScenario : public scenario::ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        seedLibrary([](scenario::LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Work")), QStringLiteral("Quarterly report @office /finance"));
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Work"));
        click(QStringLiteral("Quarterly report @office /finance"));
    }
    void expectStored(const QString& title, const QString& parent, const QStringList& tags) {
        const scenario::StoredLibrary library = storedLibrary();
        const std::optional<scenario::StoredTask> stored = library.task(title);
        ASSERT_TRUE(stored) << library.titlesIn(QStringLiteral("Work")).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored->parent, parent);
        EXPECT_EQ(stored->tags, tags);
    }
};

TEST_F(InheritedTagsScenario, TypingIntoANewChildTaskKeepsTheParentsContext) {
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    type(QStringLiteral("Book a room"));
    press(Qt::Key_Return);
    waitForSave();
    expectStored(QStringLiteral("Book a room @office"), QStringLiteral("Quarterly report @office /finance"),
                 {QStringLiteral("@office")});
}

TEST_F(InheritedTagsScenario, ATaskAddedWhileEditingASubTaskKeepsTheContext) {
    // A sibling indented under the report, then a task added below it while its title is edited.
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    type(QStringLiteral("Draft"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("Collect"));
    press(Qt::Key_Return);
    waitForSave();
    expectStored(QStringLiteral("Collect @office"), QStringLiteral("Quarterly report @office /finance"),
                 {QStringLiteral("@office")});
}

}  // namespace
