/*
 * Edits a task's notes in a text view that draws attached files through TDFileAttachmentObject,
 * marks links with extra selections shortly after each change, and runs spell checking that
 * follows a user default. Pasting and dropping refuse anything that links to the program's own
 * tasks, turn local files into attachments, and move notes between editors in their own mime type,
 * with attachments carried as file URLs. The mouse and key handlers open clicked links, show
 * attachment and spelling menus, preview an attachment on Space, and pass Up, Down or Backspace at
 * the edges of the text to the leaving handler. Losing the focus collapses the selection, forgets
 * the undo steps and emits editingFinished.
 */
#include "taskviews/gui/notes_editor.h"

#include "foundation/alert.h"
#include "foundation/attributed_string_additions.h"
#include "foundation/constants.h"
#include "foundation/file_attachment.h"
#include "model/task_notes.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/workspace.h"
#include "taskviews/file_attachment_actions.h"
#include "taskviews/gui/file_attachment_object.h"
#include "taskviews/gui/notes_spelling_highlighter.h"
#include "taskviews/pasteboard_types.h"
#include "taskviews/spelling_service.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>

// The mime type under which notes copied from this editor carry their HTML for another notes
// editor to read.
const QString TDNotesTextView::NotesMimeType = QStringLiteral("application/x-ordello-notes");

namespace {

// Shows an alert as a warning box over the editor's window, with messageText as both title and
// text, and returns 0 whatever is pressed.
class MessageBoxPrompter final : public TDAlertPrompter {
public:
    explicit MessageBoxPrompter(QWidget* parent) : m_parent(parent) {}
    int runModal(const TDAlert& alert) override {
        QMessageBox box(QMessageBox::Warning, alert.messageText, alert.messageText, QMessageBox::Ok,
                        m_parent ? m_parent->window() : nullptr);
        box.setInformativeText(alert.informativeText);
        box.exec();
        return 0;
    }

private:
    QWidget* m_parent;
};

// Links to the program's own tasks would be dead in notes: such drags are refused.
bool carriesTaskLinks(const QMimeData* source) {
    // Either of the program's own task formats, or any URL with the program's own scheme, makes
    // the whole drag or paste count as carrying task links.
    if (source->hasFormat(TDPasteboardTypes::TaskMOIDs) || source->hasFormat(TDPasteboardTypes::TaskPlist))
        return true;
    const QList<QUrl> urls = source->urls();
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl& url) { return url.scheme() == QLatin1String("ordello"); });
}

bool isTaskLink(const QString& href) {
    return QUrl(href).scheme() == QLatin1String("ordello");
}

// Rich text dragged in (from a mail, a web page, a copy of tasks) may link to tasks too.
bool richTextCarriesTaskLinks(const QMimeData* source) {
    // The HTML is parsed into a throwaway document and every anchor is checked; RTF is read as
    // Latin-1 bytes and matched against a HYPERLINK field whose target, after an optional quote,
    // starts with the program's scheme.
    if (source->hasHtml()) {
        QTextDocument html;
        html.setHtml(source->html());
        for (QTextBlock block = html.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor() && isTaskLink(format.anchorHref())) return true;
            }
    }
    static const QRegularExpression rtfTaskLink(QStringLiteral(R"(HYPERLINK\s+"?\s*ordello:)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QString& type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
        const QByteArray rtf = source->data(type);
        if (!rtf.isEmpty() && rtfTaskLink.match(QString::fromLatin1(rtf)).hasMatch()) return true;
    }
    return false;
}

QStringList localFiles(const QMimeData* source) {
    // All or nothing: one URL that is not a local file makes the list empty, so a mixed drop is
    // not taken as files.
    if (!source->hasUrls()) return {};
    QStringList paths;
    for (const QUrl& url : source->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

// The characters of the range that are file attachments, in order.
QList<QTextCharFormat> attachmentsInRange(const QTextDocument& text, int start, int end) {
    QList<QTextCharFormat> attachments;
    for (QTextBlock block = text.findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments ending at or before the start are skipped, and the first one beginning at
            // or past the end stops this block.
            if (!fragment.isValid() || fragment.position() + fragment.length() <= start) continue;
            if (fragment.position() >= end) break;
            if (fragment.charFormat().objectType() == QTextFormat::NoObject) continue;
            // One entry per object character the range covers: a fragment from 10 to 13 with the
            // range 11 to 20 gives a count of 2. Object characters that are not file attachments
            // are logged once each and left out.
            const int count =
                std::min(end, fragment.position() + fragment.length()) - std::max(start, fragment.position());
            for (int i = 0; i < count; ++i) {
                if (isFileAttachment(fragment.charFormat()))
                    attachments << fragment.charFormat();
                else
                    logWithLevel(TDLogWarning, "WARNING",
                                 "Found a text attachment with a cell that is is not our own custom class");
            }
        }
    }
    return attachments;
}

const QString kCheckSpellingKey = QStringLiteral("checkSpellingContinuously");
const QString kCheckGrammarKey = QStringLiteral("checkGrammar");
// Most suggestions offered in the spelling menu.
constexpr qsizetype kMostSuggestionsShown = 8;

}  // namespace

