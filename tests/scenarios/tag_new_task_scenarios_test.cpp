// A task made where a tag is shown carries that tag: its token is in the title from the start, so the
// typed title keeps the tag, the store has it, and the row stays in the tag's view.

#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QItemSelectionModel>

namespace scenario {
namespace {

struct TagCase {
    const char* name;
    const char* seededTitle;   // a task of the list "Work" that carries the tag
    const char* abbreviation;  // typed into Go To
    const char* tag;
    const char* token;  // how the tag stands in a title
};

void PrintTo(const TagCase& c, std::ostream* out) {
    *out << c.name;
}

const TagCase kTags[] = {
    {"Tag", "Quarterly report /finance", "/fin", "finance", "/finance"},
    {"Context", "Call the plumber @home", "@ho", "@home", "@home"},
    {"TagOfTwoWords", "Article on tides /read later/", "/rea", "read later", "/read later/"},
};

class TagNewTaskScenario : public ScenarioTest, public ::testing::WithParamInterface<TagCase> {
protected:
    void showTag() {
        const TagCase& c = GetParam();
        seedLibrary([&c](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Work")), QString::fromUtf8(c.seededTitle));
        });
        launch();
        press(Qt::Key_G, Qt::ControlModifier);
        type(QString::fromUtf8(c.abbreviation));
        press(Qt::Key_Return);
        ASSERT_EQ(shownGroup(), QString::fromUtf8(c.tag));
    }

    // The new task's title editor holds only the tag's token, the caret before it; the words typed
    // there and Return end the edit.
    void typeTitle(const QString& words) {
        const auto* editor = qobject_cast<TDTaskTitleTextView*>(focusedWidget());
        ASSERT_TRUE(editor) << focusedWidgetName().toStdString();
        EXPECT_EQ(editor->editedText(), QStringLiteral(" ") + QString::fromUtf8(GetParam().token));
        EXPECT_EQ(editor->textCursor().position(), 0);
        type(words);
        press(Qt::Key_Return);
    }

    QStringList selectedTasks() const {
        QStringList titles;
        for (const QModelIndex& index : outline().selectionModel()->selectedRows())
            if (const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>())
                titles << task->title();
        return titles;
    }

    void expectKeptInTag(const QString& words, const QString& list) {
        const TagCase& c = GetParam();
        const QString title = words + QStringLiteral(" ") + QString::fromUtf8(c.token);
        EXPECT_EQ(shownGroup(), QString::fromUtf8(c.tag));
        EXPECT_TRUE(shownTasks().contains(title)) << shownTasks().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(selectedTasks(), QStringList{title});
        waitForSave();
        const StoredLibrary stored = storedLibrary();
        const std::optional<StoredTask> task = stored.task(title);
        ASSERT_TRUE(task) << "saved: " << stored.titlesIn(list).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(task->tags, QStringList{QString::fromUtf8(c.tag)});
        EXPECT_EQ(task->list, list);
        EXPECT_EQ(task->parent, QString());
        screenshot(QStringLiteral("tag_new_task_%1").arg(QString::fromUtf8(c.name)));
    }
};

// New Task files the task in the Inbox, as a tag gives no list.
TEST_P(TagNewTaskScenario, NewTaskKeepsTheTag) {
    showTag();
    press(Qt::Key_N, Qt::ControlModifier);
    typeTitle(QStringLiteral("Second in the tag"));
    expectKeptInTag(QStringLiteral("Second in the tag"), QStringLiteral("Inbox"));
}

// Return on a task of the tag makes the next one beside it, in its list.
TEST_P(TagNewTaskScenario, ReturnKeepsTheTag) {
    showTag();
    click(QString::fromUtf8(GetParam().seededTitle));
    press(Qt::Key_Return);
    typeTitle(QStringLiteral("Next in the tag"));
    expectKeptInTag(QStringLiteral("Next in the tag"), QStringLiteral("Work"));
}

INSTANTIATE_TEST_SUITE_P(Tags, TagNewTaskScenario, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.name; });

}  // namespace
}  // namespace scenario
