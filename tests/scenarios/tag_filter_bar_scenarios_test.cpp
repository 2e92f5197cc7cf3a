// The tag filter bar follows the tags of the shown tasks: a tag no task carries any more leaves the
// bar, with no capsule left behind in its place, also when it was the tag filtering the list.

#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "app/gui/tag_button.h"
#include "app/gui/tag_filter_view.h"
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"
#include "model/task.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <QTest>

namespace scenario {
namespace {

class TagFilterBarScenario : public ScenarioTest {
protected:
    // The capsules a person sees in the bar, by title; "(empty)" for one without.
    QStringList shownCapsules() const {
        QStringList titles;
        for (TDTagButton* button : window().findChildren<TDTagButton*>()) {
            if (!qobject_cast<TDTagFilterView*>(button->parentWidget()) || !button->isVisibleTo(&window()))
                continue;
            titles << (button->text().isEmpty() ? QStringLiteral("(empty)") : button->text());
        }
        titles.sort();
        return titles;
    }
    void clickCapsule(const QString& title) {
        for (TDTagButton* button : window().findChildren<TDTagButton*>())
            if (button->text() == title && button->isVisibleTo(&window()))
                QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void retitle(const QString& from, const QString& to) {
        click(from);
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
        press(Qt::Key_A, Qt::ControlModifier);
        type(to);
        press(Qt::Key_Return);
        // A known tag's completion takes the first Return.
        if (qobject_cast<TDTaskTitleTextView*>(focusedWidget())) press(Qt::Key_Return);
        waitForSave();
    }
};

TEST_F(TagFilterBarScenario, ATagNoShownTaskCarriesLeavesTheBarWithoutATrace) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Water plants"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    ASSERT_TRUE(window().toggleTagFilterAction()->isChecked());

    retitle(QStringLiteral("Buy stamps"), QStringLiteral("Buy stamps /post"));
    EXPECT_EQ(shownCapsules(), QStringList{QStringLiteral("post")});
    screenshot(QStringLiteral("tag_filter_bar_one_tag"));

    // The only tagged task loses its tag: the bar is empty and says why.
    retitle(QStringLiteral("Buy stamps /post"), QStringLiteral("Buy stamps"));
    EXPECT_EQ(shownCapsules(), QStringList{});
    screenshot(QStringLiteral("tag_filter_bar_tag_gone"));

    // The tag filters the list down to its only task, which then loses it: the filter ends and the
    // other task's tags stay, alone.
    retitle(QStringLiteral("Buy stamps"), QStringLiteral("Buy stamps /post"));
    retitle(QStringLiteral("Water plants"), QStringLiteral("Water plants /home /garden"));
    clickCapsule(QStringLiteral("post"));
    ASSERT_EQ(shownTasks(), QStringList{QStringLiteral("Buy stamps /post")});
    retitle(QStringLiteral("Buy stamps /post"), QStringLiteral("Buy stamps"));
    EXPECT_EQ(shownTasks(),
              (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Water plants /home /garden")}));
    EXPECT_EQ(shownCapsules(), (QStringList{QStringLiteral("garden"), QStringLiteral("home")}));
    screenshot(QStringLiteral("tag_filter_bar_filtering_tag_gone"));
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Buy stamps"))->tags, QStringList{});
}

// A tag deleted from the source list's tags, while another tag's tasks are shown, leaves the bar at
// once, and no later rebuild of the bar brings a capsule back for it.
TEST_F(TagFilterBarScenario, ATagDeletedInTheSourceListLeavesTheBar) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        TDTag* home = seed.tag(QStringLiteral("home"));
        seed.task(errands, QStringLiteral("Water plants"))
            ->addTags({home, seed.tag(QStringLiteral("garden"))});
        seed.task(errands, QStringLiteral("Rake leaves"))->addTags({home, seed.tag(QStringLiteral("yard"))});
    });
    launch();
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    TDSourceListGradientBarSegmentedCell& lists = window().sourceListPane().modeSwitch();
    QTest::mouseClick(&lists, Qt::LeftButton, Qt::NoModifier,
                      QPoint(lists.width() * 3 / 4, lists.height() / 2));
    settle();
    clickGroup(QStringLiteral("home"));
    ASSERT_EQ(shownCapsules(), (QStringList{QStringLiteral("garden"), QStringLiteral("yard")}));

    chooseFromGroupMenu(QStringLiteral("garden"), QStringLiteral("Delete"));
    EXPECT_EQ(sourceListRows(), (QStringList{QStringLiteral("home [x]"), QStringLiteral("yard")}));
    EXPECT_EQ(shownCapsules(), QStringList{QStringLiteral("yard")});
    screenshot(QStringLiteral("tag_filter_bar_tag_deleted"));

    // The bar closed and opened again, and at another width, builds its capsules anew.
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    window().resize(900, 680);
    settle();
    EXPECT_EQ(shownCapsules(), QStringList{QStringLiteral("yard")});
    waitForSave();
    for (const StoredTask& task : storedTasks()) EXPECT_FALSE(task.tags.contains(QStringLiteral("garden")));
}

}  // namespace
}  // namespace scenario
