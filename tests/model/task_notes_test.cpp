/*
 * Drives TDTaskNotes through a fixture that writes a real file for attaching and can produce a
 * saved task with saved, empty notes. Tests set notes from a document, a plain string or HTML.
 * They check the plain string, the stored HTML, link and file counts, summaries, the task's
 * modified date and the journal. Several save, reopen the SQLite store through a second
 * coordinator, and compare what is read back. Rich notes store attachments as file URLs carrying
 * an alias, which turn back into attachments on reading and follow a moved file.
 */
#include "model/task_notes.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/data_additions.h"
#include "foundation/file_attachment.h"
#include "model/task.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "tests/model/library_fixture.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>

#include <sqlite3.h>

#include <functional>

namespace {

using modeltest::LibraryTest;

// The aliases of the file attachments of a text, in order.
QList<BDAlias> attachmentsOf(const QTextDocument& text) {
    QList<BDAlias> aliases;
    // A fragment of n object characters sharing one format is n attachments, so its alias is
    // appended once per character. An attachment whose alias cannot be read adds nothing.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (isFileAttachment(it.fragment().charFormat()))
                for (qsizetype i = 0; i < it.fragment().length(); ++i)
                    if (const auto alias = fileAttachmentAlias(it.fragment().charFormat())) aliases << *alias;
    return aliases;
}

// The test file's name holds spaces and a '#', so any file URL built from it must be
// percent-encoded to round-trip.
class TaskNotesTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        filePath = tempPath() + QStringLiteral("/Report 2026 #1.txt");
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the report");
        file.close();
    }

    // A saved task with saved, empty notes; the journal emptied and the clock a minute on.
    TDTaskNotes* savedNotes() {
        task = static_cast<TDLibraryObject*>(insert(QStringLiteral("Task")));
        auto* notes = static_cast<TDTaskNotes*>(insert(QStringLiteral("TaskNotes")));
        notes->setObject(QStringLiteral("task"), task);
        // The task refers to its notes by uid and the notes refer back to the task. Both links are
        // set before the first save.
        task->setValue(QStringLiteral("notesUID"), notes->uid());
        saveAll();
        // Emptying the journal after saving means journalled() later lists only what the test
        // itself changed.
        for (TDSyncSetItem* item : journal->items()) journalContext->deleteObject(item);
        saveAll();
        // With the clock 60 seconds on, a modified date touched by the test differs from the one
        // set at creation.
        clock->advanceSeconds(60);
        return notes;
    }
    QStringList journalled() const {
        QStringList uids;
        // Items already deleted but not yet saved away are left out.
        for (TDSyncSetItem* item : journal->items())
            if (!item->isDeleted()) uids << item->itemUID();
        return uids;
    }
    // Rich notes: a bold word, a link, the file as an attachment, a second line.
    std::unique_ptr<QTextDocument> richNotes() const {
        auto text = std::make_unique<QTextDocument>();
        QTextCursor cursor(text.get());
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("Read"), bold);
        cursor.insertText(QStringLiteral(" https://example.com/plan then "), QTextCharFormat());
        // The attachment refers to the fixture's file by alias; in the plain string it reads as
        // the file name.
        insertFileAttachment(cursor, *BDAlias::fromPath(filePath));
        cursor.insertText(QStringLiteral(" today"), QTextCharFormat());
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("second line"));
        return text;
    }
    // Opens the same SQLite file through a new coordinator and loads all objects, so values come
    // from the store, not from the first context's memory. The coordinator is handed out through
    // holder because the new context keeps a raw pointer to it.
    std::unique_ptr<TDManagedObjectContext> reopened(
        std::unique_ptr<platform::PersistentStoreCoordinator>& holder) {
        holder = std::make_unique<platform::PersistentStoreCoordinator>(*TDLibraryObjectModel());
        EXPECT_TRUE(holder->openStore(tempPath() + QStringLiteral("/library.sqlite3")).ok());
        auto reader = std::make_unique<TDManagedObjectContext>(holder.get());
        EXPECT_TRUE(reader->loadAllObjects().ok());
        return reader;
    }

    QString filePath;
    TDLibraryObject* task = nullptr;
};