TDNotesTextView::TDNotesTextView(QWidget* parent)
    : QTextEdit(parent), m_attachments(new TDFileAttachmentObject(this)), m_linkMarking(new QTimer(this)) {
    // A zero-interval single-shot timer folds all the text changes of one event loop pass into a
    // single marking of links.
    m_linkMarking->setSingleShot(true);
    m_linkMarking->setInterval(0);
    connect(m_linkMarking, &QTimer::timeout, this, &TDNotesTextView::p_showLinks);
    // Attachment characters in the document draw through this handler; without it they have no
    // size or picture.
    document()->documentLayout()->registerHandler(TDFileAttachmentObjectType, m_attachments);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    viewport()->setMouseTracking(true);
    if (const std::optional<QFont>& font = TDConstants::shared().TDTaskNoteFont) setFont(*font);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
    setPalette(colors);
    // Each change restarts the timer, so the links are marked once the edits of that pass are
    // over.
    connect(this, &QTextEdit::textChanged, m_linkMarking, qOverload<>(&QTimer::start));
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == kCheckSpellingKey) p_followSpellingSetting();
            });
    p_followSpellingSetting();
}

void TDNotesTextView::setSpellingService(TDSpellingService* service) {
    m_spellingService = service;
    // The old highlighter is dropped so the next one is made with the new service.
    delete std::exchange(m_spelling, nullptr);
    p_followSpellingSetting();
}

// The dictionary and its thread are made only once someone wants the marks.
void TDNotesTextView::p_followSpellingSetting() {
    const bool enabled = platform::UserDefaults::standard().boolean(kCheckSpellingKey);
    // The highlighter is made on the first time the setting is on and is afterwards only enabled
    // or disabled, never deleted here.
    if (!m_spelling && enabled)
        m_spelling = new TDNotesSpellingHighlighter(
            document(), m_spellingService ? m_spellingService : TDSpellingService::shared());
    if (m_spelling) m_spelling->setEnabled(enabled);
}

bool TDNotesTextView::isContinuousSpellCheckingEnabled() const {
    return m_spelling && m_spelling->isEnabled();
}

void TDNotesTextView::toggleContinuousSpellChecking() {
    // The new value is the opposite of what the highlighter does now, not of the stored default;
    // grammar, which has no highlighter, toggles the default itself.
    platform::UserDefaults::standard().setValue(kCheckSpellingKey, !isContinuousSpellCheckingEnabled());
}

bool TDNotesTextView::isGrammarCheckingEnabled() {
    return platform::UserDefaults::standard().boolean(kCheckGrammarKey);
}

void TDNotesTextView::toggleGrammarChecking() {
    platform::UserDefaults::standard().setValue(kCheckGrammarKey, !isGrammarCheckingEnabled());
}

QMenu* TDNotesTextView::spellingMenuAt(int position, QWidget* parent) {
    // Null when there is no highlighter or no misspelt word at the position, so the caller falls
    // back to the standard menu.
    const std::optional<TDRange> misspelt = m_spelling ? m_spelling->misspeltWordAt(position) : std::nullopt;
    if (!misspelt) return nullptr;
    QTextCursor word(document());
    word.setPosition(int(misspelt->location));
    word.setPosition(int(misspelt->end()), QTextCursor::KeepAnchor);
    const QString text = word.selectedText();
    TDSpellingService* service = m_spelling->service();
    auto* menu = new QMenu(parent);
    // The suggestions are cut to the first eight.
    const QStringList suggestions = service->suggestions(text).mid(0, kMostSuggestionsShown);
    if (suggestions.isEmpty()) menu->addAction(tr("No Guesses Found"))->setEnabled(false);
    for (const QString& suggestion : suggestions)
        menu->addAction(suggestion, this, [this, word, suggestion]() mutable {
            // One typing step that the editor's own undo takes back.
            word.insertText(suggestion);
            setTextCursor(word);
        });
    menu->addSeparator();
    menu->addAction(tr("Ignore Spelling"), service, [service, text] { service->ignore(text); });
    menu->addAction(tr("Learn Spelling"), service, [service, text] { service->learn(text); });
    return menu;
}

