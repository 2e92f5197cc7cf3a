#pragma once

#include <QWidget>

// Light grey rows 1 pixel high on every other pixel row, counted from the bottom edge: a view 1 pixel
// wide is a dotted vertical line. The rows keep their places whatever part is repainted.
class TDDottedLineView final : public QWidget {
    Q_OBJECT
public:
    explicit TDDottedLineView(QWidget* parent = nullptr);

    // Whether the pixel row `y` of a view `height` high is a dot.
    static bool isDotRow(int y, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
};
