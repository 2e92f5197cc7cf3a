/*
 * Provides the single-paragraph text editors used to edit titles and cells inside the task
 * outline. TDTasksViewTextView maps keys to editor commands, offers each command to its delegate
 * first and swallows the ones that would break the single paragraph. It draws a steady caret of
 * its own, flattens pasted text to one line and tells the delegate about text changes and lost
 * focus. TDTaskTitleTextView adds a tag completion list filled by the delegate, and predicted
 * tokens appended after a pause as formatted text that editedText leaves out. It also deletes a
 * whole token when a deletion key lands on one of its edges. Edits clear the prediction first,
 * restyle through the delegate, then let p_afterTyping choose between completing and scheduling a
 * prediction; m_dontStripPredictedTokens keeps deletePredictedTokens idle while the editor changes
 * its own text.
 */
#include "taskviews/gui/title_editor.h"

#include "controls/gui/pasted_text.h"
#include "controls/gui/transient_window.h"
#include "language/title_parser.h"
#include "platform/base/clock.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/tag_completion_keys.h"
#include "taskviews/task_title_styling.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A prediction shown for less than this is removed together with the character before it.
constexpr qint64 kPredictionGraceMilliseconds = 250;
// Typing after this much quiet starts a new undo step.
constexpr qint64 kUndoBreakMilliseconds = 1000;

// The keypad modifier is ignored, so a key from the numeric keypad still counts as unmodified.
bool isPlainKey(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The caret's line in its block, and the number of lines of the block.
std::pair<int, int> caretLine(const QTextEdit& editor) {
    // Before the block is laid out there are no lines, and {0, 1} makes the caret count as being
    // on both the first and the last line.
    const QTextCursor cursor = editor.textCursor();
    const QTextLayout* layout = cursor.block().layout();
    if (!layout || layout->lineCount() == 0) return {0, 1};
    return {layout->lineForTextPosition(cursor.positionInBlock()).lineNumber(), layout->lineCount()};
}

}  // namespace

// True only when the caret is both in the document's first block and on that block's first line.
bool TDIsCaretOnFirstLine(const QTextEdit& editor) {
    return editor.textCursor().block() == editor.document()->firstBlock() && caretLine(editor).first <= 0;
}

bool TDIsCaretOnLastLine(const QTextEdit& editor) {
    const auto [line, lines] = caretLine(editor);
    return editor.textCursor().block() == editor.document()->lastBlock() && line >= lines - 1;
}

// --- TDTasksViewTextView

TDTasksViewTextView::TDTasksViewTextView(QWidget* parent) : QTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    // Rich text is refused, so pasted and dropped content always arrives as plain text through
    // insertFromMimeData.
    setAcceptRichText(false);
    // Tab must stay inside the editor so that keyPressEvent can turn it into InsertTab for the
    // delegate.
    setTabChangesFocus(false);
    // Without scroll bars, the editor's height has to follow minHeightForContent.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no margin, the document's height is the text's own height, which minHeightForContent
    // reports.
    document()->setDocumentMargin(0);
    setAutoFillBackground(true);
    // The caret is drawn by paintEvent, steadily: a blinking one is easily lost among the rows.
    setCursorWidth(0);
    // The caret is painted by hand, so each caret move must repaint the viewport.
    connect(this, &QTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
    hide();
    // Text changes are reported only while the editor is shown, and never while setEditedText
    // loads text.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (m_delegate && isVisible() && !m_settingText) m_delegate->editorTextDidChange(this);
    });
}

// Keypad modifiers are dropped before matching. Escape maps to a command whatever the modifiers;
// Backtab maps with Shift or alone. Return maps to AddTaskBelow with Ctrl, AddChildTask with Shift
// and InsertNewline with no modifier. Any other key or combination gives nullopt.
std::optional<TDEditorCommand> TDTasksViewTextView::commandForKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Tab:
            if (plain) return TDEditorCommand::InsertTab;
            break;
        case Qt::Key_Backtab:
            if (modifiers == Qt::ShiftModifier || plain) return TDEditorCommand::InsertBacktab;
            break;
        case Qt::Key_Left:
            if (plain) return TDEditorCommand::MoveLeft;
            break;
        case Qt::Key_Right:
            if (plain) return TDEditorCommand::MoveRight;
            break;
        case Qt::Key_Up:
            if (plain) return TDEditorCommand::MoveUp;
            break;
        case Qt::Key_Down:
            if (plain) return TDEditorCommand::MoveDown;
            break;
        case Qt::Key_Backspace:
            if (plain) return TDEditorCommand::DeleteBackward;
            break;
        case Qt::Key_Escape:
            return TDEditorCommand::CancelOperation;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers == Qt::ControlModifier) return TDEditorCommand::AddTaskBelow;
            if (modifiers == Qt::ShiftModifier) return TDEditorCommand::AddChildTask;
            if (plain) return TDEditorCommand::InsertNewline;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Without a delegate nothing takes the command, and the caller falls back to its own handling.
