/*
 * Tests the anonymized copy of a library package and the string scrambler it rests on. The helpers
 * read every file's raw bytes and look for each secret as UTF-8, lowercase UTF-8, UTF-16 and
 * percent-encoded text, so text left in SQLite pages, plists or URLs is still found. The main test
 * puts each secret in a different place: folder and list titles, a tag, a smart-folder rule, notes
 * with a link and an attachment, a sync set, options, the abbreviation memory, and the store's
 * free pages. It first proves that every secret is present in the source, then checks that none
 * survives in any copied file and that the copy still opens with the same tasks. The last test
 * checks that a bad source or a bad destination ends in an error and leaves no store behind.
 */
#include "tests/store/library_manager_fixture.h"

#include "foundation/file_attachment.h"
#include "model/comparison_rule.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/smart_folder.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "store/anonymized_library_operation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

#include <sqlite3.h>

namespace storetest {
namespace {

using AnonymizedLibraryOperationTest = LibraryManagerTest;

// Every file below the folder, read whole, as one list of (path, bytes).
QList<QPair<QString, QByteArray>> allFileContents(const QString& folder) {
    QList<QPair<QString, QByteArray>> contents;
    // Hidden and System take in files a plain listing skips, and Subdirectories walks nested
    // folders, so no file in the package escapes the search.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened fails the test but is still listed, with empty bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        contents.append({file.fileName(), file.readAll()});
    }
    return contents;
}

bool containsText(const QByteArray& bytes, const QString& text) {
    // QString's own 16-bit units, two bytes each in host order; "Wombat" gives 12 bytes.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Lowercase catches text stored case-folded; percent-encoding catches text that sits inside a
    // URL with escaped characters.
    return bytes.contains(text.toUtf8()) || bytes.contains(text.toLower().toUtf8()) ||
           bytes.contains(utf16) || bytes.contains(QUrl::toPercentEncoding(text));
}

// Deleted text stays in a store's free pages where SQLite does not overwrite what it frees.
void leaveTextInFreePages(const QString& storePath, const QString& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
    // The library's own connection may still be finishing a checkpoint: wait for it as it would.
    sqlite3_busy_timeout(db, 10000);
    // secure_delete OFF keeps the dropped table's page unzeroed. The TRUNCATE checkpoint moves the
    // WAL into the main file and empties it, so the text ends up in free pages of library.sqlite3
    // itself. The text is spliced between quotes, so it must hold no single quote.
    const QString sql =
        QStringLiteral(
            "PRAGMA secure_delete=OFF; CREATE TABLE scratch(t); INSERT INTO scratch VALUES('%1');"
            "DROP TABLE scratch; PRAGMA wal_checkpoint(TRUNCATE);")
            .arg(text);
    // sqlite3_exec runs the statements in order and stops at the first that fails.
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(ScrambleStringTest, LettersAndDigitsAreReplacedByTheirOwnKindAndTheLengthIsKept) {
    // "Abc 12, ok!" is 11 units: the upper, lower and digit positions are checked by kind, and the
    // space, ", " and "!" must come back unchanged.
    const QString scrambled = TDScrambleString(QStringLiteral("Abc 12, ok!"));
    ASSERT_EQ(scrambled.size(), 11);
    // Only ASCII capitals count, so a replacement from another script would fail here.
    EXPECT_TRUE(scrambled.at(0).isUpper() && scrambled.at(0).unicode() < 128);
    EXPECT_TRUE(scrambled.at(1).isLower() && scrambled.at(2).isLower());
    EXPECT_EQ(scrambled.at(3), QLatin1Char(' '));
    EXPECT_TRUE(scrambled.at(4).isDigit() && scrambled.at(5).isDigit());
    EXPECT_EQ(scrambled.mid(6, 2), QStringLiteral(", "));
    EXPECT_EQ(scrambled.at(10), QLatin1Char('!'));

    // Other scripts become Hangul syllables unit for unit; an emoji's surrogate pair stays.
    const QString japanese = QStringLiteral("\u6771\u4EAC\u3067\U0001F600");
    const QString other = TDScrambleString(japanese);
    ASSERT_EQ(other.size(), japanese.size());
    // Each of the first three units must fall in the Hangul syllable block, 0xAC00 to 0xD7A3.
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_TRUE(other.at(i) >= QChar(0xAC00) && other.at(i) <= QChar(0xD7A3));
    EXPECT_EQ(other.right(2), QStringLiteral("\U0001F600"));
    // An empty string stays empty.
    EXPECT_TRUE(TDScrambleString(QString()).isEmpty());
}

TEST_F(AnonymizedLibraryOperationTest, TheCopyHoldsNoneOfTheUsersTextInAnyOfItsFiles) {
    TDLibrary* library = createLibrary();
    ASSERT_TRUE(library);
    TDManagedObjectContext* context = manager->managedObjectContext();

    TDFolder* folder = library->createFolder(QStringLiteral("Marmalade Holdings"), library->foldersGroup());
    TDList* list = library->createList(QStringLiteral("Quarterly Zebrafish Review"), folder);
    ASSERT_TRUE(list);
    library->createTagWithTitle(QStringLiteral("xylophonist"));
    // A smart folder whose rule holds typed text.
    auto* smart = dynamic_cast<TDSmartFolder*>(library->createSmartFolder());
    ASSERT_TRUE(smart);
    smart->setParentGroup(library->foldersGroup());
    auto leaf = std::make_shared<TRComparisonRule>();
    leaf->setKeyPath(QStringLiteral("title"));
    leaf->setConditionType(TRConditionContains);
    // "Gooseberry" appears only in this rule value, so the check covers how the rule is stored.
    leaf->setValue(QStringLiteral("Gooseberry"));
    smart->setRule(leaf);
    TDTask* task = library->createTask();
    task->setTitle(QStringLiteral("Phone Bartholomew about tuning /xylophonist"));

    const QString attachment = QDir(tempPath()).filePath(QStringLiteral("Grandmother Pierogi.pdf"));
    {
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }
    QTextDocument notes;
    QTextCursor cursor(&notes);
    cursor.insertText(QStringLiteral("Pelican margarine 47110815 "));
    QTextCharFormat link;
    link.setAnchor(true);
    // The link's address carries "quokkabakery", which may be kept percent-encoded, one of the
    // forms containsText looks for.
    link.setAnchorHref(QStringLiteral("https://quokkabakery.example/secret"));
    cursor.insertText(QStringLiteral("bakery"), link);
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    // The alias needs the attachment file to exist, which is why it is written first.
    const std::optional<BDAlias> alias = BDAlias::fromPath(attachment);
    ASSERT_TRUE(alias);
    insertFileAttachment(cursor, *alias);
    task->setAttributedNotes(&notes);
    ASSERT_TRUE(task->notesString().contains(QStringLiteral("Pelican")));

    // Inserted straight through the context by entity name; its username carries two secrets.
    auto* syncSet = static_cast<TDSyncSet*>(context->insertObject(QStringLiteral("SyncSet")));
    syncSet->setValue(QStringLiteral("syncType"), QStringLiteral("corvane"));
    syncSet->setUsername(QStringLiteral("hortensia.vandermeer@example.org"));
    // The option key carries "Opaline"; saveOptionsDictionary below writes it into the package.
    manager->setOption(QStringLiteral("Opaline Preference"), QStringLiteral("lastSearch"));
    ASSERT_TRUE(manager->saveLibrary());
    // The save's backup chain compresses and prunes in the background: the package is read once it is done.
    manager->finishPendingOperations();
    // "Wombat" lives only in free pages, never in a live row, so it tests whether the copy carries
    // raw pages across.
    leaveTextInFreePages(QDir(packagePath()).filePath(QStringLiteral("library.sqlite3")),
                         QStringLiteral("Discarded Wombat Strategy"));
    manager->saveOptionsDictionary();
    {
        // The memory file is overwritten with a list title under an abbreviation, so it too holds
        // the user's text.
        QFile mnemonics(QDir(packagePath()).filePath(QStringLiteral("mnemonics.plist")));
        ASSERT_TRUE(mnemonics.open(QIODevice::WriteOnly));
        mnemonics.write(
            "<plist><dict><key>qzr</key><string>Quarterly Zebrafish Review</string></dict></plist>");
    }

    const QStringList secrets{
        QStringLiteral("Marmalade"),   QStringLiteral("Zebrafish"), QStringLiteral("xylophonist"),
        QStringLiteral("Bartholomew"), QStringLiteral("Wombat"),    QStringLiteral("Pelican"),
        QStringLiteral("margarine"),   QStringLiteral("47110815"),  QStringLiteral("quokkabakery"),
        QStringLiteral("Pierogi"),     QStringLiteral("hortensia"), QStringLiteral("vandermeer"),
        QStringLiteral("Opaline"),     QStringLiteral("Gooseberry")};
    // The fixture must put every secret somewhere in the package, or the check below proves nothing.
    QByteArray original;
    // All files joined into one buffer, so each secret only has to appear somewhere in the
    // package.
    for (const auto& [path, bytes] : allFileContents(packagePath())) original += bytes;
    for (const QString& secret : secrets) {
        EXPECT_TRUE(containsText(original, secret)) << secret.toStdString();
    }

    const QString copyPath = QDir(tempPath()).filePath(QStringLiteral("Support/Anonymized.odllibrary"));
    TDAnonymizedLibraryOperation operation(packagePath(), copyPath);
    operation.start();
    // The message is built only when the assertion fails, and then error() holds a value.
    ASSERT_TRUE(operation.succeeded()) << operation.error()->detailedDescription().toStdString();

    const auto copied = allFileContents(copyPath);
    // An empty copy would pass the search below without checking anything.
    ASSERT_FALSE(copied.isEmpty());
    for (const auto& [path, bytes] : copied) {
        for (const QString& secret : secrets)
            EXPECT_FALSE(containsText(bytes, secret)) << secret.toStdString() << " in " << path.toStdString();
    }
    // Options and the abbreviation memory are left out of the copy entirely rather than scrambled.
    EXPECT_FALSE(QFileInfo::exists(QDir(copyPath).filePath(QStringLiteral("options.plist"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(copyPath).filePath(QStringLiteral("mnemonics.plist"))));

    // The copy is still a library of the same shape: the same tasks, titles of the same length.
    TDLibraryManager copyManager(copyPath);
    auto opened = copyManager.loadLibrary();
    ASSERT_TRUE(opened.ok()) << opened.error().detailedDescription().toStdString();
    const QList<TDTask*> tasks = (*opened)->allTasks();
    // Tasks are matched by UID, which the copy keeps while their text changes.
    const auto sameTask =
        std::find_if(tasks.begin(), tasks.end(), [&](TDTask* t) { return t->uid() == task->uid(); });
    ASSERT_NE(sameTask, tasks.end());
    // Equal length with different text is what the scrambler gives: letters and digits are swapped
    // for their own kind.
    EXPECT_EQ((*sameTask)->title().size(), task->title().size());
    EXPECT_NE((*sameTask)->title(), task->title());
    EXPECT_EQ((*sameTask)->notesString().size(), task->notesString().size());
    // The original library is still open in the fixture's manager, so its task count is read live.
    EXPECT_EQ(tasks.size(), library->allTasks().size());
}

TEST_F(AnonymizedLibraryOperationTest, AFailedCopyReportsAnErrorAndSucceedsNever) {
    ASSERT_TRUE(createLibrary());
    ASSERT_TRUE(manager->saveLibrary());
    // A plain file, so a destination below it cannot be made into a folder.
    QFile blocker(QDir(tempPath()).filePath(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        QString library;
        QString destination;
    };
    // One case with a destination that cannot be created, one with a source package that does not
    // exist.
    const QList<Case> cases{
        {"unwritable destination", packagePath(),
         QDir(blocker.fileName()).filePath(QStringLiteral("Copy.odllibrary"))},
        {"no library", QDir(tempPath()).filePath(QStringLiteral("Missing.odllibrary")),
         QDir(tempPath()).filePath(QStringLiteral("Copy.odllibrary"))},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since both cases run the same checks.
        SCOPED_TRACE(c.name);
        TDAnonymizedLibraryOperation operation(c.library, c.destination);
        operation.start();
        EXPECT_FALSE(operation.succeeded());
        // Stops the remaining cases, because the next line dereferences the error.
        ASSERT_TRUE(operation.error().has_value());
        EXPECT_FALSE(operation.error()->description.isEmpty());
        // Neither failure may leave a partial store at the destination.
        EXPECT_FALSE(QFileInfo::exists(QDir(c.destination).filePath(QStringLiteral("library.sqlite3"))));
    }
}

}  // namespace
}  // namespace storetest
