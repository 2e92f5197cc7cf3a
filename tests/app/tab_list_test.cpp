/*
 * Tests TDTabList, a list of tabs that each hold a represented object and a user-info map, worked
 * through a delegate that titles tabs, makes new ones and converts objects to and from a stored
 * form. Each test builds a list on the test's defaults and attaches a StringTabs delegate, which
 * also logs each will/did selection call. The autosave tests read or write the keys "TDTabControl
 * <name> objects", "userInfo" and "selected index". Setting an autosave name restores tabs from
 * those keys at once, so stored values are written first and the delegate is attached before the
 * name is set.
 */
#include "app/tab_list.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <QSignalSpy>

namespace {

// Builds the expected lists for objects() and for the delegate's call log.
QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list) result << QString::fromLatin1(name);
    return result;
}

// Builds lists in the form saved to defaults, so they compare directly with value().toList().
QVariantList stored(std::initializer_list<const char*> list) {
    QVariantList result;
    for (const char* name : list) result << QString::fromLatin1(name);
    return result;
}

// One-entry user info under the only key the delegate persists, e.g. kept(1) is {"kept": 1}.
QVariantMap kept(const QVariant& value) {
    return {{QStringLiteral("kept"), value}};
}

// Tabs stand for strings, titled in capitals; the stored form is "stored:" + the string, and "lost"
// cannot be restored.
class StringTabs : public TDTabListDelegate {
public:
    // A title is the object upper-cased, so "b" is titled "B".
    QString titleForTab(const TDTabList& tabs, int index) override {
        return tabs.representedObjectAtTabIndex(index).toString().toUpper();
    }
    QVariant representedObjectForNewTab(const TDTabList&) override { return QStringLiteral("new"); }
    QVariant persistentObjectForRepresentedObject(const TDTabList&, const QVariant& object) override {
        return QStringLiteral("stored:") + object.toString();
    }
    // A stored string without the prefix passes through unchanged, which lets the mismatch test
    // store bare "a", "b", "c". "stored:lost" returns an invalid QVariant, which makes restoring
    // drop that tab.
    QVariant representedObjectForPersistentObject(const TDTabList&, const QVariant& stored) override {
        const QString text = stored.toString();
        if (text == QLatin1String("stored:lost")) return {};
        return text.startsWith(QLatin1String("stored:")) ? text.mid(7) : text;
    }
    // Only "kept" survives a save, so the "gone" entry added in the save test does not come back.
    QStringList persistentUserInfoKeys(const TDTabList&) override { return {QStringLiteral("kept")}; }
    // Logs the index asked for and the selection before it, e.g. "will 0 from -1" when the first
    // tab is added to an empty list.
    void tabListWillSelectTab(TDTabList& tabs, int index) override {
        calls << QStringLiteral("will %1 from %2").arg(index).arg(tabs.selectedTabIndex());
    }
    // Logs the selection after the change, so the index and the "at" value match when the
    // selection took effect.
    void tabListDidSelectTab(TDTabList& tabs, int index) override {
        calls << QStringLiteral("did %1 at %2").arg(index).arg(tabs.selectedTabIndex());
    }
    // Runs before saving and overwrites the selected tab's "kept" with "fresh", which the restore
    // test then reads back.
    void tabListWillAutosave(TDTabList& tabs) override {
        tabs.setUserInfoValue(tabs.selectedTabIndex(), QStringLiteral("kept"), QStringLiteral("fresh"));
    }
    // Call log that the selection tests compare and clear.
    QStringList calls;
};

class TabListTest : public testsupport::TempFoldersTest {
protected:
    // The delegate is attached right after construction, so every add in a test goes through it.
    void SetUp() override {
        TempFoldersTest::SetUp();
        tabs = std::make_unique<TDTabList>(defaults());
        tabs->setDelegate(&strings);
    }
    void add(std::initializer_list<const char*> objects) {
        for (const char* object : objects) tabs->addTabWithRepresentedObject(QString::fromLatin1(object));
    }
    // Represented objects as strings, in tab order.
    QStringList objects() const {
        QStringList list;
        for (const TDTab& tab : tabs->tabs()) list << tab.representedObject.toString();
        return list;
    }

