/*
 * Exercises the smart folder sheet that the groups controller opens to create or edit a smart
 * folder. A scripted prompter keeps each sheet the controller hands over, so a test can type into
 * its rule editor and press OK or Cancel, then end the event so the changes are processed and the
 * undo step is closed. The fixture builds a Work list with two tasks, an Area folder holding a Sub
 * list, a Smart folder whose rule is "title contains Ann", and a home tag. The tests check undo
 * steps, archived rules, folder contents, menu validation, the values and defaults the sheet
 * offers, and that rules on Today and Upcoming pick exactly what date filters written in the test
 * pick.
 */
#include "auxiliary/smart_folder_edit_window_controller.h"
#include "auxiliary/smart_folder_sheet_prompter.h"
#include "language/date_additions.h"
#include "model/ordered_collection.h"
#include "model/rule_archiving.h"
#include "model/smart_folder.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "tests/app/groups_controller_fixture.h"

#include <QMap>

#include <functional>

namespace apptest {
namespace {

using Command = TDGroupsController::Command;

// Keeps the sheet the controller opens; the test plays the person at it.
class ScriptedSheetPrompter final : public TDSmartFolderSheetPrompter {
public:
    // Only records the sheet; the pointer stays set after OK or Cancel until endSmartFolderSheet
    // clears it, so tests that open a second sheet null it first and can tell a fresh sheet from a
    // stale one.
    void beginSmartFolderSheet(TDSmartFolderEditWindowController& controller) override {
        sheet = &controller;
    }
    void endSmartFolderSheet() override { sheet = nullptr; }
    // Null while no sheet is open, which typeTitleAndPressOK and the tests assert against.
    TDSmartFolderEditWindowController* sheet = nullptr;
};

// FOLDERS: Projects, On Hold (starter), Work (list: "Buy milk", "Call Ann"), Area (folder: Sub),
// Smart ("title contains Ann"); TAGS: home.
class SmartFolderSheetTest : public GroupsControllerTest {
protected:
    // The fixture's groups are built and their changes processed before the undo history is
    // cleared, so the first undo in a test reverts the test's own step and not the set-up. The
    // prompter is installed last.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        work = list(QStringLiteral("Work"));
        milk = addTask(work, QStringLiteral("Buy milk"));
        ann = addTask(work, QStringLiteral("Call Ann"));
        area = folder(QStringLiteral("Area"));
        sub = list(QStringLiteral("Sub"), area);
        // smartFolder hands back a group; TDSmartFolder::from gives access to setRule.
        smart = TDSmartFolder::from(smartFolder(QStringLiteral("Smart")));
        smart->setRule(titleContains(QStringLiteral("Ann")));
        home = tag(QStringLiteral("home"));
        endEvent();
        manager->undoManager()->removeAllActions();
        groups->setSmartFolderSheetPrompter(&prompter);
    }

