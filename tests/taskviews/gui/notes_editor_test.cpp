// The notes editor: files pasted in as attachments that follow the file, links, the clipboard between
// editors, and editing a note in the outline without disturbing the library's undo.
#include "taskviews/gui/notes_editor.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/file_attachment.h"
#include "model/task_notes.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/file_attachment_actions.h"
#include "taskviews/gui/attachment_preview_window.h"
#include "taskviews/gui/file_attachment_object.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_tree_model.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/recording_workspace.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

using taskviewstest::TasksControllerTest;
using testsupport::RecordingWorkspace;

// The aliases of the attachments in the text, in order.
QList<BDAlias> attachedFiles(const QTextDocument& text) {
    // Walks every fragment of every block. Each character whose format carries an alias adds one
    // entry, so two adjacent attachments in one fragment give two aliases, in document order.
    QList<BDAlias> aliases;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const auto alias = fileAttachmentAlias(it.fragment().charFormat()))
                for (int i = 0; i < it.fragment().length(); ++i) aliases << *alias;
    return aliases;
}

// Flattens the menu for comparison. Separators are skipped, disabled items get " (disabled)", and
// one level of submenu items follows its parent, indented by two spaces.
QStringList menuItems(QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        items << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        if (QMenu* submenu = action->menu())
            for (QAction* sub : submenu->actions())
                if (!sub->isSeparator()) items << QStringLiteral("  ") + sub->text();
    }
    return items;
}

class NotesEditorTest : public TasksControllerTest {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        editor = std::make_unique<TDNotesTextView>();
        editor->setWorkspace(&workspace);
        editor->setAlertPrompter(&prompter);
        editor->resize(400, 200);
        editor->show();
        // Index 0 is the viewer and index 1 the editor; OpenWithUsesTheApplicationChosen picks
        // index 1.
        workspace.applications = {
            {QStringLiteral("viewer.desktop"),
             QStringLiteral("Viewer"),
             {},
             QStringLiteral("/apps/viewer.desktop")},
            {QStringLiteral("editor.desktop"),
             QStringLiteral("Editor"),
             {},
             QStringLiteral("/apps/editor.desktop")},
        };
        // Documents is a folder in the temporary path. Tests list it to show that attaching never
        // copies a file into it.
        documents = QDir(tempPath()).filePath(QStringLiteral("Documents"));
        QDir().mkpath(documents);
    }

    void TearDown() override {
        editor.reset();
        TasksControllerTest::TearDown();
    }

    QString makeFile(const QString& name, const QByteArray& contents = "budget") {
        const QString path = QDir(documents).filePath(name);
        QFile file(path);
        // A failed open marks the test as failed, but the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    void paste(QMimeData* data) {
        // QClipboard takes ownership of the mime data, so callers pass an object made with new and
        // never delete it.
        QApplication::clipboard()->setMimeData(data);
        editor->paste();
    }

    void pasteFiles(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        // One file URL per path, in the given order; the editor inserts the attachments in that
        // order.
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        paste(data);
    }

    // Saves the library, closes it and opens it again; the task of the uid, found again.
    TDTask* saveAndReopen(const QString& taskUID) {
        EXPECT_TRUE(manager->saveLibraryWithoutSyncing());
        // The controller is dropped before the library closes, and a new one is built on the
        // reloaded library. The caller then uses only the returned task, found by uid, which is
        // nullptr if the uid is gone.
        controller.reset();
        EXPECT_TRUE(manager->close().ok());
        auto loaded = manager->loadLibrary();
        EXPECT_TRUE(loaded.ok());
        controller = std::make_unique<TDTasksController>(*manager);
        return library()->taskWithUID(taskUID);
    }

    // Where the first character, an attachment, is drawn.
    QPoint firstCharacterPoint() const {
        QTextCursor start(editor->document());
        const QRect caret = editor->cursorRect(start);
        // 12 pixels right of and below the caret at position 0 lands inside the attachment drawn
        // there.
        return QPoint(caret.left() + 12, caret.top() + 12);
    }

    RecordingWorkspace workspace;
    testsupport::ScriptedAlertPrompter prompter;
    std::unique_ptr<TDNotesTextView> editor;
    QString documents;
};

