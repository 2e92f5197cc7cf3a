#pragma once

#include "controls/gui/action_button.h"

// The buttons of the command bar: a translucent dark body with a glassy top half and a faint edge light,
// the key in a slice at the left behind a thin separator (empty when the command has no key), in glyphs
// ("⌃⇧K") so that a row of them fits the bar. Tab reaches them; Space or Return presses the one with the
// keyboard.
class TDDarkButton : public TDActionButton {
    Q_OBJECT
public:
    explicit TDDarkButton(QWidget* parent = nullptr);

    QColor backgroundColor() const override;
    QFont titleFont() const override;
    QColor textColor() const override;
    Label keyEquivalentLabel() const override;
    // The modifier glyphs, Control ⌃, Alt ⌥, Shift ⇧ and Meta ⌘ in that order, then the key as the action
    // buttons write it ("⌃K", "⌃⇧K", "⌃⌥T", "tab").
    static QString glyphKeyText(QKeyCombination key);
    // Just room for the key's box and the title.
    QSize compactSize() const;
    DrawInfo calcDrawInfo(const QRectF& rect) const override;

protected:
    void drawWithFrame(QPainter& painter, const QRectF& frame) override;
};
