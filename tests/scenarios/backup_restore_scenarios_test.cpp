// Restoring one of the backups Ordello keeps by itself, as a person does: File ▸ Restore from Backup…,
// the library's Backup folder in the file dialog, the backup picked from the files the dialog lists.
#include "tests/scenarios/scenario_test.h"

#include "app/gui/ordello_composition.h"
#include "auxiliary/script_errors.h"
#include "auxiliary/scripting_objects.h"
#include "foundation/alert.h"
#include "foundation/paths.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "tests/scenarios/note_ink.h"
#include "tests/support/core/store_holder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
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
    // Two automatic backups, ten minutes apart, the later one holding a task the earlier one lacks; the
    // earlier one's name.
    QString makeTwoBackups() {
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        addTaskToShownList(QStringLiteral("Post the letter"));
        EXPECT_TRUE(testsupport::spinUntil([&] { return automaticBackups().size() == 1; }));
        const QString earlier = automaticBackups().value(0);
        advanceClock(10 * 60);
        addTaskToShownList(QStringLiteral("Call the plumber"));
        EXPECT_TRUE(testsupport::spinUntil([&] { return automaticBackups().size() == 2; }));
        EXPECT_EQ(automaticBackups().value(0), earlier);
        return earlier;
    }
    struct ChosenBackup {
        QString openedIn;     // the folder the dialog opened in
        bool listed = false;  // whether it listed the backup
        // The completions of the name field still shown once the typed folder was entered.
        QStringList completionsLeftOpen;
    };
    // File > Restore from Backup…: the dialog opens in the application's folder; the Backup folder is
    // typed, then the backup is clicked among the files the dialog lists, and opened with Return.
    ChosenBackup restoreFromBackupFolder(const QString& backup);
    // Waits until the restore, its confirmation answered, says it finished.
    bool restoreFinished() {
        return testsupport::spinUntil(
            [&] {
                for (const TDAlert& alert : prompter.shown)
                    if (alert.messageText == QStringLiteral("Finished restoring library")) return true;
                return false;
            },
            20000);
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

// The entries of the dialog's completion lists that are shown.
QStringList completionsShown(const QFileDialog& dialog) {
    QStringList shown;
    for (const QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
        const QCompleter* completer = field->completer();
        if (!completer || !completer->popup()->isVisible()) continue;
        const QAbstractItemModel* entries = completer->popup()->model();
        for (int row = 0; row < entries->rowCount(); ++row) shown << entries->index(row, 0).data().toString();
    }
    return shown;
}

BackupRestoreScenario::ChosenBackup BackupRestoreScenario::restoreFromBackupFolder(const QString& backup) {
    ChosenBackup chosen;
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isAncestorOf(focusedWidget())) {
            answer.start(10);
            return;
        }
        chosen.openedIn = dialog->directory().absolutePath();
        type(backupFolder());
        press(Qt::Key_Return);
        // The folder entered empties the name field: the completions of the typed path are gone with it.
        chosen.completionsLeftOpen = completionsShown(*dialog);
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        const std::optional<QModelIndex> found = files ? listedFile(*files, backup) : std::nullopt;
        chosen.listed = found.has_value();
        if (!chosen.listed) {
            dialog->reject();
            return;
        }
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(*found).center());
        settle();
        screenshot(QStringLiteral("restore_from_backup_dialog"));
        press(Qt::Key_Return);
    });
    answer.start(10);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Restore from Backup…"));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }));
    return chosen;
}

