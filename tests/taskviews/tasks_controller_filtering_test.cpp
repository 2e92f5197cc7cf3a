#include "tests/taskviews/tasks_controller_fixture.h"

#include "model/list.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "store/library_operation.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace taskviewstest {
namespace {

using FilteringTest = TasksControllerTest;

TEST_F(FilteringTest, OldCompletedTasksAreHiddenBeforeTheCutOff) {
    // Given completed tasks finished today, two days ago and a week ago ("completedDaysToShow" is 3)
    TDList* list = newList(QStringLiteral("Done"));
    TDTask* today = addTask(list, QStringLiteral("today"));
    today->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 7), QTime(9, 0)));
    addTask(list, QStringLiteral("two days ago"))->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    addTask(list, QStringLiteral("a week ago"))->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    addTask(list, QStringLiteral("open"));
    processChanges();

    // When the list is shown: hiding is on by default
    controller->setGroup(list);
    EXPECT_TRUE(controller->hideOldCompletedTasks());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("header Done"), QStringLiteral("task today"),
                                   QStringLiteral("task two days ago"), QStringLiteral("task open")}));

    // When hiding is switched off, everything shows
    controller->setHideOldCompletedTasks(false);
    EXPECT_EQ(rows().size(), 5);

    // When a later cut-off is set (hide what is completed now), only the open task stays
    controller->setHideOldCompletedTasksCutoffDate(clock->now());
    controller->setHideOldCompletedTasks(true);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("header Done"), QStringLiteral("task open")}));
}

// A list's collection follows its members while another group is shown: shown again under the same
// filter it is not filtered anew, and it is once the filter differs (a new day moves the cutoff).
TEST_F(FilteringTest, AListShownAgainShowsWhatChangedWhileAwayAndTheDaysCutOff) {
    // Given a list with a task completed today and an open one, shown, then another list shown
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDList* list = newList(QStringLiteral("Errands"));
    TDList* other = newList(QStringLiteral("Elsewhere"));
    addTask(list, QStringLiteral("done today"))->setCompleted(true);
    TDTask* open = addTask(list, QStringLiteral("open"));
    TDTask* dropped = addTask(list, QStringLiteral("dropped"));
    processChanges();
    controller->setGroup(list);
    const auto sortedRows = [this] {
        QStringList shown = rows();
        shown.sort();
        return shown;
    };
    EXPECT_EQ(sortedRows(), (QStringList{QStringLiteral("header Errands"), QStringLiteral("task done today"),
                                         QStringLiteral("task dropped"), QStringLiteral("task open")}));
    controller->setGroup(other);

    // When, while it is away, a task is added, one completed a week ago and one completed now
    addTask(list, QStringLiteral("added"));
    clock->setNow(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    dropped->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(11, 0)));
    open->setCompleted(true);
    processChanges();
    controller->setGroup(list);

    // Then it shows them as they are now
    EXPECT_EQ(sortedRows(), (QStringList{QStringLiteral("header Errands"), QStringLiteral("task added"),
                                         QStringLiteral("task done today"), QStringLiteral("task open")}));

    // When days pass while it is away, past the days completed tasks show
    controller->setGroup(other);
    clock->setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    controller->setGroup(list);

    // Then the tasks completed on the 9th are hidden too
    EXPECT_EQ(sortedRows(), (QStringList{QStringLiteral("header Errands"), QStringLiteral("task added")}));
}

