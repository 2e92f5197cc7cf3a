// Titles that end in a tag typed out in full, typed through the window system at a person's pace while
// the tag completion list is open: Return ends the title and Tab moves to the next cell as they do
// without the list, so the tag stays the one typed and the keys typed next go where they are aimed.

#include "app/gui/hot_key_manager.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/x11/x11_scenario.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

// One line per stored task that was there before: what a key acting on the outline would change.
QStringList describedTasks(const StoredLibrary& stored, const QStringList& uids) {
    QStringList lines;
    for (const StoredTask& task : stored.tasks) {
        if (!uids.contains(task.uid)) continue;
        lines << QStringList{task.uid,
                             task.title,
                             task.list,
                             task.parent,
                             task.tags.join(QLatin1Char(',')),
                             task.status,
                             task.start.toString(Qt::ISODate),
                             task.due.toString(Qt::ISODate),
                             task.notes}
                     .join(QLatin1Char('|'));
    }
    return lines;
}

QStringList uidsOf(const StoredLibrary& stored) {
    QStringList uids;
    for (const StoredTask& task : stored.tasks) uids << task.uid;
    return uids;
}

class X11TagCompletionKeysScenario : public X11ScenarioTest {
protected:
    void seedTags() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* work = seed.list(QStringLiteral("Work"));
            seed.task(work, QStringLiteral("Paint the fence /blue"));
            seed.task(work, QStringLiteral("Call the bank /bluetomorrow"));
            seed.task(work, QStringLiteral("Water the plants /green"));
            seed.task(work, QStringLiteral("Weed the beds /greenhouse"));
        });
    }

    void tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {}) {
        keyboard.tap(key, modifiers);
        pauseAsAPerson();
        EXPECT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the key never reached the window";
    }

    // The open completion list of the focused title editor offers the titles, or nothing when closed.
    QStringList offeredCompletions() const {
        const auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
        if (!editor || !editor->completer()->popup()->isVisible()) return {};
        QStringList titles;
        const QAbstractItemModel* model = editor->completer()->popup()->model();
        for (int row = 0; row < model->rowCount(); ++row) titles << model->index(row, 0).data().toString();
        return titles;
    }

    // Everything saved of the tasks there before is as it was; the tasks made since, in the order of
    // the outline.
    QList<StoredTask> tasksMadeSince(const StoredLibrary& before) {
        waitForSave();
        const StoredLibrary after = storedLibrary();
        const QStringList earlier = uidsOf(before);
        EXPECT_EQ(describedTasks(after, earlier), describedTasks(before, earlier));
        EXPECT_EQ(after.groupTitles(QStringLiteral("tag")), before.groupTitles(QStringLiteral("tag")))
            << "a tag was made of what was typed";
        QList<StoredTask> made;
        for (const StoredTask& task : after.tasks)
            if (!earlier.contains(task.uid)) made << task;
        return made;
    }

    static QStringList titlesOf(const QList<StoredTask>& tasks) {
        QStringList titles;
        for (const StoredTask& task : tasks) titles << task.title;
        return titles;
    }
};

// In the tag's view the new task carries "blue", so the list after "/blue" offers only the longer
// tag: Return keeps "blue" and ends the title, and the next title is typed into a task of its own.
TEST_F(X11TagCompletionKeysScenario, ReturnAfterAWholeTagInTheTagsViewEndsTheTitle) {
    seedTags();
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    // Go To finds a tag by its token.
    press(Qt::Key_G, Qt::ControlModifier);
    type(QStringLiteral("/blue"));
    press(Qt::Key_Return);
    ASSERT_EQ(shownGroup(), QStringLiteral("blue"));
    const StoredLibrary before = storedLibrary();

    tap(XKB_KEY_n, {XKB_KEY_Control_L});
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    keyboard.typeAtAPersonsPace(QStringLiteral("W2 repro /blue"));
    EXPECT_EQ(offeredCompletions(), QStringList{QStringLiteral("bluetomorrow")});
    screenshot(QStringLiteral("x11_tag_completion_whole_tag_in_tag_view"));
    tap(XKB_KEY_Return);
    EXPECT_FALSE(outline().editing().isEditing()) << "Return took the longer tag and editing went on";

    // The next title, as a person goes on: Return makes it, Return ends it.
    tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(QStringLiteral("next one /blue"));
    tap(XKB_KEY_Return);
    pauseAsAPerson(300);
    screenshot(QStringLiteral("x11_tag_completion_whole_tag_in_tag_view_next"));

    const QList<StoredTask> made = tasksMadeSince(before);
    ASSERT_EQ(made.size(), 2) << titlesOf(made).join(QLatin1Char('|')).toStdString();
    const QStringList typed{QStringLiteral("W2 repro /blue"), QStringLiteral("next one /blue")};
    for (const StoredTask& task : made) {
        EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [&](const QString& words) {
            return task.title.startsWith(words);
        })) << task.title.toStdString();
        EXPECT_FALSE(task.title.contains(QLatin1String("tomorrow"))) << task.title.toStdString();
        EXPECT_EQ(task.tags, QStringList{QStringLiteral("blue")}) << task.title.toStdString();
        EXPECT_EQ(task.status, QString()) << task.title.toStdString();
    }
}

