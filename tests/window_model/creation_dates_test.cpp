// Every way a task comes into a library gives it a creation date: the copy forms leave the dates out, and
// a task filled from one keeps those of its insertion.

#include "auxiliary/quick_entry_panel.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "auxiliary/scripting_host.h"
#include "auxiliary/scripting_objects.h"
#include "model/calendar_store_sync_settings.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/recurrence_rule.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_task.h"
#include "platform/defaults/host_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "platform/plist/property_list.h"
#include "store/library_backup.h"
#include "store/property_list_export_operation.h"
#include "store/property_list_library_restore_operation.h"
#include "sync/corvane_change_set.h"
#include "sync/corvane_merge.h"
#include "tests/support/core/recording_operation_delegate.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>

#include <functional>

namespace windowmodeltest {
namespace {

using taskviewstest::TasksControllerTest;

// A quick entry panel that draws nothing: only `shown` changes, so the controller's visibility
// checks see `showPanel` and `orderOutPanel` take effect while every other call does nothing.
class StillPanel : public TDQuickEntryPanel {
public:
    bool isPanelVisible() const override { return shown; }
    void showPanel(bool) override { shown = true; }
    void orderOutPanel() override { shown = false; }
    void restoreInitialFrame() override {}
    void endEditing() override {}
    void beginEditingFirstTask() override {}
    void beep() override {}
    bool shown = false;
};

// A scripting host that hands out the fixture's library and answers with no selection, no group
// and no timer; `save` reports Saved without writing anything.
class LibraryHost : public TDScriptingHost {
public:
    explicit LibraryHost(TDLibrary* library) : m_library(library) {}
    TDLibrary* library() const override { return m_library; }
    void revealObject(TDLibraryObject*) override {}
    QList<TDTask*> selectedTasks() const override { return {}; }
    void setSelectedTasks(const QList<TDTask*>&) override {}
    TDGroup* selectedGroup() const override { return nullptr; }
    bool selectGroup(TDGroup*) override { return false; }
    TDLibrarySaveOutcome save() override { return TDLibrarySaveOutcome::Saved; }
    TDTimerController* timerController() override { return nullptr; }

private:
    TDLibrary* m_library;
};

// Each public path method makes tasks one way and returns them; the test then checks every
// returned task's dates against the fake clock.
class CreationDatesTest : public TasksControllerTest {
protected:
    // The model task is made and its changes processed before the clock moves 60 seconds, so its
    // own dates lie before any path's time and a path that carried them over would fail.
    void SetUp() override {
        TasksControllerTest::SetUp();
        list = newList(QStringLiteral("Errands"));
        model = addTask(list, QStringLiteral("Post the letter"));
        processChanges();
        clock->advanceSeconds(60);
    }
    // The restored manager goes first, and the host defaults are unset at the end, because
    // `calendarSync` set them to this fixture's `host`, which is destroyed with the fixture.
    void TearDown() override {
        restored.reset();
        TasksControllerTest::TearDown();
        platform::setHostUserDefaults(nullptr);
    }

    QList<TDTask*> tasksOf(TDGroup* group) const { return group->orderedTasks()->objectsAs<TDTask>(); }
    // Returns the first task in the group's order that was not in `before`, or nullptr when
    // nothing was added, which the test's null check then reports.
    TDTask* newestOf(const QList<TDTask*>& before, TDGroup* group) const {
        for (TDTask* task : tasksOf(group))
            if (!before.contains(task)) return task;
        return nullptr;
    }

public:
    // The paths, each giving the tasks it made.
    QList<TDTask*> typed() {
        controller->setGroup(list);
        outline.selected = {TDTaskRowItem::task(model)};
        return {controller->addTaskBelow(model)};
    }