TEST_F(FilteringTest, TagAndTitleFiltersCountWithAndWithout) {
    // Given a list with tagged and untagged tasks, one a parent whose subtask carries the tag
    TDList* list = newList(QStringLiteral("Calls"));
    TDTag* phone = tag(QStringLiteral("phone"));
    TDTag* urgent = tag(QStringLiteral("urgent"));
    addTask(list, QStringLiteral("ring Anna"))->addTags({phone});
    addTask(list, QStringLiteral("ring Bob"))->addTags({phone, urgent});
    TDTask* parent = addTask(list, QStringLiteral("plan party"));
    addSubtask(parent, QStringLiteral("ring caterer"))->addTags({phone});
    addSubtask(parent, QStringLiteral("buy balloons"));
    addTask(list, QStringLiteral("water plants"));
    processChanges();
    controller->setGroup(list);
    EXPECT_EQ(controller->statusBarSummary(), QStringLiteral("5 actions"));
    EXPECT_EQ(controller->filterTagInfo().value(phone->uid()).toMap().value(QStringLiteral("count")).toInt(),
              3);

    // When filtering by the tag: the parent stays for its subtask
    controller->setFilterTags({phone});
    EXPECT_TRUE(window.filterIndicator);
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("header Calls"), QStringLiteral("task ring Anna /phone"),
                           QStringLiteral("task ring Bob /phone /urgent"), QStringLiteral("task plan party"),
                           QStringLiteral("  task ring caterer /phone")}));
    EXPECT_EQ(controller->numberOfActions(), 5);
    EXPECT_EQ(controller->numberOfVisibleActions(), 3);
    EXPECT_EQ(controller->statusBarSummary(), QStringLiteral("3 of 5 actions"));

    // When a title filter narrows further
    controller->setTitleFilterString(QStringLiteral("BOB"));
    EXPECT_TRUE(outline.calls.contains(QStringLiteral("expandAll")));
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("header Calls"), QStringLiteral("task ring Bob /phone /urgent")}));
    EXPECT_EQ(controller->statusBarSummary(), QStringLiteral("1 of 5 actions"));
    // The tag information covers what the title filter leaves, whatever the tags
    EXPECT_EQ(controller->filterTagInfo().value(phone->uid()).toMap().value(QStringLiteral("count")).toInt(),
              1);

    // When the filters end, everything is back
    controller->setTitleFilterString(QString());
    controller->setFilterTags({});
    EXPECT_FALSE(window.filterIndicator);
    EXPECT_EQ(controller->statusBarSummary(), QStringLiteral("5 actions"));
    EXPECT_EQ(rows().size(), 7);

    // When the library goes, whoever draws the tags hears that there are none
    QSignalSpy told(&*controller, &TDTasksController::filterTagInfoChanged);
    controller->releaseObjects();
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(controller->filterTagInfo().isEmpty());
}

// Keys typed into the filter field faster than the rows follow: the text is the filter's at once, the
// rows follow once, at the next turn of the event loop, and what sets the filter meanwhile wins.
TEST_F(FilteringTest, TypedTitleFilterFollowsOnceForEveryKeyTypedBeforeTheNextTurn) {
    // Given a list whose parent holds a matching subtask, and tasks tagged
    TDList* list = newList(QStringLiteral("Calls"));
    TDTag* phone = tag(QStringLiteral("phone"));
    addTask(list, QStringLiteral("ring Anna"))->addTags({phone});
    TDTask* parent = addTask(list, QStringLiteral("plan party"));
    addSubtask(parent, QStringLiteral("ring caterer"))->addTags({phone});
    addSubtask(parent, QStringLiteral("buy balloons"));
    addTask(list, QStringLiteral("water plants"))->addTags({phone});
    processChanges();
    controller->setGroup(list);
    QSignalSpy reloads(&*controller, &TDTasksController::rowsReloaded);

    // When three keys are typed before the event loop turns
    for (const char* typed : {"r", "ri", "rin"})
        controller->typeTitleFilterString(QString::fromLatin1(typed));

    // Then the text is the filter's at once, and the rows have not moved yet
    EXPECT_EQ(controller->titleFilterString(), QStringLiteral("rin"));
    EXPECT_FALSE(controller->isFilteringByTitle());
    EXPECT_EQ(reloads.count(), 0);

    // When the loop turns: one pass, for the last text; the tags count the tasks the title leaves
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_TRUE(controller->isFilteringByTitle());
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("header Calls"), QStringLiteral("task ring Anna /phone"),
                           QStringLiteral("task plan party"), QStringLiteral("  task ring caterer /phone")}));
    EXPECT_EQ(controller->filterTagInfo().value(phone->uid()).toMap().value(QStringLiteral("count")).toInt(),
              2);
    EXPECT_EQ(controller->statusBarSummary(), QStringLiteral("2 of 4 actions"));

    // When a key is typed and the filter is cleared before the loop turns, the key is not applied after
    controller->typeTitleFilterString(QStringLiteral("ring A"));
    controller->setTitleFilterString(QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->isFilteringByTitle());
    EXPECT_EQ(rows().size(), 6);
}

TEST_F(FilteringTest, AFilterTagNoShownTaskCarriesIsDropped) {
    TDList* list = newList(QStringLiteral("Calls"));
    TDTag* phone = tag(QStringLiteral("phone"));
    TDTask* call = addTask(list, QStringLiteral("ring Anna"));
    call->addTags({phone});
    addTask(list, QStringLiteral("walk"));
    processChanges();
    controller->setGroup(list);
    controller->setFilterTags({phone});
    ASSERT_EQ(controller->numberOfVisibleActions(), 1);

    // When the last task with the tag loses it
    call->removeTags({phone});
    processChanges();

    // Then the tag stops filtering and the list shows everything again
    EXPECT_TRUE(controller->filterTags().isEmpty());
    EXPECT_FALSE(controller->isFilteringByTags());
    EXPECT_FALSE(window.filterIndicator);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("header Calls"), QStringLiteral("task ring Anna"),
                                   QStringLiteral("task walk")}));
}

