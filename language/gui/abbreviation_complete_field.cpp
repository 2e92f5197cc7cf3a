/*
 * Keeps the letters the user typed apart from the text the line edit shows. Key and input-method
 * events edit m_typed directly, p_complete asks the delegate for a name, and p_show rebuilds the
 * TDAbbreviationCompletion, sets the shown text and maps the typed cursor into it. Positions cross
 * between the two texts only through m_completion's typedPosition and textPosition, so a position
 * must be converted before m_completion is replaced. m_updating marks the field's own setText and
 * cursor moves, so the signal handlers react only to outside edits, which p_adoptText folds back
 * into the typed letters.
 */
#include "language/gui/abbreviation_complete_field.h"

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRawFont>
#include <QTextCharFormat>

#include <algorithm>

TDAbbreviationCompleteField::TDAbbreviationCompleteField(QWidget* parent) : QLineEdit(parent) {
    // Edits this code did not make, such as a menu paste, a drop or a host's setText, reach the
    // typed letters only through this handler.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) p_adoptText();
    });
    // A click into the name puts the cursor after the typed letters before it.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
        // Skipped while a selection exists, so a selection made by mouse or Shift-arrows is not
        // collapsed onto a typed position.
        if (!m_updating && !m_composing && !hasSelectedText()) p_show(m_completion.typedPosition(position));
    });
}

void TDAbbreviationCompleteField::updateMatchString(const QString& name) {
    // Taken before m_match changes, because the mapping from shown to typed positions belongs to
    // the completion currently shown.
    const qsizetype cursor = typedCursorPosition();
    m_match = name;
    p_show(cursor);
}

qsizetype TDAbbreviationCompleteField::typedCursorPosition() const {
    return m_completion.typedPosition(cursorPosition());
}

void TDAbbreviationCompleteField::insertTypedText(const QString& text) {
    const auto [start, end] = p_typedSelection();
    // With a selection the typed letters under it are replaced; with none, start equals end and
    // the text is inserted at the cursor.
    m_typed.replace(start, end - start, text);
    p_complete(start + text.size());
}

