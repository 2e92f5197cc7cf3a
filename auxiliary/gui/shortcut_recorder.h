#pragma once

#include <QKeyCombination>
#include <QKeySequenceEdit>

class QLineEdit;

// A recorder of one global shortcut. It records only when asked to, by a click or by Return or Space
// while it has the keyboard; until then the window's keys pass through it (Ctrl+Page Down to the next
// pane, Tab, Escape), so a recorder that merely has the focus never takes a shortcut. Ctrl+Page Down and
// Up step the window's panes even while it records. The first chord typed ends the recording; Escape,
// Tab and leaving the recorder end it too and show the shortcut it showed before. Only what a person
// does is reported: a chord, or the clear button.
class TDShortcutRecorder final : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit TDShortcutRecorder(QWidget* parent = nullptr);

    // Shows the shortcut without reporting it; none for an empty sequence.
    void showShortcut(const QKeySequence& sequence);
    // The name screen readers say; they read the recorder as one field.
    void setLabel(const QString& label);
    bool isRecording() const { return m_recording; }
    void startRecording();

Q_SIGNALS:
    void chordRecorded(QKeyCombination chord);
    void cleared();
    // True while recording, so the hot keys let go of their keys only then.
    void recordingChanged(bool recording);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Ends a recording that made no chord: the shortcut shown before comes back.
    void p_cancelRecording();
    void p_setRecording(bool recording);
    void p_showSequence(const QKeySequence& sequence);
    // What the empty field says: how to record, or that it is recording.
    void p_showHint();

    QLineEdit* m_field = nullptr;
    QKeySequence m_shown;
    bool m_recording = false;
};
