// Every window of Ordello read as a screen reader reads it: each one a person can open is listed with
// the keys that open it, announced as a window or a dialog, every element a person can reach in it has a
// name that can be spoken and, where that name is only its value (a pop-up's current choice), a label
// that says what it chooses, no two controls of one window that take the keyboard share a name and a
// label, and no window the program makes is missing from the list.
#include "app/gui/hot_key_manager.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/gui/rule_editor.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "auxiliary/gui/support_window.h"
#include "auxiliary/gui/timer_window.h"
#include "controls/gui/balloon_panel.h"
#include "model/group.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QMenu>
#include <QSet>

#include <functional>
#include <iostream>

namespace a11ytest {
namespace {

class WindowNamesTest : public scenario::ScenarioTest {
public:
    void seedErrands() {
        seedLibrary([](scenario::LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            TDTask* post = seed.task(errands, QStringLiteral("Post the parcel"));
            seed.task(errands, QStringLiteral("Find the address"), post);
            seed.list(QStringLiteral("Garden"));
        });
        // Quick entry's hot key, recorded in an earlier run.
        defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                            QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                        {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    }

    // The shown top-level window of the class, the newest when there are several.
    template <typename Window>
    Window* shown() const {
        Window* found = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* typed = qobject_cast<Window*>(window); typed && typed->isVisible()) found = typed;
        return found;
    }
    QWidget* activeWindow() const { return QApplication::activeWindow(); }
    // A new smart folder's sheet, its one rule followed by a second added with the rule's add button,
    // pressed as a screen reader presses it.
    TDSmartFolderEditSheet* openSmartFolderSheetWithTwoRules() {
        chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
        auto* sheet = shown<TDSmartFolderEditSheet>();
        if (!sheet) return nullptr;
        for (QAccessibleInterface* element : reachableElements(sheet))
            if (element->text(QAccessible::Name).startsWith(QLatin1String("Add a rule after rule 2"))) {
                element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                break;
            }
        waitFor([sheet] { return sheet->ruleEditor()->numberOfRows() == 3; });
        settle();
        return sheet;
    }
    void waitFor(const std::function<bool()>& condition) { testsupport::spinUntil(condition); }

    using ScenarioTest::chooseFromGroupMenu;
    using ScenarioTest::chooseMenuItem;
    using ScenarioTest::click;
    using ScenarioTest::ordello;
    using ScenarioTest::press;
    using ScenarioTest::pressHotKey;
    using ScenarioTest::screenshot;
    using ScenarioTest::settle;
    using ScenarioTest::window;
};

// A window a person can open: how, what to read, and how to close it again.
struct WindowEntry {
    const char* what;
    const char* windowClass;
    std::function<QWidget*(WindowNamesTest&)> open;
    std::function<void(WindowNamesTest&)> close;
};

void pressEscape(WindowNamesTest& test) {
    test.press(Qt::Key_Escape);
}

const QList<WindowEntry>& windowTable() {
    static const QList<WindowEntry> table{
        {"the main window with the outline", "TDMainWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.click(QStringLiteral("Buy stamps"));
             return &test.window();
         },
         [](WindowNamesTest&) {}},
        {"the main window with the cards", "TDMainWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
             return &test.window();
         },
         [](WindowNamesTest& test) { test.press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier); }},
        {"the main window with the info pane and the actions bar", "TDMainWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.click(QStringLiteral("Buy stamps"));
             test.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
             test.press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
             return &test.window();
         },
         [](WindowNamesTest& test) {
             test.click(QStringLiteral("Buy stamps"));
             test.press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
             test.press(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
         }},
        {"Go To", "TDMainWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.press(Qt::Key_G, Qt::ControlModifier);
             return &test.window();
         },
         pressEscape},
        {"the date balloon", "TDBalloonPanel",
         [](WindowNamesTest& test) -> QWidget* {
             test.click(QStringLiteral("Buy stamps"));
             test.chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Edit Due Date"));
             test.waitFor([&test] { return test.shown<TDBalloonPanel>() != nullptr; });
             return test.shown<TDBalloonPanel>();
         },
         pressEscape},
        {"File Task", "TDBalloonPanel",
         [](WindowNamesTest& test) -> QWidget* {
             test.click(QStringLiteral("Buy stamps"));
             test.press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
             test.waitFor([&test] { return test.shown<TDBalloonPanel>() != nullptr; });
             return test.shown<TDBalloonPanel>();
         },
         pressEscape},
        {"the timer panel", "TDTimerWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.click(QStringLiteral("Buy stamps"));
             test.chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
             return test.shown<TDTimerWindow>();
         },
         [](WindowNamesTest& test) {
             test.chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Stop Timing"));
         }},
        {"quick entry", "TDQuickEntryWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
             test.waitFor([&test] {
                 TDQuickEntryWindow* panel = test.ordello().quickEntryWindow();
                 return panel && panel->isPanelVisible() && panel->windowOpacity() == 1.0;
             });
             return test.ordello().quickEntryWindow();
         },
         [](WindowNamesTest& test) {
             TDQuickEntryWindow* panel = test.ordello().quickEntryWindow();
             for (int presses = 0; presses < 3 && panel && panel->isPanelVisible(); ++presses)
                 test.press(Qt::Key_Escape);
         }},
        {"the smart-folder sheet with two rules", "TDSmartFolderEditSheet",
         [](WindowNamesTest& test) -> QWidget* { return test.openSmartFolderSheetWithTwoRules(); },
         pressEscape},
        {"preferences", "TDPreferencesWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.press(Qt::Key_Comma, Qt::ControlModifier);
             return test.activeWindow();
         },
         pressEscape},
        {"Contact Support", "TDSupportWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
             test.waitFor([&test] { return test.shown<TDSupportWindow>() != nullptr; });
             return test.shown<TDSupportWindow>();
         },
         pressEscape},
        {"About", "TDAboutWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.chooseMenuItem(QStringLiteral("Help"), QStringLiteral("About Ordello"));
             test.waitFor([&test] { return test.shown<TDAboutWindow>() != nullptr; });
             return test.shown<TDAboutWindow>();
         },
         pressEscape},
    };
    return table;
}

