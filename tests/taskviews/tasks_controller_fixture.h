/*
 * Declares the fakes and the fixture through which task-view tests drive a real tasks controller.
 * Each fake implements one of the controller's collaborators (outline, window, feedback) by
 * storing what it is told in public fields. A test can therefore both script the fakes' answers
 * and read their requests back afterwards. The fixture owns a test clock, a recording delegate and
 * sound sink, a library manager and the controller, and connects them in SetUp. Tests then build
 * groups and tasks through the helpers, call processChanges to flush notifications, and compare
 * rows() or the fakes' fields.
 */
#pragma once

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"
#include "taskviews/tasks_controller.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/recording_sound_sink.h"
#include "tests/support/test_environment.h"

#include <QStringList>

#include <memory>

namespace taskviewstest {

// An outline that remembers what it is told; the states are plain strings.
class FakePresentation : public TDTaskPresentation {
public:
    QList<TDTaskRowItem> selectedItems() const override { return selected; }
    // Replaces the selection and remembers whether the caller asked for it to be scrolled into
    // view.
    void selectItems(const QList<TDTaskRowItem>& items, bool makeVisible) override {
        selected = items;
        scrolledToSelection = makeVisible;
    }
    void deselectAll() override { selected.clear(); }
    // Reports realRows, which starts at 1, not a count of the rows actually shown.
    qsizetype numberOfRealRows() const override { return realRows; }
    // Delegates to isRowItemExpanded, so both questions get the same answer unless a subclass
    // overrides one of them, as ExpandingPresentation does.
    bool isItemExpanded(const TDTaskRowItem& item) const override { return isRowItemExpanded(item); }
    QVariant expandedState() const override { return expanded; }
    void setExpandedState(const QVariant& state) override { expanded = state; }
    void clearAccumulatedExpandedState() override {}
    QVariant scrollPositionState() const override { return scroll; }
    void setScrollPositionState(const QVariant& state) override { scroll = state; }
    QVariant selectionState() const override { return selectionStateValue; }
    void setSelectionState(const QVariant& state) override { selectionStateValue = state; }
    void saveState() override { calls << QStringLiteral("saveState"); }
    void restoreState() override { calls << QStringLiteral("restoreState"); }
    // Saving snapshots the current selection. All three restore methods put that snapshot back;
    // showing it is not modeled.
    void saveSelection() override { savedSelection = selected; }
    void restoreSelection() override { selected = savedSelection; }
    void restoreAndShowSelection() override { selected = savedSelection; }
    // While editing, the edited cell is reported as row 1, column 2, whichever item was edited;
    // otherwise both are -1.
    int editedRow() const override { return editing ? 1 : -1; }
    int editedColumn() const override { return editing ? 2 : -1; }
    bool isEditingNote() const override { return false; }
    void finishEditing() override { editing = false; }
    // Ends the edit and returns a fixed token that resumeEditing later logs, so a test can see the
    // interrupt and the resume paired in calls.
    QVariant interruptEditing() override {
        editing = false;
        calls << QStringLiteral("interruptEditing");
        return QStringLiteral("title editor");
    }
    void resumeEditing(const QVariant& state) override {
        editing = true;
        calls << QStringLiteral("resumeEditing ") + state.toString();
    }
    void clearTrackingRowAndColumn() override {}
    void moveSelection(SelectionMove move) override { moves << move; }
    void centerSelectionIfNotVisible() override {}
    void centerSelectionIfNotFullyVisible() override {}
    void centerSelectionInVisibleArea() override {}
    void setDrawsOverlay(bool draws) override { drawsOverlay = draws; }
    void setDisplayMode(int mode) override { displayMode = mode; }
    void expandAll() override { calls << QStringLiteral("expandAll"); }
    void redisplay() override { ++redisplays; }
    // Every task is expanded unless collapsed here.
    QList<TDTaskRowItem> rowItems() const override;
    // A row counts as expanded only if it is a task with subtasks that is not in collapsed.
    // Sections, headers and tasks without subtasks never are.
    bool isRowItemExpanded(const TDTaskRowItem& item) const override {
        return item.task() && item.task()->hasSubtasks() && !collapsed.contains(item.task());
    }
    // Expanding removes the task from collapsed. Nothing here adds to it, so tests fill collapsed
    // directly.
    void expandRowItem(const TDTaskRowItem& item) override { collapsed.remove(item.task()); }
    void editItem(const TDTaskRowItem& item, int column, bool selectAll) override;
    void editNote(const TDTaskRowItem& item) override;
    void insertTextAtEndOfEditedText(const QString& text) override { calls << QStringLiteral("type") + text; }
    bool isTaskColumnHidden(int column) const override { return hiddenColumns.contains(column); }
    void setTaskColumnHidden(int column, bool hidden) override {
        if (hidden)
            hiddenColumns.insert(column);
        else
            hiddenColumns.remove(column);
    }
    void setExpandAllNotes(bool expand) override { expandsAllNotes = expand; }
    void noteHeightOfAllRowsChanged() override { calls << QStringLiteral("noteHeightOfAllRowsChanged"); }