    // A separate tasks controller over the same manager drives quick entry, with a panel that
    // never shows a window; an empty list is returned when the controller can't be made, so the
    // test's emptiness assertion fails.
    QList<TDTask*> quickEntry() {
        TDTasksController tasks(*manager);
        StillPanel panel;
        const auto quick = TDQuickEntryWindowController::make(*manager, tasks);
        if (!quick) return {};
        quick->setPanel(&panel);
        quick->showWindow();
        // The scratch list's first task is the entry being typed into.
        auto* typedTask = dynamic_cast<TDTask*>(quick->scratchList()->orderedTasks()->objectAtIndex(0));
        if (!typedTask) return {};
        typedTask->setTitle(QStringLiteral("Buy stamps"));
        // The title change is processed before `done()`, so the task that gets filed already
        // carries it.
        quick->managedObjectContext().processPendingChanges();
        // The Inbox is read before `done()`, so `newestOf` finds only the task quick entry files
        // there.
        const QList<TDTask*> before = tasksOf(library()->inboxGroup());
        quick->done();
        return {newestOf(before, library()->inboxGroup())};
    }

    // Completing a repeating task makes its next occurrence in the same list; that occurrence is
    // the task returned.
    QList<TDTask*> repeat() {
        TDTask* bins = addTask(list, QStringLiteral("Take out the bins"));
        TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2}, {}).value();
        rule.setNextStartDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        bins->setStartDate(rule.nextStartDate());
        auto* recurrence =
            library()->managedObjectContext()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
        EXPECT_TRUE(recurrence->setRule(rule).ok());
        bins->setObject(QStringLiteral("recurrence"), recurrence);
        // Processed before the snapshot, so `bins` itself counts as already there and only the
        // occurrence is new.
        processChanges();
        const QList<TDTask*> before = tasksOf(list);
        bins->setCompleted(true);
        processChanges();
        return {newestOf(before, list)};
    }

    // The copy of the model task is pasted back; the copy form leaves its dates out, so the new
    // task must get the current time.
    QList<TDTask*> paste() {
        controller->setGroup(list);
        outline.selected = {TDTaskRowItem::task(model)};
        controller->copy();
        outline.selected.clear();
        const QList<TDTask*> before = tasksOf(list);
        controller->paste(QStringLiteral("Paste"));
        return {newestOf(before, list)};
    }

    QList<TDTask*> duplicate() {
        controller->setGroup(list);
        outline.selected = {TDTaskRowItem::task(model)};
        const QList<TDTask*> before = tasksOf(list);
        controller->duplicate();
        return {newestOf(before, list)};
    }

    QList<TDTask*> script() {
        LibraryHost host(library());
        TDScriptingObjects objects(host);
        // A failed `makeTask` yields nullptr, which the test's null check catches.
        const Result<TDTask*> made =
            objects.makeTask(list, {{QStringLiteral("Title"), QStringLiteral("Call Ann")}}, 0);
        return {made.ok() ? *made : nullptr};
    }

    // A record of an earlier build, which sent tasks of these paths without their dates.
    QList<TDTask*> sync() {
        // A fixed uid lets the merged task be found again by `taskWithUID`.
        const QString uid = QStringLiteral("00000000000000A1");
        const QJsonObject contents{{QStringLiteral("title"), QStringLiteral("From the other machine")},
                                   {QStringLiteral("parentList"), list->uid()}};
        ODLCorvaneChangeSet changes;
        EXPECT_TRUE(changes
                        .addChangesFromDictionary(
                            {{QStringLiteral("Task"),
                              QJsonObject{{uid, QJsonObject{{QStringLiteral("contents"), contents}}}}}})
                        .ok());
        TDCorvaneMerge merge(library(), TDCorvaneSyncType::Incremental, manager.get());
        EXPECT_TRUE(merge.mergeAndCommit(changes, std::nullopt, {}).ok());
        return {library()->taskWithUID(uid)};
    }

    QList<TDTask*> calendarSync() {
        // Host defaults backed by a file in the temp folder; the pointer is cleared in TearDown.
        host =
            std::make_unique<platform::UserDefaults>(QDir(tempPath()).filePath(QStringLiteral("host.conf")));
        platform::setHostUserDefaults(host.get());
        const platform::Calendar chores(QStringLiteral("chores"), QStringLiteral("Chores"), {}, true);
        TDCalendarStoreSyncSettings settings = library()->calendarStoreSyncSettings();
        // Syncing is turned on both for the list, tied to the chores calendar, and as a whole.
        settings.setSyncingEnabled(true, list->uid(), chores);
        settings.setSyncingEnabled(true);
        platform::CalendarTask calendarTask;
        // The calendar task's calendar is the one tied to `list`.
        calendarTask.setCalendarUid(chores.uid());
        calendarTask.setTitle(QStringLiteral("Water the plants"));
        return {library()->createTaskFromCalTask(calendarTask)};
    }