// Extra selections only colour and underline the links on screen; the document's own formats stay
// as they are, so nothing of this is stored with the notes.
void TDNotesTextView::p_showLinks() {
    QList<ExtraSelection> links;
    for (const TDLinkRange& link : linkRanges(*document())) {
        ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(int(link.range.location));
        selection.cursor.setPosition(int(link.range.end()), QTextCursor::KeepAnchor);
        selection.format.setForeground(palette().color(QPalette::Link));
        selection.format.setFontUnderline(true);
        links << selection;
    }
    setExtraSelections(links);
}

TDNotesTextView::~TDNotesTextView() = default;

platform::Workspace* TDNotesTextView::p_workspace() const {
    return m_workspace ? m_workspace : platform::Workspace::shared();
}

void TDNotesTextView::setAttributedString(const QTextDocument* text) {
    // The document is emptied and the notes copied in as a fragment; the cleared undo stacks keep
    // the load itself from being undone, and the caret starts at the top.
    document()->clear();
    if (text && !text->isEmpty()) QTextCursor(document()).insertFragment(QTextDocumentFragment(text));
    document()->clearUndoRedoStacks();
    moveCursor(QTextCursor::Start);
}

std::unique_ptr<QTextDocument> TDNotesTextView::attributedString() const {
    auto text = std::make_unique<QTextDocument>();
    // An empty editor gives an empty document rather than null.
    if (!document()->isEmpty()) QTextCursor(text.get()).insertFragment(QTextDocumentFragment(document()));
    return text;
}