bool TDTasksViewTextView::p_offerCommand(TDEditorCommand command) {
    return m_delegate && m_delegate->doCommand(this, command);
}

bool TDTasksViewTextView::event(QEvent* event) {
    // Ctrl+Return and Shift+Return add a task while a title is edited, before the menu items that
    // share the keys (Open Link) would take them.
    if (event->type() == QEvent::ShortcutOverride) {
        const std::optional<TDEditorCommand> command = commandForKey(static_cast<QKeyEvent*>(event));
        if (command == TDEditorCommand::AddTaskBelow || command == TDEditorCommand::AddChildTask) {
            // Accepting the ShortcutOverride makes Qt deliver the key as a KeyPress to this editor
            // instead of firing a shortcut.
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void TDTasksViewTextView::keyPressEvent(QKeyEvent* event) {
    // The delegate gets the first chance. If it refuses, the commands listed below are swallowed,
    // and the moves and Backspace go on to QTextEdit.
    if (const std::optional<TDEditorCommand> command = commandForKey(event)) {
        if (p_offerCommand(*command)) return event->accept();
        switch (*command) {
            // Titles and cells hold one paragraph: these keys never reach the text.
            case TDEditorCommand::InsertTab:
            case TDEditorCommand::InsertBacktab:
            case TDEditorCommand::CancelOperation:
            case TDEditorCommand::InsertNewline:
            case TDEditorCommand::AddTaskBelow:
            case TDEditorCommand::AddChildTask:
                return event->accept();
            default:
                break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TDTasksViewTextView::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A completion list or a menu takes the keyboard for a moment only.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    // Loss of focus is reported only while the editor is shown.
    if (m_delegate && isVisible()) m_delegate->editorDidResignFirstResponder(this);
}

void TDTasksViewTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    // No caret is drawn while the editor is unfocused or a selection is showing.
    if (!hasFocus() || textCursor().hasSelection()) return;
    QPainter painter(viewport());
    const QRect caret = cursorRect();
    // The caret is a 1-pixel-wide strip at the x of cursorRect, filled in the palette's text
    // colour.
    painter.fillRect(QRect(caret.x(), caret.y(), 1, caret.height()), palette().color(QPalette::Text));
}

// A hidden editor, or one no view edits with, has no field to put the text in. Titles and cells hold
// one paragraph.
bool TDTasksViewTextView::canInsertFromMimeData(const QMimeData* source) const {
    return m_delegate && isVisible() && !isReadOnly() && !TDPastedTextOnOneLine(source).isEmpty();
}

void TDTasksViewTextView::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) return;
    // The pasted text is inserted as the same single line that canInsertFromMimeData checked.
    insertPlainText(TDPastedTextOnOneLine(source));
    ensureCursorVisible();
}

void TDTasksViewTextView::setEditedText(const QString& text) {
    // The flag covers both setPlainText and the delegate's restyle, so neither one reports a text
    // change.
    m_settingText = true;
    setPlainText(text);
    if (m_delegate) m_delegate->restyle(this);
    m_settingText = false;
    // The text it starts from is no step to undo.
    document()->clearUndoRedoStacks();
}

int TDTasksViewTextView::minHeightForContent() const {
    // Before the viewport has a size, the widget's width is used. The call also sets the
    // document's layout width as a side effect.
    document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : width());
    // The height is rounded up, so 41.2 becomes 42.
    return int(std::ceil(document()->size().height()));
}

bool TDTasksViewTextView::isCaretAtStart() const {
    const QTextCursor cursor = textCursor();
    return !cursor.hasSelection() && cursor.position() == 0;
}

bool TDTasksViewTextView::isCaretAtEnd() const {
    const QTextCursor cursor = textCursor();
    // The caret is compared with the length of editedText rather than with the document's length.
    return !cursor.hasSelection() && cursor.position() == editedText().size();
}

int TDTasksViewTextView::caretX() const {
    return cursorRect().x();
}

void TDTasksViewTextView::placeCaretAtX(int x, bool firstLine) {
    const QRect caret = cursorRect();
    // With a zero document margin, y = 1 lies inside the top line; otherwise the caret stays on
    // its current line.
    const int y = firstLine ? 1 : caret.center().y();
    QTextCursor cursor = cursorForPosition(QPoint(x, y));
    // The position is clamped so the caret never goes past the end of editedText.
    cursor.setPosition(qMin(cursor.position(), int(editedText().size())));
    setTextCursor(cursor);
}

// Only characters whose format differs from a run's format are written, and each contiguous span
// of differing characters gets one setCharFormat. The writes join the previous edit block, so
// restyling adds no undo step of its own.
void TDTasksViewTextView::applyFormats(const QList<QTextLayout::FormatRange>& runs) {
    QTextCursor reader(document());
    QTextCursor writer(document());
    bool editing = false;
    // The length leaves out the document's final paragraph separator.
    const int length = document()->characterCount() - 1;
    for (const QTextLayout::FormatRange& run : runs) {
        int at = run.start;
        const int end = qMin(run.start + run.length, length);
        while (at < end) {
            // A cursor reports the format of the character before it, so position at + 1 reads
            // character at.
            reader.setPosition(at + 1);
            if (reader.charFormat() == run.format) {
                ++at;
                continue;
            }
            // For example, in a run over 0..5 where characters 2 and 3 differ, 0 and 1 are
            // skipped, the span found is [2, 4), and the scan resumes at 4.
            int spanEnd = at + 1;
            for (; spanEnd < end; ++spanEnd) {
                reader.setPosition(spanEnd + 1);
                if (reader.charFormat() == run.format) break;
            }
            // The edit block is opened only once a change is actually needed, so a restyle that
            // changes nothing touches no undo history.
            if (!editing) {
                writer.joinPreviousEditBlock();
                editing = true;
            }
            writer.setPosition(at);
            writer.setPosition(spanEnd, QTextCursor::KeepAnchor);
            writer.setCharFormat(run.format);
            at = spanEnd;
        }
    }
    if (editing) writer.endEditBlock();
}

// --- TDTaskTitleTextView

TDTaskTitleTextView::TDTaskTitleTextView(QWidget* parent) : TDTasksViewTextView(parent) {
    m_predictionTimer = new QTimer(this);
    m_predictionTimer->setSingleShot(true);
    // The delay is read in seconds; values that are not positive fall back to 0.25. For example,
    // 0.4 gives 400 ms and 0 gives 250 ms.
    const double delay = platform::UserDefaults::standard().real(QStringLiteral("tagPredictionDelay"));
    m_predictionTimer->setInterval(int(std::lround((delay > 0 ? delay : 0.25) * 1000)));
    connect(m_predictionTimer, &QTimer::timeout, this, &TDTaskTitleTextView::p_predictionTimerFired);

    // complete() fills this model with the delegate's list before the completer is shown.
    m_completions = new QStringListModel(this);
    m_completer = new QCompleter(m_completions, this);
    m_completer->setWidget(this);
    // The delegate's list is already the tags that fit, diacritics ignored.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Choosing an entry with the mouse or Return replaces the typed word through
    // p_insertCompletion.
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &TDTaskTitleTextView::p_insertCompletion);
    // The list leaves the keyboard with the title, as a tooltip beside it: its keys are read here.
    QAbstractItemView* list = m_completer->popup();
    // The list window never takes focus, so keys keep going to the title and
    // p_completionListTakesKey reads them there.
    list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    list->setAttribute(Qt::WA_ShowWithoutActivating);
    // Ahead of the completer's own filter, which holds the keyboard in the title while its list shows.
    installEventFilter(this);
}