    // A backup of an earlier build, whose task of one of these paths was written without its dates.
    QList<TDTask*> restore() {
        // Saved and with pending operations finished, so the export reads the library as it
        // stands.
        EXPECT_TRUE(manager->saveLibrary());
        manager->finishPendingOperations();
        const QString exported = QDir(tempPath()).filePath(QStringLiteral("out.odlbackup"));
        std::make_shared<TDPropertyListExportOperation>(manager->libraryPath(), exported)->start();
        const Result<QVariant> read = platform::readPropertyListFile(exported, 1 << 30);
        if (!read.ok()) return {};
        QVariantMap backup = read->toMap();
        QVariantMap entities = backup.value(TDBackupEntitiesKey).toMap();
        QVariantMap tasks = entities.value(QStringLiteral("Task")).toMap();
        QVariantMap form = tasks.value(model->uid()).toMap();
        // Both dates are taken out of the model task's record, as the older backup lacked them.
        form.remove(QStringLiteral("createdDate"));
        form.remove(QStringLiteral("modifiedDate"));
        tasks.insert(model->uid(), form);
        entities.insert(QStringLiteral("Task"), tasks);
        backup.insert(TDBackupEntitiesKey, entities);
        const Result<QByteArray> xml = platform::writePropertyList(backup);
        QFile file(exported);
        if (!xml.ok() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(*xml);
        file.close();

        const QString package = QDir(tempPath()).filePath(QStringLiteral("Restored.odllibrary"));
        testsupport::RecordingOperationDelegate recorder;
        auto operation = std::make_shared<TDPropertyListLibraryRestoreOperation>(exported, package);
        // The restore writes into its own package rather than replacing the open library.
        operation->setRestoringActiveLibrary(false);
        operation->setDelegate(&recorder);
        operation->start();
        // Each error the restore reported fails the test, naming its underlying error.
        for (const TDError& error : recorder.errors)
            ADD_FAILURE() << error.userInfo.value(QStringLiteral("underlyingError")).toString().toStdString();
        // Kept in the fixture so the returned task stays valid until TearDown releases it.
        restored = std::make_unique<TDLibraryManager>(package);
        if (!restored->loadLibrary().ok()) return {};
        // The restored task keeps the model's uid, so it is looked up by that.
        return {restored->library()->taskWithUID(model->uid())};
    }

    TDList* list = nullptr;
    TDTask* model = nullptr;
    std::unique_ptr<platform::UserDefaults> host;
    std::unique_ptr<TDLibraryManager> restored;
};

TEST_F(CreationDatesTest, EveryPathThatMakesATaskGivesItACreationAndAModifiedDate) {
    // Each case names its path for the trace and points at the method that makes its tasks.
    const struct {
        const char* path;
        QList<TDTask*> (CreationDatesTest::*make)();
    } cases[] = {
        {"typed", &CreationDatesTest::typed},
        {"quick entry", &CreationDatesTest::quickEntry},
        {"a repeat", &CreationDatesTest::repeat},
        {"paste", &CreationDatesTest::paste},
        {"a duplicate", &CreationDatesTest::duplicate},
        {"a script", &CreationDatesTest::script},
        {"the sync", &CreationDatesTest::sync},
        {"the calendar sync", &CreationDatesTest::calendarSync},
        {"a restore", &CreationDatesTest::restore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh minute before each path, so a task stamped by an earlier path, or given the
        // model's dates, shows an older time than `clock->now()`.
        clock->advanceSeconds(60);
        const QList<TDTask*> made = (this->*c.make)();
        ASSERT_FALSE(made.isEmpty());
        for (TDTask* task : made) {
            ASSERT_NE(task, nullptr);
            // The creation date is read by its stored key, and both dates must equal the clock's
            // present time exactly.
            EXPECT_EQ(task->value(QStringLiteral("createdDate")).toDateTime(), clock->now());
            EXPECT_EQ(task->modifiedDate(), clock->now());
        }
    }
}

}  // namespace
}  // namespace windowmodeltest
