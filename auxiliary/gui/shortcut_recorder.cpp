#include "auxiliary/gui/shortcut_recorder.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <utility>

namespace {

bool isBare(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isStartKey(const QKeyEvent* key) {
    return isBare(key) &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
}

// The recorder reads as one field: its name, the shortcut it shows and the field's clear button. The
// field inside hands the keyboard to the recorder, so a screen reader never arrives at it; listed as well,
// it would be a second field of the same name.
class RecorderAccessible final : public QAccessibleWidget {
public:
    RecorderAccessible(QWidget* recorder, QLineEdit* field)
        : QAccessibleWidget(recorder, QAccessible::EditableText), m_field(field) {}

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        return m_field->text().isEmpty() ? m_field->placeholderText() : m_field->text();
    }
    int childCount() const override { return int(p_children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = p_children();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(p_children().indexOf(qobject_cast<QWidget*>(child->object())));
    }
    // The shortcut is read as the field's text.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            if (QAccessibleInterface* field = QAccessible::queryAccessibleInterface(m_field))
                return field->interface_cast(type);
        return QAccessibleWidget::interface_cast(type);
    }

private:
    QList<QWidget*> p_children() const {
        QList<QWidget*> children;
        for (QWidget* child : m_field->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) children << child;
        return children;
    }

    QLineEdit* m_field;
};

QAccessibleInterface* recorderFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("TDShortcutRecorder")) return nullptr;
    auto* recorder = static_cast<QWidget*>(object);
    auto* field = recorder->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return field ? new RecorderAccessible(recorder, field) : nullptr;
}

}  // namespace

TDShortcutRecorder::TDShortcutRecorder(QWidget* parent)
    : QKeySequenceEdit(parent), m_field(findChild<QLineEdit*>()) {
    static const bool readAsOneField = [] {
        QAccessible::installFactory(&recorderFactory);
        return true;
    }();
    Q_UNUSED(readAsOneField);
    // One read while the editor below was being made would have been its plain one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
    if (made && made->role() != QAccessible::EditableText)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    setClearButtonEnabled(true);
    setToolTip(tr("Click, or press Space, to record a new shortcut"));
    setAccessibleDescription(toolTip());
    // The field edits nothing itself; of its text only the clear button is a person's edit.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) return;
        m_shown = QKeySequence();
        const bool wasRecording = std::exchange(m_recording, false);
        p_showHint();
        Q_EMIT cleared();
        if (wasRecording) Q_EMIT recordingChanged(false);
    });
    // The editor ends a recording by itself a moment after a modifier alone was let go.
    connect(this, &QKeySequenceEdit::editingFinished, this, [this] {
        if (m_recording) p_cancelRecording();
        p_showHint();
    });
    p_showHint();
}

void TDShortcutRecorder::showShortcut(const QKeySequence& sequence) {
    m_shown = sequence;
    if (!m_recording) p_showSequence(sequence);
}

void TDShortcutRecorder::startRecording() {
    if (m_recording) return;
    p_showSequence(QKeySequence());
    p_setRecording(true);
    p_showHint();
}

void TDShortcutRecorder::p_cancelRecording() {
    p_setRecording(false);
    p_showSequence(m_shown);
}

void TDShortcutRecorder::p_setRecording(bool recording) {
    if (recording == m_recording) return;
    m_recording = recording;
    Q_EMIT recordingChanged(recording);
}

void TDShortcutRecorder::p_showSequence(const QKeySequence& sequence) {
    setKeySequence(sequence);
    p_showHint();
}

void TDShortcutRecorder::p_showHint() {
    m_field->setPlaceholderText(m_recording ? tr("Type the shortcut") : tr("None"));
}

void TDShortcutRecorder::setLabel(const QString& label) {
    setAccessibleName(label);
    // The field's clear button shows only an icon.
    for (QToolButton* clear : findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear %1").arg(label));
}

bool TDShortcutRecorder::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool stepsPages = (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) &&
                                key->modifiers() == Qt::ControlModifier;
        // The editor claims every key for itself; outside a recording the window's shortcuts apply, and
        // stepping the window's pages (never a global shortcut) applies always.
        if (!m_recording || stepsPages) {
            event->ignore();
            return false;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool onlyShift = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && onlyShift) {
            if (m_recording) p_cancelRecording();
            focusNextPrevChild(key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier);
            return true;
        }
    }
    return QKeySequenceEdit::event(event);
}

bool TDShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        startRecording();
    }
    return QKeySequenceEdit::eventFilter(watched, event);
}

void TDShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!m_recording) {
        if (isStartKey(event) && !event->isAutoRepeat()) {
            startRecording();
            event->accept();
        } else {
            event->ignore();  // the window's key: Escape closes it
        }
        return;
    }
    if (event->key() == Qt::Key_Escape && isBare(event)) {
        p_cancelRecording();
        event->accept();
        return;
    }
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence recorded = keySequence();
    if (recorded.isEmpty()) return;
    const QKeyCombination chord = recorded[0];
    // Setting the sequence ends the editor's own recording: the next key does not extend it.
    m_shown = QKeySequence(chord);
    p_showSequence(m_shown);
    m_recording = false;
    // Stored before the hot keys take their keys again, so they take the new one.
    Q_EMIT chordRecorded(chord);
    Q_EMIT recordingChanged(false);
    p_showHint();
}

void TDShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
    if (!m_recording) {
        event->ignore();
        return;
    }
    QKeySequenceEdit::keyReleaseEvent(event);
}

void TDShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    if (m_recording) p_cancelRecording();
    QKeySequenceEdit::focusOutEvent(event);
    p_showHint();
}
