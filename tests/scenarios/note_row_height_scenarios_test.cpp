// A task's row follows its notes when they change from outside the outline: a file a script attaches
// gives the row the line that shows it at once, as tall as the row is when the list is laid out afresh.

#include "app/gui/ordello_composition.h"
#include "auxiliary/scripting_objects.h"
#include "model/library.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace scenario {
namespace {

class NoteRowHeightScenario : public ScenarioTest {
protected:
    int heightOfRow(const QString& title) const {
        for (int row = 0; row < outline().numberOfRows(); ++row) {
            const TDTask* task = outline().itemAtRow(row).data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) return outline().rectOfRow(row).height();
        }
        ADD_FAILURE() << "no row of " << title.toStdString();
        return 0;
    }
};

// A task with no notes, one with a note, one whose note was cleared: each gets the file's line.
TEST_F(NoteRowHeightScenario, AFileAScriptAttachesGivesTheRowItsLineAtOnce) {
    struct Case {
        const char* title;
        const char* notes;  // null: none ever; empty: a note typed and cleared since
    };
    const QList<Case> cases{
        {"Pay the invoice", nullptr}, {"Pay the rent", "Ask for the number"}, {"Pay the gas", ""}};
    seedLibrary([&cases](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const Case& c : cases) {
            TDTask* task = seed.task(errands, QString::fromLatin1(c.title));
            if (!c.notes) continue;
            task->setNotesString(QStringLiteral("Ask for the number"));
            task->setNotesString(QString::fromLatin1(c.notes));
        }
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.list(QStringLiteral("Garden"));
    });
    const QString file = QDir(tempPath()).filePath(QStringLiteral("invoice.pdf"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    const int oneLine = heightOfRow(QStringLiteral("Buy stamps"));

    // What the bus's AddAttachment calls.
    TDScriptingObjects objects(ordello().scriptingHost());
    QHash<QString, int> attached;
    for (const Case& c : cases) {
        const QString title = QString::fromLatin1(c.title);
        SCOPED_TRACE(title.toStdString());
        const int before = heightOfRow(title);
        TDTask* task = nullptr;
        for (TDTask* candidate : runningLibrary().allTasks())
            if (candidate->title() == title) task = candidate;
        ASSERT_TRUE(task);
        ASSERT_TRUE(objects.addAttachment(task, file).ok());
        settle();
        attached.insert(title, heightOfRow(title));
        EXPECT_GE(attached.value(title), before);
        EXPECT_GT(attached.value(title), oneLine);
    }
    screenshot(QStringLiteral("note_row_height_files_attached"));

    // The list laid out afresh gives the rows the same heights.
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    for (const Case& c : cases) {
        const QString title = QString::fromLatin1(c.title);
        EXPECT_EQ(heightOfRow(title), attached.value(title)) << title.toStdString();
    }
    EXPECT_EQ(heightOfRow(QStringLiteral("Buy stamps")), oneLine);
}

}  // namespace
}  // namespace scenario