TEST_F(TaskNotesTest, RichNotesWithAFileAndLinksAreSavedAsHTMLAndFindTheFileAfterItMoved) {
    TDTaskNotes* notes = savedNotes();
    notes->setAttributedString(richNotes().get());
    EXPECT_EQ(notes->string(),
              QStringLiteral("Read https://example.com/plan then Report 2026 #1.txt today\nsecond line"));
    // The HTML writes the attachment as a file URL: the path is percent-encoded with '/' kept,
    // followed by an alias query.
    const QString html = QString::fromUtf8(notes->webArchiveData());
    EXPECT_TRUE(html.contains(QStringLiteral("file://") +
                              QString::fromLatin1(QUrl::toPercentEncoding(filePath, "/")) +
                              QStringLiteral("?alias=")));
    // What the editor reads back has the attachment, not its link, and the plain address became a link.
    ASSERT_TRUE(notes->attributedString());
    EXPECT_EQ(attachmentsOf(*notes->attributedString()).size(), 1);
    EXPECT_EQ(notes->numberOfFilesInNotes(), 1);
    EXPECT_EQ(notes->numberOfLinksInNotes(), 1);
    // The task's modified date moved to the advanced clock, so changing notes touches their task.
    EXPECT_EQ(task->modifiedDate(), clock->now());
    EXPECT_TRUE(journalled().contains(notes->uid()));
    saveAll();

    const QString movedPath = tempPath() + QStringLiteral("/Report final.txt");
    // The file is renamed after saving, so only the stored alias, not the old path, can find it
    // when read back.
    ASSERT_TRUE(QFile::rename(filePath, movedPath));
    std::unique_ptr<platform::PersistentStoreCoordinator> second;
    const auto reader = reopened(second);
    const auto found = reader->execute(platform::FetchRequest(QStringLiteral("TaskNotes")));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1);
    auto* read = dynamic_cast<TDTaskNotes*>(found->first());
    ASSERT_NE(read, nullptr);
    // Reading back leaves the stored HTML unchanged, byte for byte.
    EXPECT_EQ(read->webArchiveData(), notes->webArchiveData());
    const std::shared_ptr<const QTextDocument> text = read->attributedString();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("Read https://example.com/plan then \uFFFC today\nsecond line"));
    const QList<BDAlias> aliases = attachmentsOf(*text);
    ASSERT_EQ(aliases.size(), 1);
    EXPECT_EQ(aliases.first().fullPath(), movedPath);
    // "Read " is 5 characters, so the address runs from index 5, and index 7 lies inside it: the
    // plain address came back as a link.
    EXPECT_EQ(URLOfLinkAtIndex(*text, 7), QUrl(QStringLiteral("https://example.com/plan")));
    EXPECT_TRUE(isRichText(*text));

    // Stored again, the attachment is written under the file's new place.
    read->setAttributedString(text.get());
    EXPECT_TRUE(read->string().contains(QStringLiteral("Report final.txt")));
    EXPECT_TRUE(
        QString::fromUtf8(read->webArchiveData()).contains(QStringLiteral("Report%20final.txt?alias=")));
}

// The font of each character where the text is shown in `base`. Links are underlined wherever they are
// shown, so their underline is left out.
QStringList fontsShownIn(const QTextDocument& text, const QFont& base) {
    // QTextCursor::charFormat() gives the format of the character before the cursor. Starting at
    // position 1 therefore makes entry i the font of character i, and the final paragraph
    // separator is skipped.
    QStringList fonts;
    QTextCursor cursor(const_cast<QTextDocument*>(&text));
    for (int position = 1; position < text.characterCount(); ++position) {
        cursor.setPosition(position);
        // resolve(base) fills every property the format leaves unset from base, which is how text
        // shown in a place takes that place's font.
        QFont font = cursor.charFormat().font().resolve(base);
        if (cursor.charFormat().isAnchor()) font.setUnderline(false);
        fonts << font.toString();
    }
    return fonts;
}