// A focus loss caused by a pop-up keeps the list open; any other loss hides it.
bool TDTaskTitleTextView::eventFilter(QObject* watched, QEvent* event) {
    // A list that is no pop-up closes as the title loses the keyboard, which may then leave.
    if (watched == this && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        m_completer->popup()->hide();
    return TDTasksViewTextView::eventFilter(watched, event);
}

TDTaskTitleTextView::~TDTaskTitleTextView() {
    // The timer is stopped so that no prediction can fire into an editor that is being destroyed.
    m_predictionTimer->stop();
}

bool TDTaskTitleTextView::isPredictionPending() const {
    return m_predictionTimer->isActive();
}

// Runs a pending prediction immediately; does nothing when none is waiting.
void TDTaskTitleTextView::firePredictionTimer() {
    if (!m_predictionTimer->isActive()) return;
    m_predictionTimer->stop();
    p_predictionTimerFired();
}

// Scans every fragment in every block and returns the span from the start of the first fragment
// carrying TDPredictedTokenProperty to the end of the last one. Returns {-1, 0} when no fragment
// carries it.
std::pair<int, int> TDTaskTitleTextView::p_predictedRange() const {
    int start = -1;
    int end = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().boolProperty(TDPredictedTokenProperty)) continue;
            if (start < 0) start = fragment.position();
            end = fragment.position() + fragment.length();
        }
    }
    return start < 0 ? std::pair{-1, 0} : std::pair{start, end - start};
}