// What a screen reader finds wrong in a window: elements without a name, elements it can only call by
// their value, and controls that share a name and a label.
struct Faults {
    QStringList unnamed;
    QStringList namedByValue;
    QStringList sameNamed;

    void add(QWidget* window, const QString& where = {}) {
        for (const QString& element : unnamedElements(window)) unnamed << where + element;
        for (const QString& element : elementsNamedByTheirValue(window)) namedByValue << where + element;
        for (const QString& controls : sameNamedControls(window)) sameNamed << where + controls;
    }
};

// Preferences hold one pane at a time: each is read in turn.
Faults faultsInEveryPane(WindowNamesTest& test, QWidget* preferences) {
    Faults faults;
    QSet<QString> seen;
    for (int pane = 0; pane < 8; ++pane) {
        const QString title = preferences->windowTitle();
        if (seen.contains(title)) break;
        seen.insert(title);
        faults.add(preferences, title + QLatin1String(": "));
        test.press(Qt::Key_PageDown, Qt::ControlModifier);
        // The window takes the next pane's size before it shows it, and its first control the keyboard.
        test.waitFor([preferences, title] {
            QWidget* focus = QApplication::focusWidget();
            return preferences->windowTitle() != title && focus && focus->window() == preferences;
        });
    }
    return faults;
}

