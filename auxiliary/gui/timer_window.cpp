/*
 * Builds the floating timer panel: the LCD at the left, the timed task's row with its checkbox and
 * reveal button, pause and stop buttons under the row, and a resize grip at the right edge. Every
 * button sends its request to the TDTimerWindowController, which also acts as the LCD's delegate.
 * setTask, setTime and setPaused push the timed state into the LCD, the buttons and the accessible
 * names. The frame and the expanded width are stored in the user defaults as the panel moves and
 * resizes, and read back when it is shown. Activation is tracked so the panel keeps the keyboard
 * only when clicked.
 */
#include "auxiliary/gui/timer_window.h"

#include "auxiliary/gui/timer_lcd_view.h"
#include "auxiliary/gui/timer_window_controls.h"
#include "auxiliary/timer_window_controller.h"
#include "controls/gui/accessible_role.h"
#include "controls/gui/window_animator.h"
#include "controls/gui/window_shape.h"
#include "controls/main_window_layout.h"
#include "foundation/string_additions.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/desktop/all_workspaces.h"
#include "taskviews/gui/single_task_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>

#include <algorithm>

namespace {

const QString kAlwaysOnTop = QStringLiteral("timerAlwaysOnTop");
const QString kAllSpaces = QStringLiteral("showTimerInAllSpaces");
const QString kWidth = QStringLiteral("taskTimerWindowWidth");
const QString kDisplayMode = QStringLiteral("timerDisplayMode");

// Layout in pixels: the grip takes the rightmost 10 px, and the task row is 28 px tall, with the
// buttons 4 px below it.
constexpr int kMargin = 6;
constexpr int kGripWidth = 10;
constexpr int kRowHeight = 28;

QColor grey(int level) {
    return QColor(level, level, level);
}

// A fine grain over the panel, the same every time it is drawn.
const QImage& grain() {
    // Built once on first use; the fixed seed gives the same pattern in every run.
    static const QImage image = [] {
        QImage made(64, 64, QImage::Format_ARGB32_Premultiplied);
        QRandomGenerator random(7);
        for (int y = 0; y < made.height(); ++y)
            for (int x = 0; x < made.width(); ++x) {
                const int alpha = int(random.bounded(10));
                // In premultiplied ARGB, colour equal to alpha means white, so each pixel is a
                // white speck of at most 9 out of 255 opacity.
                made.setPixel(x, y, qRgba(alpha, alpha, alpha, alpha));
            }
        return made;
    }();
    return image;
}

}  // namespace

TDTimerWindow::TDTimerWindow(TDTimerWindowController& controller, platform::UserDefaults& defaults,
                             TDMenuBarEvents* menuBarEvents)
    : TDFloatingPanel(nullptr, menuBarEvents),
      m_controller(controller),
      m_defaults(defaults),
      m_lcd(new TDTimerLCDView(defaults, this)),
      m_taskView(new TDSingleTaskView(this)),
      m_checkbox(new TDTimerCheckbox(m_taskView)),
      m_pauseButton(new TDTimerButton(TDTimerButton::Glyph::Pause, this)),
      m_stopButton(new TDTimerButton(TDTimerButton::Glyph::Stop, this)),
      m_revealButton(new TDTimerButton(TDTimerButton::Glyph::Reveal, m_taskView)),
      m_grip(new TDTimerWindowResizeHandle(this)) {
    setObjectName(QStringLiteral("timer"));
    setWindowTitle(tr("Timer"));
    // A panel of its own class reads as a window, not as a plain grouping.
    TDSetAccessibleRole(this, QAccessible::Window);
    // The corners outside the rounded shape must stay see-through; paintEvent clears them to
    // transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicked, the panel takes the keys (Space, Esc); shown, it leaves them where they are.
    setCanBecomeKeyWindow(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(kMinimumWidth, kHeight);
    setMaximumHeight(kHeight);
    resize(kMinimumWidth, kHeight);

    // Mode switches from a click on the display go to the controller, which may refuse them.
    m_lcd->setDelegate(&controller);
    m_pauseButton->setToolTip(tr("Pause (Space)"));
    m_stopButton->setToolTip(tr("Stop Timing (Esc)"));
    m_revealButton->setToolTip(tr("Show the task in the main window"));
    m_checkbox->setToolTip(tr("Mark as Completed"));
    m_pauseButton->setAccessibleName(tr("Pause"));
    m_stopButton->setAccessibleName(tr("Stop Timing"));
    m_revealButton->setAccessibleName(tr("Show in Main Window"));
    m_checkbox->setAccessibleName(tr("Completed"));
    m_taskView->setAccessibleName(tr("Timed task"));
    m_lcd->setAccessibleName(tr("Elapsed time"));
    // Tab goes in reading order: the task's row, then the buttons under it.
    setTabOrder(m_checkbox, m_revealButton);
    setTabOrder(m_revealButton, m_pauseButton);
    setTabOrder(m_pauseButton, m_stopButton);
    // The controller is the context object, so these connections end if it is destroyed first.
    connect(m_pauseButton, &TDTimerButton::clicked, &controller, [this] { m_controller.pauseOrResume(); });
    connect(m_stopButton, &TDTimerButton::clicked, &controller, [this] { m_controller.stopAndClose(); });
    connect(m_revealButton, &TDTimerButton::clicked, &controller, [this] { m_controller.revealTask(); });
    connect(m_checkbox, &TDTimerCheckbox::clicked, &controller, [this] { m_controller.toggleCompleted(); });
    connect(m_taskView, &TDSingleTaskView::doubleClicked, this, &TDTimerWindow::toggleWidth);
    connect(m_grip, &TDTimerWindowResizeHandle::doubleClicked, this, &TDTimerWindow::toggleWidth);
    // A new hour digit widens the panel to the left, so the task row keeps its place unless the
    // screen's left edge stops it.
    connect(m_lcd, &TDTimerLCDView::digitAdded, this, &TDTimerWindow::p_growLeft);

    // Applied now and again on every later change of that setting.
    setFloatingPanel(m_defaults.boolean(kAlwaysOnTop));
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kAlwaysOnTop) setFloatingPanel(m_defaults.boolean(kAlwaysOnTop));
    });
    p_layout();
}