std::pair<int, int> TDTaskTitleTextView::p_rangeOfPredictedTokensAtIndex(int position) const {
    const auto range = p_predictedRange();
    // Matches only a prediction that starts exactly at the given position.
    return range.first == position ? range : std::pair{-1, 0};
}

bool TDTaskTitleTextView::hasPredictedTokens() const {
    return p_predictedRange().first >= 0;
}

QString TDTaskTitleTextView::selectedTitleText() const {
    const QTextCursor cursor = textCursor();
    // Both ends are clamped to the typed length, so predicted text is never returned. For example,
    // with 5 typed characters, a selection of 3..8 gives mid(3, 2).
    const int typed = int(editedText().size());
    const int start = std::min(cursor.selectionStart(), typed);
    return editedText().mid(start, std::min(cursor.selectionEnd(), typed) - start);
}

QString TDTaskTitleTextView::editedText() const {
    const QString text = toPlainText();
    const auto predicted = p_predictedRange();
    // For example, "buy milk" followed by a 6-character prediction at position 8 gives back "buy
    // milk".
    return predicted.first < 0 ? text
                               : text.left(predicted.first) + text.mid(predicted.first + predicted.second);
}

bool TDTaskTitleTextView::isSelectionAtPredictedToken() const {
    return p_rangeOfPredictedTokensAtIndex(textCursor().selectionEnd()).first >= 0;
}

// A caret inside a token, or at either end of one, counts as editing a tag unless the token ends
// with '/'. Outside any token, a lone '/' or '@' just before the caret, at the start or after
// whitespace, also counts; for example, "call @" gives true.
bool TDTaskTitleTextView::isEditingTag() const {
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) return false;
    const QString text = editedText();
    const int caret = qMin(cursor.position(), int(text.size()));
    for (const TDTitleParser::Range& range : TDTitleParser::tokenRangesFromEditingString(text)) {
        if (range.location <= caret && caret <= range.location + range.length)
            return !text.mid(range.location, range.length).endsWith(QLatin1Char('/'));
    }
    static const QRegularExpression loneMarker(QStringLiteral("(^|\\s)[/@]$"));
    return loneMarker.match(text.left(caret)).hasMatch();
}

int TDTaskTitleTextView::p_partialWordStart() const {
    const QString text = editedText();
    const int caret = qMin(textCursor().position(), int(text.size()));
    // Walks back from the caret to just past a space, '/' or '@'. For example, "buy @gro" with the
    // caret at 8 gives 5, one past the '@' at 4. A result of 0 means the walk reached the start of
    // the text.
    int start = caret;
    while (start > 0 && !text.at(start - 1).isSpace() && text.at(start - 1) != QLatin1Char('/') &&
           text.at(start - 1) != QLatin1Char('@'))
        --start;
    // Inside "/several words": the token's own start.
    for (const TDTitleParser::Range& range : TDTitleParser::tokenRangesFromEditingString(text))
        if (range.location < caret && caret <= range.location + range.length) return int(range.location) + 1;
    return start;
}