// Read back from the store, notes are in the fonts they were given, as when they were set: the
// default font of the text that wrote them is no formatting of theirs, so where they are shown the
// base of that place applies.
TEST_F(TaskNotesTest, NotesReadBackKeepTheirOwnFontsAndTakeTheBaseOfWhereTheyAreShown) {
    TDTaskNotes* notes = savedNotes();
    const std::unique_ptr<QTextDocument> typed = richNotes();
    // A default font on the writing document; the next assertion requires it to reach the HTML as
    // 19pt.
    typed->setDefaultFont(QFont(QStringLiteral("Courier"), 19));
    notes->setAttributedString(typed.get());
    ASSERT_TRUE(QString::fromUtf8(notes->webArchiveData()).contains(QStringLiteral("font-size:19pt")));
    saveAll();

    std::unique_ptr<platform::PersistentStoreCoordinator> second;
    const auto reader = reopened(second);
    const auto found = reader->execute(platform::FetchRequest(QStringLiteral("TaskNotes")));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1);
    const auto* read = dynamic_cast<TDTaskNotes*>(found->first());
    ASSERT_NE(read, nullptr);
    const std::shared_ptr<const QTextDocument> text = read->attributedString();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), notes->attributedString()->toPlainText());
    // Any font other than the written one serves as the place shown in: characters without their
    // own font must resolve to it.
    const QFont shownIn(QStringLiteral("Helvetica"), 11);
    const QStringList fonts = fontsShownIn(*text, shownIn);
    EXPECT_EQ(fonts, fontsShownIn(*notes->attributedString(), shownIn));
    QFont bold = shownIn;
    bold.setWeight(QFont::Bold);
    EXPECT_EQ(fonts.value(0), bold.toString()) << "the bold word stays bold";
    // "Read " is 0–4, the 24-character address is 5–28, and the space is 29, so index 30 is the
    // "t" of "then", which has no font of its own.
    EXPECT_EQ(fonts.value(30), shownIn.toString()) << "\"then\" is in the base";
    EXPECT_EQ(read->webArchiveData(), notes->webArchiveData()) << "reading changes nothing stored";
}

TEST_F(TaskNotesTest, HTMLFromOutsideTurnsAliasLinksIntoAttachments) {
    const BDAlias alias = *BDAlias::fromPath(filePath);
    // Built the way stored notes write an attachment: the path percent-encoded, the alias data in
    // base64.
    const QString link = QStringLiteral("file://%1?alias=%2")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(filePath, "/")),
                                  base64EncodedString(alias.data()));
    const QString html =
        QStringLiteral(
            "<p>See <a href=\"%1\">Report</a> and <a href=\"file:///tmp/x?alias=!!\">bad</a> "
            "and <a href=\"https://example.com\">site</a></p><p></p>")
            .arg(link);
    TDTaskNotes* notes = savedNotes();
    notes->setWebArchiveData(html.toUtf8());
    const std::shared_ptr<const QTextDocument> text = notes->attributedString();
    ASSERT_TRUE(text);
    // The trailing empty paragraph is dropped, a link whose alias cannot be read stays a link.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("See \uFFFC and bad and site"));
    ASSERT_EQ(attachmentsOf(*text).size(), 1);
    EXPECT_EQ(attachmentsOf(*text).first(), alias);
    // Two links remain, the broken-alias one and the web one; the readable one became an
    // attachment.
    EXPECT_EQ(notes->numberOfLinksInNotes(), 2);

    // HTML out: the attachment is its link again.
    notes->setAttributedString(text.get());
    // The link is looked for HTML-escaped, as it appears inside an href attribute.
    EXPECT_TRUE(QString::fromUtf8(notes->webArchiveData()).contains(link.toHtmlEscaped()));
    EXPECT_EQ(notes->string(), QStringLiteral("See Report 2026 #1.txt and bad and site"));
}

TEST_F(TaskNotesTest, AttachmentsWithoutAnAliasAreDroppedAndLostFilesKeepTheirLastPlace) {
    QTextDocument text;
    QTextCursor cursor(&text);
    cursor.insertText(QStringLiteral("a"));
    QTextCharFormat noAlias;
    // A character marked as a file attachment but carrying no alias: conversion must drop it.
    noAlias.setObjectType(TDFileAttachmentObjectType);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), noAlias);
    insertFileAttachment(cursor, *BDAlias::fromPath(filePath));
    // Once the file is removed, the alias cannot resolve, yet the link written for it keeps the
    // path where the file last was.
    ASSERT_TRUE(QFile::remove(filePath));
    const auto stored = TDTaskNotes::convertAttachmentsToFileURLsInAttributedString(text);
    // The aliasless object vanishes, leaving "a" and the file name, so index 1 is the first
    // character of the name.
    EXPECT_EQ(stored->toPlainText(), QStringLiteral("aReport 2026 #1.txt"));
    const QUrl link = URLOfLinkAtIndex(*stored, 1);
    EXPECT_EQ(link.toLocalFile(), filePath);
    const auto back = TDTaskNotes::convertFileURLsToAttachmentsInAttributedString(*stored);
    // Converted back, the aliased file returns as one object character and the dropped one stays
    // gone.
    EXPECT_EQ(back->toPlainText(), QStringLiteral("a\uFFFC"));
}

