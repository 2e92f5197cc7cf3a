/*
 * Keeps its height hint equal to the laid-out text's height. Every text change, document size
 * change and resize recomputes it, and a change updates the geometry and emits heightChanged.
 * Edits made through setText are told from typing by a flag, so only typing emits textEdited and
 * marks the field modified.
 */
#include "controls/gui/wrapping_text_field.h"

#include "controls/gui/pasted_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

TDWrappingTextField::TDWrappingTextField(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed vertical policy makes layouts take the height from sizeHint; the scroll bars are off
    // because the field grows instead.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    // Computed before the signals are connected, so the first change is compared against the real
    // starting height.
    m_height = p_heightForContent();
    connect(this, &QTextEdit::textChanged, this, &TDWrappingTextField::p_contentChanged);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TDWrappingTextField::p_updateHeight);
}

// At once, not when the text is next laid out for painting: the window around may grow in the same turn.
void TDWrappingTextField::p_updateHeight() {
    const int height = p_heightForContent();
    if (height == m_height) return;
    m_height = height;
    updateGeometry();
    Q_EMIT heightChanged();
}

void TDWrappingTextField::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    p_updateHeight();
}

void TDWrappingTextField::setText(const QString& text) {
    m_modified = false;
    // With the same text nothing is set and the caret stays, but the field still counts as
    // unmodified.
    if (text == toPlainText()) return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    // The caret after the text, as in a line edit.
    moveCursor(QTextCursor::End);
}

void TDWrappingTextField::p_contentChanged() {
    p_updateHeight();
    if (m_settingText) return;
    m_modified = true;
    Q_EMIT textEdited(toPlainText());
}

int TDWrappingTextField::p_heightForContent() const {
    // Example: a line spacing of 16 and a margin of 2 give one line of 20; a document 19.3 high
    // rounds to 20; with contents margins of 1 and 1 the height is 22.
    const int oneLine = fontMetrics().lineSpacing() + 2 * int(std::ceil(document()->documentMargin()));
    const int lines = int(std::ceil(document()->size().height()));
    const QMargins margins = contentsMargins();
    return std::max(oneLine, lines) + margins.top() + margins.bottom();
}

QSize TDWrappingTextField::sizeHint() const {
    return QSize(QTextEdit::sizeHint().width(), m_height);
}

QSize TDWrappingTextField::minimumSizeHint() const {
    return QSize(QTextEdit::minimumSizeHint().width(), m_height);
}

void TDWrappingTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT returnPressed();
        // Returning before QTextEdit sees the key keeps Return from breaking the line.
        Q_EMIT editingFinished();
        return;
    }
    // Esc belongs to the window the field sits in.
    if (event->key() == Qt::Key_Escape) return event->ignore();
    QTextEdit::keyPressEvent(event);
}

void TDWrappingTextField::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu over the field or another window in front does not end the edit.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason &&
        m_modified)
        Q_EMIT editingFinished();
}

void TDWrappingTextField::insertFromMimeData(const QMimeData* source) {
    const QString text = TDPastedTextOnOneLine(source);
    // An empty paste inserts nothing.
    if (!text.isEmpty()) insertPlainText(text);
}