void TDTaskTitleTextView::complete() {
    const int start = p_partialWordStart();
    const QString text = editedText();
    const int caret = qMin(textCursor().position(), int(text.size()));
    if (start == 0 || !delegate()) return m_completer->popup()->hide();
    // The partial word handed to the delegate includes the character before start, as in "@gro".
    const QString partial = text.mid(start - 1, caret - start + 1);
    const QStringList titles = delegate()->completions(this, partial);
    if (titles.isEmpty()) return m_completer->popup()->hide();
    m_completions->setStringList(titles);
    m_completionListMoved = false;
    QRect rect = cursorRect();
    // The list is at least 160 wide, or as wide as its widest entry plus 24.
    rect.setWidth(qMax(160, m_completer->popup()->sizeHintForColumn(0) + 24));
    TDSetTransientParent(*m_completer->popup(), *this);
    m_completer->complete(rect);
    // The first entry is preselected, so a key that takes the completion has something to take.
    m_completer->popup()->setCurrentIndex(m_completions->index(0, 0));
}

bool TDTaskTitleTextView::p_completionListTakesKey(const QKeyEvent* event) {
    QAbstractItemView* list = m_completer->popup();
    if (!list->isVisible()) return false;
    const QModelIndex current = list->currentIndex();
    // Gathers the chosen entry, whether the user has moved in the list, and the typed word;
    // TDTagCompletionKeys then decides what the key does. Returning true means the key is used up.
    TDTagCompletionKeys::State state;
    state.chosenCompletion = current.isValid() ? current.data().toString() : QString();
    state.movedInList = m_completionListMoved;
    if (const int start = p_partialWordStart(); start > 0) {
        const QString text = editedText();
        const int caret = qMin(textCursor().position(), int(text.size()));
        state.typedWord = text.mid(start, caret - start);
        state.typedWordIsWholeTag =
            TDTagCompletionKeys::mayTakeCompletion(event->key(), event->modifiers()) && delegate() &&
            delegate()->isWholeTagTitle(this, text.mid(start - 1, caret - start + 1));
    }
    using Action = TDTagCompletionKeys::Action;
    switch (const Action action =
                TDTagCompletionKeys::actionForKey(event->key(), event->modifiers(), state)) {
        case Action::ChooseNext:
        case Action::ChoosePrevious: {
            const int rows = list->model()->rowCount();
            const int step = action == Action::ChooseNext ? 1 : -1;
            // Moves wrap around: with 4 rows, next from row 3 goes to 0. With no current row, next
            // picks the first and previous the last.
            const int row = current.isValid() ? (current.row() + step + rows) % rows
                            : step > 0        ? 0
                                              : rows - 1;
            list->setCurrentIndex(list->model()->index(row, 0));
            m_completionListMoved = true;
            return true;
        }
        case Action::Close:
            list->hide();
            return true;
        case Action::TakeCompletion:
            list->hide();
            p_insertCompletion(state.chosenCompletion);
            return true;
        case Action::CloseAndPassOn:
            list->hide();
            // Returning false lets keyPressEvent handle the same key after the list has closed.
            return false;
        case Action::PassOn:
            return false;
    }
    return false;
}

// Replaces the typed word between start and the caret in one edit block, so it is one undo step. A
// completion containing whitespace gets a trailing '/'. After an '@' marker, a multi-word
// completion also gets a '/' with a plain format at the marker's position, and the end position is
// shifted by that one character.
void TDTaskTitleTextView::p_insertCompletion(const QString& completion) {
    const int start = p_partialWordStart();
    if (start == 0) return;
    const QString text = editedText();
    const QChar marker = text.at(start - 1);
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(qMin(textCursor().position(), int(text.size())), QTextCursor::KeepAnchor);
    const bool singleWord = !completion.contains(QRegularExpression(QStringLiteral("\\s")));
    cursor.insertText(singleWord ? completion : completion + QLatin1Char('/'));
    if (!singleWord && marker == QLatin1Char('@')) {
        const int end = cursor.position();
        cursor.setPosition(start - 1);
        cursor.insertText(QStringLiteral("/"), QTextCharFormat());
        cursor.setPosition(end + 1);
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    p_restyle();
}

// Asks the delegate for tokens for the edited text. Only the runs that lie beyond that text are
// inserted, with their formats, at the end of the document; the selection is then restored from
// the saved anchor and position.
void TDTaskTitleTextView::p_predictionTimerFired() {
    if (!delegate() || !isVisible()) return;
    const QString text = editedText();
    const QList<TDToken> tokens = delegate()->predictedTokens(text);
    if (tokens.isEmpty()) return;
    TDStyledTitle title;
    title.text = text;
    TDAppendPredictedTokens(title, tokens);
    // Positions, not a cursor: a cursor would move along with the inserted text.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    QTextCursor cursor(document());
    // The guard keeps deletePredictedTokens from removing the prediction while it is being
    // inserted.
    m_dontStripPredictedTokens = true;
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const QTextLayout::FormatRange& run : title.formats)
        if (run.start >= text.size()) cursor.insertText(title.text.mid(run.start, run.length), run.format);
    cursor.endEditBlock();
    QTextCursor selection = textCursor();
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(selection);
    m_dontStripPredictedTokens = false;
    // The time is recorded for the Backspace grace period in keyPressEvent.
    m_predictionTime = QDateTime::currentMSecsSinceEpoch();
}