TEST_F(TaskNotesTest, PlainNotesStayPlainAndGetTheirLinks) {
    TDTaskNotes* notes = savedNotes();
    QTextDocument text;
    text.setPlainText(QStringLiteral("call bob@example.com"));
    notes->setAttributedString(&text);
    // Text with no formatting stores no HTML: webArchiveData() stays null.
    EXPECT_TRUE(notes->webArchiveData().isNull());
    EXPECT_EQ(notes->string(), QStringLiteral("call bob@example.com"));
    // The address starts at index 5 after "call ", so index 6 falls inside it, showing it became a
    // mailto link.
    EXPECT_EQ(URLOfLinkAtIndex(*notes->attributedString(), 6),
              QUrl(QStringLiteral("mailto:bob@example.com")));

    // Rebuilt from what is stored, the document gets the same link again.
    notes->reloadAttributedString();
    EXPECT_EQ(URLOfLinkAtIndex(*notes->attributedString(), 6),
              QUrl(QStringLiteral("mailto:bob@example.com")));
    // A null document clears the string, the rich document and the summary together.
    notes->setAttributedString(nullptr);
    EXPECT_TRUE(notes->string().isEmpty());
    EXPECT_FALSE(notes->attributedString());
    EXPECT_FALSE(notes->summaryAttributedString());
}

// Plain notes, however long, are stored and read back as the notes of a document holding their text
// were, whether a task's text or a document sets them; only their rich text waits until it is read.
TEST_F(TaskNotesTest, PlainNotesOfAnyLengthStoreAndShowWhatTheirDocumentDid) {
    const QString line = QStringLiteral("Fence posts, wire mesh: gate hinges from the farm shop.\r\n");
    // Both texts mix links with unusual separators. The second is about 114,000 characters, 2,000
    // lines of 57, with links at its start and end.
    const QString texts[] = {
        QStringLiteral("Ask\u00a0message:%3cid@host%3e or bob@example.com\u2028then www.wire.example"),
        QStringLiteral("Order at https://fence.example\n") + line.repeated(2000) +
            QStringLiteral("message:%3corder-7@shop%3e\u2029\ufdd0mail ann@example.org."),
    };
    using Set = std::function<void(TDTaskNotes&, const QString&)>;
    const std::pair<const char*, Set> setters[] = {
        {"the task's text",
         [](TDTaskNotes& notes, const QString& text) {
             dynamic_cast<TDTask*>(notes.task())->setNotesString(text);
         }},
        {"a document",
         [](TDTaskNotes& notes, const QString& text) {
             const QTextDocument document(text);
             notes.setAttributedString(&document);
         }},
    };
    for (const QString& text : texts) {
        // The expectation: what linkifying a document of the same text shows.
        const QTextDocument document(text);
        const std::unique_ptr<QTextDocument> shown = linkifiedString(document);
        for (const auto& [how, set] : setters) {
            SCOPED_TRACE(std::string(how) + ", " + std::to_string(text.size()) + " characters");
            // Each setter works on freshly saved notes, so the modified date and journal checks
            // see only this set.
            TDTaskNotes* notes = savedNotes();
            set(*notes, text);
            EXPECT_EQ(notes->string(), shown->toPlainText());
            EXPECT_TRUE(notes->webArchiveData().isNull());
            // Setting plain text does not build the rich document; that waits until
            // attributedString() is read.
            EXPECT_FALSE(notes->isAttributedStringBuilt());
            EXPECT_EQ(task->modifiedDate(), clock->now());
            EXPECT_TRUE(journalled().contains(notes->uid()));
            // Taken while the whole document is still unbuilt; the last check compares it with the
            // summary made after the build.
            const QString summary = notes->summaryAttributedString()->toPlainText();

            const std::shared_ptr<const QTextDocument> read = notes->attributedString();
            ASSERT_TRUE(read);
            EXPECT_EQ(read->toPlainText(), shown->toPlainText());
            // Ranges and URLs are compared one by one, so a shifted or different link shows which
            // one.
            const QList<TDLinkRange> links = linkRanges(*read), expected = linkRanges(*shown);
            ASSERT_EQ(links.size(), expected.size());
            for (qsizetype i = 0; i < links.size(); ++i) {
                EXPECT_EQ(links[i].range, expected[i].range);
                EXPECT_EQ(links[i].url, expected[i].url);
            }
            // Summarised from their start or from the whole, long notes read alike.
            EXPECT_EQ(notes->summaryAttributedString()->toPlainText(), summary);
        }
    }
}