TEST_F(NotesEditorTest, PastedFileIsAnAttachmentThatSurvivesReopeningAndOpensTheFile) {
    const QString budget = makeFile(QStringLiteral("budget.ods"));
    TDTask* task = addTask(library()->inboxGroup(), QStringLiteral("Plan the year"));
    // "See " is four characters, so the pasted attachment sits at position 4.
    editor->insertPlainText(QStringLiteral("See "));
    pasteFiles({budget});
    task->setAttributedNotes(editor->attributedString().get());
    processChanges();

    TDTask* reopened = saveAndReopen(task->uid());
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->attributedNotes());
    const QList<BDAlias> files = attachedFiles(*reopened->attributedNotes());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].fullPath(), budget);
    // Never a copy: the one file in the folder is the user's own.
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList{QStringLiteral("budget.ods")});

    editor->setAttributedString(reopened->attributedNotes().get());
    editor->selectAll();
    EXPECT_EQ(editor->pathsFromAttachmentsInSelection(), QStringList{budget});
    // A double click on the attachment opens the file.
    QTextCursor atFile(editor->document());
    atFile.setPosition(4);
    const QRect caret = editor->cursorRect(atFile);
    // 16 pixels into the caret rectangle at position 4 lands on the attachment's picture, not on
    // the gap before it.
    const QPoint onFile(caret.left() + 16, caret.top() + 16);
    ASSERT_TRUE(editor->attachmentAt(onFile)) << "no attachment drawn at the file's place";
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, onFile);
    // The double click opens the attached file through the workspace, by its file URL.
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl::fromLocalFile(budget)});
}

TEST_F(NotesEditorTest, AMovedFileIsFollowedAndADeletedOneKeepsItsNameWithItsItemsDisabled) {
    const QString report = makeFile(QStringLiteral("report.txt"));
    pasteFiles({report});
    const QList<BDAlias> attached = attachedFiles(*editor->document());
    ASSERT_EQ(attached.size(), 1);
    const BDAlias alias = attached.first();

    const QString renamed = QDir(documents).filePath(QStringLiteral("report-final.txt"));
    // The file is renamed after it is attached. The alias taken before the rename must still
    // resolve to the new path.
    ASSERT_TRUE(QFile::rename(report, renamed));
    TDFileAttachmentActions moved(alias, &workspace, &prompter);
    EXPECT_EQ(moved.path(), renamed);
    EXPECT_EQ(moved.title(), QStringLiteral("report-final.txt"));
    moved.open();
    moved.showInFileManager();
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl::fromLocalFile(renamed)});
    EXPECT_EQ(workspace.shown, QStringList{renamed});
    std::unique_ptr<QMenu> menu(TDFileAttachmentObject::menuForAttachment(
        std::make_unique<TDFileAttachmentActions>(alias, &workspace, &prompter), nullptr));
    // For a file that exists, the menu offers Open, Open With listing both workspace applications
    // and "Other…", Preview, and Show in File Manager.
    EXPECT_EQ(menuItems(*menu),
              (QStringList{QStringLiteral("Open"), QStringLiteral("Open With"), QStringLiteral("  Viewer"),
                           QStringLiteral("  Editor"), QStringLiteral("  Other…"), QStringLiteral("Preview"),
                           QStringLiteral("Show in File Manager")}));

    ASSERT_TRUE(QFile::remove(renamed));
    // Once the file is gone, the actions report it as unavailable and fall back to the name
    // recorded in the alias.
    TDFileAttachmentActions deleted(alias, &workspace, &prompter);
    EXPECT_FALSE(deleted.isAvailable());
    EXPECT_EQ(deleted.title(), QStringLiteral("report.txt")) << "the last name the alias recorded";
    std::unique_ptr<QMenu> missingMenu(TDFileAttachmentObject::menuForAttachment(
        std::make_unique<TDFileAttachmentActions>(alias, &workspace, &prompter), nullptr));
    // The missing file's menu has no Open With, and its Open and Show items are disabled; Preview
    // stays.
    EXPECT_EQ(menuItems(*missingMenu),
              (QStringList{QStringLiteral("Open (disabled)"), QStringLiteral("Preview"),
                           QStringLiteral("Show in File Manager (disabled)")}));
    deleted.open();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown[0].messageText, QStringLiteral("Cannot open file"));
    // The count is still 1, from the open before the removal: the missing file only brings the
    // alert.
    EXPECT_EQ(workspace.opened.size(), 1) << "nothing more was opened";
    // A double click on it says the same.
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, firstCharacterPoint());
    EXPECT_EQ(prompter.shown.size(), 2);
}