    // Builds the shape the sheet edits: an All compound (row 0 in the editor) around one
    // comparison leaf (row 1). Tests compare the sheet's results against rules built here.
    static TRRulePtr titleContains(const QString& text) {
        auto leaf = std::make_shared<TRComparisonRule>(TRRuleTypeString);
        leaf->setKeyPath(QStringLiteral("title"));
        leaf->setConditionType(TRConditionContains);
        leaf->setValue(text);
        return TRCompoundRule::compoundRuleWithType(TRRuleTypeAll, {leaf});
    }
    // Rules are shared pointers, so they are compared through their archived bytes. Two separately
    // built rules with the same compound type, key path, condition and value give equal archives.
    static QByteArray archived(const TRRulePtr& rule) { return TRArchivedRuleData(*rule).value(); }
    // Processes pending model changes and then drains the event queue, which ends the current
    // event so that later checks see settled contents and a closed undo step.
    void endEvent() {
        processChanges();
        testsupport::drainEvents();
    }
    // The sheet's first comparison row typed into and OK pressed.
    void typeTitleAndPressOK(const QString& text) {
        // The gtest ASSERT macros return only from this helper; the calling test carries on after
        // a failure here.
        ASSERT_TRUE(prompter.sheet);
        TRRuleEditorModel& editor = prompter.sheet->ruleEditor();
        // setConditionOfRow can return false when the row already has that condition, so the
        // assertion also accepts a row that is already Contains.
        ASSERT_TRUE(editor.setConditionOfRow(1, TRConditionContains) ||
                    static_cast<TRComparisonRule&>(*editor.row(1).rule).conditionType() ==
                        TRConditionContains);
        editor.setValueOfRow(1, text);
        prompter.sheet->okay();
        endEvent();
    }
    // Lists the folders group's direct children in stored order, which lets tests check where a
    // new folder was inserted.
    QStringList childTitles() const {
        QStringList titles;
        for (const TDGroup* child : library()->foldersGroup()->orderedSubgroups()->objectsAs<TDGroup>())
            titles << child->title();
        return titles;
    }
    // Sorted, so expected lists need not follow the group's task order.
    QStringList titlesOf(TDGroup* group) const {
        QStringList titles;
        for (const TDTask* task : group->tasks()) titles << task->title();
        titles.sort();
        return titles;
    }
    // Turns each offered entry into a string: an entry whose object is null becomes "-", and any
    // other becomes its display value indented one space per indentation level. For example, Sub
    // at level 1 inside Area yields " Sub".
    QStringList values(TDSmartFolderEditWindowController& sheet, const char* keyPath) {
        QStringList result;
        for (const QVariantMap& item :
             sheet.objectDictionaryArrayForFieldKeyPath(sheet.ruleEditor(), QLatin1String(keyPath))) {
            const QVariant object = item.value(QStringLiteral("object"));
            result << (object.isNull()
                           ? QStringLiteral("-")
                           : QString(QString(item.value(QStringLiteral("indentationLevel")).toInt(),
                                             QLatin1Char(' ')) +
                                     item.value(QStringLiteral("displayValue")).toString()));
        }
        return result;
    }