TEST_F(FilteringTest, ATagTogglesInAndOutOfTheFilterAndFindCountsOnlyShownTitles) {
    TDList* list = newList(QStringLiteral("Calls"));
    TDTag* phone = tag(QStringLiteral("phone"));
    TDTag* urgent = tag(QStringLiteral("urgent"));
    addTask(list, QStringLiteral("ring Anna"))->addTags({phone});
    addTask(list, QStringLiteral("ring Bob"))->addTags({phone, urgent});
    addTask(list, QStringLiteral("water plants"));
    processChanges();
    controller->setGroup(list);
    // Titles holding the text, whatever its case.
    EXPECT_EQ(controller->numberOfMatchesForFindString(QStringLiteral("RING")), 2);
    EXPECT_EQ(controller->numberOfMatchesForFindString(QStringLiteral("an")), 2);
    // A tag counts only on the tasks shown.
    EXPECT_TRUE(controller->hasTag(urgent));
    controller->setTitleFilterString(QStringLiteral("Anna"));
    EXPECT_FALSE(controller->hasTag(urgent));
    EXPECT_TRUE(controller->hasTag(phone));
    controller->setTitleFilterString(QString());

    controller->toggleFilteringByTag(urgent);
    EXPECT_EQ(controller->filterTags(), QSet<TDTag*>{urgent});
    EXPECT_EQ(controller->numberOfMatchesForFindString(QStringLiteral("ring")), 1);
    controller->toggleFilteringByTag(phone);
    EXPECT_EQ(controller->filterTags(), (QSet<TDTag*>{urgent, phone}));
    controller->toggleFilteringByTag(urgent);
    EXPECT_EQ(controller->filterTags(), QSet<TDTag*>{phone});
    EXPECT_EQ(controller->numberOfMatchesForFindString(QStringLiteral("ring")), 2);
}

TEST_F(FilteringTest, ViewOptionsAreSavedPerGroupAndRestoredWhenShownAgain) {
    // Given a list sorted by priority, with hiding off and an outline state
    TDList* list = newList(QStringLiteral("Kept"));
    addTask(list, QStringLiteral("one"));
    processChanges();
    controller->setGroup(list);
    controller->sortBy(QStringLiteral("Priority"), true);
    controller->setHideOldCompletedTasks(false);
    outline.expanded = QStringLiteral("expanded rows");
    outline.selectionStateValue = QStringLiteral("row 1");

    // When another group is shown and then the list again
    controller->setGroup(library()->inboxGroup());
    const QVariantMap saved =
        manager->optionForKey(QStringLiteral("groupViewOptions")).toMap().value(list->uid()).toMap();
    EXPECT_EQ(saved.value(QStringLiteral("sortingAttribute")).toString(), QStringLiteral("priority"));
    EXPECT_EQ(saved.value(QStringLiteral("groupingAttribute")).toString(), QStringLiteral("priority"));
    EXPECT_TRUE(saved.value(QStringLiteral("reverseSort")).toBool());
    EXPECT_FALSE(saved.value(QStringLiteral("hideOldCompletedTasks")).toBool());
    EXPECT_EQ(saved.value(QStringLiteral("title")).toString(), QStringLiteral("Kept"));
    EXPECT_EQ(saved.value(QStringLiteral("displayMode")).toInt(), 0);
    outline.expanded = QVariant();
    outline.selectionStateValue = QVariant();
    controller->setGroup(list);

    // Then the list is as the user left it
    EXPECT_EQ(controller->sortingAttribute(), QStringLiteral("priority"));
    EXPECT_EQ(controller->groupingAttribute(), QStringLiteral("priority"));
    EXPECT_TRUE(controller->reverseSort());
    EXPECT_FALSE(controller->hideOldCompletedTasks());
    EXPECT_EQ(outline.expanded.toString(), QStringLiteral("expanded rows"));
    EXPECT_EQ(outline.selectionStateValue.toString(), QStringLiteral("row 1"));

    // And the Inbox, never saved, opened with its defaults
    controller->setGroup(library()->inboxGroup());
    EXPECT_TRUE(controller->hideOldCompletedTasks());
    EXPECT_EQ(controller->sortingAttribute(), QString());
}

