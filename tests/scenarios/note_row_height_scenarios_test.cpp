// A task's row follows its notes when they change from outside the outline: a file a script attaches over
// the bus gives the row the room its shown note needs at once, as tall as the row is when the list is laid
// out afresh.

#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/script_bus_values.h"
#include "auxiliary/gui/scripting_bus.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/desktop/bus/instance_service.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/scenarios/scenario_test.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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

// A task with no notes and one with a note each get a file over the bus, every note shown in the list.
TEST_F(NoteRowHeightScenario, AFileAttachedOverTheBusGivesTheRowItsRoomAtOnce) {
    const QStringList titles{QStringLiteral("Pay the invoice"), QStringLiteral("Pay the rent")};
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Pay the invoice"));
        seed.task(errands, QStringLiteral("Pay the rent"))
            ->setNotesString(QStringLiteral("Ask for the number"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.list(QStringLiteral("Garden"));
    });
    const QString file = QDir(tempPath()).filePath(QStringLiteral("invoice.pdf"));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    launch();
    ASSERT_TRUE(showEveryTasksNotesFromPreferences());
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    settle();

    testsupport::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    platform::InstanceService service(bus.connect(QStringLiteral("ordello")));
    ASSERT_EQ(service.claim({}), platform::InstanceService::Claim::Owned);
    TDScriptingBus scripting(ordello().scriptingHost(), service);
    ASSERT_TRUE(scripting.isServed());
    QDBusConnection script = bus.connect(QStringLiteral("script"));

    QHash<QString, int> attached;
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        const int before = heightOfRow(title);
        TDTask* task = nullptr;
        for (TDTask* candidate : runningLibrary().allTasks())
            if (candidate->title() == title) task = candidate;
        ASSERT_TRUE(task);
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("com.vantorel.Ordello"), scriptbus::kTasksPath + QLatin1Char('/') + task->uid(),
            scriptbus::kTaskInterface, QStringLiteral("AddAttachment"));
        message.setArguments({file});
        QDBusPendingCallWatcher watcher(script.asyncCall(message));
        ASSERT_TRUE(testsupport::spinUntil([&watcher] { return watcher.isFinished(); }));
        ASSERT_EQ(watcher.reply().type(), QDBusMessage::ReplyMessage)
            << watcher.reply().errorMessage().toStdString();
        settle();
        attached.insert(title, heightOfRow(title));
        EXPECT_GT(attached.value(title), before) << "the row did not make room for the file";
    }
    screenshot(QStringLiteral("note_row_height_files_attached"));

    // The list laid out afresh gives the rows the same heights.
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    settle();
    for (const QString& title : titles)
        EXPECT_EQ(heightOfRow(title), attached.value(title)) << title.toStdString();
}

}  // namespace
}  // namespace scenario