TDTimerWindow::~TDTimerWindow() = default;

// --- TDTimerPanel

void TDTimerWindow::setTask(TDTask* task) {
    m_taskView->setTask(task);
    m_checkbox->setTask(task);
    p_nameTask();
}

void TDTimerWindow::reloadTask() {
    m_taskView->reloadTask();
    m_checkbox->update();
    p_nameTask();
}

void TDTimerWindow::p_nameTask() {
    // Screen readers hear the new title when it changes (a changed name is announced).
    const TDTask* task = m_taskView->task();
    // A missing or deleted task, or one with an empty title, is read as "Timed task".
    const QString title = task && !task->isDeleted() ? task->title() : QString();
    const QString name = title.isEmpty() ? tr("Timed task") : title;
    // Set only when different, so an unchanged name is not announced again.
    if (m_taskView->accessibleName() != name) m_taskView->setAccessibleName(name);
}

void TDTimerWindow::setTime(double seconds) {
    m_lcd->setTime(seconds);
    // Said as the display shows it, in whole minutes: a screen reader that read every second would say
    // nothing else.
    const TDTimerLCDDigits& shown = m_lcd->digits();
    // 90 minutes are described from 5400 seconds; zero whole minutes read as less than a minute.
    const QString amount = shown.totalMinutes > 0
                               ? stringWithHumanDescriptionOfTimeInterval(double(shown.totalMinutes) * 60)
                               : tr("less than a minute");
    QString name = tr("Elapsed time: %1").arg(amount);
    // In remaining mode the wording follows the tint: a tinted display is past the estimate.
    if (m_defaults.integer(kDisplayMode) == 1)
        name =
            shown.tinted ? tr("Past the estimate by %1").arg(amount) : tr("Remaining time: %1").arg(amount);
    // The text changes only with the shown minute or the mode, so a screen reader hears at most
    // that often.
    if (m_lcd->accessibleName() != name) m_lcd->setAccessibleName(name);
}

void TDTimerWindow::setPaused(bool paused) {
    m_pauseButton->setGlyph(paused ? TDTimerButton::Glyph::Play : TDTimerButton::Glyph::Pause);
    m_pauseButton->setToolTip(paused ? tr("Resume (Space)") : tr("Pause (Space)"));
    m_pauseButton->setAccessibleName(paused ? tr("Resume") : tr("Pause"));
    if (paused)
        m_lcd->pause();
    else
        m_lcd->resume();
    m_checkbox->update();
}

void TDTimerWindow::updateDisplayMode() {
    m_lcd->updateUI();
}