void TDNotesTextView::insertFiles(const QStringList& paths) {
    QTextCursor cursor = textCursor();
    // One edit block makes the whole insertion a single undo step; paths without a file are logged
    // and skipped, and the caret ends after the last attachment.
    cursor.beginEditBlock();
    for (const QString& path : paths) {
        const std::optional<BDAlias> alias = BDAlias::fromPath(path);
        if (!alias) {
            logWithLevel(TDLogWarning, "WARNING", "Cannot attach '%@': there is no such file.", path);
            continue;
        }
        insertFileAttachment(cursor, *alias);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}

QStringList TDNotesTextView::pathsFromAttachmentsInSelection() const {
    const QTextCursor cursor = textCursor();
    QStringList paths;
    // Paths come in document order; attachments whose alias gives no path are left out.
    for (const QTextCharFormat& format :
         attachmentsInRange(*document(), cursor.selectionStart(), cursor.selectionEnd())) {
        const std::optional<BDAlias> alias = fileAttachmentAlias(format);
        const QString path = alias ? alias->fullPath() : QString();
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

std::optional<BDAlias> TDNotesTextView::attachmentAt(const QPoint& point) const {
    const QPointF documentPoint =
        point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The hit test gives -1 away from any character; a hit counts only when the character there is
    // an object replacement character, and fileAttachmentAlias decides whether it is an
    // attachment.
    const int position = document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0) return std::nullopt;
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    if (cursor.selectedText() != QString(QChar::ObjectReplacementCharacter)) return std::nullopt;
    return fileAttachmentAlias(cursor.charFormat());
}

std::unique_ptr<TDFileAttachmentActions> TDNotesTextView::attachmentActions(const BDAlias& alias) const {
    // Without a prompter from outside, a message box prompter is made once and kept by the editor;
    // the const_cast lets this const method create it.
    TDAlertPrompter* prompter = m_prompter;
    if (!prompter) {
        auto* self = const_cast<TDNotesTextView*>(this);
        if (!self->m_messageBoxPrompter)
            self->m_messageBoxPrompter = std::make_unique<MessageBoxPrompter>(self);
        prompter = self->m_messageBoxPrompter.get();
    }
    return std::make_unique<TDFileAttachmentActions>(alias, p_workspace(), prompter);
}

// Pasting and dropping

bool TDNotesTextView::canInsertFromMimeData(const QMimeData* source) const {
    // Task links refuse the data before anything else; otherwise notes, local files, HTML or text
    // can be inserted.
    if (carriesTaskLinks(source)) return false;
    return source->hasFormat(NotesMimeType) || !localFiles(source).isEmpty() || source->hasHtml() ||
           source->hasText();
}

void TDNotesTextView::insertFromMimeData(const QMimeData* source) {
    if (carriesTaskLinks(source)) return;
    // Preference order: this editor's own notes, then local files, then HTML, then plain text.
    if (source->hasFormat(NotesMimeType)) {
        const std::unique_ptr<QTextDocument> stored =
            textOfHTML(QString::fromUtf8(source->data(NotesMimeType)));
        // Attachments were written as file URLs when copied and are turned back into attachments
        // here.
        p_insertText(*TDTaskNotes::convertFileURLsToAttachmentsInAttributedString(*stored));
        return;
    }
    if (const QStringList files = localFiles(source); !files.isEmpty()) {
        insertFiles(files);
        return;
    }
    QTextDocument text;
    if (source->hasHtml())
        text.setHtml(source->html());
    else if (source->hasText())
        text.setPlainText(source->text());
    else
        return;
    // Web addresses in pasted text become links before insertion.
    p_insertText(*linkifiedString(text));
}

void TDNotesTextView::p_insertText(const QTextDocument& text) {
    QTextCursor cursor = textCursor();
    cursor.insertFragment(QTextDocumentFragment(&text));
    setTextCursor(cursor);
}

QMimeData* TDNotesTextView::createMimeDataFromSelection() const {
    // QTextEdit's own formats stay, so other programs still get text; the selection is added in
    // the notes type with attachments turned into file URLs.
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return data;
    QTextDocument selection;
    QTextCursor(&selection).insertFragment(cursor.selection());
    data->setData(NotesMimeType,
                  TDTaskNotes::convertAttachmentsToFileURLsInAttributedString(selection)->toHtml().toUtf8());
    // Other programs take the attached files themselves.
    QList<QUrl> files;
    for (const QString& path : pathsFromAttachmentsInSelection()) files << QUrl::fromLocalFile(path);
    if (!files.isEmpty()) data->setUrls(files);
    return data;
}

void TDNotesTextView::dragEnterEvent(QDragEnterEvent* event) {
    // Read once per drag: rich text can be long.
    m_dragCarriesTaskLinks =
        carriesTaskLinks(event->mimeData()) || richTextCarriesTaskLinks(event->mimeData());
    if (m_dragCarriesTaskLinks) return event->ignore();
    QTextEdit::dragEnterEvent(event);
    // Local files are offered as a link so the drop inserts attachments that refer to the files,
    // not copies of them.
    if (!localFiles(event->mimeData()).isEmpty() && (event->possibleActions() & Qt::LinkAction)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    }
}

void TDNotesTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (m_dragCarriesTaskLinks) return event->ignore();
    QTextEdit::dragMoveEvent(event);
    if (!localFiles(event->mimeData()).isEmpty() && (event->possibleActions() & Qt::LinkAction)) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    }
}

// Mouse

void TDNotesTextView::contextMenuEvent(QContextMenuEvent* event) {
    // The attachment menu comes first, then a spelling menu with the standard actions appended,
    // then the standard menu alone.
    if (!document()->isEmpty()) {
        if (const std::optional<BDAlias> alias = attachmentAt(event->pos())) {
            QMenu* menu = TDFileAttachmentObject::menuForAttachment(attachmentActions(*alias), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(event->globalPos());
            return;
        }
    }
    if (QMenu* spelling = spellingMenuAt(cursorForPosition(event->pos()).position(), this)) {
        spelling->addSeparator();
        QMenu* standard = createStandardContextMenu(event->pos());
        for (QAction* action : standard->actions()) {
            // The actions are given to the spelling menu before the standard menu is deleted,
            // which would otherwise delete them with it.
            action->setParent(spelling);
            spelling->addAction(action);
        }
        delete standard;
        spelling->setAttribute(Qt::WA_DeleteOnClose);
        spelling->popup(event->globalPos());
        return;
    }
    QTextEdit::contextMenuEvent(event);
}

bool TDNotesTextView::previewSelectedAttachment() {
    const QTextCursor selection = textCursor();
    // Exactly one selected character, and it must be one attachment with an alias, or Space types
    // as usual.
    if (selection.selectionEnd() - selection.selectionStart() != 1) return false;
    const QList<QTextCharFormat> attachments =
        attachmentsInRange(*document(), selection.selectionStart(), selection.selectionEnd());
    if (attachments.size() != 1) return false;
    const std::optional<BDAlias> alias = fileAttachmentAlias(attachments.first());
    if (!alias) return false;
    TDFileAttachmentObject::showPreviewOfAttachment(attachmentActions(*alias), this);
    return true;
}

void TDNotesTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (const std::optional<BDAlias> alias = attachmentAt(event->position().toPoint())) {
            attachmentActions(*alias)->open();
            return;
        }
    QTextEdit::mouseDoubleClickEvent(event);
}