    StringTabs strings;
    std::unique_ptr<TDTabList> tabs;
};

TEST_F(TabListTest, TheFirstTabIsSelectedAndTitledByTheDelegate) {
    add({"a", "b"});
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
    EXPECT_EQ(tabs->titleAtTabIndex(1), QStringLiteral("B"));
    // Only the first add selects; adding "b" leaves the selection and logs nothing more.
    EXPECT_EQ(strings.calls, names({"will 0 from -1", "did 0 at 0"}));
    tabs->setRepresentedObject(QStringLiteral("c"), 1);
    EXPECT_EQ(tabs->titleAtTabIndex(1), QStringLiteral("C"));
    // Out of range: nothing, and the queries answer nothing.
    tabs->setRepresentedObject(QStringLiteral("x"), 5);
    // An index past the end gives an invalid QVariant, and a negative one gives empty user info.
    EXPECT_FALSE(tabs->representedObjectAtTabIndex(5).isValid());
    EXPECT_TRUE(tabs->userInfoAtTabIndex(-1).isEmpty());
}

// Without a delegate there is nothing to title or create tabs with, so both adding and newTab
// leave the list empty.
TEST_F(TabListTest, WithoutADelegateNothingIsAdded) {
    tabs->setDelegate(nullptr);
    add({"a"});
    EXPECT_EQ(tabs->numberOfTabs(), 0);
    tabs->newTab();
    EXPECT_EQ(tabs->numberOfTabs(), 0);
}

// Each case starts from tabs a, b, c, d with one selected, closes one index and checks the tabs
// left and the new selection.
TEST_F(TabListTest, ClosingMovesTheSelectionAsTheBarDoes) {
    struct Case {
        const char* what;
        int selected;
        int closed;
        QStringList left;
        int selectedAfter;
    } cases[] = {
        {"the selected last tab: its left neighbour", 3, 3, names({"a", "b", "c"}), 2},
        {"a selected middle tab: the one moving into its place", 1, 1, names({"a", "c", "d"}), 1},
        {"a tab left of the selected one: the same tab stays", 2, 0, names({"b", "c", "d"}), 1},
        {"a tab right of the selected one", 1, 3, names({"a", "b", "c"}), 1},
        {"out of range: nothing", 1, 7, names({"a", "b", "c", "d"}), 1},
    };
    // A fresh list per case, so no case sees the selection or tabs left by the one before.
    for (const Case& c : cases) {
        tabs = std::make_unique<TDTabList>(defaults());
        tabs->setDelegate(&strings);
        add({"a", "b", "c", "d"});
        tabs->selectTabAtIndex(c.selected);
        // E.g. selected 2, closing 0: "c" moves from index 2 to 1, so the index drops by one while
        // the same tab stays selected.
        tabs->closeTab(c.closed);
        EXPECT_EQ(objects(), c.left) << c.what;
        EXPECT_EQ(tabs->selectedTabIndex(), c.selectedAfter) << c.what;
        // Checks the selection by its object as well as its index.
        EXPECT_EQ(tabs->representedObjectAtTabIndex(tabs->selectedTabIndex()),
                  QVariant(c.left.at(c.selectedAfter)))
            << c.what;
    }
}

// Neither the no-argument closeTab nor removeTabAtIndex removes the only tab.
TEST_F(TabListTest, TheLastTabStays) {
    add({"a"});
    tabs->closeTab();
    tabs->removeTabAtIndex(0);
    EXPECT_EQ(objects(), names({"a"}));
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
}

// On an empty list both calls do nothing; with three tabs, previous from 0 wraps to 2 and next
// from 2 wraps to 0.
TEST_F(TabListTest, NextAndPreviousWrapAround) {
    tabs->nextTab();
    tabs->previousTab();
    EXPECT_EQ(tabs->numberOfTabs(), 0);
    add({"a", "b", "c"});
    tabs->previousTab();
    EXPECT_EQ(tabs->selectedTabIndex(), 2);
    tabs->nextTab();
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
    tabs->nextTab();
    EXPECT_EQ(tabs->selectedTabIndex(), 1);
}