void TDAbbreviationCompleteField::keyPressEvent(QKeyEvent* event) {
    const qsizetype cursor = typedCursorPosition();
    const auto [start, end] = p_typedSelection();
    const bool collapsed = start == end;
    // Ctrl- or Alt-Backspace falls to the default handler, which edits the shown text and so comes
    // back through p_adoptText.
    if (event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        p_deleteBackward();
    } else if (event->matches(QKeySequence::Delete)) {
        p_deleteForward();
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        // With no selection, Left steps one typed letter back and stops at 0; with a selection it
        // collapses to the selection's start.
        p_show(collapsed ? std::max<qsizetype>(cursor - 1, 0) : start);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        p_show(collapsed ? std::min(cursor + 1, m_typed.size()) : end);
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::MoveToStartOfBlock) ||
               event->matches(QKeySequence::MoveToStartOfDocument)) {
        p_show(0);
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::MoveToEndOfBlock) ||
               event->matches(QKeySequence::MoveToEndOfDocument)) {
        p_show(m_typed.size());
    } else if (!event->text().isEmpty() && event->text().front().isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        // Printable text without Ctrl or Meta counts as typed; Alt is not excluded, so characters
        // entered with Alt still type.
        insertTypedText(event->text());
    } else {
        // Anything else, such as shortcuts and Shift-arrows, gets the line edit's own handling and
        // its own accept decision.
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TDAbbreviationCompleteField::inputMethodEvent(QInputMethodEvent* event) {
    // The composition is shown after the typed letters alone; the committed text joins them.
    const auto [start, end] = p_typedSelection();
    const QString typed = m_typed;
    // Held until after the base handler, whose commit also emits textChanged, so p_adoptText does
    // not take the field's own change for an outside edit.
    m_updating = true;
    setText(typed);
    if (start != end) {
        setSelection(int(start), int(end - start));
    } else {
        setCursorPosition(int(start));
    }
    QLineEdit::inputMethodEvent(event);
    m_typed = text();
    m_composing = !event->preeditString().isEmpty();
    m_updating = false;
    if (m_composing) {
        m_match.clear();
        // While composing no name is shown: the completion is built with an empty match, so its
        // positions fit the plain typed text now displayed.
        m_completion = TDAbbreviationCompletion(m_typed, m_match);
    } else {
        // The line's text is the typed letters alone here, so its cursor position is already a
        // typed position.
        p_complete(cursorPosition());
    }
}

std::pair<qsizetype, qsizetype> TDAbbreviationCompleteField::p_typedSelection() const {
    // Both ends equal the typed cursor when nothing is selected.
    if (!hasSelectedText()) return {typedCursorPosition(), typedCursorPosition()};
    const qsizetype start = selectionStart();
    return {m_completion.typedPosition(start), m_completion.typedPosition(start + selectedText().size())};
}

void TDAbbreviationCompleteField::p_deleteBackward() {
    const auto [start, end] = p_typedSelection();
    if (start != end) {
        m_typed.remove(start, end - start);
        p_complete(start);
    } else if (start > 0) {
        m_typed.remove(start - 1, 1);
        p_complete(start - 1);
    }
}

void TDAbbreviationCompleteField::p_deleteForward() {
    const auto [start, end] = p_typedSelection();
    if (start != end) {
        m_typed.remove(start, end - start);
        p_complete(start);
    } else if (start < m_typed.size()) {
        m_typed.remove(start, 1);
        p_complete(start);
    }
}

void TDAbbreviationCompleteField::p_complete(qsizetype typedCursor) {
    m_match.clear();
    // The delegate is asked only when one is set and the font can draw the typed letters;
    // otherwise the match stays empty.
    if (m_delegate && p_fontShowsTyped()) {
        const QStringList candidates = m_delegate->completionsForString(this, m_typed.toLower());
        if (!candidates.isEmpty()) m_match = candidates.first();
    }
    p_show(typedCursor);
}

void TDAbbreviationCompleteField::p_show(qsizetype typedCursor) {
    m_completion = TDAbbreviationCompletion(m_typed, m_match);
    // Stops setText and setCursorPosition from re-entering p_adoptText and the cursor handler.
    m_updating = true;
    setText(m_completion.text());
    setCursorPosition(int(m_completion.textPosition(typedCursor)));
    p_applyStyles();
    m_updating = false;
}

void TDAbbreviationCompleteField::p_applyStyles() {
    // A line edit draws per-range formats only as an input method's attributes, placed relative to the
    // cursor; an event without text changes nothing else.
    QTextCharFormat typed;
    typed.setFontWeight(QFont::Bold);
    typed.setForeground(palette().text());
    QTextCharFormat completion;
    completion.setForeground(QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    const qreal smallSize = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).pointSizeF();
    // Completion letters shrink to the smallest readable system size only when that size is known
    // and smaller than the field's font.
    if (smallSize > 0 && smallSize < font().pointSizeF()) completion.setFontPointSize(smallSize);

    QList<QInputMethodEvent::Attribute> attributes;
    qsizetype start = 0;
    for (const TDStyledRun& run : m_completion.styledRuns()) {
        // Attribute starts are offsets from the cursor: with runs "Wor" then "k Orders" and the
        // cursor at 3, the ranges are (-3, 3) and (0, 8).
        attributes.append({QInputMethodEvent::TextFormat, int(start - cursorPosition()), int(run.text.size()),
                           run.style == TDCompletionStyle::Typed ? typed : completion});
        start += run.text.size();
    }
    QInputMethodEvent styling(QString(), attributes);
    QLineEdit::inputMethodEvent(&styling);
}

bool TDAbbreviationCompleteField::p_fontShowsTyped() const {
    // Letters the field's own font lacks come from an input method for another script; completing
    // them against names would only get in the way.
    const QRawFont rawFont = QRawFont::fromFont(font());
    // Without a usable raw font the letters are taken as showable, so completion still runs.
    if (!rawFont.isValid()) return true;
    for (const char32_t code : m_typed.toUcs4()) {
        // Spaces and non-printing characters do not count; one other letter missing from the font
        // turns completion off.
        if (QChar::isPrint(code) && !QChar::isSpace(code) && !rawFont.supportsCharacter(code)) return false;
    }
    return true;
}

void TDAbbreviationCompleteField::p_adoptText() {
    // An edit made around the field's own handling (paste from the menu, a drop, text the host sets)
    // changes the typed letters it covered and adds the letters it put in.
    const QString& before = m_completion.text();
    const QString after = text();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The changed span is mapped through the old completion, read before p_complete replaces it.
    const qsizetype from = m_completion.typedPosition(prefix);
    const qsizetype to = m_completion.typedPosition(before.size() - suffix);
    const QString inserted = after.mid(prefix, after.size() - suffix - prefix);
    m_typed.replace(from, to - from, inserted);
    // An outside edit ends any composition the field was tracking.
    m_composing = false;
    p_complete(from + inserted.size());
}
