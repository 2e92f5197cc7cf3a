#pragma once

#include <QWidget>

// A view that paints itself white.
class TDWhiteView final : public QWidget {
    Q_OBJECT
public:
    explicit TDWhiteView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
