#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "taskviews/gui/tasks_view.h"

#include <QApplication>

#include <QTextEdit>

#include <functional>

namespace scenario {
namespace {

void seedFindErrands(LibrarySeed& seed) {
    TDGroup* errands = seed.list(QStringLiteral("Errands"));
    seed.task(errands, QStringLiteral("Buy stamps"));
    seed.task(errands, QStringLiteral("Buy milk"));
    seed.task(errands, QStringLiteral("Post the letter"));
    seed.task(errands, QStringLiteral("Fetch milk and more milk"));
}

const QStringList kFindTitles{QStringLiteral("Buy stamps"), QStringLiteral("Buy milk"),
                              QStringLiteral("Post the letter"), QStringLiteral("Fetch milk and more milk")};

// A find from the Edit menu, then Find Next `more` times, then one key in the outline: the key does what
// it does on the found row without a find, and every title stays as it was.
struct FindCase {
    const char* name;
    const char* startAt;  // the row clicked first
    int more;
    const char* found;  // the title the last find shows
    int at;             // where its match begins
    int key;
    std::function<void(const StoredLibrary&)> check;
};

void PrintTo(const FindCase& find, std::ostream* out) {
    *out << find.name;
}

class FindScenario : public ScenarioTest, public ::testing::WithParamInterface<FindCase> {
protected:
    QTextEdit* overlay() const { return outline().findChild<QTextEdit*>(QStringLiteral("findHighlight")); }
};

TEST_P(FindScenario, TheKeyAfterAFindActsOnTheFoundRow) {
    const FindCase& find = GetParam();
    seedLibrary(seedFindErrands);
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QString::fromUtf8(find.startAt));
    press(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("milk"));
    press(Qt::Key_Return);
    // The desktop hands the keyboard back to the main window as the dialog closes.
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();
    for (int step = 0; step < find.more; ++step)
        chooseMenuItem(QStringLiteral("Edit"), QStringLiteral("Find Next"));

    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    ASSERT_TRUE(overlay() && overlay()->isVisible());
    EXPECT_EQ(overlay()->toPlainText(), QString::fromUtf8(find.found));
    EXPECT_EQ(overlay()->textCursor().selectionStart(), find.at);
    EXPECT_EQ(overlay()->textCursor().selectedText().toLower(), QStringLiteral("milk"));
    screenshot(QStringLiteral("find-%1").arg(QString::fromUtf8(find.name)));

    press(find.key);
    EXPECT_FALSE(overlay()->isVisible());
    ASSERT_EQ(quit(), 0);
    find.check(storedLibrary());
}

const FindCase kFindCases[] = {
    {"Letter", "Buy stamps", 0, "Buy milk", 4, Qt::Key_W,
     [](const StoredLibrary& library) {
         // w moves the found task up a row.
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[1], kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
    {"Space", "Buy stamps", 0, "Buy milk", 4, Qt::Key_Space,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")), kFindTitles);
         ASSERT_TRUE(library.task(kFindTitles[1]));
         EXPECT_EQ(library.task(kFindTitles[1])->status, QStringLiteral("C"));
     }},
    {"Delete", "Buy stamps", 0, "Buy milk", 4, Qt::Key_Delete,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
    // Find Next goes on in the title shown before it moves to another.
    {"AgainInTheSameTitle", "Post the letter", 1, "Fetch milk and more milk", 20, Qt::Key_Space,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")), kFindTitles);
         ASSERT_TRUE(library.task(kFindTitles[3]));
         EXPECT_EQ(library.task(kFindTitles[3])->status, QStringLiteral("C"));
     }},
    // From the last title's last match round to the first title that holds the text.
    {"WrapsAround", "Fetch milk and more milk", 2, "Buy milk", 4, Qt::Key_Delete,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Keys, FindScenario, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

}  // namespace
}  // namespace scenario
