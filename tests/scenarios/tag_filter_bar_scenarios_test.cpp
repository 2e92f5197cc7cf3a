// The tag filter bar follows the tags of the shown tasks: a tag no task carries any more leaves the
// bar, with no capsule left behind in its place, also when it was the tag filtering the list. On screen
// the bar shows its buttons and its text on its band, and nothing else.

#include "app/gui/command_bar_submenu_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "app/gui/tag_button.h"
#include "app/gui/tag_filter_view.h"
#include "app/gui/tag_filter_view_controller.h"
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"
#include "model/library.h"
#include "model/tag.h"
#include "model/task.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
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
    // The bar as the screen shows it, not painted afresh: a part painted at another moment than the rest
    // shows there.
    QImage barOnScreen() const {
        const TDCommandBarView& bar = window().commandBarView();
        const QPoint at = bar.mapTo(&window(), QPoint(0, 0));
        return window()
            .screen()
            ->grabWindow(window().winId(), at.x(), at.y(), bar.width(), bar.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Outside its tag buttons, the overflow button, the text and the search field, the bar shows only
    // its band, as the window's state paints it.
    void expectOnlyItsPartsOnTheBand(const char* when) {
        settle();
        TDCommandBarView& bar = window().commandBarView();
        const QImage shown = barOnScreen();
        QImage band(bar.size(), QImage::Format_RGB32);
        QPainter painter(&band);
        painter.drawImage(band.rect(), TDCommandBarView::backgroundImage(bar.isActiveWindow()));
        painter.end();
        TDTagFilterViewController& controller = window().tagFilterController();
        QList<QWidget*> parts{controller.overflowButton(), controller.noTagsExplanationField(),
                              controller.searchField()};
        for (TDTagButton* button : controller.filterView()->tagButtons()) parts << button;
        QRegion outside(band.rect());
        for (QWidget* part : std::as_const(parts))
            if (part->isVisibleTo(&bar)) outside -= QRect(part->mapTo(&bar, QPoint(0, 0)), part->size());
        int wrong = 0;
        QPoint first;
        for (const QRect& rect : outside)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if (shown.pixel(x, y) != band.pixel(x, y) && wrong++ == 0) first = QPoint(x, y);
        EXPECT_EQ(wrong, 0) << when << ": " << wrong << " pixels off the band, the first at " << first.x()
                            << "," << first.y() << " shows "
                            << QColor(shown.pixel(first)).name().toStdString() << " for "
                            << QColor(band.pixel(first)).name().toStdString();
        if (wrong) shown.save(QStringLiteral(ORDELLO_SCREENSHOT_DIR "/tag_filter_bar_wrong.png"));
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

// The bar shows its buttons and its text on its band and nothing else, whatever rebuilt it and whatever
// the window's state was when it did: a rebuild while another program has the keyboard, a group without
// tags, a switch of tabs.
TEST_F(TagFilterBarScenario, TheBarShowsOnlyItsButtonsAndTextOnItsBand) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        TDTag* home = seed.tag(QStringLiteral("home"));
        seed.task(errands, QStringLiteral("Water plants"))
            ->addTags({home, seed.tag(QStringLiteral("garden"))});
        seed.task(errands, QStringLiteral("Rake leaves"))->addTags({home});
        seed.task(seed.list(QStringLiteral("Chores")), QStringLiteral("Sweep the floor"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    ASSERT_EQ(shownCapsules(), (QStringList{QStringLiteral("garden"), QStringLiteral("home")}));
    expectOnlyItsPartsOnTheBand("two tags");

    // Another program comes to the front; a sync takes a tag off a task and the bar rebuilds behind it.
    QApplication::setActiveWindow(nullptr);
    settle();
    expectOnlyItsPartsOnTheBand("two tags, the window in the background");
    for (TDTask* task : runningLibrary().allTasks()) {
        if (!task->title().startsWith(QStringLiteral("Water plants"))) continue;
        QList<TDTag*> tags;
        for (TDGroup* tag : task->tags()) tags << static_cast<TDTag*>(tag);
        task->removeTags(tags);
    }
    settle();
    ASSERT_EQ(shownCapsules(), QStringList{QStringLiteral("home")});
    expectOnlyItsPartsOnTheBand("a tag gone, the window in the background");
    QApplication::setActiveWindow(&window());
    settle();
    expectOnlyItsPartsOnTheBand("a tag gone, the window in front again");

    // A group without tags: the text alone.
    chooseGroupFromKeyboard(QStringLiteral("Chores"));
    ASSERT_EQ(shownCapsules(), QStringList{});
    ASSERT_TRUE(window().tagFilterController().noTagsExplanationField()->isVisible());
    expectOnlyItsPartsOnTheBand("no tags");
    QApplication::setActiveWindow(nullptr);
    settle();
    expectOnlyItsPartsOnTheBand("no tags, the window in the background");
    QApplication::setActiveWindow(&window());

    // Errands in a second tab, and back to the first.
    clickGroup(QStringLiteral("Errands"), Qt::ControlModifier);
    ASSERT_EQ(shownCapsules(), QStringList{QStringLiteral("home")});
    expectOnlyItsPartsOnTheBand("a tag in a second tab");
    press(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Chores"));
    ASSERT_EQ(shownCapsules(), QStringList{});
    expectOnlyItsPartsOnTheBand("no tags, back in the first tab");
    screenshot(QStringLiteral("tag_filter_bar_no_tags_after_tabs"));
}

}  // namespace
}  // namespace scenario