void TDNotesTextView::mousePressEvent(QMouseEvent* event) {
    // The link under a left press is kept so the release can tell a click on it from a drag.
    m_pressedLink = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void TDNotesTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // Taking the link also clears it for the next press.
    const QString link = std::exchange(m_pressedLink, QString());
    // A click on a link opens it; a drag across it selects.
    if (link.isEmpty() || textCursor().hasSelection() || anchorAt(event->position().toPoint()) != link)
        return;
    // A link opener set from outside takes the link in place of the workspace.
    if (m_linkOpening) {
        m_linkOpening(link);
        return;
    }
    if (platform::Workspace* workspace = p_workspace()) workspace->openURL(QUrl(link));
}

void TDNotesTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    const bool overLink = !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TDNotesTextView::keyPressEvent(QKeyEvent* event) {
    // Esc ends editing: the view the editor stands in takes the keyboard back.
    if (event->key() == Qt::Key_Escape && parentWidget()) {
        parentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Space on one selected attachment looks at the file instead of typing over it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && previewSelectedAttachment())
        return event->accept();
    // Only presses without modifiers other than the keypad one are offered; the handler tells
    // whether it took the command, and if not the key goes on to the editor.
    if (m_leavingHandler && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QTextCursor caret = textCursor();
        std::optional<TDEditorCommand> leaving;
        if (event->key() == Qt::Key_Up && TDIsCaretOnFirstLine(*this)) leaving = TDEditorCommand::MoveUp;
        if (event->key() == Qt::Key_Down && TDIsCaretOnLastLine(*this)) leaving = TDEditorCommand::MoveDown;
        if (event->key() == Qt::Key_Backspace && !caret.hasSelection() && caret.position() == 0)
            leaving = TDEditorCommand::DeleteBackward;
        if (leaving && m_leavingHandler(*leaving)) return event->accept();
    }
    // Only printable typing ends a link at the caret; arrows and other keys with no text leave it
    // alone.
    if (!event->text().isEmpty() && event->text().front().isPrint()) p_endLinkAtCaret();
    QTextEdit::keyPressEvent(event);
}

void TDNotesTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Committed input method text ends a link just as typing does.
    if (!event->commitString().isEmpty()) p_endLinkAtCaret();
    QTextEdit::inputMethodEvent(event);
}

// New text takes the format of the character before it: right after a link it would lengthen the link
// (an address followed by a sentence would link the sentence). There the link ends; within a link's
// words typing still changes them.
void TDNotesTextView::p_endLinkAtCaret() {
    const QTextCursor caret = textCursor();
    // With a selection the typed text replaces it, and at a block's start there is no character
    // before the caret to follow.
    if (caret.hasSelection() || caret.atBlockStart()) return;
    const QTextCharFormat before = caret.charFormat();
    if (!before.isAnchor()) return;
    if (!caret.atBlockEnd()) {
        QTextCursor next = caret;
        next.movePosition(QTextCursor::NextCharacter);
        const QTextCharFormat after = next.charFormat();
        // When the next character links to the same address the caret is inside the link and
        // typing keeps it; after "see example.org" followed by a space the space comes out plain.
        if (after.isAnchor() && after.anchorHref() == before.anchorHref()) return;
    }
    QTextCharFormat plain = before;
    plain.setAnchor(false);
    plain.clearProperty(QTextFormat::AnchorHref);
    plain.clearProperty(QTextFormat::AnchorName);
    setCurrentCharFormat(plain);
}

// Losing the focus ends editing: the caret goes to the selection's start and the typing undo is forgotten.
void TDNotesTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu of the editor's own (the attachment menu, the context menu) does not end editing, nor does
    // another window or program taking the keyboard for a while.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    // The caret collapses to the selection's start before the undo steps are forgotten.
    QTextCursor cursor = textCursor();
    cursor.setPosition(cursor.selectionStart());
    setTextCursor(cursor);
    document()->clearUndoRedoStacks();
    // The signal tells whether a mouse click took the focus away.
    Q_EMIT editingFinished(event->reason() == Qt::MouseFocusReason);
}