// Selecting the current index or an index out of range calls nothing; forcing it sends the will
// and did pair again, two calls.
TEST_F(TabListTest, SelectingTheSelectedTabNeedsForce) {
    add({"a", "b"});
    strings.calls.clear();
    tabs->selectTabAtIndex(0);
    tabs->selectTabAtIndex(9);
    EXPECT_TRUE(strings.calls.isEmpty());
    tabs->selectTabAtIndex(0, true);
    EXPECT_EQ(strings.calls.size(), 2);
}

// newTab appends the delegate's object at the end and selects it.
TEST_F(TabListTest, ANewTabIsTheDelegatesAndSelected) {
    add({"a", "b"});
    tabs->newTab();
    EXPECT_EQ(objects(), names({"a", "b", "new"}));
    EXPECT_EQ(tabs->selectedTabIndex(), 2);
}

// Tab 0 is selected when moved to 2, so the selection moves with it, and one tabMoved signal is
// sent.
TEST_F(TabListTest, MovingATabCarriesTheSelection) {
    add({"a", "b", "c"});
    QSignalSpy moved(tabs.get(), &TDTabList::tabMoved);
    tabs->moveTab(0, 2);
    EXPECT_EQ(objects(), names({"b", "c", "a"}));
    EXPECT_EQ(tabs->selectedTabIndex(), 2);
    EXPECT_EQ(moved.size(), 1);
}

TEST_F(TabListTest, SavedTabsComeBackWithTheirKeptInformationAndSelection) {
    tabs->setAutosaveName(QStringLiteral("tabs"));
    tabs->addTabWithRepresentedObject(QStringLiteral("a"),
                                      {{QStringLiteral("kept"), 1}, {QStringLiteral("gone"), 2}});
    add({"b", "c"});
    tabs->selectTabAtIndex(2);
    // Objects are saved in the delegate's stored form, in tab order, with the selected index
    // beside them.
    tabs->saveTabs();
    EXPECT_EQ(defaults().value(QStringLiteral("TDTabControl tabs objects")).toList(),
              stored({"stored:a", "stored:b", "stored:c"}));
    EXPECT_EQ(defaults().integer(QStringLiteral("TDTabControl tabs selected index")), 2);

    // A second list on the same defaults; it is empty until its autosave name is set.
    TDTabList restored(defaults());
    StringTabs other;
    restored.setDelegate(&other);
    // Restoring happens here, which is why the delegate is attached on the line before.
    restored.setAutosaveName(QStringLiteral("tabs"));
    ASSERT_EQ(restored.numberOfTabs(), 3);
    EXPECT_EQ(restored.selectedTabIndex(), 2);
    EXPECT_FALSE(restored.isLoading());
    // "gone" is not among the persisted keys, so only "kept" comes back.
    EXPECT_EQ(restored.userInfoAtTabIndex(0), kept(1));
    // The selected tab's information was refreshed before saving.
    EXPECT_EQ(restored.userInfoAtTabIndex(2), kept(QStringLiteral("fresh")));
    EXPECT_EQ(restored.titleAtTabIndex(1), QStringLiteral("B"));
}

// Three objects but two user-info maps: the tabs come back without info, and the stored selection
// of 1 is ignored for index 0.
TEST_F(TabListTest, MismatchedStoredInformationRestoresBareTabsOnTheFirst) {
    defaults().setValue(QStringLiteral("TDTabControl tabs objects"), stored({"a", "b", "c"}));
    defaults().setValue(QStringLiteral("TDTabControl tabs userInfo"), QVariantList{kept(1), kept(2)});
    defaults().setValue(QStringLiteral("TDTabControl tabs selected index"), 1);
    tabs->setAutosaveName(QStringLiteral("tabs"));
    EXPECT_EQ(objects(), names({"a", "b", "c"}));
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
    for (int index = 0; index < 3; ++index) EXPECT_TRUE(tabs->userInfoAtTabIndex(index).isEmpty());
}