TEST_F(BackupRestoreScenario, AnAutomaticBackupChosenInTheRestoreDialogBringsItsTasksBack) {
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    const QString earlier = makeTwoBackups();
    ASSERT_FALSE(HasFailure());

    const ChosenBackup chosen = restoreFromBackupFolder(earlier);
    EXPECT_EQ(QFileInfo(chosen.openedIn).canonicalFilePath(),
              QFileInfo(applicationSupportPath()).canonicalFilePath());
    ASSERT_TRUE(chosen.listed) << "the dialog does not list " << earlier.toStdString();
    EXPECT_EQ(chosen.completionsLeftOpen, QStringList());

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

// While a background operation holds the store, a save asked for writes nothing: the scripting bus's
// Save says the library is busy instead of answering success, and Back Up Now waits until the store is
// free, so its backup holds the task typed just before.
TEST_F(BackupRestoreScenario, SaveAndBackUpNowWhileAnOperationHoldsTheStoreLoseNoEdit) {
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    // The task stays in memory until a save is asked for.
    platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    press(Qt::Key_Return);
    type(QStringLiteral("Mend the fence"));
    press(Qt::Key_Return);
    settle();
    // Held from here on, as a running operation holds it; the window reads nothing of the store meanwhile.
    TDLibraryManager& manager = ordello().manager();
    testsupport::StoreHolder holder(*manager.syncOperationQueue(), *manager.persistentStoreCoordinator());

    TDScriptingObjects bus(ordello().scriptingHost());
    const Status saved = bus.save();
    ASSERT_FALSE(saved.ok()) << "a save that wrote nothing answered success";
    EXPECT_EQ(TDScriptErrorName(saved.error()), QStringLiteral("LibraryBusy"));
    EXPECT_FALSE(
        storedLibrary().titlesIn(QStringLiteral("Errands")).contains(QStringLiteral("Mend the fence")));

    const QString backup = QDir(applicationSupportPath()).filePath(QStringLiteral("While busy.odlbackup"));
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isAncestorOf(focusedWidget())) return;
        answer.stop();
        type(backup);
        press(Qt::Key_Return);
    });
    answer.start(10);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Back Up Now…"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }));
    settle();
    const auto backedUp = [&backup] {
        QFile file(backup);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Mend the fence");
    };
    // A backup written now would be of the store without the task.
    EXPECT_FALSE(QFileInfo::exists(backup));
    holder.release();
    EXPECT_TRUE(testsupport::spinUntil(backedUp, 20000)) << "the backup lacks the task typed before it";
    EXPECT_TRUE(
        storedLibrary().titlesIn(QStringLiteral("Errands")).contains(QStringLiteral("Mend the fence")));
    EXPECT_TRUE(prompter.shown.isEmpty()) << "a busy store is no failed save";
    quit();
}

// The restore's own questions, as message boxes answered with keys: the confirmation says what becomes
// of the current library and its backups, and every backup the old library held is still in the
// restored library's Backup folder, not only in the Trash.
TEST_F(BackupRestoreScenario, ARestoreFromTheBackupFolderKeepsEveryBackupAtHand) {
    useMessageBoxes = true;
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    const QString earlier = makeTwoBackups();
    ASSERT_FALSE(HasFailure());
    const QStringList before = automaticBackups();

    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isAncestorOf(focusedWidget())) return;
        asked << box->text() + QLatin1Char('\n') + box->informativeText();
        if (asked.size() == 1) screenshot(QStringLiteral("restore_from_backup_confirmation"));
        press(Qt::Key_Return);  // "Restore", then "OK"
        if (asked.size() == 2) answer.stop();
    });
    answer.start(10);
    ASSERT_TRUE(restoreFromBackupFolder(earlier).listed);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }, 20000))
        << asked.join(u'|').toStdString();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.at(0).startsWith(QStringLiteral("Restore from backup?"))) << asked.at(0).toStdString();
    EXPECT_TRUE(asked.at(0).contains(QStringLiteral("its backups are kept"))) << asked.at(0).toStdString();
    EXPECT_TRUE(asked.at(1).startsWith(QStringLiteral("Finished restoring library")))
        << asked.at(1).toStdString();

    const QStringList after = automaticBackups();
    for (const QString& backup : before)
        EXPECT_TRUE(after.contains(backup))
            << backup.toStdString() << " is not among " << after.join(u',').toStdString();
    EXPECT_FALSE(
        storedLibrary().titlesIn(QStringLiteral("Errands")).contains(QStringLiteral("Call the plumber")));
    quit();
}

