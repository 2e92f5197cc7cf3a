#pragma once

#include <QTextEdit>

// A one-paragraph text field that wraps a long text onto more lines and grows to show all of them,
// never lower than one line. It speaks as a line edit does: textEdited only for the person's typing,
// Return confirms (returnPressed, then editingFinished) instead of breaking the line, and leaving the
// field after typing finishes the edit. Pasted line breaks become spaces.
class TDWrappingTextField final : public QTextEdit {
    Q_OBJECT

public:
    explicit TDWrappingTextField(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    // Shows `text` as the program's, not typed: no textEdited, and the field is no longer modified.
    void setText(const QString& text);
    void clear() { setText(QString()); }
    // Typed in since the text was last set or the edit finished.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString& text);
    void returnPressed();
    void editingFinished();
    // The lines the text takes changed: the field's height hint with them.
    void heightChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int p_heightForContent() const;
    void p_contentChanged();
    void p_updateHeight();

    bool m_settingText = false;
    bool m_modified = false;
    int m_height = 0;
};
