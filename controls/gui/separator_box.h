#pragma once

#include <QWidget>

// A separator drawn as one dark line, 1 pixel high, 2 pixels above the bottom edge, across the width.
class TDSeparatorBox final : public QWidget {
    Q_OBJECT
public:
    explicit TDSeparatorBox(QWidget* parent = nullptr);

    // The line in a box of that size.
    static QRect lineRect(const QSize& size);
    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};