TEST_F(TaskNotesTest, SummariesCountFilesAndLinks) {
    // A plain text of several lines shows its first line and an ellipsis. With files, or with more
    // than one link, an object character and a count lead. Files and links are counted together as
    // items (two files and a link give 3), while a single link gets the marker but no count.
    const struct {
        const char* what;
        std::function<void(QTextCursor&, const BDAlias&)> write;
        QString summary;
    } cases[] = {
        {"plain text of two lines",
         [](QTextCursor& c, const BDAlias&) { c.insertText(QStringLiteral("first\nsecond")); },
         QStringLiteral("first\u2026")},
        {"a file and text",
         [](QTextCursor& c, const BDAlias& a) {
             insertFileAttachment(c, a);
             c.insertText(QStringLiteral(" notes"), QTextCharFormat());
         },
         QStringLiteral("\uFFFC 1 item.   notes")},
        {"a single file", [](QTextCursor& c, const BDAlias& a) { insertFileAttachment(c, a); },
         QStringLiteral("\uFFFC 1 item")},
        {"two files and a link",
         [](QTextCursor& c, const BDAlias& a) {
             insertFileAttachment(c, a);
             insertFileAttachment(c, a);
             c.insertText(QStringLiteral(" www.example.org"), QTextCharFormat());
         },
         QStringLiteral("\uFFFC 3 items.   www.example.org")},
        {"one link",
         [](QTextCursor& c, const BDAlias&) { c.insertText(QStringLiteral("see https://example.com")); },
         QStringLiteral("\uFFFC see https://example.com")},
        {"two links",
         [](QTextCursor& c, const BDAlias&) {
             c.insertText(QStringLiteral("https://a.example or https://b.example\nmore"));
         },
         QStringLiteral("\uFFFC 2 links.  https://a.example or https://b.example\u2026")},
    };
    const BDAlias alias = *BDAlias::fromPath(filePath);
    for (const auto& c : cases) {
        TDTaskNotes* notes = savedNotes();
        QTextDocument text;
        QTextCursor cursor(&text);
        c.write(cursor, alias);
        notes->setAttributedString(&text);
        // The summary must exist before its text is compared, and the row name is reported if it
        // does not.
        ASSERT_TRUE(notes->summaryAttributedString()) << c.what;
        EXPECT_EQ(notes->summaryAttributedString()->toPlainText(), c.summary) << c.what;
    }
}

