// A script saves over the session bus while a person types, through the window system at a person's
// pace, a title in the outline or a note on a card: the save stores what was typed before it, the editor
// stays open with its caret where it was, and every key typed on lands in the text.

#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/scripting_bus.h"
#include "model/group.h"
#include "model/task.h"
#include "platform/desktop/bus/instance_service.h"
#include "taskviews/card_deck.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/tasks_controller.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/scenarios/x11/x11_scenario.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QTextEdit>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

struct ScriptSaveCase {
    const char* name;
    bool onACard;  // the note on Buy stamps' card, else Buy stamps' title in the outline
};

class X11ScriptSaveTypingScenario : public X11ScenarioTest,
                                    public ::testing::WithParamInterface<ScriptSaveCase> {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bus.isRunning());
    }
    void TearDown() override {
        scripting.reset();
        X11ScenarioTest::TearDown();
    }

    // Errands with Buy stamps and Water plants, shown with the X server's keyboard, and the scripting
    // objects served on the test's bus as the program serves them on the session's.
    void launchOnErrandsServedOnTheBus() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Water plants"));
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        ASSERT_EQ(service.claim({}), platform::InstanceService::Claim::Owned);
        scripting = std::make_unique<TDScriptingBus>(ordello().scriptingHost(), service);
        ASSERT_TRUE(scripting->isServed());
    }

    // A script's Save, its answer awaited while the program's event loop runs.
    QDBusMessage saveFromAScript() {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("com.vantorel.Ordello"), QStringLiteral("/com/vantorel/Ordello"),
            QStringLiteral("com.vantorel.Ordello.Application"), QStringLiteral("Save"));
        QDBusPendingCallWatcher watcher(script.asyncCall(message));
        EXPECT_TRUE(testsupport::spinUntil([&watcher] { return watcher.isFinished(); }, kStateLimit))
            << "the script's Save was never answered";
        return watcher.reply();
    }

    // Buy stamps, selected with Down, its title or its card's note open for typing at its end.
    QTextEdit* openTheEditor(bool onACard) {
        keyboard.tap(XKB_KEY_Down);
        const bool selected = testsupport::spinUntil([&] {
            const QList<TDTask*> tasks = outline().tasksController().selection();
            return tasks.size() == 1 && tasks.first()->title() == QLatin1String("Buy stamps");
        });
        EXPECT_TRUE(selected) << "Down did not select Buy stamps";
        if (!selected) return nullptr;
        QTextEdit* editor = nullptr;
        if (onACard) {
            keyboard.tap(XKB_KEY_c, {XKB_KEY_Control_L, XKB_KEY_Alt_L});
            TDCardsView* cards = nullptr;
            const bool shown = testsupport::spinUntil([&] {
                cards = window().tasksViewController().cardsView();
                return cards && cards->isVisible() && cards->deck().task() &&
                       cards->deck().task()->title() == QLatin1String("Buy stamps");
            });
            EXPECT_TRUE(shown) << "Ctrl+Alt+C did not show Buy stamps' card";
            if (!shown) return nullptr;
            editor = cards->frontCardView()->notesTextView();
            keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
        } else {
            keyboard.tap(XKB_KEY_e, {XKB_KEY_Control_L});
            keyboard.tap(XKB_KEY_End);
        }
        const bool editing = testsupport::spinUntil([&] {
            auto* focused = qobject_cast<QTextEdit*>(focusedWidget());
            return focused && (!editor || focused == editor) && focused->textCursor().atEnd();
        });
        EXPECT_TRUE(editing) << "the editor never got the keyboard: " << focusedWidgetName().toStdString();
        return editing ? qobject_cast<QTextEdit*>(focusedWidget()) : nullptr;
    }

    // The text the case types into: the note, or the title.
    static QString typedField(const StoredTask& task, bool onACard) {
        return onACard ? task.notes : task.title;
    }

    testsupport::PrivateBus bus;
    platform::InstanceService service{bus.connect(QStringLiteral("ordello"))};
    QDBusConnection script = bus.connect(QStringLiteral("script"));
    std::unique_ptr<TDScriptingBus> scripting;
};

TEST_P(X11ScriptSaveTypingScenario, EveryLetterTypedAcrossAScriptsSaveIsStoredAndTheEditorStaysOpen) {
    const ScriptSaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchOnErrandsServedOnTheBus());
    const QPointer<QTextEdit> editor = openTheEditor(c.onACard);
    ASSERT_TRUE(editor);
    const QString start = editor->toPlainText();

    // Halfway, once the keys typed so far have been handled, a script saves; the keys go on meanwhile,
    // as a person's do, so the save finds those and perhaps a few more.
    const QString keys = QStringLiteral(" with twenty balloons");
    QString beforeTheSave;
    QString storedByTheSave;
    bool editorOpenAfterTheSave = false;
    keyboard.typeAtAPersonsPace(keys, [&] {
        ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
        beforeTheSave = editor ? editor->toPlainText() : QString();
        const QDBusMessage reply = saveFromAScript();
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (const std::optional<StoredTask> task =
                storedLibrary().task(c.onACard ? QStringLiteral("Buy stamps") : beforeTheSave))
            storedByTheSave = typedField(*task, c.onACard);
        editorOpenAfterTheSave = editor && focusedWidget() == editor;
    });
    settle();
    screenshot(QStringLiteral("scenario_x11_script_save_typing_%1").arg(QLatin1String(c.name)));

    EXPECT_TRUE(beforeTheSave.startsWith(start + keys.left(keys.size() / 2)) &&
                (start + keys).startsWith(beforeTheSave))
        << beforeTheSave.toStdString();
    EXPECT_TRUE(storedByTheSave.startsWith(beforeTheSave) && (start + keys).startsWith(storedByTheSave))
        << "the save did not store what was typed before it: stored \"" << storedByTheSave.toStdString()
        << "\", the editor held \"" << beforeTheSave.toStdString() << "\"";
    EXPECT_TRUE(editorOpenAfterTheSave) << "the save ended the editing";
    ASSERT_TRUE(editor) << "the editor went";
    EXPECT_EQ(focusedWidget(), editor.data())
        << "the editor lost the keyboard to " << focusedWidgetName().toStdString();
    EXPECT_EQ(editor->toPlainText(), start + keys) << "keys typed after the save were lost";
    EXPECT_TRUE(editor->textCursor().atEnd()) << "the caret moved from where the typing goes on";

    keyboard.tap(c.onACard ? XKB_KEY_Escape : XKB_KEY_Return);
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
    waitForSave();
    scripting.reset();
    ASSERT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{c.onACard ? QStringLiteral("Buy stamps") : start + keys,
                           QStringLiteral("Water plants")}));
    const std::optional<StoredTask> typed =
        stored.task(c.onACard ? QStringLiteral("Buy stamps") : start + keys);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typedField(*typed, c.onACard), start + keys);
    EXPECT_TRUE(typed->status.isEmpty()) << "a key completed the task";
    EXPECT_EQ(stored.tasks.size(), 2) << "a key made a task";
}

INSTANTIATE_TEST_SUITE_P(ScriptSaves, X11ScriptSaveTypingScenario,
                         ::testing::Values(ScriptSaveCase{"outline_title", false},
                                           ScriptSaveCase{"card_note", true}),
                         [](const ::testing::TestParamInfo<ScriptSaveCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scenario
