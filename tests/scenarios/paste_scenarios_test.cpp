// Ctrl+V in the fields of the outline: text comes in plain and on one line, and a clipboard that
// offers nothing at all (on the desktop: its owner, perhaps an earlier Ordello, has quit) leaves the
// field as it was, its edit going on.

#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextEdit>

namespace scenario {
namespace {

constexpr int kTitle = TDTaskTreeModel::TaskColumn;
constexpr int kStart = TDTaskTreeModel::StartColumn;
constexpr int kDue = TDTaskTreeModel::DueColumn;
constexpr int kEstimate = TDTaskTreeModel::EstimateColumn;

class PasteScenario : public ScenarioTest {
protected:
    void TearDown() override {
        // The clipboard belongs to the process: the next scenario starts without this one's.
        QGuiApplication::clipboard()->clear();
        ScenarioTest::TearDown();
    }

    void launchWithStamps() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the letter"));
        });
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
    }

    // Double-clicks the cell and checks that a field took the keyboard.
    QTextEdit* editCell(const QString& task, int column) {
        doubleClick(task, column);
        auto* editor = qobject_cast<QTextEdit*>(focusedWidget());
        EXPECT_TRUE(editor) << "no field edits column " << column << "; " << focusedWidgetName().toStdString()
                            << " has the keyboard";
        return editor;
    }
};

// Each field in turn, the clipboard offering no form: the paste adds nothing, and what is typed after
// it is what the store keeps.
TEST_F(PasteScenario, AClipboardOfferingNothingLeavesEveryFieldToItsTyping) {
    launchWithStamps();
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    struct Field {
        int column;
        const char* typed;
    };
    const Field fields[] = {
        {kDue, "24 dec 2026"}, {kStart, "21 dec 2026"}, {kEstimate, "2h"}, {kTitle, "Buy more stamps"}};
    QString title = QStringLiteral("Buy stamps");
    for (const Field& field : fields) {
        SCOPED_TRACE(field.typed);
        QTextEdit* editor = editCell(title, field.column);
        if (!editor) continue;
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(focusedWidget(), editor) << "the field is still edited";
        type(QString::fromUtf8(field.typed));
        EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(field.typed));
        press(Qt::Key_Return);
        EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
        if (field.column == kTitle) title = QString::fromUtf8(field.typed);
    }
    // The note, too, takes nothing from it.
    click(title);
    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    type(QStringLiteral("Ask at the counter"));
    press(Qt::Key_Escape);

    waitForSave();
    const std::optional<StoredTask> stamps = storedLibrary().task(QStringLiteral("Buy more stamps"));
    ASSERT_TRUE(stamps) << storedLibrary().titlesIn(QStringLiteral("Errands")).join(u'\n').toStdString();
    EXPECT_EQ(stamps->due, QDate(2026, 12, 24));
    EXPECT_EQ(stamps->start, QDate(2026, 12, 21));
    EXPECT_EQ(stamps->notes, QStringLiteral("Ask at the counter"));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy more stamps"), QStringLiteral("Post the letter")}));
}

// Text of several lines, from another program or copied from a task's row, goes into a title or a
// date as one line.
TEST_F(PasteScenario, PastedLinesBecomeOneLineOfTheField) {
    launchWithStamps();
    struct Paste {
        const char* clipboard;
        int column;
        const char* shown;
    };
    const Paste pastes[] = {{"Buy\nfirst-class\r\nstamps", kTitle, "Buy first-class stamps"},
                            {"24 dec\n2026", kDue, "24 dec 2026"}};
    // Escape keeps a pasted title and gives up a pasted date.
    QString title = QStringLiteral("Post the letter");
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(paste.clipboard);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(paste.clipboard));
        QTextEdit* editor = editCell(title, paste.column);
        if (!editor) continue;
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(paste.shown));
        press(Qt::Key_Escape);
        if (paste.column == kTitle) title = QString::fromUtf8(paste.shown);
    }

    // A row copied with Ctrl+C and pasted into another task's title gives the title's words.
    click(QStringLiteral("Buy stamps"));
    press(Qt::Key_C, Qt::ControlModifier);
    QTextEdit* editor = editCell(title, kTitle);
    ASSERT_TRUE(editor);
    press(Qt::Key_End);
    type(QStringLiteral(" and "));
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(
        storedLibrary().titlesIn(QStringLiteral("Errands")),
        (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Buy first-class stamps and Buy stamps")}));
}

}  // namespace
}  // namespace scenario