TEST_F(WindowNamesTest, EveryElementAPersonCanReachInEveryWindowHasANameToSpeak) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    for (const WindowEntry& entry : windowTable()) {
        SCOPED_TRACE(entry.what);
        QWidget* window = entry.open(*this);
        ASSERT_TRUE(window) << entry.what << " did not open";
        EXPECT_STREQ(window->metaObject()->className(), entry.windowClass);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window);
        EXPECT_TRUE(isSpeakableName(read->text(QAccessible::Name))) << "the window itself is unnamed";
        // A screen reader announces a window or a dialog as it opens; a plain grouping it passes over. A
        // balloon pops up from the window under it and is left to its own tests.
        if (!qobject_cast<TDBalloonPanel*>(window))
            EXPECT_TRUE(read->role() == QAccessible::Window || read->role() == QAccessible::Dialog)
                << "read as " << spokenAs(read).toStdString();
        Faults faults;
        if (QString::fromLatin1(entry.windowClass) == QLatin1String("TDPreferencesWindow"))
            faults = faultsInEveryPane(*this, window);
        else
            faults.add(window);
        EXPECT_TRUE(faults.unnamed.isEmpty()) << faults.unnamed.size() << " unnamed:\n"
                                              << faults.unnamed.join(QLatin1Char('\n')).toStdString();
        // A pop-up called by its choice alone: the person hears "Title" and not what it chooses.
        EXPECT_TRUE(faults.namedByValue.isEmpty())
            << "named only by their value:\n"
            << faults.namedByValue.join(QLatin1Char('\n')).toStdString();
        // Two controls of one window with one name: the person cannot tell which one the reader means.
        EXPECT_TRUE(faults.sameNamed.isEmpty())
            << "controls that share a name and no two labels tell apart:\n"
            << faults.sameNamed.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(reachableElements(window).isEmpty());
        entry.close(*this);
    }

    // Every window Ordello made on the way is one of the table's: a new window needs an entry.
    QSet<QString> listed;
    for (const WindowEntry& entry : windowTable()) listed.insert(QString::fromLatin1(entry.windowClass));
    QStringList unlisted;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        // Never shown as a window of its own: a view waiting to be placed in one.
        if (!window->windowHandle()) continue;
        // Qt's own pop-ups (menus, a combo box's list, completions) are read through their controls.
        const bool qtPopUp = name.startsWith(QLatin1Char('Q')) &&
                             (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip);
        if (qtPopUp) continue;
        if (!listed.contains(name)) unlisted << name + QLatin1Char(' ') + window->objectName();
    }
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.join(QLatin1String(", ")).toStdString();
}

// The controls of the window a person can reach, each as a screen reader speaks it, printed so that what
// they say can be quoted.
QStringList spokenControls(QWidget* window, const char* what) {
    QStringList spoken;
    for (QAccessibleInterface* element : reachableElements(window)) spoken << spokenAs(element);
    std::cout << what << ":\n  " << spoken.join(QLatin1String("\n  ")).toStdString() << std::endl;
    return spoken;
}

// The rule editor's pop-ups say what each chooses, row by row, and a shortcut recorder is one field with
// one name and its label.
TEST_F(WindowNamesTest, TheRulePopUpsAndTheShortcutRecordersSayWhatTheyChoose) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    TDSmartFolderEditSheet* sheet = openSmartFolderSheetWithTwoRules();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->ruleEditor()->numberOfRows(), 3);
    screenshot(QStringLiteral("smart_folder_rule_editor_speech"));
    QStringList popUps;
    for (const QString& control : spokenControls(sheet, "the smart-folder sheet with two rules"))
        if (control.startsWith(QLatin1String("ComboBox"))) popUps << control;
    EXPECT_EQ(popUps, (QStringList{
                          QStringLiteral("ComboBox \"All\" labelled \"Match of rule 1\""),
                          QStringLiteral("ComboBox \"Title\" labelled \"Field of rule 2\""),
                          QStringLiteral("ComboBox \"contains\" labelled \"Condition of rule 2\""),
                          QStringLiteral("ComboBox \"List or Folder\" labelled \"Field of rule 3\""),
                          QStringLiteral("ComboBox \"is\" labelled \"Condition of rule 3\""),
                          QStringLiteral("ComboBox \"Errands\" labelled \"Value of rule 3\""),
                      }));
    press(Qt::Key_Escape);

    press(Qt::Key_Comma, Qt::ControlModifier);
    QWidget* preferences = activeWindow();
    ASSERT_TRUE(preferences);
    for (int pane = 0; pane < 8 && preferences->windowTitle() != QLatin1String("Shortcuts"); ++pane) {
        const QString title = preferences->windowTitle();
        press(Qt::Key_PageDown, Qt::ControlModifier);
        waitFor([preferences, title] { return preferences->windowTitle() != title; });
    }
    ASSERT_EQ(preferences->windowTitle(), QStringLiteral("Shortcuts"));
    const QStringList controls = spokenControls(preferences, "the Shortcuts pane");
    for (const char* recorder : {"Quick Entry", "Quick Entry with Context"}) {
        const QString name = QLatin1Char('"') + QString::fromLatin1(recorder) + QLatin1Char('"');
        const QStringList named = controls.filter(QLatin1Char(' ') + name);
        EXPECT_EQ(named, QStringList{QStringLiteral("EditableText ") + name + QStringLiteral(" labelled \"") +
                                     QString::fromLatin1(recorder) + QStringLiteral(":\"")})
            << recorder;
    }
    press(Qt::Key_Escape);
}

}  // namespace
}  // namespace a11ytest