// Notes of every kind, typed as a person types them: each is drawn in the font and colour of a fresh
// plain note, as typed, after a restart and after a restore from a backup that holds them. Only the
// base of the cell is compared: the stored rich text and the links' own colour stay as they are.
TEST_F(BackupRestoreScenario, NotesOfEveryKindLookAsFreshOnesAfterARestartAndARestore) {
    const QString figures = QDir(tempPath()).filePath(QStringLiteral("Q4 figures.pdf"));
    {
        QFile file(figures);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    const struct Kind {
        QString task;
        QString notes;
        bool attached;
    } kinds[] = {
        {QStringLiteral("Plain note"), QStringLiteral("Figures by Friday and ask Ann. "), false},
        {QStringLiteral("Linked note"), QStringLiteral("Figures at https://example.org/q4 and ask Ann. "),
         false},
        {QStringLiteral("Attached note"), QStringLiteral("Figures by Friday and ask Ann. "), true},
        {QStringLiteral("Linked and attached note"),
         QStringLiteral("Figures at https://example.org/q4 and ask Ann. "), true},
    };
    seedLibrary([&](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const Kind& kind : kinds) seed.task(errands, kind.task);
    });
    launch();
    ASSERT_TRUE(showEveryTasksNotesFromPreferences());
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    ASSERT_TRUE(outline().notes().expandAll()) << "every task's notes shown";

    for (const Kind& kind : kinds) typeNotes(kind.task, kind.notes, kind.attached ? figures : QString());
    ASSERT_FALSE(HasFailure());
    const std::optional<NoteInk> fresh = inkOfNotes(outline(), kinds[0].task);
    ASSERT_TRUE(fresh);
    ASSERT_GT(fresh->stemHeight, 4) << *fresh;
    const auto expectFreshLook = [&](const QString& stage, const QString& task) {
        const std::optional<NoteInk> ink = inkOfNotes(outline(), task);
        ASSERT_TRUE(ink) << stage.toStdString() << ": no notes drawn for " << task.toStdString();
        EXPECT_NEAR(ink->stemHeight, fresh->stemHeight, 1)
            << stage.toStdString() << ", " << task.toStdString() << ": " << *ink << " against " << *fresh;
        EXPECT_NEAR(ink->wordWidth, fresh->wordWidth, 1)
            << stage.toStdString() << ", " << task.toStdString() << ": " << *ink << " against " << *fresh;
        EXPECT_NEAR(ink->darkest, fresh->darkest, 16)
            << stage.toStdString() << ", " << task.toStdString() << ": " << *ink << " against " << *fresh;
    };
    for (const Kind& kind : kinds) expectFreshLook(QStringLiteral("as typed"), kind.task);
    screenshot(QStringLiteral("notes_of_every_kind_as_typed"));

    ASSERT_EQ(quit(), 0);
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    for (const Kind& kind : kinds) expectFreshLook(QStringLiteral("after a restart"), kind.task);
    screenshot(QStringLiteral("notes_of_every_kind_after_a_restart"));

    // A backup of its own, later than the first save's, holds every note.
    const QStringList before = automaticBackups();
    advanceClock(10 * 60);
    addTaskToShownList(QStringLiteral("Check the totals"));
    QString backup;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (const QString& name : automaticBackups())
            if (!before.contains(name)) backup = name;
        return !backup.isEmpty();
    }));
    ASSERT_TRUE(restoreFromBackupFolder(backup).listed);
    ASSERT_TRUE(restoreFinished());
    settle();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    ASSERT_TRUE(shownTasks().contains(QStringLiteral("Check the totals")));
    for (const Kind& kind : kinds) expectFreshLook(QStringLiteral("after a restore"), kind.task);
    const QString typedAfter = QStringLiteral("Typed after the restore");
    addTaskToShownList(typedAfter);
    typeNotes(typedAfter, kinds[0].notes);
    expectFreshLook(QStringLiteral("typed after a restore"), typedAfter);
    click(QStringLiteral("Check the totals"));
    screenshot(QStringLiteral("restored_notes_beside_a_fresh_one"));
    const std::optional<StoredTask> stored = storedLibrary().task(kinds[3].task);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->notes, kinds[3].notes + QStringLiteral("Q4 figures.pdf"));
    quit();
}

}  // namespace
}  // namespace scenario