void TDTimerWindow::showWindow() {
    // A panel fading out counts as not visible, so showing it during the close animation goes on
    // here and clears m_closing.
    if (isWindowVisible()) return;
    m_closing = false;
    // Only a hidden panel gets its frame and workspace set; one still fading out keeps its place.
    if (!isVisible()) {
        p_restoreFrame();
        // Window managers read the workspace once, when the window is mapped.
        TDShowOnAllWorkspaces(*this, m_defaults.boolean(kAllSpaces));
    }
    // Remembers the window that had the keyboard, so changeEvent can hand it back when the panel
    // was not clicked.
    if (QWidget* active = QApplication::activeWindow(); active && active != this) m_keyWindowBefore = active;
    TDWindowAnimator::animatorWithWindow(this)->orderFront();
}

void TDTimerWindow::closeWindow(bool animate) {
    if (!isVisible()) return;
    // Saved before m_closing is set, because moves and resizes during the close animation no
    // longer save.
    p_saveFrame();
    m_closing = true;
    if (animate)
        TDWindowAnimator::animatorWithWindow(this)->close();
    else
        close();
}

bool TDTimerWindow::isWindowVisible() const {
    return isVisible() && !m_closing;
}

void TDTimerWindow::cancelOperation() {
    // Goes through the button, so stopping from the keyboard takes the same path as a click.
    m_stopButton->click();
}

void TDTimerWindow::keyPressEvent(QKeyEvent* event) {
    // Space with no modifier, or only the keypad one, pauses or resumes; other keys go to the base
    // class.
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        m_pauseButton->click();
        return;
    }
    TDFloatingPanel::keyPressEvent(event);
}

void TDTimerWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // The rightmost 10 px, the grip's strip: at width 200, x from 190 on.
    if (event->position().x() >= width() - kGripWidth) {
        event->accept();
        toggleWidth();
        return;
    }
    TDFloatingPanel::mouseDoubleClickEvent(event);
}

// --- Width and frame

void TDTimerWindow::toggleWidth() {
    const QScreen* screen = this->screen();
    const QRect screenFrame = screen ? screen->geometry() : QRect();
    QRect frame = geometry();
    const int screenRight = screenFrame.x() + screenFrame.width();
    // At the minimum (less than 1 px above it) the panel expands; otherwise it collapses.
    if (frame.width() - minimumWidth() < 1) {
        // Never stored, the width reads 0: the expansion then keeps the minimum.
        const int width = std::max(minimumWidth(), int(m_defaults.real(kWidth)));
        // An expansion that would pass the screen's right edge is shifted left. At x 1300, with
        // 300 px stored and the edge at 1440, it starts at 1140.
        if (screen && frame.x() + width > screenRight) frame.moveLeft(screenRight - width);
        frame.setWidth(width);
    } else {
        // The current width is stored first, so the next expansion returns to it.
        m_defaults.setValue(kWidth, double(frame.width()));
        // A panel at the right edge stays there.
        if (screen && frame.x() + frame.width() >= screenRight - 10)
            frame.moveLeft(screenRight - minimumWidth());
        frame.setWidth(minimumWidth());
    }
    setGeometry(frame);
}

void TDTimerWindow::p_growLeft(int width) {
    // The frame before the minimum grows: a larger minimum widens the window at once, on the right.
    QRect frame = geometry();
    // The left edge moves out by the added width from the frame read before, so the right edge
    // stays where it was.
    setMinimumWidth(minimumWidth() + width);
    frame.setLeft(frame.left() - width);
    // Clamped at the screen's left edge by moving the whole frame right, with its width unchanged.
    if (const QScreen* screen = this->screen(); screen && frame.left() < screen->geometry().left())
        frame.moveLeft(screen->geometry().left());
    setGeometry(frame);
}

void TDTimerWindow::p_saveFrame() {
    m_defaults.setValue(FrameKey, TDMainWindowLayout::frameToString(geometry()));
}

void TDTimerWindow::p_restoreFrame() {
    const QRect saved = TDMainWindowLayout::frameFromString(m_defaults.string(FrameKey));
    if (saved.isValid()) {
        // A stored frame keeps its position. Its width is raised to at least the minimum, and its
        // height is always kHeight.
        setGeometry(QRect(saved.topLeft(), QSize(std::max(saved.width(), minimumWidth()), kHeight)));
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), size());
    // Without a stored frame, the panel is centred on the primary screen's free area at its
    // current size; with no screen it stays where it is.
    frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
}