    // Set by the fixture after it constructs the controller; rowItems returns nothing while this
    // is null.
    TDTasksController* controller = nullptr;
    // Tasks whose children are hidden; every other task is treated as expanded.
    QSet<TDTask*> collapsed;
    QSet<int> hiddenColumns;
    bool expandsAllNotes = false;
    QList<TDTaskRowItem> selected;
    // The last selection was scrolled into view.
    bool scrolledToSelection = false;
    QList<TDTaskRowItem> savedSelection;
    QVariant expanded;
    QVariant scroll;
    QVariant selectionStateValue;
    qsizetype realRows = 1;
    bool editing = false;
    bool drawsOverlay = false;
    int displayMode = -1;
    int redisplays = 0;
    // Requests in the order received, e.g. "saveState", "edit A column 2 caret", or "typeX" (no
    // blank after "type").
    QStringList calls;
    QList<SelectionMove> moves;
};

// A window that is always key and never editing a filter or group title. It records group
// selections, tab requests, mode changes and filing requests for tests to inspect.
class FakeWindowContext : public TDTaskWindowContext {
public:
    bool isWindowKey() const override { return true; }
    bool isTitleFilterFieldFirstResponder() const override { return false; }
    void focusInitialFirstResponder() override {}
    bool isEditingGroupTitle() const override { return false; }
    QString selectedTabGroupUID() const override { return tabGroupUID; }
    QVariantMap selectedTabViewOptions() const override { return tabViewOptions; }
    void selectGroup(TDGroup* group) override { selectedGroups << group; }
    void tasksControllerDidEnableTaskFilter(bool enabled) override { filterIndicator = enabled; }
    void tasksModeDidChange(TDTasksMode mode) override { modes << int(mode); }
    // Succeeds only for a group previously given to addTabWithGroup, which then becomes
    // selectedTab. Otherwise selectedTab is left as it was.
    bool selectTabForGroup(TDGroup* group) override {
        if (!tabs.contains(group)) return false;
        selectedTab = group;
        return true;
    }
    void addTabWithGroup(TDGroup* group) override { tabs << group; }
    void updateToolbarLayout() override { ++toolbarLayouts; }
    bool isQuickEntry() const override { return quickEntry; }
    void showFileToGroupWindow(const QList<TDTask*>& tasks, TDTasksMode mode) override {
        filed << tasks;
        fileModes << int(mode);
    }

    // What File Task asked to file, and in which mode, per request.
    QList<QList<TDTask*>> filed;
    // Parallel to filed: entry i holds the mode of request i, stored as an int.
    QList<int> fileModes;
    QList<TDGroup*> tabs;
    TDGroup* selectedTab = nullptr;
    bool quickEntry = false;
    // How often the controls laid over the columns were laid out again.
    int toolbarLayouts = 0;

    // Returned as the selected tab's group identifier and view options; empty unless a test sets
    // them.
    QString tabGroupUID;
    QVariantMap tabViewOptions;
    QList<TDGroup*> selectedGroups;
    bool filterIndicator = false;
    QList<int> modes;
};

// Records each signal in events in order ("beep", "shake", or a message sheet's text as given), so
// refusals can be compared as one list.
class FakeFeedback : public TDTaskFeedback {
public:
    void beep() override { events << QStringLiteral("beep"); }
    void shakeWindow() override { events << QStringLiteral("shake"); }
    void showMessageSheet(const QString& message) override { events << message; }
    QStringList events;
};

// A new library in a temporary folder (its starter groups), a clock standing at 2026-12-09 10:00, and a
// tasks controller over it with a fake outline, window and feedback; sounds are recorded.
class TasksControllerTest : public testsupport::TempFoldersTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Valid only after SetUp succeeded, since it dereferences manager.
    TDLibrary* library() const { return manager->library(); }
    TDList* newList(const QString& title, TDGroup* parent = nullptr);
    TDTask* addTask(TDGroup* group, const QString& title);
    TDTask* addSubtask(TDTask* parent, const QString& title);
    TDTag* tag(const QString& title);
    // Sends the context's change notifications, as the end of an event would.
    void processChanges();
    // The rows as the outline would show them, depth first: "header Inbox", "section Due today",
    // "task A" (indented two blanks per level), "footer 3 more…".
    QStringList rows();
    QStringList taskTitles(const QList<TDTask*>& tasks);
    void select(const QList<TDTask*>& tasks);
    QString undoName() const;
    // Moves the clock that SetUp installed as shared, so controller code that reads the time sees
    // the new moment.
    void moveClockTo(const QDateTime& now) { clock->setNow(now); }

    // Declared first, so by member order it is destroyed after manager and controller. TearDown
    // also clears the shared slot before resetting it.
    std::unique_ptr<TDTestClock> clock;
    testsupport::RecordingAppDelegate appDelegate;
    testsupport::RecordingSoundSink sounds;
    std::unique_ptr<TDLibraryManager> manager;
    // The default outline. Tests may swap in another presentation with setPresentation, as the
    // pasteboard tests do.
    FakePresentation outline;
    FakeWindowContext window;
    FakeFeedback feedback;
    // Declared last, so on destruction it goes before the fakes it points to and before manager.
    std::unique_ptr<TDTasksController> controller;
};

}  // namespace taskviewstest
