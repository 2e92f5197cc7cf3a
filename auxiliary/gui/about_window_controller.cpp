/*
 * Owns one about window and shows it. It remembers the window that was active before, so that
 * window is activated again when the about window closes.
 */
#include "auxiliary/gui/about_window_controller.h"

#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/previous_window.h"

#include <QScreen>

TDAboutWindowController::TDAboutWindowController(QObject* parent)
    : QObject(parent), m_window(std::make_unique<TDAboutWindow>()) {
    connect(m_window.get(), &TDAboutWindow::closed, this, [this] { TDActivateAgain(m_previousWindow); });
}

TDAboutWindowController::~TDAboutWindowController() = default;

void TDAboutWindowController::showWindow() {
    if (!m_window->isVisible()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(m_window->screen()->availableGeometry().center());
        // Placement, crawl start and the previous window are set only when the window is hidden,
        // so showing a visible window neither moves it nor restarts the crawl.
        m_window->move(frame.topLeft() + QPoint(0, 100));
        m_window->startCrawl();
        m_previousWindow = TDWindowBefore(m_window.get());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);
}