// --- Layout and drawing

void TDTimerWindow::resizeEvent(QResizeEvent* event) {
    TDFloatingPanel::resizeEvent(event);
    p_layout();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    // The window mask follows the same 5 px rounded rectangle that paintEvent draws.
    TDShapeWindow(*this, shape);
    // Kept as it changes, so a quit or a crash with the panel open loses nothing.
    if (isWindowVisible()) p_saveFrame();
}

void TDTimerWindow::moveEvent(QMoveEvent* event) {
    TDFloatingPanel::moveEvent(event);
    if (isWindowVisible()) p_saveFrame();
}

void TDTimerWindow::p_layout() {
    const QSize lcd = m_lcd->sizeHint();
    // The LCD gets its size hint, which grows with each hour digit, and is centred vertically.
    m_lcd->setGeometry(kMargin, (height() - lcd.height()) / 2, lcd.width(), lcd.height());
    const int rowLeft = m_lcd->geometry().right() + 1 + kMargin;
    const int rowWidth = width() - rowLeft - kGripWidth - 2;
    m_taskView->setGeometry(rowLeft, kMargin, rowWidth, kRowHeight);
    // The checkbox and the reveal button are children of the task view, so these are its
    // coordinates; the reveal button sits 20 px from the row's right end.
    m_checkbox->setGeometry(4, 4, 20, 18);
    m_revealButton->setGeometry(rowWidth - 20, 5, 18, 17);
    const int buttonsTop = kMargin + kRowHeight + 4;
    m_pauseButton->setGeometry(rowLeft, buttonsTop, 34, 22);
    m_stopButton->setGeometry(rowLeft + 38, buttonsTop, 34, 22);
    m_grip->setGeometry(width() - kGripWidth, 0, kGripWidth, height());
    // No room for both: the checkbox stays, the reveal button goes.
    m_revealButton->setVisible(m_checkbox->geometry().right() + 1 < m_revealButton->geometry().left());
}

void TDTimerWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        // The panel takes the keyboard only when clicked: a platform that activates every window it
        // shows gets the keyboard handed back to the window that had it.
        if (isActiveWindow() && !m_clicked && m_keyWindowBefore && m_keyWindowBefore->isVisible())
            m_keyWindowBefore->activateWindow();
        // Losing activation clears the click, so the next activation that no click caused hands
        // the keyboard back.
        if (!isActiveWindow()) m_clicked = false;
        update();
    }
    TDFloatingPanel::changeEvent(event);
}

void TDTimerWindow::mousePressEvent(QMouseEvent* event) {
    // Set before activateWindow, so the activation change that follows sees the click and keeps
    // the keyboard.
    m_clicked = true;
    activateWindow();
    TDFloatingPanel::mousePressEvent(event);
}

void TDTimerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode writes transparent pixels outright, clearing the translucent window, including
    // the corners outside the rounded shape.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF bounds = rect();
    const bool key = isActiveWindow();
    QLinearGradient background(bounds.topLeft(), bounds.bottomLeft());
    background.setColorAt(0, key ? grey(0x64) : grey(0x54));
    background.setColorAt(1, key ? QColor(0x3b, 0x3b, 0x3c) : QColor(0x2b, 0x2b, 0x2c));
    QPainterPath outer;
    outer.addRoundedRect(bounds, 5, 5);
    painter.fillPath(outer, background);
    painter.save();
    painter.setClipPath(outer);
    painter.fillRect(bounds, QBrush(grain()));
    // The gloss survives only as a one-point rim along the top and the sides.
    QLinearGradient gloss(bounds.topLeft(), bounds.bottomLeft());
    // White at 51 of 255 fades to nothing 40% of the way down.
    gloss.setColorAt(0, QColor(255, 255, 255, 51));
    gloss.setColorAt(0.4, QColor(255, 255, 255, 0));
    painter.fillPath(outer, gloss);
    QPainterPath inner;
    // Inset by one pixel at the top and sides but not at the bottom. Refilling it with background
    // and grain covers the gloss everywhere except that rim.
    inner.addRoundedRect(bounds.adjusted(1, 1, -1, 0), 4, 4);
    painter.setClipPath(inner, Qt::IntersectClip);
    painter.fillPath(inner, background);
    painter.fillRect(bounds, QBrush(grain()));
    painter.restore();
}