// Long notes are summarised from their start, counting the links and files of the whole; the rich text
// of the whole waits until someone reads the notes, and then says the same.
TEST_F(TaskNotesTest, LongNotesAreSummarisedFromTheirStartWithTheCountsOfTheWhole) {
    const BDAlias alias = *BDAlias::fromPath(filePath);
    const QString filler = QStringLiteral("Fence posts, wire mesh. Gate hinges.\n").repeated(300);
    const QString oneLongLine = QStringLiteral("see ") + QStringLiteral("long words ").repeated(800) +
                                QStringLiteral("https://end.example");
    // Rich notes as they are stored: the HTML and its plain text.
    const auto stored = [this](const std::function<void(QTextCursor&)>& write) {
        TDTaskNotes* scratch = savedNotes();
        QTextDocument text;
        QTextCursor cursor(&text);
        write(cursor);
        scratch->setAttributedString(&text);
        return std::pair{scratch->string(), scratch->webArchiveData()};
    };
    const struct {
        const char* what;
        std::pair<QString, QByteArray> forms;
        QString summary;   // null: no summary
        bool sameAsWhole;  // the whole's summary reads the same
    } cases[] = {
        {"plain, with links after the start",
         {QStringLiteral("Call https://a.example today\n") + filler +
              QStringLiteral("bob@example.com, (WWW.example.org) and message:%3cid@host%3e"),
          {}},
         QStringLiteral("\uFFFC 4 links.  Call https://a.example today\u2026"),
         true},
        {"plain, one line longer than the start",
         {oneLongLine, {}},
         QStringLiteral("\uFFFC ") + oneLongLine.left(TDTaskNotes::kSummarisedPlainLength) + QChar(0x2026),
         false},
        {"rich, with files and links after the start", stored([&](QTextCursor& c) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             c.insertText(QStringLiteral("Plan"), bold);
             c.insertText(QStringLiteral(" https://plan.example then "), QTextCharFormat());
             insertFileAttachment(c, alias);
             // 600 filler paragraphs push the second file and the second link past the summarised
             // start, so the expected 4 items (two links, two files) must come from the whole.
             for (int i = 0; i < 600; ++i) {
                 c.insertBlock();
                 c.insertText(QStringLiteral("Fence posts, wire mesh. Gate hinges."), QTextCharFormat());
             }
             c.insertBlock();
             insertFileAttachment(c, alias);
             // One link in two looks.
             QTextCharFormat link;
             link.setAnchor(true);
             link.setAnchorHref(QStringLiteral("https://shop.example"));
             // The link is written as two runs of different weight; the expected count still
             // treats it as one link.
             c.insertText(QStringLiteral(" the "), link);
             link.setFontWeight(QFont::Bold);
             c.insertText(QStringLiteral("shop"), link);
         }),
         QStringLiteral("\uFFFC 4 items.  Plan https://plan.example then \u2026"), true},
        {"rich, nothing but files", stored([&](QTextCursor& c) {
             // Files of their own: side by side, links to one file would read as one.
             for (int i = 0; i < 300; ++i) {
                 const QString path = tempPath() + QStringLiteral("/Part %1.txt").arg(i);
                 QFile file(path);
                 if (file.open(QIODevice::WriteOnly)) file.close();
                 insertFileAttachment(c, *BDAlias::fromPath(path));
             }
         }),
         QStringLiteral("\uFFFC 300 items"), true},
        {"unreadable HTML", {QStringLiteral("caf"), QByteArray("<p>caf\xe9</p>").repeated(10000)}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDTaskNotes* notes = savedNotes();
        // String and HTML are set separately, as they sit in the store; plain cases set empty
        // HTML.
        notes->setString(c.forms.first);
        notes->setWebArchiveData(c.forms.second);
        // Each case must store something longer than the summarised length, or its start would be
        // the whole.
        ASSERT_GT(qMax(notes->string().size(), notes->webArchiveData().size()),
                  TDTaskNotes::kSummarisedPlainLength);
        const std::shared_ptr<const QTextDocument> summary = notes->summaryAttributedString();
        // Summarising must not build the whole rich document.
        EXPECT_FALSE(notes->isAttributedStringBuilt());
        EXPECT_EQ(summary ? summary->toPlainText() : QString(), c.summary);

        // Read whole, the notes are all there.
        const std::shared_ptr<const QTextDocument> whole = notes->attributedString();
        EXPECT_TRUE(notes->isAttributedStringBuilt());
        // Unreadable HTML: after the read the document counts as built, yet there is neither a
        // document nor a summary.
        if (c.summary.isNull()) {
            EXPECT_FALSE(whole);
            continue;
        }
        ASSERT_TRUE(whole);
        const QString wholeSummary = notes->summaryAttributedString()->toPlainText();
        if (c.sameAsWhole)
            EXPECT_EQ(wholeSummary, c.summary);
        else
            EXPECT_EQ(wholeSummary, QStringLiteral("\uFFFC ") + oneLongLine);
    }

    // Notes that go back to a text read before (an undo) are summarised as that text again.
    TDTaskNotes* notes = savedNotes();
    notes->setString(QStringLiteral("short note"));
    EXPECT_EQ(notes->summaryAttributedString()->toPlainText(), QStringLiteral("short note"));
    notes->setString(filler);
    EXPECT_EQ(notes->summaryAttributedString()->toPlainText(),
              QStringLiteral("Fence posts, wire mesh. Gate hinges.\u2026"));
    // Setting the earlier text again must give its own summary, not the one kept for the long
    // text.
    notes->setString(QStringLiteral("short note"));
    EXPECT_EQ(notes->summaryAttributedString()->toPlainText(), QStringLiteral("short note"));

    // Read from the store, long notes are summarised the same way.
    notes->setString(cases[0].forms.first);
    saveAll();
    std::unique_ptr<platform::PersistentStoreCoordinator> second;
    const auto reader = reopened(second);
    const auto found = reader->execute(platform::FetchRequest(QStringLiteral("TaskNotes")));
    ASSERT_TRUE(found.ok());
    const TDTaskNotes* read = nullptr;
    // Picked by uid, because the store also holds the notes made by every earlier savedNotes()
    // call.
    for (platform::ManagedObject* object : *found)
        if (auto* candidate = dynamic_cast<const TDTaskNotes*>(object);
            candidate && candidate->uid() == notes->uid())
            read = candidate;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->summaryAttributedString()->toPlainText(), cases[0].summary);
    // Summarising notes read from the store does not build the rich document either.
    EXPECT_FALSE(read->isAttributedStringBuilt());
}