TEST_F(NotesEditorTest, SpaceOnASelectedAttachmentPreviewsTheFileWhereItIsNow) {
    const QString plan = makeFile(QStringLiteral("plan.txt"));
    editor->insertPlainText(QStringLiteral("See "));
    pasteFiles({plan});
    const QString moved = QDir(documents).filePath(QStringLiteral("plan (final).txt"));
    ASSERT_TRUE(QFile::rename(plan, moved));
    const QString before = editor->document()->toPlainText();

    // With only the caret, Space types.
    QTextCursor caret(editor->document());
    caret.setPosition(4);
    editor->setTextCursor(caret);
    // With no selection, Space is typed: a second space lands before the attachment, "See  "
    // followed by the object character.
    QTest::keyClick(editor.get(), Qt::Key_Space);
    EXPECT_EQ(editor->document()->toPlainText(), QStringLiteral("See  \uFFFC"));
    editor->document()->undo();
    QTextCursor selected(editor->document());
    selected.setPosition(4);
    // The selection from 4 to 5 covers exactly the attachment's one character.
    selected.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(selected);
    QTest::keyClick(editor.get(), Qt::Key_Space);

    // Space over a selected attachment previews the file and leaves the text unchanged.
    EXPECT_EQ(editor->document()->toPlainText(), before);
    auto* preview = editor->findChild<TDAttachmentPreviewWindow*>();
    ASSERT_NE(preview, nullptr) << "the preview is the editor's window's own";
    EXPECT_TRUE(preview->isVisible());
    // The preview shows the file at its renamed path, found through the alias.
    EXPECT_EQ(preview->preview().path, moved);
    EXPECT_EQ(preview->preview().kind, TDAttachmentPreviewKind::Text);
    EXPECT_TRUE(workspace.opened.isEmpty());
    preview->close();
}

TEST_F(NotesEditorTest, OpenWithUsesTheApplicationChosen) {
    const QString photo = makeFile(QStringLiteral("photo.png"));
    TDFileAttachmentActions actions(*BDAlias::fromPath(photo), &workspace, &prompter);
    // openWith passes the desktop entry of the chosen application, here editor.desktop.
    EXPECT_TRUE(actions.openWith(workspace.applications[1]));
    // "Other…" takes the desktop entry picked, not an application found by its name.
    EXPECT_TRUE(actions.openWithApplicationAtPath(QStringLiteral("/apps/viewer.desktop")));
    // A path that matches no known application fails and records nothing, so only two openings
    // appear below.
    EXPECT_FALSE(actions.openWithApplicationAtPath(QStringLiteral("/apps/unknown.desktop")));
    EXPECT_EQ(workspace.openedWith, (QStringList{photo + QStringLiteral(" with editor.desktop"),
                                                 photo + QStringLiteral(" with viewer.desktop")}));
}