TEST_F(FilteringTest, AControllerThatSavesNoOptionsWritesNothing) {
    TDList* list = newList(QStringLiteral("Quick"));
    controller->setSavesOptions(false);
    controller->setGroup(list);
    controller->sortBy(QStringLiteral("Priority"), false);
    controller->setGroup(library()->inboxGroup());
    controller->setGroup(nullptr);
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("groupViewOptions")).isValid());
}

// Stands in for the fetch of completed tasks: records which list asked.
class RecordedFetch final : public TDLibraryOperation {
public:
    void main() override {}
};

TEST_F(FilteringTest, ShowingTheCompletedTasksOfAListFetchesThoseTheServerKeptApart) {
    QList<platform::ObjectID> fetched;
    TDLibraryManager::setTaskGetOperationMaker(
        [&fetched](TDLibraryManager*, TDLibrary*, const platform::ObjectID& container) {
            fetched.append(container);
            return std::make_shared<RecordedFetch>();
        });
    manager->setOption(QVariant(true), QStringLiteral("corvaneSyncEnabled"));
    struct Case {
        const char* what;
        QVariantMap localInfo;
        bool fetches;
    };
    const Case cases[] = {
        {"nothing fetched yet", {{QStringLiteral("downloadTasks"), true}}, true},
        {"more to fetch", {{QStringLiteral("lastFetchedTaskUID"), QStringLiteral("0000000000000A01")}}, true},
        {"all fetched", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fetched.clear();
        TDList* list = newList(QString::fromLatin1(c.what));
        list->setLocalInfoDictionary(c.localInfo);
        processChanges();
        controller->setGroup(list);
        controller->setHideOldCompletedTasks(true);
        EXPECT_TRUE(fetched.isEmpty()) << "hiding fetches nothing";
        controller->setHideOldCompletedTasks(false);
        EXPECT_EQ(fetched,
                  c.fetches ? QList<platform::ObjectID>{list->objectID()} : QList<platform::ObjectID>{});
    }
    manager->finishPendingOperations();
    TDLibraryManager::setTaskGetOperationMaker({});
}

TEST_F(FilteringTest, AGroupInTheArchiveAlwaysShowsItsCompletedTasks) {
    // Given a list in the archive whose saved options say to hide old completed tasks
    TDList* archived = newList(QStringLiteral("Old project"), library()->archiveGroup());
    clock->setNow(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    addTask(archived, QStringLiteral("long done"))->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    processChanges();
    manager->setOption(
        QVariantMap{{archived->uid(), QVariantMap{{QStringLiteral("hideOldCompletedTasks"), true}}}},
        QStringLiteral("groupViewOptions"));

    controller->setGroup(archived);

    EXPECT_FALSE(controller->hideOldCompletedTasks());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("header Old project"), QStringLiteral("task long done")}));
}

TEST_F(FilteringTest, ATabKeepsItsOwnOptionsWithItsFilters) {
    TDList* list = newList(QStringLiteral("Tabbed"));
    TDTag* phone = tag(QStringLiteral("phone"));
    addTask(list, QStringLiteral("ring Anna"))->addTags({phone});
    addTask(list, QStringLiteral("walk"));
    processChanges();
    controller->setGroup(list);
    controller->setFilterTags({phone});
    controller->setTitleFilterString(QStringLiteral("anna"));
    const QVariantMap tab = controller->tabViewOptions();
    EXPECT_EQ(tab.value(QStringLiteral("titleFilterString")).toString(), QStringLiteral("anna"));
    EXPECT_EQ(tab.value(QStringLiteral("filterTagUIDs")).toStringList(), QStringList{phone->uid()});

    // When the tab's options come back, unknown tag uids are skipped
    QVariantMap restored = tab;
    restored.insert(QStringLiteral("filterTagUIDs"),
                    QStringList{phone->uid(), QStringLiteral("0000000000000000")});
    window.tabGroupUID = list->uid();
    window.tabViewOptions = restored;
    controller->setGroup(library()->inboxGroup());
    controller->setGroup(list);
    EXPECT_EQ(controller->filterTags(), QSet<TDTag*>{phone});
    EXPECT_EQ(controller->titleFilterString(), QStringLiteral("anna"));
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("header Tabbed"), QStringLiteral("task ring Anna /phone")}));
}

}  // namespace
}  // namespace taskviewstest