TEST_F(TaskNotesTest, OpeningALibraryReadsNoNotesUntilTheyAreLookedAt) {
    // About 1.48 million characters: 40,000 lines of 37, with links only in the first and last
    // lines.
    const QString plain = QStringLiteral("Call https://a.example today\n") +
                          QStringLiteral("Fence posts, wire mesh. Gate hinges.\n").repeated(40000) +
                          QStringLiteral("bob@example.com");
    QTextDocument richText;
    QTextCursor cursor(&richText);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Plan"), bold);
    cursor.insertText(QStringLiteral(" https://plan.example then"), QTextCharFormat());
    for (int i = 0; i < 20000; ++i) {
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("Fence posts, wire mesh. Gate hinges."), QTextCharFormat());
    }
    TDTaskNotes* plainNotes = savedNotes();
    plainNotes->setString(plain);
    TDTaskNotes* richNotes = savedNotes();
    richNotes->setAttributedString(&richText);
    TDTaskNotes* noNotes = savedNotes();
    saveAll();
    const qsizetype smallest = std::min(plain.size(), richNotes->webArchiveData().size());
    // Both stored forms exceed 1 MiB, so reading either one would show up in SQLite's peak
    // allocation.
    ASSERT_GT(smallest, 1024 * 1024);
    const struct {
        const TDTaskNotes* saved;
        QString summary;
    } cases[] = {
        {plainNotes, QStringLiteral("\uFFFC 2 links.  Call https://a.example today\u2026")},
        {richNotes, QStringLiteral("\uFFFC Plan https://plan.example then\u2026")},
        {noNotes, QString()},
    };

    // SQLite's largest allocation since the reset: reading a note hands all of it over at once.
    const auto largestReadSinceLastAsked = [] {
        sqlite3_int64 current = 0;
        sqlite3_int64 largest = 0;
        // The last argument resets the high-water mark, so each call reports the largest
        // allocation since the previous call.
        sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 1);
        return largest;
    };
    // Reset before reopening, so only the reopen is measured.
    largestReadSinceLastAsked();
    std::unique_ptr<platform::PersistentStoreCoordinator> second;
    const auto reader = reopened(second);
    // Opening must allocate less than a quarter of the smaller note, so no note body was loaded
    // whole.
    EXPECT_LT(largestReadSinceLastAsked(), smallest / 4);

    // Looked at, they are all there, as saved.
    const auto found = reader->execute(platform::FetchRequest(QStringLiteral("TaskNotes")));
    ASSERT_TRUE(found.ok());
    QHash<QString, const TDTaskNotes*> read;
    for (platform::ManagedObject* object : *found)
        if (auto* notes = dynamic_cast<const TDTaskNotes*>(object)) read.insert(notes->uid(), notes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        const TDTaskNotes* notes = read.value(c.saved->uid());
        ASSERT_NE(notes, nullptr);
        const std::shared_ptr<const QTextDocument> summary = notes->summaryAttributedString();
        // noNotes has no summary; the missing document is compared as a null QString.
        EXPECT_EQ(summary ? summary->toPlainText() : QString(), c.summary);
        EXPECT_EQ(notes->string(), c.saved->string());
        EXPECT_EQ(notes->webArchiveData(), c.saved->webArchiveData());
    }
}

TEST_F(TaskNotesTest, SettingTheSameOrEmptyNotesChangesNothing) {
    TDTaskNotes* notes = savedNotes();
    const QDateTime before = task->modifiedDate();
    // Null and empty strings and null HTML on notes that are already empty count as no change: no
    // touch, no journal item, and hasChanges() stays false.
    notes->setString(QString());
    notes->setString(QStringLiteral(""));
    notes->setWebArchiveData(QByteArray());
    EXPECT_EQ(task->modifiedDate(), before);
    EXPECT_TRUE(journalled().isEmpty());
    EXPECT_FALSE(notes->hasChanges());

    // The task goes up with the notes, carrying its new time to the other machines.
    notes->setString(QStringLiteral("new"));
    EXPECT_EQ(task->modifiedDate(), clock->now());
    // Both the notes and their task are journalled, in no set order, so both lists are sorted
    // before comparing.
    QStringList changed = journalled(), expected{notes->uid(), task->uid()};
    changed.sort();
    expected.sort();
    EXPECT_EQ(changed, expected);
}

TEST_F(TaskNotesTest, RestoredNotesLeaveTheTaskAlone) {
    TDTaskNotes* notes = savedNotes();
    const QDateTime before = task->modifiedDate();
    // While restoring, a write to the notes neither touches the task nor adds journal items.
    context->setRestoringLibrary(true);
    notes->setValue(QStringLiteral("string"), QStringLiteral("from a backup"));
    context->setRestoringLibrary(false);
    EXPECT_EQ(notes->string(), QStringLiteral("from a backup"));
    EXPECT_EQ(task->modifiedDate(), before);
    EXPECT_TRUE(journalled().isEmpty());
}