// Tab completes a partly typed tag and editing stays in the title; Tab right after a whole tag goes to
// the next cell, where the date typed lands; Return ends it there.
TEST_F(X11TagCompletionKeysScenario, TabAfterAWholeTagMovesToTheNextCell) {
    seedTags();
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    chooseGroupFromKeyboard(QStringLiteral("Work"));
    const StoredLibrary before = storedLibrary();

    tap(XKB_KEY_n, {XKB_KEY_Control_L});
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    keyboard.typeAtAPersonsPace(QStringLiteral("Tabtest /greenh"));
    EXPECT_EQ(offeredCompletions(), QStringList{QStringLiteral("greenhouse")});
    tap(XKB_KEY_Tab);
    EXPECT_EQ(outline().editing().editedColumn(), TDTaskTreeModel::TaskColumn);
    keyboard.typeAtAPersonsPace(QStringLiteral(" /green"));
    EXPECT_TRUE(offeredCompletions().contains(QStringLiteral("green")))
        << offeredCompletions().join(QLatin1Char(',')).toStdString();
    tap(XKB_KEY_Tab);
    const int column = outline().editing().editedColumn();
    EXPECT_TRUE(column == TDTaskTreeModel::StartColumn || column == TDTaskTreeModel::DueColumn)
        << "Tab left editing in column " << column;
    keyboard.typeAtAPersonsPace(QStringLiteral("fri"));
    screenshot(QStringLiteral("x11_tag_completion_tab_after_whole_tag"));
    tap(XKB_KEY_Return);
    pauseAsAPerson(300);

    const QList<StoredTask> made = tasksMadeSince(before);
    ASSERT_EQ(made.size(), 1) << titlesOf(made).join(QLatin1Char('|')).toStdString();
    const StoredTask& task = made.first();
    EXPECT_EQ(task.title, QStringLiteral("Tabtest /greenhouse /green"));
    EXPECT_EQ(task.tags, (QStringList{QStringLiteral("green"), QStringLiteral("greenhouse")}));
    EXPECT_EQ(task.list, QStringLiteral("Work"));
    const QDate typedDate = column == TDTaskTreeModel::StartColumn ? task.start : task.due;
    EXPECT_EQ(typedDate.dayOfWeek(), 5) << "the date typed after Tab";
}

class X11QuickEntryTagCompletionScenario : public X11TagCompletionKeysScenario {
protected:
    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }
};

// In quick entry the date typed after Tab, Tab lands in Due, as without the list.
TEST_F(X11QuickEntryTagCompletionScenario, TabAfterAWholeTagPutsTheDateWhereItIsAimed) {
    defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                    {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    seedTags();
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    const StoredLibrary before = storedLibrary();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testsupport::spinUntil([this] {
        auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
        return editor && panel() && panel()->isAncestorOf(editor) && panel()->windowOpacity() == 1.0 &&
               QGuiApplication::focusWindow() == panel()->windowHandle();
    })) << focusedWidgetName().toStdString();

    keyboard.typeAtAPersonsPace(QStringLiteral("Quick tabtest /green"));
    EXPECT_TRUE(offeredCompletions().contains(QStringLiteral("green")));
    TDTasksView& list = panel()->tasksViewController().tasksView();
    tap(XKB_KEY_Tab);
    const int first = list.editing().editedColumn();
    tap(XKB_KEY_Tab);
    EXPECT_EQ(list.editing().editedColumn(), TDTaskTreeModel::DueColumn) << "after Tab: " << first;
    keyboard.typeAtAPersonsPace(QStringLiteral("fri"));
    screenshot(QStringLiteral("x11_tag_completion_quick_entry_due"));
    tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !panel()->isPanelVisible(); }))
        << "Return did not file the task";

    const QList<StoredTask> made = tasksMadeSince(before);
    ASSERT_EQ(made.size(), 1) << titlesOf(made).join(QLatin1Char('|')).toStdString();
    const StoredTask& task = made.first();
    EXPECT_EQ(task.title, QStringLiteral("Quick tabtest /green"));
    EXPECT_EQ(task.tags, QStringList{QStringLiteral("green")});
    EXPECT_EQ(task.list, QStringLiteral("Inbox"));
    EXPECT_EQ(task.due.dayOfWeek(), 5);
    EXPECT_FALSE(task.start.isValid());
}

}  // namespace
}  // namespace scenario