TEST_F(NotesEditorTest, FilesDroppedTogetherStandSideBySideInTheirOrder) {
    const QStringList files{makeFile(QStringLiteral("a.txt")), makeFile(QStringLiteral("b.txt")),
                            makeFile(QStringLiteral("c.txt"))};
    pasteFiles(files);
    // Three files give three object replacement characters in a row, with no separators between
    // them.
    EXPECT_EQ(editor->toPlainText(), QString(3, QChar::ObjectReplacementCharacter));
    editor->selectAll();
    EXPECT_EQ(editor->pathsFromAttachmentsInSelection(), files);
}

TEST_F(NotesEditorTest, CopiedAttachmentsPasteIntoAnotherNoteAsLinksToTheSameFile) {
    const QString plan = makeFile(QStringLiteral("plan.pdf"));
    editor->insertPlainText(QStringLiteral("Read "));
    pasteFiles({plan});
    editor->selectAll();
    editor->copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // Copying puts the attached file's URL on the clipboard.
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(plan)});

    TDNotesTextView other;
    other.paste();
    // The other editor gets the text and a link to the same file; the entry list below shows that
    // no copy was made.
    EXPECT_EQ(other.toPlainText(), QStringLiteral("Read ") + QChar(QChar::ObjectReplacementCharacter));
    other.selectAll();
    EXPECT_EQ(other.pathsFromAttachmentsInSelection(), QStringList{plan});
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), QStringList{QStringLiteral("plan.pdf")});
}

TEST_F(NotesEditorTest, PastedTextGetsItsLinksAndTaskLinksAreRefused) {
    auto* text = new QMimeData;
    text->setText(QStringLiteral("Mail message:%3cid@host%3e and https://example.com/x"));
    paste(text);
    // The pasted text shows the percent escapes decoded, while the link recognised in it keeps its
    // URL percent-encoded.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Mail message:<id@host> and https://example.com/x"));
    QStringList links;
    for (const TDLinkRange& link : linkRanges(*editor->document())) links << link.url.toString();
    EXPECT_EQ(links, (QStringList{QStringLiteral("message:%3Cid@host%3E"),
                                  QStringLiteral("https://example.com/x")}));

    QMimeData taskLink;
    taskLink.setUrls({QUrl(QStringLiteral("ordello:///0123456789ABCDEF"))});
    QMimeData rich;
    rich.setHtml(QStringLiteral("<b>bold</b>"));
    QMimeData webLink;
    webLink.setHtml(QStringLiteral("See <a href=\"https://example.com\">the shop</a>"));
    // Rich text holding a link to a task, as a mail or a copy of tasks brings it.
    QMimeData htmlTaskLink;
    htmlTaskLink.setHtml(QStringLiteral("Before <a href=\"ordello:///0123456789ABCDEF\">Buy milk</a>"));
    QMimeData rtfTaskLink;
    rtfTaskLink.setText(QStringLiteral("Buy milk"));
    rtfTaskLink.setData(QStringLiteral("text/rtf"),
                        "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"ordello:///0123456789ABCDEF\"}}"
                        "{\\fldrslt Buy milk}}}");
    QMimeData rtfWebLink;
    rtfWebLink.setText(QStringLiteral("the shop"));
    rtfWebLink.setData(QStringLiteral("text/rtf"),
                       "{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"https://example.com\"}}"
                       "{\\fldrslt the shop}}}");
    struct Case {
        const QMimeData* data;
        bool accepted;
    } cases[] = {{&taskLink, false},     {&rich, true},         {text, true},       {&webLink, true},
                 {&htmlTaskLink, false}, {&rtfTaskLink, false}, {&rtfWebLink, true}};
    for (const Case& c : cases) {
        // Both the enter and the move event are checked, so each must accept or refuse on its own.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, c.data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.data->formats().join(u' ').toStdString();
        QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::LinkAction, c.data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted) << c.data->formats().join(u' ').toStdString();
        // A leave after each case ends the drag, so the next case's enter starts afresh.
        QDragLeaveEvent leave;
        QApplication::sendEvent(editor->viewport(), &leave);
    }
}

