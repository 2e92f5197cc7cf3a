/*
 * Tests the quick entry controller, which lets tasks be typed into a scratch list held in a
 * temporary context with its own undo manager, then files them at the top of a target list in the
 * real library as one undo step. The fixture builds a fresh library with a "Target" list holding
 * one task, "earlier", stores that list's uid as the quick entry target, and gives the controller
 * a FakePanel in place of a real window. The tests drive the controller through showWindow, done,
 * cancel, toggle, context providers and text handed over from other programs. They then check the
 * scratch list, the target list, the undo names, the store's bytes on disk and the panel's
 * counters.
 */
#include "auxiliary/quick_entry_window_controller.h"
#include "auxiliary/quick_entry_panel.h"
#include "foundation/application_delegate.h"
#include "model/folder.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>

#include <limits>
#include <optional>

namespace {

// A panel that is shown or not, and remembers what it was asked.
class FakePanel final : public TDQuickEntryPanel {
public:
    // Only showPanel and orderOutPanel change visible, so the controller sees the state that the
    // test sets.
    bool isPanelVisible() const override { return visible; }
    void showPanel(bool) override {
        visible = true;
        ++shown;
    }
    void orderOutPanel() override { visible = false; }
    void restoreInitialFrame() override { ++frameResets; }
    void endEditing() override {}
    void beginEditingFirstTask() override {}
    void beep() override { ++beeps; }

    // visible is public so that a test can hide the panel behind the controller's back, as happens
    // when the window is dismissed without done or cancel.
    bool visible = false;
    int beeps = 0;
    // shown counts calls to showPanel; reopening while already open must not raise it.
    int shown = 0;
    // frameResets counts calls to restoreInitialFrame; a fully successful done resets once, and a
    // partly failed one leaves the frame alone.
    int frameResets = 0;
};

// Titles are read in the collection's order, and an untitled task appears as an empty string.
QStringList titles(TDOrderedCollection* tasks) {
    QStringList result;
    for (TDTask* task : tasks->objectsAs<TDTask>()) result.append(task->title());
    return result;
}

class QuickEntryTest : public testsupport::TempFoldersTest {
protected:
    // The app delegate is installed before the library manager is made.
    void SetUp() override {
        TempFoldersTest::SetUp();
        TDSetAppDelegate(&appDelegate);
        // The autosave delay is set very large so that no autosave runs in the middle of a test.
        defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
        manager =
            std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Quick.odllibrary")));
        ASSERT_TRUE(manager->createLibrary().ok());
        library = manager->library();
        // A list of its own: the new library's Inbox holds its welcome tasks.
        target = library->createList(QStringLiteral("Target"), library->foldersGroup());
        earlier = library->createOrphanTask();
        earlier->setTitle(QStringLiteral("earlier"));
        ASSERT_TRUE(target->orderedTasks()->addObject(earlier).ok());
        // targetGroup resolves the target from this option.
        manager->setOption(target->uid(), TDQuickEntryTargetGroupUIDKey);
        // The saved store holds the setup, and the cancel test compares later bytes against it.
        ASSERT_TRUE(manager->saveLibrary());
        // The event's undo group closes: what the test does is undone on its own.
        testsupport::drainEvents();
        // Clearing the setup's undo actions means that canUndo and undoActionName in the tests
        // reflect only what quick entry did.
        manager->undoManager()->removeAllActions();
        tasks = std::make_unique<TDTasksController>(*manager);
        // make can return null, so the test stops here rather than dereferencing it below.
        quickEntry = TDQuickEntryWindowController::make(*manager, *tasks);
        ASSERT_TRUE(quickEntry);
        quickEntry->setPanel(&panel);
    }
    // Teardown runs in reverse dependency order. The quick entry controller goes first because it
    // was built from the tasks controller and the manager, then the tasks controller, then the
    // manager. The manager closes without saving, so test changes never reach disk.
    void TearDown() override {
        quickEntry.reset();
        tasks.reset();
        manager->closeDiscardingChanges();
        manager.reset();
        // The delegate pointer is cleared before the member it points to is destroyed.
        TDSetAppDelegate(nullptr);
        TempFoldersTest::TearDown();
    }