// The middle tab cannot be restored and is dropped; the stored selection of 2 is not kept, and the
// first tab is selected.
TEST_F(TabListTest, AStoredTabThatCannotComeBackIsDropped) {
    defaults().setValue(QStringLiteral("TDTabControl tabs objects"),
                        stored({"stored:a", "stored:lost", "stored:c"}));
    defaults().setValue(QStringLiteral("TDTabControl tabs userInfo"),
                        QVariantList{QVariantMap(), QVariantMap(), QVariantMap()});
    defaults().setValue(QStringLiteral("TDTabControl tabs selected index"), 2);
    tabs->setAutosaveName(QStringLiteral("tabs"));
    EXPECT_EQ(objects(), names({"a", "c"}));
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
}

// A bar starts on its first tab; a damaged stored index leaves it there, told as a selection.
TEST_F(TabListTest, AStoredSelectionThatNamesNoTabSelectsTheFirst) {
    // 2 is past the end of two tabs and -1 is before the start; both select index 0, while the
    // user info is still restored.
    for (const int storedIndex : {2, -1}) {
        defaults().setValue(QStringLiteral("TDTabControl tabs objects"), stored({"a", "b"}));
        defaults().setValue(QStringLiteral("TDTabControl tabs userInfo"), QVariantList{kept(1), kept(2)});
        defaults().setValue(QStringLiteral("TDTabControl tabs selected index"), storedIndex);
        // Rebuilt each pass, so setting the name restores from the values just written.
        tabs = std::make_unique<TDTabList>(defaults());
        tabs->setDelegate(&strings);
        tabs->setAutosaveName(QStringLiteral("tabs"));
        EXPECT_EQ(objects(), names({"a", "b"})) << storedIndex;
        EXPECT_EQ(tabs->selectedTabIndex(), 0) << storedIndex;
        EXPECT_EQ(tabs->userInfoAtTabIndex(1), kept(2)) << storedIndex;
    }
}

// Adding the restored tabs logs no selection; only the final selection of 1 is reported, coming
// from -1.
TEST_F(TabListTest, LoadingAddsWithoutSelectingUntilTheEnd) {
    defaults().setValue(QStringLiteral("TDTabControl tabs objects"), stored({"a", "b"}));
    defaults().setValue(QStringLiteral("TDTabControl tabs userInfo"),
                        QVariantList{QVariantMap(), QVariantMap()});
    defaults().setValue(QStringLiteral("TDTabControl tabs selected index"), 1);
    tabs->setAutosaveName(QStringLiteral("tabs"));
    EXPECT_EQ(strings.calls, names({"will 1 from -1", "did 1 at 1"}));
}

// Keys of "tabs" go; a key under another name stays.
TEST_F(TabListTest, ClearingAnAutosaveNameRemovesOnlyItsKeys) {
    defaults().setValue(QStringLiteral("TDTabControl tabs objects"), stored({"a"}));
    defaults().setValue(QStringLiteral("TDTabControl tabs selected index"), 0);
    defaults().setValue(QStringLiteral("TDTabControl other objects"), stored({"b"}));
    TDTabList::clearUserDefaultsForAutosaveName(defaults(), QStringLiteral("tabs"));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("TDTabControl tabs objects")));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("TDTabControl tabs selected index")));
    EXPECT_TRUE(defaults().hasStoredValue(QStringLiteral("TDTabControl other objects")));
}

// With no autosave name, saveTabs writes no "TDTabControl" key at all.
TEST_F(TabListTest, WithoutAnAutosaveNameNothingIsStored) {
    add({"a"});
    tabs->saveTabs();
    EXPECT_TRUE(defaults().storedKeys().filter(QStringLiteral("TDTabControl")).isEmpty());
}

}  // namespace
