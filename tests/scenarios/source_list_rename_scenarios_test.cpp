/*
 * Opens a group's title editor in the source list in four ways and checks each one. The field must
 * show the whole name selected in readable colours, and typing then Return must store the typed
 * name in place of the old one. Each way is one RenameCase, and every case runs through the one
 * parameterised test.
 */
#include "tests/scenarios/scenario_test.h"

#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"

#include <QLineEdit>

#include <cmath>
#include <functional>

namespace scenario {
namespace {

using SourceListRenameScenario = ScenarioTest;

// The first QLineEdit found under the groups view's viewport, or null while no title is being
// edited; expectReadableSelectedName stops on null.
QLineEdit* titleEditor(const TDMainWindow& window) {
    return window.sourceListPane().groupsView()->viewport()->findChild<QLineEdit*>();
}

// Relative luminance difference, enough to tell text that can be read from text that cannot.
double contrast(const QColor& one, const QColor& other) {
    const auto luminance = [](const QColor& color) {
        // Weighted channel sum, with no gamma step. White text on a pure blue highlight gives 1 −
        // 0.0722 = 0.9278, well over the 0.3 asked below.
        return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    };
    return std::abs(luminance(one) - luminance(other));
}

// The editor opens with the whole name selected, and the selected text stands out from its highlight,
// which stands out from the field.
void expectReadableSelectedName(const QLineEdit* editor, const QString& name) {
    ASSERT_TRUE(editor) << "no title editor is open";
    EXPECT_EQ(editor->text(), name);
    EXPECT_EQ(editor->selectedText(), name);
    const QPalette& colors = editor->palette();
    const QColor highlight = colors.color(QPalette::Active, QPalette::Highlight);
    // An opaque highlight, so the colours compared below are the ones that show rather than a
    // blend with the field.
    EXPECT_EQ(highlight.alpha(), 255);
    EXPECT_GT(contrast(colors.color(QPalette::Active, QPalette::HighlightedText), highlight), 0.3);
    EXPECT_NE(highlight, colors.color(QPalette::Active, QPalette::Base));
}

// Declared ahead because RenameCase's open takes a RenameFlows& before the class is defined.
class RenameFlows;

// how names the case in test names, open performs the opening on the running fixture, shownName is
// what the field must show, and kind is the stored group kind whose titles are checked.
struct RenameCase {
    const char* how;
    std::function<void(RenameFlows&)> open;
    QString shownName;
    QString kind;
};

// Lets gtest print a case by its how text rather than by the struct's bytes.
void PrintTo(const RenameCase& flow, std::ostream* out) {
    *out << flow.how;
}

// The cases' lambdas reach the fixture's helpers through these public forwards.
class RenameFlows : public SourceListRenameScenario, public ::testing::WithParamInterface<RenameCase> {
public:
    void chooseMenuItemOf(const QString& menu, const QString& item) { chooseMenuItem(menu, item); }
    void doubleClickGroupOf(const QString& title) { doubleClickGroup(title); }
    void pressThenLetGoOf(int key, Qt::KeyboardModifiers modifiers) { pressThenLetGo(key, modifiers); }
};

TEST_P(RenameFlows, TheFieldShowsTheNameSelectedAndTypingReplacesIt) {
    const RenameCase& flow = GetParam();
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* household = seed.list(QStringLiteral("Household"));
        seed.task(household, QStringLiteral("Water the plants"));
    });
    launch();
    clickGroup(QStringLiteral("Household"));
    click(QStringLiteral("Water the plants"));
    flow.open(*this);

    expectReadableSelectedName(titleEditor(window()), flow.shownName);
    // Both new-list cases match here, so each of them writes this screenshot.
    if (flow.kind == QLatin1String("list") && flow.shownName == QLatin1String("New List"))
        screenshot(QStringLiteral("rename_field_selected"));
    type(QStringLiteral("Groceries"));
    press(Qt::Key_Return);
    waitForSave();

    const QStringList titles = storedLibrary().groupTitles(flow.kind);
    EXPECT_TRUE(titles.contains(QStringLiteral("Groceries")))
        << titles.join(QLatin1String(", ")).toStdString();
    // A typed name joined onto the old one, such as "New ListGroceries", would mean the selection
    // was lost and the typing added to the name.
    EXPECT_FALSE(titles.contains(flow.shownName + QStringLiteral("Groceries")));
    // The old title must be gone, so the group was renamed rather than a second group made beside
    // it.
    EXPECT_FALSE(titles.contains(flow.shownName));
}

// The last argument names each run after how, such as
// Openings/RenameFlows.TheFieldShowsTheNameSelectedAndTypingReplacesIt/NewListFromTheMenu.
INSTANTIATE_TEST_SUITE_P(
    Openings, RenameFlows,
    ::testing::Values(
        RenameCase{
            "NewListFromTheMenu",
            [](RenameFlows& s) { s.chooseMenuItemOf(QStringLiteral("Lists"), QStringLiteral("New List")); },
            QStringLiteral("New List"), QStringLiteral("list")},
        // The hand lets go of Ctrl and Alt after the field has opened; Alt's release must not refill it.
        RenameCase{
            "NewListFromItsKeys",
            [](RenameFlows& s) { s.pressThenLetGoOf(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier); },
            QStringLiteral("New List"), QStringLiteral("list")},
        RenameCase{
            "NewFolderFromTheMenu",
            [](RenameFlows& s) { s.chooseMenuItemOf(QStringLiteral("Lists"), QStringLiteral("New Folder")); },
            QStringLiteral("New Folder"), QStringLiteral("folder")},
        RenameCase{"DoubleClickOnAList",
                   [](RenameFlows& s) { s.doubleClickGroupOf(QStringLiteral("Household")); },
                   QStringLiteral("Household"), QStringLiteral("list")}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.how); });

}  // namespace
}  // namespace scenario