bool TDTaskTitleTextView::acceptPredictedTokens() {
    // Only a prediction that starts at the selection's end can be accepted.
    const auto range = p_rangeOfPredictedTokensAtIndex(textCursor().selectionEnd());
    if (range.first < 0) return false;
    m_dontStripPredictedTokens = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Each character loses the prediction property and its background, so it becomes part of
    // editedText and is styled as typed text.
    for (int at = range.first; at < range.first + range.second; ++at) {
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        format.clearProperty(TDPredictedTokenProperty);
        format.clearBackground();
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
    cursor.setPosition(range.first + range.second);
    setTextCursor(cursor);
    m_dontStripPredictedTokens = false;
    p_restyle();
    return true;
}

void TDTaskTitleTextView::deletePredictedTokens() {
    if (m_dontStripPredictedTokens) return;
    // The range is recomputed after each removal until no predicted fragment is left.
    for (auto range = p_predictedRange(); range.first >= 0; range = p_predictedRange()) {
        QTextCursor cursor(document());
        cursor.setPosition(range.first);
        cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

void TDTaskTitleTextView::p_restyle() {
    if (delegate()) delegate()->restyle(this);
}

// When a tag is being edited, the completion list is refreshed. Otherwise, a prediction is
// scheduled only for typing at the end of a non-empty title that has no token yet, with the
// predictTags default on. Each keystroke stops the timer, so the prediction waits for a pause.
void TDTaskTitleTextView::p_afterTyping(bool typedAtEnd) {
    if (isEditingTag()) return complete();
    m_completer->popup()->hide();
    if (!typedAtEnd || editedText().isEmpty() || !isCaretAtEnd()) return;
    m_predictionTimer->stop();
    const bool hasToken = !TDTitleParser::tokenRangesFromEditingString(editedText()).isEmpty();
    if (!hasToken && platform::UserDefaults::standard().boolean(QStringLiteral("predictTags")))
        m_predictionTimer->start();
}

void TDTaskTitleTextView::p_breakUndoCoalescingAfterQuiet() {
    const qint64 now = TDClock::currentDateTime().toMSecsSinceEpoch();
    // The document merges a typed character into the step before only while it counts as modified.
    if (now - m_lastTextInsertionTime > kUndoBreakMilliseconds) document()->setModified(false);
    m_lastTextInsertionTime = now;
}

void TDTaskTitleTextView::insertTextAtEnd(const QString& text) {
    deletePredictedTokens();
    p_breakUndoCoalescingAfterQuiet();
    moveCursor(QTextCursor::End);
    insertPlainText(text);
    // Recording the position keeps an immediate Backspace from deleting a whole token; see
    // p_deleteTokenAtCaret.
    m_letterEditPosition = textCursor().position();
    p_restyle();
    p_afterTyping(true);
}

// The order matters: the completion list first, then Tab or Right to accept a prediction, then
// undo and redo, Backspace over a prediction, typed text, token deletion, and finally the base
// class.
void TDTaskTitleTextView::keyPressEvent(QKeyEvent* event) {
    if (p_completionListTakesKey(event)) return event->accept();
    const std::optional<TDEditorCommand> command = commandForKey(event);
    const bool hasPrediction = hasPredictedTokens();
    if (hasPrediction && (command == TDEditorCommand::InsertTab || command == TDEditorCommand::MoveRight) &&
        acceptPredictedTokens())
        return event->accept();
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // The formats come back with the text: no restyle, which would end the redo chain.
        m_dontStripPredictedTokens = true;
        // Undo and redo act on the document directly, and the guard keeps the restored prediction
        // formats from being stripped.
        event->matches(QKeySequence::Undo) ? document()->undo() : document()->redo();
        m_dontStripPredictedTokens = false;
        return event->accept();
    }
    // Backspace removes any prediction. If the prediction sat at the selection and had shown for
    // more than 250 ms, that is all it does. Within the grace period, the key goes on to delete
    // the character before as well, so Backspace at 100 ms removes both.
    if (command == TDEditorCommand::DeleteBackward && hasPrediction) {
        const bool covered = isSelectionAtPredictedToken();
        deletePredictedTokens();
        if (covered && QDateTime::currentMSecsSinceEpoch() - m_predictionTime > kPredictionGraceMilliseconds)
            return event->accept();
    }
    const QString typed = event->text();
    // Typing means printable text with neither Ctrl nor Meta held.
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    const bool deleteForward = event->key() == Qt::Key_Delete && isPlainKey(event);
    // Any command, typed text or Delete clears the prediction before the edit happens.
    if (hasPrediction && (typing || command || event->key() == Qt::Key_Delete)) deletePredictedTokens();
    if (typing) {
        p_breakUndoCoalescingAfterQuiet();
        // Replacing a selection counts as typing at the end.
        const bool atEnd = textCursor().position() == editedText().size() || textCursor().hasSelection();
        // A marker goes in as text at once, whatever the keyboard layout makes of it.
        if (isPlainKey(event) && (typed == QLatin1String("/") || typed == QLatin1String("@")))
            insertPlainText(typed);
        else
            TDTasksViewTextView::keyPressEvent(event);
        m_letterEditPosition = textCursor().position();
        p_restyle();
        p_afterTyping(atEnd);
        return;
    }
    const bool deleting = command == TDEditorCommand::DeleteBackward || deleteForward;
    if (deleting && p_deleteTokenAtCaret(!deleteForward)) return event->accept();
    TDTasksViewTextView::keyPressEvent(event);
    // After a deletion the caret position is recorded; any other key resets it to -1.
    m_letterEditPosition = deleting && isVisible() ? textCursor().position() : -1;
    if (command == TDEditorCommand::DeleteBackward && isVisible()) p_restyle();
}

// Backwards, a token that ends at the caret is deleted whole; forwards, one that starts at it.
// This is skipped with a selection, or where the last letter edit left the caret, so Backspace
// right after typing "/hom" removes only the 'm'.
bool TDTaskTitleTextView::p_deleteTokenAtCaret(bool backwards) {
    const QTextCursor caret = textCursor();
    if (caret.hasSelection() || caret.position() == m_letterEditPosition) return false;
    const QString text = editedText();
    const int at = caret.position();
    for (const TDTitleParser::Range& range : TDTitleParser::tokenRangesFromEditingString(text)) {
        const int start = int(range.location);
        const int end = int(range.location + range.length);
        if ((backwards ? end : start) != at) continue;
        QTextCursor token(document());
        token.setPosition(start);
        token.setPosition(end, QTextCursor::KeepAnchor);
        token.removeSelectedText();
        setTextCursor(token);
        p_restyle();
        return true;
    }
    return false;
}

void TDTaskTitleTextView::mousePressEvent(QMouseEvent* event) {
    // A right click on or next to the prediction at the caret accepts it instead of opening a
    // menu.
    if (event->button() == Qt::RightButton && hasPredictedTokens()) {
        const int index = cursorForPosition(event->position().toPoint()).position();
        const auto range = p_rangeOfPredictedTokensAtIndex(textCursor().selectionEnd());
        if (range.first >= 0 && index >= range.first && index <= range.first + range.second) {
            acceptPredictedTokens();
            return event->accept();
        }
    }
    // Any other press clears the prediction and forgets the letter edit position.
    deletePredictedTokens();
    m_letterEditPosition = -1;
    TDTasksViewTextView::mousePressEvent(event);
}

void TDTaskTitleTextView::focusOutEvent(QFocusEvent* event) {
    // A pop-up taking focus keeps the prediction, the timer and the letter edit position.
    if (event->reason() != Qt::PopupFocusReason) {
        m_letterEditPosition = -1;
        m_predictionTimer->stop();
        deletePredictedTokens();
    }
    TDTasksViewTextView::focusOutEvent(event);
}

void TDTaskTitleTextView::insertFromMimeData(const QMimeData* source) {
    deletePredictedTokens();
    TDTasksViewTextView::insertFromMimeData(source);
    // The pasted text is restyled through the delegate once it is in place.
    p_restyle();
}