TEST_F(NotesEditorTest, ALinkIsOpenedByAClick) {
    editor->setAttributedString(linkifiedString(QTextDocument(QStringLiteral("https://example.com"))).get());
    QTextCursor inside(editor->document());
    // Position 4 lies inside the linkified web address, so a single click there opens it.
    inside.setPosition(4);
    const QPoint onLink = editor->cursorRect(inside).center();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
}

TEST_F(NotesEditorTest, NotesWithLinksRoundTripThroughTheLibraryAsHTML) {
    TDTask* task = addTask(library()->inboxGroup(), QStringLiteral("Links"));
    QTextDocument typed;
    QTextCursor cursor(&typed);
    cursor.insertText(QStringLiteral("Docs at https://example.com/docs, "));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("urgent"), bold);
    editor->setAttributedString(linkifiedString(typed).get());
    task->setAttributedNotes(editor->attributedString().get());
    processChanges();
    // Bold text makes the note rich, so the task stores it as HTML data and not only as plain
    // text.
    EXPECT_FALSE(task->notesWebArchiveData().isEmpty()) << "bold text is rich and stored as HTML";

    TDTask* reopened = saveAndReopen(task->uid());
    ASSERT_NE(reopened, nullptr);
    const std::shared_ptr<const QTextDocument> notes = reopened->attributedNotes();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->toPlainText(), typed.toPlainText());
    const QList<TDLinkRange> links = linkRanges(*notes);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].url, QUrl(QStringLiteral("https://example.com/docs")));
    // The reloaded note is still rich, and its HTML keeps the link's href.
    EXPECT_TRUE(isRichText(*notes));
    const QString html = HTMLString(*notes);
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.com/docs\""))) << html.toStdString();
    // The HTML holds only the body content, with no document wrapper elements.
    for (const char* element : {"<html", "<head", "<body", "<!DOCTYPE"})
        EXPECT_FALSE(html.contains(QLatin1String(element))) << element;
    // An empty document gives an empty string, not an empty HTML skeleton.
    EXPECT_EQ(HTMLString(QTextDocument()), QString());
}

// Runs the outline on top of the notes fixture: the task "Call the plumber" has a note and "Buy
// stamps" has none.
class OutlineNoteEditingTest : public taskviewstest::OutlineTest<NotesEditorTest> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        errands = newList(QStringLiteral("Errands"));
        first = addTask(errands, QStringLiteral("Call the plumber"));
        first->setNotesString(QStringLiteral("About the tap"));
        second = addTask(errands, QStringLiteral("Buy stamps"));
        processChanges();
        openOutline();
        controller->setGroup(errands);
        view->resize(600, 300);
        view->show();
        settleOutline();
    }

    QModelIndex rowOf(TDTask* task) { return model->indexForItem(TDTaskRowItem::task(task)); }

    // Sends a focus-out event straight to the outline's notes editor. The reason decides the
    // outcome: a Tab reason stores and closes the note, while a mouse reason leaves the row
    // expanded.
    void endEditing(Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(view->notes().editor(), &out);
        processChanges();
    }

    // Undoes every step, newest first, and names them.
    QStringList undoSteps() {
        platform::UndoManager* undo = manager->undoManager();
        QStringList steps;
        while (undo->canUndo()) {
            steps << undo->undoActionName();
            undo->undo();
        }
        return steps;
    }

    TDList* errands = nullptr;
    TDTask* first = nullptr;
    TDTask* second = nullptr;
};

