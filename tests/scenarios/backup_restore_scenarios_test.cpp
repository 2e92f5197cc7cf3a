// Restoring one of the backups Ordello keeps by itself, as a person does: File ▸ Restore from Backup…,
// the library's Backup folder in the file dialog, the backup picked from the files the dialog lists.
#include "tests/scenarios/scenario_test.h"

#include "foundation/alert.h"
#include "foundation/paths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <optional>

namespace scenario {
namespace {

class BackupRestoreScenario : public ScenarioTest {
protected:
    QString backupFolder() const { return QDir(packagePath()).filePath(QStringLiteral("Backup")); }
    // The compressed backups of the Backup folder, oldest first (their names carry the time).
    QStringList automaticBackups() const {
        return QDir(backupFolder())
            .entryList({QStringLiteral("backup-*.odlbackup.gz")}, QDir::Files, QDir::Name);
    }
    void addTaskToShownList(const QString& title) {
        press(Qt::Key_Return);
        type(title);
        press(Qt::Key_Return);
        waitForSave();
    }
};

// Where the dialog lists the file, once it has read the folder; none when it does not list it.
std::optional<QModelIndex> listedFile(const QListView& files, const QString& name) {
    std::optional<QModelIndex> found;
    testsupport::spinUntil(
        [&] {
            const QModelIndex root = files.rootIndex();
            for (int row = 0; row < files.model()->rowCount(root); ++row)
                if (files.model()->index(row, 0, root).data().toString() == name)
                    found = files.model()->index(row, 0, root);
            return found.has_value();
        },
        5000);
    return found;
}

TEST_F(BackupRestoreScenario, AnAutomaticBackupChosenInTheRestoreDialogBringsItsTasksBack) {
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    addTaskToShownList(QStringLiteral("Post the letter"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return automaticBackups().size() == 1; }));
    const QString earlier = automaticBackups().first();
    // A later backup holds a task the earlier one lacks.
    advanceClock(10 * 60);
    addTaskToShownList(QStringLiteral("Call the plumber"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return automaticBackups().size() == 2; }));
    ASSERT_EQ(automaticBackups().first(), earlier);

    // The dialog opens in the application's folder: the Backup folder is typed, then the earlier
    // backup is clicked among the files the dialog lists, and opened with Return.
    bool listed = false;
    QString opened;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isAncestorOf(focusedWidget())) {
            answer.start(10);
            return;
        }
        opened = dialog->directory().absolutePath();
        type(backupFolder());
        press(Qt::Key_Return);
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        const std::optional<QModelIndex> backup = files ? listedFile(*files, earlier) : std::nullopt;
        listed = backup.has_value();
        if (!listed) {
            dialog->reject();
            return;
        }
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(*backup).center());
        settle();
        screenshot(QStringLiteral("restore_from_backup_dialog"));
        press(Qt::Key_Return);
    });
    answer.start(10);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Restore from Backup…"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }));
    EXPECT_EQ(QFileInfo(opened).canonicalFilePath(), QFileInfo(applicationSupportPath()).canonicalFilePath());
    ASSERT_TRUE(listed) << "the dialog does not list " << earlier.toStdString();

    ASSERT_FALSE(prompter.shown.isEmpty());
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Restore from backup?"));
    EXPECT_TRUE(prompter.shown.first().informativeText.contains(earlier));
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return !storedLibrary()
                    .titlesIn(QStringLiteral("Errands"))
                    .contains(QStringLiteral("Call the plumber"));
    }));
    const QStringList restored = storedLibrary().titlesIn(QStringLiteral("Errands"));
    EXPECT_TRUE(restored.contains(QStringLiteral("Buy stamps"))) << restored.join(u',').toStdString();
    EXPECT_TRUE(restored.contains(QStringLiteral("Post the letter"))) << restored.join(u',').toStdString();
    EXPECT_TRUE(testsupport::spinUntil([&] {
        for (const TDAlert& alert : prompter.shown)
            if (alert.messageText == QStringLiteral("Finished restoring library")) return true;
        return false;
    }));
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    EXPECT_FALSE(shownTasks().contains(QStringLiteral("Call the plumber")));
    EXPECT_TRUE(shownTasks().contains(QStringLiteral("Post the letter")));
    quit();
}

}  // namespace
}  // namespace scenario
