// Every window of Ordello read as a screen reader reads it: each one a person can open is listed with
// the keys that open it, every element a person can reach in it has a name that can be spoken, no two
// controls of one window that take the keyboard share a name, and no window the program makes is missing
// from the list.
#include "app/gui/hot_key_manager.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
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
    void waitFor(const std::function<bool()>& condition) { testsupport::spinUntil(condition, 5000); }

    using ScenarioTest::chooseFromGroupMenu;
    using ScenarioTest::chooseMenuItem;
    using ScenarioTest::click;
    using ScenarioTest::ordello;
    using ScenarioTest::press;
    using ScenarioTest::pressHotKey;
    using ScenarioTest::screenshot;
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
        {"the smart-folder sheet", "TDSmartFolderEditSheet",
         [](WindowNamesTest& test) -> QWidget* {
             test.chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
             return test.shown<TDSmartFolderEditSheet>();
         },
         pressEscape},
        {"preferences", "TDPreferencesWindow",
         [](WindowNamesTest& test) -> QWidget* {
             test.press(Qt::Key_Comma, Qt::ControlModifier);
             return test.activeWindow();
         },
         pressEscape},
    };
    return table;
}

// What a screen reader finds wrong in a window: elements without a name, and controls that share one.
struct Faults {
    QStringList unnamed;
    QStringList sameNamed;

    void add(QWidget* window, const QString& where = {}) {
        for (const QString& element : unnamedElements(window)) unnamed << where + element;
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
        EXPECT_TRUE(isSpeakableName(QAccessible::queryAccessibleInterface(window)->text(QAccessible::Name)))
            << "the window itself is unnamed";
        Faults faults;
        if (QString::fromLatin1(entry.windowClass) == QLatin1String("TDPreferencesWindow"))
            faults = faultsInEveryPane(*this, window);
        else
            faults.add(window);
        EXPECT_TRUE(faults.unnamed.isEmpty()) << faults.unnamed.size() << " unnamed:\n"
                                              << faults.unnamed.join(QLatin1Char('\n')).toStdString();
        // Two controls of one window with one name: the person cannot tell which one the reader means.
        EXPECT_TRUE(faults.sameNamed.isEmpty()) << "controls that share a name:\n"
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

}  // namespace
}  // namespace a11ytest
