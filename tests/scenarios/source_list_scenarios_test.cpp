/*
 * Checks the source list of a seeded library: the rows it shows, which row a row menu's action
 * applies to, and a new list made from the menu. That new list is named, saved, and then undone
 * one step at a time. seedTwoLists gives a folder holding one list, plus a second list at the top
 * level.
 */
#include "tests/scenarios/scenario_test.h"

namespace scenario {
namespace {

using SourceListScenario = ScenarioTest;

// Website sits inside Clients, so it is absent from the rows while that folder stays closed.
void seedTwoLists(LibrarySeed& seed) {
    TDGroup* clients = seed.folder(QStringLiteral("Clients"));
    TDGroup* website = seed.list(QStringLiteral("Website"), clients);
    seed.task(website, QStringLiteral("Draft the home page"));
    seed.task(website, QStringLiteral("Pick the colours"));
    TDGroup* household = seed.list(QStringLiteral("Household"));
    seed.task(household, QStringLiteral("Water the plants"));
}

TEST_F(SourceListScenario, ASeededLibraryShowsItsFoldersAndListsAndEachListItsTasks) {
    seedLibrary(seedTwoLists);
    launch();
    const QStringList rows = sourceListRows();
    // indexOf gives −1 when there is no FOLDERS header; the assertion then stops the test and
    // prints every row.
    const qsizetype folders = rows.indexOf(QStringLiteral("FOLDERS"));
    ASSERT_GE(folders, 0) << rows.join(QLatin1Char('\n')).toStdString();
    // The starter folders, then the person's own; a folder stays closed until opened.
    EXPECT_EQ(rows.mid(folders), (QStringList{QStringLiteral("FOLDERS"), QStringLiteral("  Projects"),
                                              QStringLiteral("  On Hold"), QStringLiteral("  Clients"),
                                              QStringLiteral("  Household")}));

    clickGroup(QStringLiteral("Household"));
    EXPECT_EQ(shownGroup(), QStringLiteral("Household"));
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Water the plants")});
}

// The menu of a right click acts on the row clicked; the tab shown keeps its list.
TEST_F(SourceListScenario, OpenInNewTabFromARowsMenuLeavesTheShownTabOnItsList) {
    seedLibrary(seedTwoLists);
    launch();
    clickGroup(QStringLiteral("Household"));
    chooseFromGroupMenu(QStringLiteral("Clients"), QStringLiteral("Open in New Tab"));
    EXPECT_EQ(shownGroup(), QStringLiteral("Clients"));
    // Ctrl+PageUp goes back to the first tab, which must still show the list that was clicked
    // before the menu was used.
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Household")) << "the first tab moved to the row clicked";
    // Exactly one row carries the [x] mark, and it is expected on the shown tab's list.
    EXPECT_EQ(sourceListRows().filter(QStringLiteral("[x]")), QStringList{QStringLiteral("  Household [x]")});
}

TEST_F(SourceListScenario, ANewListFromTheSourceListsMenuTakesTheTypedNameAndIsShown) {
    seedLibrary(seedTwoLists);
    launch();
    clickGroup(QStringLiteral("Household"));
    // The new list opens with its title being edited, so the typed text becomes its name.
    chooseFromGroupMenu(QStringLiteral("Household"), QStringLiteral("New List"));
    type(QStringLiteral("Garden"));
    screenshot(QStringLiteral("scenario_new_list_named"));
    press(Qt::Key_Return);
    // Waits for the save, since the checks below read the store from disk.
    waitForSave();

    const QStringList rows = sourceListRows();
    // Garden comes last, after Household, and carries the mark because it is now shown.
    EXPECT_EQ(rows.mid(rows.indexOf(QStringLiteral("FOLDERS"))),
              (QStringList{QStringLiteral("FOLDERS"), QStringLiteral("  Projects"),
                           QStringLiteral("  On Hold"), QStringLiteral("  Clients"),
                           QStringLiteral("  Household"), QStringLiteral("  Garden [x]")}));
    EXPECT_EQ(shownGroup(), QStringLiteral("Garden"));
    EXPECT_TRUE(shownTasks().isEmpty());
    const StoredLibrary stored = storedLibrary();
    // filter matches by substring, so a single "Garden" entry means exactly one stored list has
    // that name.
    EXPECT_EQ(stored.groupTitles(QStringLiteral("list")).filter(QStringLiteral("Garden")),
              QStringList{QStringLiteral("Garden")});

    // Undo takes back the name first, then the list.
    const auto listsBelowFolders = [this] {
        QStringList rows = sourceListRows();
        rows.replaceInStrings(QStringLiteral(" [x]"), QString());
        return rows.mid(rows.indexOf(QStringLiteral("FOLDERS")) + 1);
    };
    const QStringList before{QStringLiteral("  Projects"), QStringLiteral("  On Hold"),
                             QStringLiteral("  Clients"), QStringLiteral("  Household")};
    press(Qt::Key_Z, Qt::ControlModifier);
    waitForSave();
    // The first undo takes back only the name: the list stays, titled New List again, both on
    // screen and in the store.
    EXPECT_EQ(listsBelowFolders(), before + QStringList{QStringLiteral("  New List")});
    EXPECT_TRUE(storedLibrary().groupTitles(QStringLiteral("list")).contains(QStringLiteral("New List")));
    press(Qt::Key_Z, Qt::ControlModifier);
    waitForSave();
    // The second undo removes the list itself.
    EXPECT_EQ(listsBelowFolders(), before);
    EXPECT_FALSE(storedLibrary().groupTitles(QStringLiteral("list")).contains(QStringLiteral("New List")));
}

}  // namespace
}  // namespace scenario
