// The library's store file replaced under the running program, as a file syncing tool renames another
// copy's store over it: the other file is left whole, and what the program had saved stays readable
// where it says, as a whole library.
#include "tests/scenarios/scenario_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace scenario {
namespace {

// What SQLite's own check says of the store as the next opening finds it, journal files and all.
QString integrityOf(const QString& store) {
    sqlite3* db = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                answer += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    if (answer.isEmpty()) answer = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return answer;
}

using StoreReplacedScenario = ScenarioTest;

TEST_F(StoreReplacedScenario, AnotherCopyRenamedOverTheStoreIsLeftWholeAndTheSavesAreKeptWhereTheAlertSays) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other copy.odllibrary"));
    seedLibrary(
        [](LibrarySeed& seed) { seed.task(seed.list(QStringLiteral("Garden")), QStringLiteral("Dig")); },
        other);
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Errands")); });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    press(Qt::Key_N, Qt::ControlModifier);
    type(QStringLiteral("Saved before"));
    press(Qt::Key_Return);
    waitForSave();

    const QString store = QDir(packagePath()).filePath(QStringLiteral("library.sqlite3"));
    ASSERT_EQ(::rename(QFile::encodeName(QDir(other).filePath(QStringLiteral("library.sqlite3"))).constData(),
                       QFile::encodeName(store).constData()),
              0);
    press(Qt::Key_N, Qt::ControlModifier);
    type(QStringLiteral("Added after"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(quit(), 0);

    EXPECT_EQ(integrityOf(store), QStringLiteral("ok"));
    const StoredLibrary replacing = storedLibrary();
    EXPECT_EQ(replacing.error, QString());
    EXPECT_EQ(replacing.titlesIn(QStringLiteral("Garden")), QStringList{QStringLiteral("Dig")});
    EXPECT_FALSE(replacing.task(QStringLiteral("Saved before")));
    EXPECT_FALSE(replacing.task(QStringLiteral("Added after")));

    ASSERT_EQ(prompter.shown.size(), 1);
    const QString told = prompter.shown.first().messageText + u'\n' + prompter.shown.first().informativeText;
    const QFileInfo package(packagePath());
    const QStringList kept = package.dir().entryList(
        {package.completeBaseName() + QStringLiteral(" (kept *).") + package.suffix()}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1) << told.toStdString();
    const QString keptPath = package.dir().filePath(kept.first());
    EXPECT_TRUE(told.contains(keptPath)) << told.toStdString();
    const StoredLibrary ours = readStoredLibrary(keptPath);
    EXPECT_EQ(ours.error, QString());
    QStringList keptTitles = ours.titlesIn(QStringLiteral("Errands"));
    keptTitles.sort();
    EXPECT_EQ(keptTitles, (QStringList{QStringLiteral("Added after"), QStringLiteral("Saved before")}));
    // A whole library: its record and the backup of the save that went there.
    EXPECT_TRUE(QFileInfo::exists(QDir(keptPath).filePath(QStringLiteral("Info.plist"))));
    EXPECT_FALSE(QDir(QDir(keptPath).filePath(QStringLiteral("Backup")))
                     .entryList({QStringLiteral("*.gz")}, QDir::Files)
                     .isEmpty());
}

}  // namespace
}  // namespace scenario