    // The scratch list lives in the quick entry's temporary context, not in the library.
    TDOrderedCollection* scratch() const { return quickEntry->scratchList()->orderedTasks(); }
    // Types a title into the first task, and the others as new tasks below it, as the list would.
    void type(const QStringList& typed) {
        // Rows that exist are retitled, and rows past the end are new orphan tasks from the
        // scratch context inserted at index i. For example, after showWindow's one empty row,
        // typing A, B and C retitles that row to A and inserts B at 1 and C at 2.
        TDLibrary* scratchLibrary = quickEntry->managedObjectContext().library();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            TDTask* task = i < scratch()->count() ? dynamic_cast<TDTask*>(scratch()->objectAtIndex(i))
                                                  : scratchLibrary->createOrphanTask();
            task->setTitle(typed[i]);
            if (!scratch()->containsObject(task)) ASSERT_TRUE(scratch()->insertObject(task, i).ok());
        }
        // Pending changes are processed so that the controller sees the edits before done or
        // cancel.
        quickEntry->managedObjectContext().processPendingChanges();
    }
    // An unreadable store yields an empty array, which the cancel test guards against with its
    // ASSERT.
    QByteArray storeBytes() const {
        QFile file(manager->storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::RecordingAppDelegate appDelegate;
    std::unique_ptr<TDLibraryManager> manager;
    TDLibrary* library = nullptr;
    TDList* target = nullptr;
    TDTask* earlier = nullptr;
    std::unique_ptr<TDTasksController> tasks;
    std::unique_ptr<TDQuickEntryWindowController> quickEntry;
    FakePanel panel;
};

TEST_F(QuickEntryTest, OpensWithOneEmptyTaskInTheScratchListShownInQuickEntryMode) {
    quickEntry->showWindow();
    EXPECT_TRUE(quickEntry->isOpen());
    EXPECT_EQ(titles(scratch()), QStringList{QString()});
    // While open, the tasks controller shows the scratch list in QuickEntryMode, saves no view
    // options and uses the panel's undo manager, not the library's.
    EXPECT_EQ(tasks->group(), quickEntry->scratchList());
    EXPECT_EQ(tasks->displayMode(), TDTasksController::QuickEntryMode);
    EXPECT_FALSE(tasks->savesOptions());
    EXPECT_EQ(tasks->undoManager(), &quickEntry->undoManager());
    EXPECT_TRUE(quickEntry->managedObjectContext().isTemporary());
    // Opening again while open adds nothing.
    quickEntry->showWindow();
    EXPECT_EQ(scratch()->count(), 1);
    // The second showWindow found the panel visible, so showPanel was not called again.
    EXPECT_EQ(panel.shown, 1);
}

TEST_F(QuickEntryTest, TypedTasksLandAtTheTopOfTheTargetInTypedOrderAsOneUndoStep) {
    quickEntry->showWindow();
    type({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    platform::UndoManager* undo = manager->undoManager();
    // done copies A, B and C to the top of the target in typed order, above "earlier", and
    // registers one undo action named "Add Tasks". It also empties the scratch list and resets the
    // frame once.
    quickEntry->done();
    EXPECT_FALSE(quickEntry->isOpen());
    EXPECT_EQ(titles(target->orderedTasks()), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                                           QStringLiteral("C"), QStringLiteral("earlier")}));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Tasks"));
    EXPECT_EQ(scratch()->count(), 0);
    EXPECT_EQ(panel.frameResets, 1);

    // Pending changes are processed before the undo so that the filing's undo group is closed.
    // They are processed again afterwards so that the reversal is applied before the titles are
    // read.
    manager->managedObjectContext()->processPendingChanges();
    undo->undo();
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(titles(target->orderedTasks()), QStringList{QStringLiteral("earlier")});
}

// A task the library refuses stays in the open panel, with a beep; the others are filed as one step.
TEST_F(QuickEntryTest, AFailedFilingKeepsWhatDidNotFileAndLeavesThePanelOpen) {
    quickEntry->showWindow();
    type({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // An estimate no store takes (written past the setter's checks): the copy of B is refused.
    auto* refused = dynamic_cast<TDTask*>(scratch()->objectAtIndex(1));
    // setPrimitiveValue writes NaN directly, past the setter's checks.
    refused->setPrimitiveValue(QStringLiteral("estimatedTime"), std::numeric_limits<double>::quiet_NaN());
    quickEntry->managedObjectContext().processPendingChanges();

    quickEntry->done();

    // Only B stays behind. A and C are filed in their original relative order as one "Add Tasks"
    // step, and the panel's own undo history is cleared.
    EXPECT_TRUE(quickEntry->isOpen());
    EXPECT_EQ(panel.beeps, 1);
    EXPECT_EQ(titles(scratch()), QStringList{QStringLiteral("B")});
    EXPECT_EQ(titles(target->orderedTasks()),
              (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("earlier")}));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Add Tasks"));
    EXPECT_EQ(panel.frameResets, 0) << "the panel stays as it is";
    EXPECT_FALSE(quickEntry->undoManager().canUndo()) << "the filed tasks' typing is gone from the panel";
}

// Tasks whose titles are empty or only whitespace are not filed. The undo name is singular when
// one task is filed, and there is no undo action when none is. A blank parent with a typed child
// is kept, with its title of one space unchanged.
TEST_F(QuickEntryTest, BlankTasksAreDroppedButABlankParentOfATypedChildIsKept) {
    struct Case {
        const char* what;
        QStringList typed;
        bool childUnderFirst;  // a sub-task "child" under the first typed task
        QStringList inboxAfter;
        QString undoName;
    } cases[] = {
        {"only blanks",
         {QStringLiteral("  "), QStringLiteral("\t\n")},
         false,
         {QStringLiteral("earlier")},
         QString()},
        {"one typed among blanks",
         {QStringLiteral(" "), QStringLiteral("call Anna"), QString()},
         false,
         {QStringLiteral("call Anna"), QStringLiteral("earlier")},
         QStringLiteral("Add Task")},
        {"a blank parent of a typed child",
         {QStringLiteral(" ")},
         true,
         {QStringLiteral(" "), QStringLiteral("earlier")},
         QStringLiteral("Add Task")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The undo history is cleared per case so that canUndo reflects only this case's done.
        manager->undoManager()->removeAllActions();
        quickEntry->showWindow();
        type(c.typed);
        if (c.childUnderFirst) {
            // The child is made in the scratch context and placed under the first scratch task,
            // before done copies the tree.
            TDTask* child = quickEntry->managedObjectContext().library()->createOrphanTask();
            child->setTitle(QStringLiteral("child"));
            auto* parent = dynamic_cast<TDTask*>(scratch()->objectAtIndex(0));
            ASSERT_TRUE(parent->orderedTasks()->insertObject(child, 0).ok());
        }
        quickEntry->done();
        manager->managedObjectContext()->processPendingChanges();
        EXPECT_EQ(titles(target->orderedTasks()), c.inboxAfter);
        EXPECT_EQ(manager->undoManager()->canUndo(), !c.undoName.isEmpty());
        if (!c.undoName.isEmpty()) EXPECT_EQ(manager->undoManager()->undoActionName(), c.undoName);
        if (c.childUnderFirst) {
            auto* filed = dynamic_cast<TDTask*>(target->orderedTasks()->objectAtIndex(0));
            EXPECT_EQ(titles(filed->orderedTasks()), QStringList{QStringLiteral("child")});
        }
        // Back to the start for the next case.
        while (target->orderedTasks()->count() > 1) {
            auto* task = dynamic_cast<TDTask*>(target->orderedTasks()->objectAtIndex(0));
            manager->managedObjectContext()->deleteObject(task);
            manager->managedObjectContext()->processPendingChanges();
        }
    }
}

// The scratch context refuses to save, and cancel discards its tasks and its undo history. The
// later save of the library must produce the same bytes as before, showing that nothing typed
// reached the main context.
TEST_F(QuickEntryTest, CancelThrowsTheTasksAwayAndTheStoreIsUntouched) {
    const QByteArray before = storeBytes();
    ASSERT_FALSE(before.isEmpty());
    quickEntry->showWindow();
    type({QStringLiteral("never filed"), QStringLiteral("nor this")});
    // The scratch context refuses to save, whoever asks.
    EXPECT_FALSE(quickEntry->managedObjectContext().save().ok());
    quickEntry->cancel();
    EXPECT_FALSE(quickEntry->isOpen());
    EXPECT_EQ(scratch()->count(), 0);
    EXPECT_FALSE(quickEntry->undoManager().canUndo());
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    // Saving after cancel writes the store again; equal bytes show that its content did not
    // change.
    EXPECT_TRUE(manager->saveLibrary());
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(titles(target->orderedTasks()), QStringList{QStringLiteral("earlier")});
}

TEST_F(QuickEntryTest, HiddenWithoutDoneOrCancelTheTypedTasksWaitForTheNextOpening) {
    quickEntry->showWindow();
    type({QStringLiteral("half thought")});
    // The panel is hidden directly, without orderOutPanel, done or cancel; the typed task survives
    // and is shown again by the next showWindow.
    panel.visible = false;
    quickEntry->showWindow();
    EXPECT_EQ(titles(scratch()), QStringList{QStringLiteral("half thought")});
    // The hot key while open files them.
    quickEntry->toggle(false);
    EXPECT_EQ(titles(target->orderedTasks()),
              (QStringList{QStringLiteral("half thought"), QStringLiteral("earlier")}));
    // With the panel closed, the next toggle opens it again instead of filing.
    quickEntry->toggle(false);
    EXPECT_TRUE(quickEntry->isOpen());
}

// A stored uid is used only if it names a list outside the archive. An empty value, an archived
// list, a deleted list and a folder all fall back to the inbox.
TEST_F(QuickEntryTest, TheTargetIsTheStoredListOrElseTheInbox) {
    TDFolder* folder = library->createFolder(QStringLiteral("Work"), library->foldersGroup());
    TDList* errands = library->createList(QStringLiteral("Errands"), folder);
    TDList* shopping = library->createList(QStringLiteral("Shopping"), library->foldersGroup());
    TDList* old = library->createList(QStringLiteral("Old"), library->archiveGroup());
    TDList* gone = library->createList(QStringLiteral("Gone"), library->foldersGroup());
    manager->managedObjectContext()->processPendingChanges();
    // The uid is read before deletion, while the object is still usable.
    const QString goneUID = gone->uid();
    manager->managedObjectContext()->deleteObject(gone);
    manager->managedObjectContext()->processPendingChanges();
    struct Case {
        const char* what;
        QString stored;
        TDGroup* target;
    } cases[] = {
        {"nothing stored", QString(), library->inboxGroup()},
        {"a list in a folder", errands->uid(), errands},
        {"an archived list", old->uid(), library->inboxGroup()},
        {"a deleted list", goneUID, library->inboxGroup()},
        {"a folder", folder->uid(), library->inboxGroup()},
    };
    for (const Case& c : cases) {
        // An empty QString stands for no stored choice.
        manager->setOption(c.stored, TDQuickEntryTargetGroupUIDKey);
        EXPECT_EQ(quickEntry->targetGroup(), c.target) << c.what;
    }

    // Choosing: a folder cannot be chosen, a list can and is remembered.
    quickEntry->chooseTargetGroup(folder->uid());
    EXPECT_EQ(manager->optionForKey(TDQuickEntryTargetGroupUIDKey).toString(), folder->uid());
    quickEntry->chooseTargetGroup(shopping->uid());
    EXPECT_EQ(quickEntry->targetGroup(), shopping);

    // Each item is rendered as text for comparison: separators become "---", indentation becomes
    // leading spaces, " (off)" marks a disabled item and " *" marks the checked item. The inbox
    // comes first, then a separator. The folder is disabled, with its list indented directly below
    // it, and archived lists are left out.
    const QList<TDQuickEntryTargetItem> items = quickEntry->targetMenuItems();
    QStringList shown;
    for (const TDQuickEntryTargetItem& item : items)
        shown.append(item.isSeparator() ? QStringLiteral("---")
                                        : QString(item.indentation, QLatin1Char(' ')) + item.title +
                                              (item.enabled ? QString() : QStringLiteral(" (off)")) +
                                              (item.checked ? QStringLiteral(" *") : QString()));
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{QStringLiteral("Inbox"), QStringLiteral("---")}))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Work (off)")));
    EXPECT_TRUE(shown.contains(QStringLiteral(" Errands")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Shopping *")));
    EXPECT_EQ(shown.indexOf(QStringLiteral(" Errands")), shown.indexOf(QStringLiteral("Work (off)")) + 1);
    EXPECT_FALSE(shown.contains(QStringLiteral("Old")));

    // Filing now goes to the list chosen above, not to the fixture's target.
    quickEntry->showWindow();
    type({QStringLiteral("milk")});
    quickEntry->done();
    EXPECT_EQ(titles(shopping->orderedTasks()), QStringList{QStringLiteral("milk")});
}

// The provider receives two callbacks, one taking the context dictionaries and one marking the
// end. Here both are wrapped so that the test answers later, at a moment it chooses.
TEST_F(QuickEntryTest, ContextTasksOpenThePanelAndNoAnswerOpensNothing) {
    std::function<void(const QList<QVariantMap>&)> answer;
    quickEntry->setContextProvider([&answer](auto didGetContext, auto finished) {
        answer = [didGetContext, finished](const QList<QVariantMap>& dictionaries) {
            didGetContext(dictionaries);
            finished();
        };
    });
    // Passing true as the second argument asks the provider first, and the panel waits for its
    // answer.
    quickEntry->showWindowWithAnimation(false, true);
    EXPECT_FALSE(quickEntry->isOpen()) << "nothing opens before the context answers";
    ASSERT_TRUE(answer);
    // The second dictionary uses the key "Title", and its task is still titled "second", so the
    // title key is matched here without regard to case.
    answer({{{QStringLiteral("title"), QStringLiteral("Read: Weekly notes")},
             {QStringLiteral("notes"), QStringLiteral("https://example.org/notes")}},
            {{QStringLiteral("Title"), QStringLiteral("second")}}});
    EXPECT_TRUE(quickEntry->isOpen());
    EXPECT_EQ(titles(scratch()),
              (QStringList{QStringLiteral("Read: Weekly notes"), QStringLiteral("second")}));
    quickEntry->cancel();

    // An answer that makes no task still leaves one to type into.
    quickEntry->showWindowWithAnimation(false, true);
    // An empty answer still opens the panel with one empty task to type into.
    answer({});
    EXPECT_EQ(titles(scratch()), QStringList{QString()});
}

// While the first press's provider is still running, a second press starts no second provider and
// waits. The first press opens the panel with the context; when finished then arrives, the waiting
// press acts like done and files the task.
TEST_F(QuickEntryTest, AContextKeyPressedAgainWhileItsScriptRunsWaitsAndFilesTheContextOnce) {
    QList<std::pair<std::function<void(const QList<QVariantMap>&)>, std::function<void()>>> asked;
    quickEntry->setContextProvider([&asked](auto didGetContext, auto finished) {
        asked.append({std::move(didGetContext), std::move(finished)});
    });
    quickEntry->toggle(true);
    quickEntry->toggle(true);
    ASSERT_EQ(asked.size(), 1) << "the second press starts no second script";
    EXPECT_FALSE(quickEntry->isOpen());

    asked[0].first({{{QStringLiteral("title"), QStringLiteral("Read: Weekly notes")}}});
    EXPECT_TRUE(quickEntry->isOpen());
    // The waiting press files what the first one brought.
    asked[0].second();
    EXPECT_FALSE(quickEntry->isOpen());
    EXPECT_EQ(titles(target->orderedTasks()),
              (QStringList{QStringLiteral("Read: Weekly notes"), QStringLiteral("earlier")}));

    // A script that brings nothing still lets the next press through.
    quickEntry->toggle(true);
    ASSERT_EQ(asked.size(), 2);
    // finished arriving without any context still clears the busy state, so the third press asks
    // again.
    asked[1].second();
    quickEntry->toggle(true);
    EXPECT_EQ(asked.size(), 3);
}

// The text is split into lines, and each line becomes a task inserted at the top, so
// "first\nsecond" shows second above first and reports true. Text that is only whitespace reports
// false and opens the panel with no task at all, unlike showWindow's one empty row.
TEST_F(QuickEntryTest, TextFromAnotherProgramOpensThePanelHoldingItsTasks) {
    std::optional<bool> made;
    const auto answer = [&made](bool m) { made = m; };
    quickEntry->showWindowWithTasksFromText(QStringLiteral("first\nsecond"), false, answer);
    EXPECT_EQ(made, true);
    EXPECT_TRUE(quickEntry->isOpen());
    // One after the other at the top: the last made stands first.
    EXPECT_EQ(titles(scratch()), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    quickEntry->cancel();
    quickEntry->showWindowWithTasksFromText(QStringLiteral("   "), false, answer);
    EXPECT_EQ(made, false);
    EXPECT_TRUE(quickEntry->isOpen());
    EXPECT_EQ(scratch()->count(), 0);
}

// The window in front gives the tasks, and the text handed over becomes the first one's notes; when it
// gives none, or no answer at all, the text's lines make them.
TEST_F(QuickEntryTest, TextFromAnotherProgramGoesIntoTheNotesOfTheFirstContextTask) {
    QList<QVariantMap> context{{{QStringLiteral("title"), QStringLiteral("Weekly notes - Browser")},
                                {QStringLiteral("notes"), QStringLiteral("https://example.org/notes")}},
                               {{QStringLiteral("title"), QStringLiteral("second")}}};
    bool answers = true;
    int asked = 0;
    quickEntry->setContextProvider([&](auto didGetContext, auto finished) {
        ++asked;
        if (answers) didGetContext(context);
        finished();
    });
    std::optional<bool> made;
    const auto answer = [&made](bool m) { made = m; };
    const QString selected = QStringLiteral("Agenda:\nBudget");
    quickEntry->showWindowWithTasksFromText(selected, false, answer);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made, true);
    EXPECT_TRUE(quickEntry->isOpen());
    ASSERT_EQ(scratch()->count(), 2);
    // The last made stands first, as the lines' tasks do.
    const QList<TDTask*> shown = scratch()->objectsAs<TDTask>();
    EXPECT_EQ(shown[1]->title(), QStringLiteral("Weekly notes - Browser"));
    EXPECT_EQ(shown[1]->notesString(), selected);
    EXPECT_EQ(shown[0]->title(), QStringLiteral("second"));
    EXPECT_TRUE(shown[0]->notesString().isEmpty());
    quickEntry->cancel();

    // Whether the provider answers with an empty list or never calls didGetContext, the text's
    // lines make the tasks as in the test above.
    for (const bool withAnswer : {true, false}) {
        SCOPED_TRACE(withAnswer ? "an empty context" : "no answer");
        context.clear();
        answers = withAnswer;
        made.reset();
        quickEntry->showWindowWithTasksFromText(QStringLiteral("first\nsecond"), false, answer);
        EXPECT_EQ(made, true);
        EXPECT_EQ(titles(scratch()), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        quickEntry->cancel();
    }
}

}  // namespace
