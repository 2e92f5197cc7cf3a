#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class TDAboutWindow;

// The about window's controller. Its owner lets it go once its window closes, so the next About makes a
// fresh one.
class TDAboutWindowController final : public QObject {
    Q_OBJECT
public:
    explicit TDAboutWindowController(QObject* parent = nullptr);
    ~TDAboutWindowController() override;

    // A hidden window is centred, moved 100 points down, and starts crawling; a visible one stays as
    // it is. Then it is shown.
    void showWindow();
    TDAboutWindow& window() const { return *m_window; }

private:
    std::unique_ptr<TDAboutWindow> m_window;
    // The window that was active before this one opened; it gets the keyboard back at the close.
    QPointer<QWidget> m_previousWindow;
};
