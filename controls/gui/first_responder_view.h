#pragma once

#include <QWidget>

// A view that takes the keyboard focus when clicked or when given it, but that Tab passes over. It
// carries a number its owner tells it apart by.
class TDFirstResponderView final : public QWidget {
    Q_OBJECT
public:
    explicit TDFirstResponderView(QWidget* parent = nullptr);

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

private:
    qint64 m_tag = 0;
};
