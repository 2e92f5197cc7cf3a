/*
 * Exercises the smart-folder edit sheet inside a shown main window. The fixture installs a fixed
 * test clock and a recording app delegate, creates a fresh library with one list, and builds an
 * edit controller. A test sets the controller's rule before openSheet builds a window-modal sheet
 * over it. The tests walk the rule editor's rows to check the value controls, indentation and
 * icons, accessible names, the Alt state of the add buttons, how the sheet's height follows its
 * rows, what OK stores, and where focus goes after a field is chosen. Several tests also save
 * screenshots to a build-configured directory.
 */
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "auxiliary/gui/rule_editor.h"
#include "auxiliary/gui/rule_row_view.h"
#include "auxiliary/smart_folder_edit_window_controller.h"
#include "foundation/application_delegate.h"
#include "foundation/option_key_notifications.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "platform/base/clock.h"
#include "platform/notifications/notification_center.h"
#include "store/library_manager.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/test_environment.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <utility>

namespace {

// Builds one comparison rule. Its rule type decides which value control the row shows, and the
// condition decides whether a value is needed at all.
TRRulePtr leaf(const char* keyPath, int ruleType, int condition, const QVariant& value) {
    auto rule = std::make_shared<TRComparisonRule>(ruleType);
    rule->setKeyPath(QLatin1String(keyPath));
    rule->setConditionType(condition);
    rule->setValue(value);
    return rule;
}

class SmartFolderEditSheetTest : public testsupport::TempFoldersTest {
protected:
    // The shared clock and app delegate are installed before the library exists, so anything made
    // from here on sees them. The window is shown so that child widgets report real geometry and
    // visibility. The controller is built last, over the manager.
    void SetUp() override {
        TempFoldersTest::SetUp();
        TDClock::setShared(&clock);
        TDSetAppDelegate(&appDelegate);
        manager =
            std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("Sheet.odllibrary")));
        ASSERT_TRUE(manager->createLibrary().ok());
        work = manager->library()->createList(QStringLiteral("Work"), manager->library()->foldersGroup());
        window.resize(900, 700);
        window.show();
        controller = std::make_unique<TDSmartFolderEditWindowController>(*manager, nullptr);
    }
    // The controller is built over *manager, so it is released first. The shared clock and
    // delegate are cleared only after the library is closed.
    void TearDown() override {
        controller.reset();
        manager->closeDiscardingChanges();
        manager.reset();
        TDSetAppDelegate(nullptr);
        TDClock::setShared(nullptr);
        TempFoldersTest::TearDown();
    }

    // "All" of a title, a list, a count, two dates, a time amount and an inner "Any" of a priority and
    // repeating: every kind of value control, nested.
    TRRulePtr everyKindOfRow() const {
        // repeating with IsTrue takes no value, so an invalid QVariant is passed.
        auto inner = TRCompoundRule::compoundRuleWithType(
            TRRuleTypeAny, {leaf("priority", TRRuleTypeList, TRConditionEqualTo, qint64(1)),
                            leaf("recurring", TRRuleTypeList, TRConditionIsTrue, {})});
        // The rows come out in order: root All (row 0), six leaves (1 to 6), the inner Any (7),
        // and its two leaves (8 and 9), ten in all.
        return TRCompoundRule::compoundRuleWithType(
            TRRuleTypeAll,
            {leaf("title", TRRuleTypeString, TRConditionContains, QStringLiteral("milk")),
             leaf("group", TRRuleTypeList, TRConditionEqualTo, work->uid()),
             leaf("subtasks.@count", TRRuleTypeNumber, TRConditionGreaterThan, qint64(2)),
             leaf("dueDate", TRRuleTypeDate, TRConditionInTheLast, QStringLiteral("2w")),
             leaf("startDate", TRRuleTypeDate, TRConditionGreaterThanOrEqualTo,
                  QDateTime(QDate(2026, 12, 1), QTime(0, 0))),
             leaf("estimatedTime", TRRuleTypeTimeAmount, TRConditionLessThanOrEqualTo, QStringLiteral("2h")),
             inner});
    }
    // The sheet is parented to the window, which owns it. Draining events lets the layout and
    // visibility settle before the test reads them.
    TDSmartFolderEditSheet* openSheet() {
        auto* sheet = new TDSmartFolderEditSheet(*controller, &window);
        sheet->open();
        testsupport::drainEvents();
        return sheet;
    }
    // Creates the screenshot directory if needed; an existing file of the same name is
    // overwritten.
    void saveScreenshot(QWidget* widget, const char* name) {
        QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
        widget->grab().save(QStringLiteral(ORDELLO_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    // A fixed clock keeps relative dates such as "in the last 2w" the same on every run.
    TDTestClock clock{QDateTime(QDate(2026, 12, 9), QTime(10, 0))};
    testsupport::RecordingAppDelegate appDelegate;
    std::unique_ptr<TDLibraryManager> manager;
    TDList* work = nullptr;
    QMainWindow window;
    std::unique_ptr<TDSmartFolderEditWindowController> controller;
};

TEST_F(SmartFolderEditSheetTest, ShowsOneIndentedRowPerRuleWithTheValueControlOfItsKind) {
    controller->setRule(everyKindOfRow());
    TDSmartFolderEditSheet* sheet = openSheet();
    TRRuleEditor* editor = sheet->ruleEditor();
    ASSERT_EQ(editor->numberOfRows(), 10);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Compound rows (0 and 7) have no value view. The relative date (4) and the time amount (6)
    // use composite QWidget controls. Repeating (9) has a combo that stays hidden, because IsTrue
    // needs no value.
    const struct {
        int row;
        const char* control;  // class of the value view; nullptr: a compound row
        bool visible;
    } rows[] = {{0, nullptr, false},    {1, "QLineEdit", true}, {2, "QComboBox", true},
                {3, "QLineEdit", true}, {4, "QWidget", true},   {5, "QDateEdit", true},
                {6, "QWidget", true},   {7, nullptr, false},    {8, "QComboBox", true},
                {9, "QComboBox", false}};
    for (const auto& r : rows) {
        TRRuleRowView* row = editor->rowViewAtRow(r.row);
        if (!r.control) {
            EXPECT_FALSE(row->valueView()) << r.row;
            continue;
        }
        ASSERT_TRUE(row->valueView()) << r.row;
        EXPECT_STREQ(row->valueView()->metaObject()->className(), r.control) << r.row;
        EXPECT_EQ(row->valueView()->isVisible(), r.visible) << r.row;
    }
    // The list rule was built with work's uid; the combo shows that list by its title.
    EXPECT_EQ(editor->rowViewAtRow(2)->fieldsPopup()->currentText(), QStringLiteral("List or Folder"));
    EXPECT_EQ(qobject_cast<QComboBox*>(editor->rowViewAtRow(2)->valueView())->currentText(),
              QStringLiteral("Work"));
    // The inner rules sit one level further in; the root row has no remove button.
    EXPECT_GT(editor->rowViewAtRow(8)->fieldsPopup()->x(), editor->rowViewAtRow(1)->fieldsPopup()->x());
    // The root rule cannot be removed, so its remove button is hidden.
    EXPECT_TRUE(editor->rowViewAtRow(0)->removeButton()->isHidden());
    saveScreenshot(sheet, "smart_folder_sheet");
}

// The list-or-folder and tag values show each group's image, moved in by its level, beside its title.
TEST_F(SmartFolderEditSheetTest, TheValueListsShowEachGroupsImageIndentedByItsLevel) {
    // Area is a top-level folder and Sub a list inside it, which gives the list values two levels.
    // The two tags fill the tag values.
    TDLibrary* library = manager->library();
    TDFolder* area = library->createFolder(QStringLiteral("Area"), library->foldersGroup());
    library->createList(QStringLiteral("Sub"), area);
    library->createTagWithTitle(QStringLiteral("home"), library->tagsGroup());
    library->createTagWithTitle(QStringLiteral("errands"), library->tagsGroup());
    controller->setRule(TRCompoundRule::compoundRuleWithType(
        TRRuleTypeAll, {leaf("group", TRRuleTypeList, TRConditionEqualTo, work->uid()),
                        leaf("tag", TRRuleTypeList, TRConditionEqualTo, {})}));
    TDSmartFolderEditSheet* sheet = openSheet();
    TRRuleEditor* editor = sheet->ruleEditor();
    // Row 1 holds the list-or-folder values and row 2 the tag values. The name labels both the
    // trace and the screenshot.
    for (const auto& [row, name] :
         {std::pair{1, "smart_folder_list_values"}, {2, "smart_folder_tag_values"}}) {
        SCOPED_TRACE(name);
        auto* list = qobject_cast<QComboBox*>(editor->rowViewAtRow(row)->valueView());
        ASSERT_TRUE(list);
        QMap<QString, int> widths;
        for (int i = 0; i < list->count(); ++i) {
            // Separators carry no item data and no icon, so they are skipped.
            if (list->itemData(i).isNull()) continue;  // a separator
            const QIcon icon = list->itemIcon(i);
            ASSERT_FALSE(icon.isNull()) << i;
            // The titles stand as they are: the image, not blanks, shows the level.
            EXPECT_EQ(list->itemText(i), list->itemText(i).trimmed());
            // The width of each item's icon holds its indentation, because the level is drawn into
            // the image and not into the title.
            widths.insert(list->itemText(i), icon.availableSizes().value(0).width());
        }
        EXPECT_EQ(list->iconSize().height(), 16);
        // With Inbox's width w, Area (also top level) is w wide and Sub (one level down) is 2w.
        if (row == 1) {
            // A level deeper, one image's width further in.
            EXPECT_GT(widths.value(QStringLiteral("Inbox")), 0);
            EXPECT_EQ(widths.value(QStringLiteral("Area")), widths.value(QStringLiteral("Inbox")));
            EXPECT_EQ(widths.value(QStringLiteral("Sub")), 2 * widths.value(QStringLiteral("Inbox")));
        } else {
            // QMap keys come back sorted, so this checks which tags are listed, not the order the
            // combo shows them in.
            EXPECT_EQ(widths.keys(), (QList<QString>{QStringLiteral("errands"), QStringLiteral("home")}));
        }
        // The pop-up is shown so its window can be grabbed, then hidden before the next row opens
        // its own.
        list->showPopup();
        testsupport::drainEvents();
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        saveScreenshot(popup, name);
        list->hidePopup();
        testsupport::drainEvents();
    }
}

// What a screen reader calls a pop-up by besides its current choice: the label it is labelled by.
QString popUpLabel(QWidget* popUp) {
    // Joins the names of every label relation. With no label, the result is empty.
    QStringList labels;
    for (const auto& [label, relation] :
         QAccessible::queryAccessibleInterface(popUp)->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    return labels.join(QLatin1Char(' '));
}

// A screen reader tells the rows apart: each control names its rule and the rule's place, also where two
// rules read alike, and follows a change of the rule.
TEST_F(SmartFolderEditSheetTest, EachRowsControlsNameTheirRuleAndItsPlace) {
    // The two title rules read the same, so only the rule's number can tell their controls apart.
    controller->setRule(TRCompoundRule::compoundRuleWithType(
        TRRuleTypeAll, {leaf("title", TRRuleTypeString, TRConditionContains, QStringLiteral("milk")),
                        leaf("title", TRRuleTypeString, TRConditionContains, QStringLiteral("milk")),
                        leaf("dueDate", TRRuleTypeDate, TRConditionToday, {})}));
    TRRuleEditor* editor = openSheet()->ruleEditor();
    ASSERT_EQ(editor->numberOfRows(), 4);
    // A compound row has no condition pop-up worth naming, so the condition label is read only
    // when the row has a value view.
    const auto namesOfRow = [editor](int row) {
        TRRuleRowView* view = editor->rowViewAtRow(row);
        QStringList names{view->addButton()->accessibleName(), view->removeButton()->accessibleName(),
                          popUpLabel(view->fieldsPopup())};
        if (view->valueView()) names << popUpLabel(view->conditionPopup());
        return names;
    };
    const struct {
        int row;
        QList<const char*> names;
    } rows[] = {
        {0,
         {"Add a rule after rule 1, 'All of the following are true'",
          "Remove rule 1, 'All of the following are true'", "Match of rule 1"}},
        {1,
         {"Add a rule after rule 2, 'Title contains'", "Remove rule 2, 'Title contains'", "Field of rule 2",
          "Condition of rule 2"}},
        {2,
         {"Add a rule after rule 3, 'Title contains'", "Remove rule 3, 'Title contains'", "Field of rule 3",
          "Condition of rule 3"}},
        {3,
         {"Add a rule after rule 4, 'Due today'", "Remove rule 4, 'Due today'", "Field of rule 4",
          "Condition of rule 4"}},
    };
    // Each name must be new across all rows checked so far, so no two controls on the sheet share
    // a name. Rule numbers are row + 1.
    QSet<QString> all;
    for (const auto& r : rows) {
        QStringList expected;
        for (const char* name : r.names) expected << QString::fromLatin1(name);
        EXPECT_EQ(namesOfRow(r.row), expected) << r.row;
        for (const QString& name : expected) EXPECT_FALSE(all.contains(name)) << name.toStdString();
        all.unite(QSet<QString>(expected.cbegin(), expected.cend()));
    }
    EXPECT_EQ(editor->rowViewAtRow(1)->valueView()->accessibleName(), QStringLiteral("Value of rule 2"));

    // The rule's field changes, and so does what its buttons say.
    QComboBox* fields = editor->rowViewAtRow(3)->fieldsPopup();
    // setCurrentIndex does not emit activated, so it is emitted by hand, the way a user's choice
    // would arrive.
    fields->setCurrentIndex(fields->findText(QStringLiteral("Title")));
    Q_EMIT fields->activated(fields->currentIndex());
    // The button's name now follows the rule's new field.
    EXPECT_EQ(editor->rowViewAtRow(3)->addButton()->accessibleName(),
              QStringLiteral("Add a rule after rule 4, 'Title contains'"));
}

TEST_F(SmartFolderEditSheetTest, AltTurnsAddIntoTheEllipsisAndTheWindowFollowsTheRows) {
    // A sheet opened with no rule set starts with two rows: the root and one rule.
    TDSmartFolderEditSheet* sheet = openSheet();
    TRRuleEditor* editor = sheet->ruleEditor();
    ASSERT_EQ(editor->numberOfRows(), 2);
    const int twoRows = sheet->height();

    // The option-key notification is what switches the add buttons to the ellipsis; no key event
    // is sent.
    platform::NotificationCenter::defaultCenter().post(TDOptionKeyDown);
    EXPECT_EQ(editor->rowViewAtRow(1)->addButton()->text(), QStringLiteral("\u2026"));
    // A click in this state adds two rows, 2 becoming 4, and the sheet grows by two row heights.
    QTest::mouseClick(editor->rowViewAtRow(1)->addButton(), Qt::LeftButton);
    testsupport::drainEvents();
    ASSERT_EQ(editor->numberOfRows(), 4);
    // Rows made while Alt is held show the ellipsis at once.
    EXPECT_EQ(editor->rowViewAtRow(3)->addButton()->text(), QStringLiteral("\u2026"));
    EXPECT_EQ(sheet->height(), twoRows + 2 * editor->rowHeight());
    saveScreenshot(sheet, "smart_folder_sheet_alt");
    platform::NotificationCenter::defaultCenter().post(TDOptionKeyUp);
    EXPECT_EQ(editor->rowViewAtRow(3)->addButton()->text(), QStringLiteral("+"));

    // Removing one row leaves 3 rows, so the sheet is one row height taller than with two.
    QTest::mouseClick(editor->rowViewAtRow(3)->removeButton(), Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_EQ(editor->numberOfRows(), 3);
    EXPECT_EQ(sheet->height(), twoRows + editor->rowHeight());

    // More rows than the screen holds: the window stops at the screen and the rows scroll.
    for (int i = 0; i < 40; ++i) QTest::mouseClick(editor->rowViewAtRow(1)->addButton(), Qt::LeftButton);
    // After 40 more rows, the sheet's height is capped at the screen's available height, and a
    // scroll bar maximum above zero shows that the rows overflow.
    testsupport::drainEvents();
    EXPECT_LE(sheet->height(), window.screen()->availableGeometry().height());
    EXPECT_GT(sheet->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0);
    sheet->reject();
}

TEST_F(SmartFolderEditSheetTest, OKTakesTheValueTypedOrChosenFromItsCompletionsAndLastRowDisablesOK) {
    TDSmartFolderEditSheet* sheet = openSheet();
    // The spy records sheetDidEnd's return code, to confirm the sheet ended as accepted.
    QSignalSpy ended(controller.get(), &TDSmartFolderEditWindowController::sheetDidEnd);
    auto* text = qobject_cast<QLineEdit*>(sheet->ruleEditor()->rowViewAtRow(1)->valueView());
    ASSERT_TRUE(text);
    text->setFocus();
    // Typing emits edit signals. The setText that follows replaces the text without them, and OK
    // must still store the final text.
    QTest::keyClicks(text, QStringLiteral("milk"));
    // Choosing a completion sets the field's text, as here: no edit signal, and the field reads unmodified.
    text->setText(QStringLiteral("milk and bread"));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    testsupport::drainEvents();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.first().value(0).toInt(), int(TDSmartFolderEditWindowController::Accepted));
    // The first subrule of the default compound rule is the row whose text field was filled.
    const auto& compound = static_cast<const TRCompoundRule&>(*controller->rule());
    EXPECT_EQ(static_cast<const TRComparisonRule&>(*compound.subrules().first()).value(),
              QVariant(QStringLiteral("milk and bread")));

    // Down to its last row, the sheet cannot be confirmed.
    controller = std::make_unique<TDSmartFolderEditWindowController>(*manager, nullptr);
    // A new controller with the default rule. Removing its only rule leaves the root alone, and OK
    // turns disabled.
    TDSmartFolderEditSheet* second = openSheet();
    QTest::mouseClick(second->ruleEditor()->rowViewAtRow(1)->removeButton(), Qt::LeftButton);
    testsupport::drainEvents();
    EXPECT_FALSE(second->okButton()->isEnabled());
    second->reject();
}

// A folder whose rule is one comparison of its own (as a script or another machine may store it) is edited
// inside an "All": a rule added beside it joins it, and OK keeps both.
TEST_F(SmartFolderEditSheetTest, ARuleAddedBesideASingleComparisonJoinsIt) {
    controller->setRule(leaf("title", TRRuleTypeString, TRConditionContains, QStringLiteral("milk")));
    TDSmartFolderEditSheet* sheet = openSheet();
    TRRuleEditor* editor = sheet->ruleEditor();
    // The add button on the last row adds a rule beside the single comparison, which the sheet
    // shows inside an All.
    QTest::mouseClick(editor->rowViewAtRow(editor->numberOfRows() - 1)->addButton(), Qt::LeftButton);
    testsupport::drainEvents();
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    testsupport::drainEvents();
    // The saved rule becomes an All that holds the original title comparison first and the new
    // comparison second.
    const TRRulePtr rule = controller->rule();
    ASSERT_TRUE(rule && rule->isCompoundRule());
    EXPECT_EQ(rule->ruleType(), TRRuleTypeAll);
    const QList<TRRulePtr> subrules = static_cast<const TRCompoundRule&>(*rule).subrules();
    ASSERT_EQ(subrules.size(), 2);
    const auto& first = static_cast<const TRComparisonRule&>(*subrules.first());
    EXPECT_EQ(first.keyPath(), QStringLiteral("title"));
    EXPECT_EQ(first.value(), QVariant(QStringLiteral("milk")));
    EXPECT_FALSE(subrules.last()->isCompoundRule());
}

// A field chosen from the pop-up takes the keyboard to where its value is typed: the text of a number, the
// amount of a time or of a relative date. A value with nothing to type (repeating) leaves it on the pop-up.
TEST_F(SmartFolderEditSheetTest, ChoosingAFieldTakesTheKeyboardToItsValue) {
    TDSmartFolderEditSheet* sheet = openSheet();
    const struct {
        const char* field;
        const char* typedInto;  // nullptr: the keyboard stays on the fields pop-up
    } cases[] = {
        {"Number of Sub-Tasks", "QLineEdit"},
        {"Estimated Time", "QSpinBox"},
        {"Due", "QSpinBox"},
        {"Repeating", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Row 1 is reused: each case changes the field of the same rule.
        TRRuleRowView* row = sheet->ruleEditor()->rowViewAtRow(1);
        QComboBox* fields = row->fieldsPopup();
        // Focus starts on the fields pop-up, so a move away from it can be seen.
        fields->setFocus();
        const int index = fields->findText(QLatin1String(c.field));
        ASSERT_GE(index, 0);
        fields->setCurrentIndex(index);
        // Emitted by hand, since setCurrentIndex alone does not emit activated.
        Q_EMIT fields->activated(index);
        testsupport::drainEvents();
        QWidget* focused = sheet->focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!c.typedInto) {
            EXPECT_EQ(focused, fields);
            continue;
        }
        EXPECT_TRUE(focused->inherits(c.typedInto)) << focused->metaObject()->className();
        // Focus may land on a child of a composite value view, such as a spin box inside it, so an
        // ancestor match is also accepted.
        EXPECT_TRUE(row->valueView() == focused || row->valueView()->isAncestorOf(focused));
    }
    sheet->reject();
}

}  // namespace