TEST_F(TaskNotesTest, UndoneNotesShowTheirOldText) {
    TDTaskNotes* notes = savedNotes();
    notes->setString(QStringLiteral("old"));
    context->processPendingChanges();
    // Clearing undo here makes "old" the state that the later undo returns to.
    undoManager->removeAllActions();
    EXPECT_EQ(notes->attributedString()->toPlainText(), QStringLiteral("old"));
    notes->setString(QStringLiteral("new"));
    EXPECT_EQ(notes->attributedString()->toPlainText(), QStringLiteral("new"));
    // Processing pending changes closes the edit into an undo action. After the undo, the rich
    // document must be rebuilt from "old", not kept from "new".
    context->processPendingChanges();
    undoManager->undo();
    EXPECT_EQ(notes->attributedString()->toPlainText(), QStringLiteral("old"));
}

TEST_F(TaskNotesTest, UnreadableHTMLGivesNoRichTextAndSavingFillsThePlainText) {
    TDTaskNotes* notes = savedNotes();
    // HTML that cannot be read yields neither a document nor a summary.
    notes->setWebArchiveData(QByteArray("<p>caf\xe9</p>"));
    EXPECT_FALSE(notes->attributedString());
    EXPECT_FALSE(notes->summaryAttributedString());

    notes->setWebArchiveData(QByteArray("<p><b>only</b> rich</p>"));
    // Saving fills the empty plain string from the text of the HTML.
    saveAll();
    EXPECT_EQ(notes->string(), QStringLiteral("only rich"));
}

TEST_F(TaskNotesTest, HTMLOfAnEmptyListReadsAsEmptyNotes) {
    TDTaskNotes* notes = savedNotes();
    // A truncated list yields a document that exists but is empty, and its summary is empty text.
    notes->setWebArchiveData(QByteArray("<ul><ul><li"));
    ASSERT_TRUE(notes->attributedString());
    EXPECT_TRUE(notes->attributedString()->isEmpty());
    EXPECT_EQ(notes->summaryAttributedString()->toPlainText(), QString());
}

TEST_F(TaskNotesTest, SyncRecordsOfCompletedTasksCarryTheCompletionTimeAndNothingElseBesideTheContents) {
    TDTaskNotes* notes = savedNotes();
    notes->setString(QStringLiteral("synced"));
    // While the task is open, the record carries only contents.
    EXPECT_EQ(notes->syncDictionaryRepresentation().keys(), QStringList{QStringLiteral("contents")});
    const QDateTime completed(QDate(2026, 12, 9), QTime(9, 30), Qt::UTC);
    // Completing the task adds completed_time beside contents.
    task->setValue(QStringLiteral("status"), QStringLiteral("C"));
    task->setValue(QStringLiteral("completedDate"), completed);
    QVariantMap record = notes->syncDictionaryRepresentation();
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("completed_time"), QStringLiteral("contents")}));
    EXPECT_EQ(record.value(QStringLiteral("completed_time")).toDouble(), 818501400.0);

    // Records an earlier version left on a server may carry the task's time: it is read past.
    QVariantMap contents = record.value(QStringLiteral("contents")).toMap();
    contents.insert(QStringLiteral("string"), QStringLiteral("from the server"));
    contents.insert(QStringLiteral("completed_time"), 1.0);
    record.insert(QStringLiteral("contents"), contents);
    record.insert(QStringLiteral("modified_time"), 2.0);
    // The stray completed_time inside contents and the top-level modified_time are read past: the
    // string is taken, and the task's completion date stays as it was.
    const Status read = notes->updateFromSyncDictionaryRepresentation(record);
    ASSERT_TRUE(read.ok()) << read.error().detailedDescription().toStdString();
    EXPECT_EQ(notes->string(), QStringLiteral("from the server"));
    EXPECT_EQ(task->value(QStringLiteral("completedDate")).toDateTime(), completed);
}

TEST_F(TaskNotesTest, DeletedNotesClearTheTasksReference) {
    TDTaskNotes* notes = savedNotes();
    EXPECT_FALSE(task->value(QStringLiteral("notesUID")).toString().isEmpty());
    // Deleting the notes removes notesUID from the task entirely, leaving an invalid variant, not
    // an empty string.
    context->deleteObject(notes);
    EXPECT_FALSE(task->value(QStringLiteral("notesUID")).isValid());
}

}  // namespace