    ScriptedSheetPrompter prompter;
    // Set in SetUp.
    TDList* work = nullptr;
    TDTask* milk = nullptr;
    TDTask* ann = nullptr;
    TDFolder* area = nullptr;
    TDList* sub = nullptr;
    TDSmartFolder* smart = nullptr;
    TDTag* home = nullptr;
};

// One AddSmartFolder with Work selected must open a sheet with a compound row and one comparison
// row. After OK, it must insert, fill, select and start renaming the folder, and a single undo
// must take all of that back.
TEST_F(SmartFolderSheetTest, NewSmartFolderIsCreatedAfterTheSelectionSelectedAndRenamedAsOneUndoStep) {
    ASSERT_TRUE(groups->selectGroup(work));
    const QStringList before = childTitles();
    ASSERT_TRUE(groups->validate(Command::AddSmartFolder));
    groups->perform(Command::AddSmartFolder);
    ASSERT_TRUE(prompter.sheet);
    EXPECT_EQ(prompter.sheet->ruleEditor().numberOfRows(), 2);
    EXPECT_EQ(groups->smartFolderSheet(), prompter.sheet);

    typeTitleAndPressOK(QStringLiteral("milk"));
    EXPECT_FALSE(groups->smartFolderSheet());
    TDGroup* created = groups->selectedGroup();
    ASSERT_TRUE(created && created->isSmartFolder());
    // Titled, so that an edit ended without typing leaves it a name.
    EXPECT_EQ(created->title(), QStringLiteral("New Smart Folder"));
    // The new folder sits directly after the group that was selected: Work's index plus one.
    EXPECT_EQ(childTitles().indexOf(created->title()), childTitles().indexOf(QStringLiteral("Work")) + 1);
    EXPECT_EQ(archived(TDSmartFolder::from(created)->rule()),
              archived(titleContains(QStringLiteral("milk"))));
    EXPECT_EQ(titlesOf(created), QStringList{QStringLiteral("Buy milk")});
    // Creation also starts a rename of the new folder in the source list, which the sourceList
    // fixture records.
    EXPECT_TRUE(sourceList.editing);
    EXPECT_EQ(model()->groupForIndex(sourceList.edited), created);
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Create Smart Folder"));

    // One undo restores the previous children, so creation, rule and placement were one undo step.
    manager->undoManager()->undo();
    endEvent();
    EXPECT_EQ(childTitles(), before);
}

// Cancel must leave the rule and tasks alone. OK must apply the rule and refresh the tasks, as one
// "Edit Smart Folder" undo step.
TEST_F(SmartFolderSheetTest, EditingGivesTheFolderTheNewRuleAndItsTasksAtOnceCancelChangesNothing) {
    groups->setClickedGroup(smart);
    ASSERT_TRUE(groups->validate(Command::EditSmartFolder));
    groups->perform(Command::EditSmartFolder);
    ASSERT_TRUE(prompter.sheet);
    EXPECT_TRUE(prompter.sheet->editsGroup());
    // The sheet edits a copy: cancelling leaves the folder's rule as it was.
    prompter.sheet->ruleEditor().setValueOfRow(1, QStringLiteral("milk"));
    prompter.sheet->cancel();
    endEvent();
    EXPECT_EQ(archived(smart->rule()), archived(titleContains(QStringLiteral("Ann"))));
    EXPECT_EQ(titlesOf(smart), QStringList{QStringLiteral("Call Ann")});

    // Cleared so that the ASSERT below proves a new sheet opened, not the cancelled one still
    // held.
    prompter.sheet = nullptr;
    groups->perform(Command::EditSmartFolder);
    ASSERT_TRUE(prompter.sheet);
    prompter.sheet->ruleEditor().setValueOfRow(1, QStringLiteral("milk"));
    prompter.sheet->okay();
    // Checked before endEvent: okay itself already gives the folder its new tasks.
    EXPECT_EQ(titlesOf(smart), QStringList{QStringLiteral("Buy milk")});
    endEvent();
    EXPECT_EQ(archived(smart->rule()), archived(titleContains(QStringLiteral("milk"))));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Edit Smart Folder"));

    // Undo restores both the old rule and the matching contents.
    manager->undoManager()->undo();
    endEvent();
    EXPECT_EQ(archived(smart->rule()), archived(titleContains(QStringLiteral("Ann"))));
    EXPECT_EQ(titlesOf(smart), QStringList{QStringLiteral("Call Ann")});
}

// Edited from its menu, the folder's new list rules start on the group the source list has selected,
// as a new folder's do.
TEST_F(SmartFolderSheetTest, EditingFromTheMenuGivesNewRulesTheSelectedGroup) {
    ASSERT_TRUE(groups->selectGroup(work));
    groups->setClickedGroup(smart);
    groups->perform(Command::EditSmartFolder);
    ASSERT_TRUE(prompter.sheet);
    TRComparisonRule rule(TRRuleTypeList);
    rule.setKeyPath(QStringLiteral("group"));
    // The default follows the selected group Work, not the clicked Smart folder that the sheet
    // edits.
    EXPECT_EQ(prompter.sheet->defaultValueForRule(prompter.sheet->ruleEditor(), rule), QVariant(work->uid()));
    // Cancelled so the test leaves no edit behind.
    prompter.sheet->cancel();
    endEvent();
}

TEST_F(SmartFolderSheetTest, MenusOfferEditOnlyOnSmartFolders) {
    // Each row names the clicked group, the command and whether validate must enable it. Edit is
    // enabled only on the smart folder, not on a list or the built-in Today. Add is refused on a
    // tag.
    const struct {
        TDGroup* clicked;
        Command command;
        bool enabled;
    } cases[] = {
        {smart, Command::EditSmartFolder, true},
        {work, Command::EditSmartFolder, false},
        {library()->todayGroup(), Command::EditSmartFolder, false},
        {work, Command::AddSmartFolder, true},
        {home, Command::AddSmartFolder, false},
    };
    for (const auto& c : cases) {
        groups->setClickedGroup(c.clicked);
        // The clicked title and command number are streamed so a failing row can be told apart.
        EXPECT_EQ(groups->validate(c.command), c.enabled) << qPrintable(c.clicked->title()) << int(c.command);
    }
    // contextMenuEntries may return nothing, hence the ASSERT before dereferencing.
    const auto onSmart = groups->contextMenuEntries(smart);
    ASSERT_TRUE(onSmart);
    EXPECT_TRUE(onSmart->contains(Command::EditSmartFolder));
    EXPECT_FALSE(onSmart->contains(Command::AddSmartFolder));
    const auto onWork = groups->contextMenuEntries(work);
    ASSERT_TRUE(onWork);
    EXPECT_TRUE(onWork->contains(Command::AddSmartFolder));
}

TEST_F(SmartFolderSheetTest, ValuesLeaveOutTheEditedFolderAndDefaultsFollowTheSelectedGroup) {
    // Built directly with the home tag selected, then pointed at Smart, so the sheet edits Smart
    // while a tag is the selection.
    TDSmartFolderEditWindowController sheet(*manager, home);
    sheet.setGroup(smart);
    // The list values start with Inbox, include at least one separator and nested lists indented
    // under their folder, and leave out the folder being edited.
    const QStringList lists = values(sheet, "group");
    EXPECT_EQ(lists.first(), QStringLiteral("Inbox"));
    EXPECT_TRUE(lists.contains(QStringLiteral("-")));
    EXPECT_TRUE(lists.contains(QStringLiteral("Area")));
    EXPECT_TRUE(lists.contains(QStringLiteral(" Sub")));
    EXPECT_FALSE(lists.contains(QStringLiteral("Smart")));
    EXPECT_EQ(values(sheet, "tag"), QStringList{QStringLiteral("home")});
    // Each entry carries its group's image, as the source list shows it.
    QMap<QString, QString> images;
    // Keyed by unindented display value; separators carry no object and are skipped.
    for (const char* keyPath : {"group", "tag"})
        for (const QVariantMap& item :
             sheet.objectDictionaryArrayForFieldKeyPath(sheet.ruleEditor(), QLatin1String(keyPath)))
            if (!item.value(QStringLiteral("object")).isNull())
                images.insert(item.value(QStringLiteral("displayValue")).toString(),
                              item.value(QStringLiteral("image")).toString());
    EXPECT_EQ(images.value(QStringLiteral("Inbox")), QStringLiteral("Inbox"));
    EXPECT_EQ(images.value(QStringLiteral("Area")), QStringLiteral("folder"));
    EXPECT_EQ(images.value(QStringLiteral("Sub")), QStringLiteral("list"));
    EXPECT_EQ(images.value(QStringLiteral("home")), QStringLiteral("tag_yellow"));
    // No offered entry lacks an image.
    EXPECT_FALSE(images.values().contains(QString()));

    // A tag selected: a new list rule starts on the first entry, a new tag rule on the tag.
    TRRuleEditorModel& editor = sheet.ruleEditor();
    // With a tag selected, a row switched to the list field starts on the first entry, Inbox. The
    // defaults table below shows defaultValueForRule gives no value in that case, so the editor
    // falls back to the first entry. A row switched to the tag field starts on the selected tag.
    ASSERT_TRUE(editor.setFieldOfRow(1, editor.fieldForKeyPath(QStringLiteral("group"))));
    EXPECT_EQ(static_cast<TRComparisonRule&>(*editor.row(1).rule).value(),
              QVariant(library()->inboxGroup()->uid()));
    ASSERT_TRUE(editor.setFieldOfRow(1, editor.fieldForKeyPath(QStringLiteral("tag"))));
    EXPECT_EQ(static_cast<TRComparisonRule&>(*editor.row(1).rule).value(), QVariant(home->uid()));

    // defaultValueForRule by selection: the Work list yields its uid for a list rule but nothing
    // for a tag rule. The edited folder itself, a tag, or no selection yields nothing for a list
    // rule.
    const struct {
        TDGroup* selected;
        const char* keyPath;
        QVariant expected;
    } defaults[] = {
        {work, "group", work->uid()}, {work, "tag", {}},      {smart, "group", {}},
        {home, "group", {}},          {nullptr, "group", {}},
    };
    for (const auto& c : defaults) {
        TDSmartFolderEditWindowController other(*manager, c.selected);
        other.setGroup(smart);
        TRComparisonRule rule(TRRuleTypeList);
        rule.setKeyPath(QLatin1String(c.keyPath));
        EXPECT_EQ(other.defaultValueForRule(other.ruleEditor(), rule), c.expected) << c.keyPath;
    }
}

// A person's folder over each built-in one: "List or Folder is Today" (or Upcoming) picked from the
// sheet's values, then narrowed by a title rule, then its compound type switched. After each OK the
// folder holds exactly what a filter written here from the tasks' dates picks.
TEST_F(SmartFolderSheetTest, ARuleOnEachBuiltInFolderEditedInTheSheetHoldsWhatAHandWrittenFilterPicks) {
    // A near future of two days, which is what inToday's due <= 2 encodes.
    platform::UserDefaults::standard().setValue(QStringLiteral("nearFutureNumberOfDays"), 2);
    // A sentinel offset far outside any day used in the fixtures.
    const int none = 99;
    struct Fixture {
        const char* title;
        int start;  // days from today; none: no date
        int due;
        int completed;
        bool archived;
    };
    const Fixture fixtures[] = {
        {"report starts today", 0, none, none, false},
        {"starts yesterday", -1, none, none, false},
        {"report starts tomorrow", 1, none, none, false},
        {"due yesterday report", none, -1, none, false},
        {"due in two days", none, 2, none, false},
        {"report due in three days", none, 3, none, false},
        {"starts tomorrow due today", 1, 0, none, false},
        {"undated report", none, none, none, false},
        {"report completed today", 0, none, 0, false},
        {"completed yesterday", none, none, -1, false},
        {"completed last week report", -9, none, -7, false},
        {"archived report", 0, 1, none, true},
    };
    // Days are whole-day offsets from the start of today on the test clock.
    const QDateTime today = dates::dateAtStartOfDay(clock->currentDateTime());
    const auto day = [&](int offset) { return dates::dateByAddingDays(today, offset); };
    TDList* desk = list(QStringLiteral("Desk"));
    for (const Fixture& f : fixtures) {
        TDTask* task = addTask(desk, QString::fromLatin1(f.title));
        if (f.start != none) task->setStartDate(day(f.start));
        if (f.due != none) task->setValue(QStringLiteral("dueDate"), day(f.due));
        if (f.completed != none) {
            task->setValue(QStringLiteral("status"), QStringLiteral("C"));
            // An hour past the start of the day, so the completion lies inside that day and not on
            // its boundary.
            task->setValue(QStringLiteral("completedDate"), day(f.completed).addSecs(3600));
        }
        if (f.archived) task->setArchived(true);
    }
    // Processed so that the built-in folders see the new tasks and dates.
    endEvent();

    // What Today and Upcoming mean, written out from the dates: open tasks starting by today or, with
    // no start, due within two days, and tasks completed yesterday or today; open tasks starting or due
    // tomorrow or later.
    const auto open = [](const Fixture& f) { return f.completed == none; };
    // A start date decides over a due date. "starts tomorrow due today" (start 1, due 0) stays out
    // of Today, while "due in two days" (no start, due 2) is in. Among completed tasks, -1 and 0
    // are in and -7 is out.
    const auto inToday = [&](const Fixture& f) {
        if (!open(f)) return f.completed >= -1;
        return f.start != none ? f.start <= 0 : f.due != none && f.due <= 2;
    };
    // "starts tomorrow due today" is in Upcoming through its start of 1; "due yesterday report"
    // (-1) is in neither, being overdue.
    const auto inUpcoming = [&](const Fixture& f) {
        return open(f) && ((f.start != none && f.start >= 1) || (f.due != none && f.due >= 1));
    };
    const auto isReport = [](const Fixture& f) {
        return QString::fromLatin1(f.title).contains(QStringLiteral("report"));
    };
    // Archived tasks are left out here, so "archived report", which starts today, is expected in
    // no folder.
    const auto picked = [&](const std::function<bool(const Fixture&)>& filter) {
        QStringList titles;
        for (const Fixture& f : fixtures)
            if (!f.archived && filter(f)) titles << QString::fromLatin1(f.title);
        titles.sort();
        return titles;
    };
    // Nulls the held sheet first, so a null return means no new sheet was opened.
    const auto editFolder = [&](TDGroup* folder) {
        prompter.sheet = nullptr;
        groups->setClickedGroup(folder);
        groups->perform(Command::EditSmartFolder);
        return prompter.sheet;
    };

    const struct {
        TDGroup* builtIn;
        std::function<bool(const Fixture&)> inFolder;
    } cases[] = {
        {library()->todayGroup(), inToday},
        {library()->upcomingGroup(), inUpcoming},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtIn->title().toStdString());
        // Reselected on each pass, so each new folder goes in after Work.
        ASSERT_TRUE(groups->selectGroup(work));
        prompter.sheet = nullptr;
        groups->perform(Command::AddSmartFolder);
        ASSERT_TRUE(prompter.sheet);
        TRRuleEditorModel* editor = &prompter.sheet->ruleEditor();
        ASSERT_TRUE(editor->setFieldOfRow(1, editor->fieldForKeyPath(QStringLiteral("group"))));
        QVariant builtInValue;
        // The built-in's value is found among the row's offered items by its title, which also
        // proves that the sheet offers it.
        for (const QVariantMap& item : editor->listItemsOfRow(1))
            if (item.value(QStringLiteral("displayValue")) == c.builtIn->title())
                builtInValue = item.value(QStringLiteral("object"));
        ASSERT_EQ(builtInValue, QVariant(c.builtIn->uid())) << "offered as a value";
        editor->setValueOfRow(1, builtInValue);
        prompter.sheet->okay();
        endEvent();
        TDGroup* folder = groups->selectedGroup();
        ASSERT_TRUE(folder && folder->isSmartFolder() && folder != c.builtIn);
        // Clears the rename that creation started, so it does not carry into the next pass.
        sourceList.editing = false;
        EXPECT_EQ(titlesOf(folder), picked(c.inFolder));
        // The new folder also matches the built-in folder's own contents.
        EXPECT_EQ(titlesOf(folder), titlesOf(c.builtIn));

        // A second row narrows it to the reports.
        ASSERT_TRUE(editFolder(folder));
        editor = &prompter.sheet->ruleEditor();
        // A row added after row 1 becomes row 2 and starts on the title field, as the next
        // assertion requires.
        editor->addRuleAfterRow(1);
        ASSERT_EQ(editor->numberOfRows(), 3);
        ASSERT_EQ(editor->fieldOfRow(2), editor->fieldForKeyPath(QStringLiteral("title")));
        editor->setConditionOfRow(2, TRConditionContains);
        editor->setValueOfRow(2, QStringLiteral("report"));
        prompter.sheet->okay();
        endEvent();
        EXPECT_EQ(titlesOf(folder), picked([&](const Fixture& f) { return c.inFolder(f) && isReport(f); }));

        // Any, then None, of the same two rows.
        const struct {
            int compoundType;
            std::function<bool(const Fixture&)> filter;
        } compounds[] = {
            {TRRuleTypeAny, [&](const Fixture& f) { return c.inFolder(f) || isReport(f); }},
            {TRRuleTypeNone, [&](const Fixture& f) { return !c.inFolder(f) && !isReport(f); }},
        };
        for (const auto& compound : compounds) {
            SCOPED_TRACE(compound.compoundType);
            ASSERT_TRUE(editFolder(folder));
            // Only row 0's compound type changes; both comparison rows stay.
            ASSERT_TRUE(prompter.sheet->ruleEditor().setCompoundTypeOfRow(0, compound.compoundType));
            prompter.sheet->okay();
            endEvent();
            QStringList expected = picked(compound.filter);
            // The None folder also holds the other lists' open tasks, which name neither.
            if (compound.compoundType == TRRuleTypeNone) expected << titlesOf(work);
            // Sorted again because the Work titles were appended after picked sorted its list.
            expected.sort();
            EXPECT_EQ(titlesOf(folder), expected);
        }
    }
}

}  // namespace
}  // namespace apptest