TEST_F(OutlineNoteEditingTest, AChangedNoteIsOneUndoStepAndTheLibrarysHistoryStays) {
    platform::UndoManager* undo = manager->undoManager();
    undo->removeAllActions();
    select({second});
    controller->assignPriority(3);
    processChanges();
    // The processEvents closes the undo group, so the priority change is a step of its own, apart
    // from the later note edit.
    QCoreApplication::processEvents();  // the event's undo group closes
    ASSERT_EQ(undo->undoActionName(), QStringLiteral("Change Priority"));

    view->notes().editNoteInRow(rowOf(first));
    ASSERT_TRUE(view->isEditingNote());
    TDNotesTextView* notes = view->notes().editor();
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("About the tap"));
    notes->moveCursor(QTextCursor::End);
    notes->insertPlainText(QStringLiteral(" and the boiler"));
    // The editor's own typing undo leaves the library alone.
    notes->undo();
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("About the tap"));
    notes->redo();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Priority"));

    endEditing(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isEditingNote());
    EXPECT_EQ(first->notesString(), QStringLiteral("About the tap and the boiler"));
    // Once editing ends, the editor's document has no undo history, so typing undo cannot cross
    // into the stored note.
    EXPECT_FALSE(notes->document()->isUndoAvailable()) << "typing undo is forgotten when editing ends";
    EXPECT_EQ(undoSteps(), (QStringList{QStringLiteral("Edit Note"), QStringLiteral("Change Priority")}));
    // After both steps are undone, the note and the priority are back as they were before the
    // test.
    EXPECT_EQ(first->notesString(), QStringLiteral("About the tap"));
    EXPECT_EQ(second->priority(), 0);
}

TEST_F(OutlineNoteEditingTest, EscEndsEditingAndTheOutlineTakesTheKeyboard) {
    QApplication::setActiveWindow(view.get());
    view->notes().editNoteInRow(rowOf(second));
    ASSERT_TRUE(view->notes().editor()->hasFocus());
    QTest::keyClicks(view->notes().editor(), QStringLiteral("By Friday"));
    // Escape stores the typed note rather than discarding it, ends editing and hands the keyboard
    // to the outline.
    QTest::keyClick(view->notes().editor(), Qt::Key_Escape);
    processChanges();
    EXPECT_FALSE(view->isEditingNote());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(second->notesString(), QStringLiteral("By Friday"));
}

TEST_F(OutlineNoteEditingTest, AnUnchangedNoteRecordsNothingAndAClickAwayKeepsItOpen) {
    manager->undoManager()->removeAllActions();
    view->notes().editNoteInRow(rowOf(first));
    // Focus leaves the unchanged note with a mouse reason: nothing is stored, no undo step
    // appears, and the row stays expanded.
    endEditing(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager->undoManager()->canUndo());
    EXPECT_TRUE(view->notes().isExpanded(first));

    view->notes().editNoteInRow(rowOf(second));
    view->notes().editor()->insertPlainText(QStringLiteral("Second class"));
    // Leaving by Tab after a change stores the note as one "Edit Note" step and collapses the row.
    endEditing(Qt::TabFocusReason);
    EXPECT_EQ(second->notesString(), QStringLiteral("Second class"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Edit Note"));
    EXPECT_FALSE(view->notes().isExpanded(second));
}

}  // namespace

// A note with links shown in place of another one with links, as a card shows the next task: the
// editor's cursors stay whole and typing afterwards reaches the text.
TEST_F(NotesEditorTest, ANoteWithLinksReplacesAnotherWithoutHarmingTheEditor) {
    const QString first = QStringLiteral("Plan at https://example.org/plan\nmail ann@example.org");
    const QString second = QStringLiteral("See www.example.com\nor bob@example.org");
    // Three rounds of six replacements, each pair a note with links, with events processed between
    // them.
    for (int round = 0; round < 3; ++round) {
        editor->setAttributedString(linkifiedString(QTextDocument(first)).get());
        QCoreApplication::processEvents();
        editor->setAttributedString(linkifiedString(QTextDocument(second)).get());
        QCoreApplication::processEvents();
    }
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral(" today"));
    QCoreApplication::processEvents();
    // Typing after the swaps reaches the end of the second text.
    EXPECT_EQ(editor->toPlainText(), second + QStringLiteral(" today"));
    // Two extra selections remain after all the rounds, so none pile up across replacements.
    EXPECT_EQ(editor->extraSelections().size(), 2);
}
