/*
 * Builds and drives the main window's status bar. The constructor makes every button and wires the
 * three command-bar mode buttons through a table of member pointers. It lays them out left to
 * right, with the status label taking the spare width, and connects to the window controller's
 * status, filter and sync signals. After that the private slots only change visibility, check
 * state and tooltips. slide hides or shows the bar by animating its fixed height inside a nested
 * event loop that holds back user input, then puts back the size limits it overrode.
 */
#include "app/gui/main_status_bar.h"

#include "app/command_bar_state.h"
#include "app/main_window_controller.h"
#include "controls/gui/button.h"
#include "controls/gui/split_view.h"
#include "foundation/gui/key_event_additions.h"
#include "taskviews/tasks_controller.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// The status bar's button that brings the source list back.
constexpr int kShowSourceListButtonWidth = 31;
// Seconds the status bar takes to slide in or out.
constexpr double kStatusBarAnimationSeconds = 0.3;

// The funnel the filter indicator shows while a filter hides tasks.
QImage filterOnImage() {
    // Drawn at twice its 9-by-9 logical size with a device pixel ratio of 2, so the path below is
    // given in logical units and stays sharp on high-density screens.
    QImage image(QSize(9, 9) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath funnel;
    funnel.moveTo(0, 0.5);
    funnel.lineTo(9, 0.5);
    funnel.lineTo(5.5, 4.5);
    funnel.lineTo(5.5, 8.5);
    funnel.lineTo(3.5, 7.5);
    funnel.lineTo(3.5, 4.5);
    funnel.closeSubpath();
    painter.fillPath(funnel, QColor(0x2f, 0x6f, 0xc4));
    return image;
}

// A window with a side pane: what the show-source-list button shows.
QIcon sourceListIcon() {
    // Same 2x scheme as the funnel: 15 by 11 logical units, matching the icon size the button is
    // given.
    QPixmap pixmap(QSize(15, 11) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x4a, 0x4f, 0x55), 1.0));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 14, 10), 1.5, 1.5);
    painter.fillRect(QRectF(1, 1, 4.5, 9), QColor(0x4a, 0x4f, 0x55, 150));
    return QIcon(pixmap);
}

}  // namespace

TDMainStatusBar::TDMainStatusBar(TDMainWindowController& controller, TDTasksController& tasks,
                                 TDCommandBarState& commandBar, QWidget* parent)
    : TDFunctionBar(parent),
      m_controller(controller),
      m_commandBar(commandBar),
      m_showSourceListButton(new TDButton(this)),
      m_filterButton(new TDFunctionButton(this)),
      m_syncErrorButton(new TDFunctionButton(this)),
      m_statusLabel(new QLabel(this)) {
    m_showSourceListButton->setIcon(sourceListIcon());
    m_showSourceListButton->setIconSize(QSize(15, 11));
    m_showSourceListButton->setImagePadding(QSize(8, 6));
    // As tall as the function bar, so it lines up with the other buttons in the row.
    m_showSourceListButton->setFixedSize(kShowSourceListButtonWidth, TDFunctionBar::kHeight);
    m_showSourceListButton->setToolTip(tr("Show Source List"));
    m_showSourceListButton->setAccessibleName(tr("Show Source List"));
    connect(m_showSourceListButton, &QAbstractButton::clicked, this, &TDMainStatusBar::showSourceListClicked);

    m_filterButton->setText(tr("Filter"));
    m_filterButton->setToolTip(tr("Some tasks are hidden by a filter. Click to show all tasks."));
    m_filterButton->hide();
    // Clearing both the title filter and the tag filter is what lifts the filter; the button
    // itself is hidden again by the controller's filter signal, not here.
    connect(m_filterButton, &QAbstractButton::clicked, this, [&tasks] {
        tasks.setTitleFilterString(QString());
        tasks.setFilterTags({});
    });

    m_syncErrorButton->setText(tr("Sync Failed"));
    m_syncErrorButton->hide();
    // The button only opens the controller's sync error; whether it shows, and its tooltip, follow
    // the sync state signal.
    connect(m_syncErrorButton, &QAbstractButton::clicked, &m_controller,
            &TDMainWindowController::showSyncError);

    // The command bar's modes, mirrored by these buttons.
    const struct {
        TDFunctionButton** button;
        QString title;
        // Spoken: what the check box shows, as the View menu says it.
        QString name;
        QString toolTip;
        void (TDCommandBarState::*toggle)();
    } modes[] = {
        {&m_gotoButton, tr("Go To"), tr("Show Go To"), tr("Go to a list, folder or tag by typing its name"),
         &TDCommandBarState::toggleGoto},
        {&m_hintsButton, tr("Actions"), tr("Show Actions Bar"), tr("Show the buttons for the selected tasks"),
         &TDCommandBarState::toggleTaskSubmenu},
        {&m_tagFilterButton, tr("Tags"), tr("Show Tag Filter"), tr("Filter the tasks by their tags"),
         &TDCommandBarState::toggleTagFilter},
    };
    // Each table entry writes the new button back through its member pointer. That is why the
    // three mode-button members start as null and are set before the layout below adds them.
    for (const auto& mode : modes) {
        auto* button = new TDFunctionButton(this);
        button->setText(mode.title);
        button->setAccessibleName(mode.name);
        button->setToolTip(mode.toolTip);
        button->setCheckable(true);
        // Copied out of the table, which is a local array, so the lambda holds the member-function
        // pointer itself rather than a reference into the array.
        const auto toggle = mode.toggle;
        // Clicking a checkable button flips its check on its own. Reapplying the mode afterwards
        // overrides that, so at most one of the three stays checked.
        connect(button, &QAbstractButton::clicked, this, [this, toggle] {
            (m_commandBar.*toggle)();
            // The bar's mode decides the buttons' states, not the click.
            p_commandBarModeChanged(m_commandBar.mode());
        });
        *mode.button = button;
    }
    // Mode changes made elsewhere, such as from the menus, reach the buttons through this signal
    // too.
    connect(&m_commandBar, &TDCommandBarState::modeChanged, this, &TDMainStatusBar::p_commandBarModeChanged);

    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setStyleSheet(QStringLiteral("color: #3c4147; font-size: 11px;"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_showSourceListButton);
    layout->addWidget(m_gotoButton);
    layout->addWidget(m_hintsButton);
    layout->addWidget(m_tagFilterButton);
    layout->addWidget(m_filterButton);
    // The stretch factor of 1 lets the label take all the width the fixed buttons leave. This
    // pushes the sync error button to the right end.
    layout->addWidget(m_statusLabel, 1);
    layout->addWidget(m_syncErrorButton);

    connect(&m_controller, &TDMainWindowController::statusTextChanged, this,
            &TDMainStatusBar::showStatusText);
    connect(&m_controller, &TDMainWindowController::taskFilterEnabledChanged, this,
            &TDMainStatusBar::p_taskFilterEnabledChanged);
    connect(&m_controller, &TDMainWindowController::syncStateChanged, this,
            &TDMainStatusBar::p_syncStateChanged);
}

void TDMainStatusBar::setSourceListHidden(bool hidden) {
    // Visible exactly when the list is hidden, so showing the list takes the button away again.
    m_showSourceListButton->setVisible(hidden);
}

void TDMainStatusBar::showStatusText() {
    m_statusLabel->setText(m_controller.statusText());
}

void TDMainStatusBar::p_commandBarModeChanged(int mode) {
    m_gotoButton->setChecked(mode == TDCommandBarState::GotoMode);
    m_hintsButton->setChecked(mode == TDCommandBarState::HintsMode);
    m_tagFilterButton->setChecked(mode == TDCommandBarState::TagFilterMode);
}

void TDMainStatusBar::p_taskFilterEnabledChanged(bool enabled) {
    // An empty image clears the indicator's funnel; update repaints the bar so the change shows at
    // once.
    m_filterButton->setStatusImage(enabled ? filterOnImage() : QImage());
    m_filterButton->setVisible(enabled);
    update();
}

void TDMainStatusBar::p_syncStateChanged() {
    // The tooltip is set only while an error exists. With no error the button is hidden, so its
    // last tooltip is never seen.
    m_syncErrorButton->setVisible(m_controller.syncError().has_value());
    if (const std::optional<TDError>& error = m_controller.syncError())
        m_syncErrorButton->setToolTip(error->description);
}

// The slow duration applies only when isShiftKeyDown holds and Shift is the only modifier within
// kKeyEventModifierMask; Shift with Alt, for example, keeps the normal speed.
void TDMainStatusBar::slide(bool hide, bool animated) {
    // Shift alone held slows it down, as the split views do.
    const bool slow = isShiftKeyDown() && (QGuiApplication::queryKeyboardModifiers() &
                                           kKeyEventModifierMask) == Qt::ShiftModifier;
    // Seconds to milliseconds: the normal 0.3 s gives 300 ms.
    const int duration =
        int((slow ? TDSplitView::kSlowAnimationDuration : kStatusBarAnimationSeconds) * 1000);
    // Unanimated, or with a zero duration, the bar just changes visibility without touching its
    // size limits.
    if (!animated || duration <= 0) {
        setHidden(hide);
        return;
    }
    const int height = TDFunctionBar::kHeight;
    // setFixedHeight overwrites both limits, so the originals are kept to restore once the slide
    // ends.
    const QSize minimum = minimumSize();
    const QSize maximum = maximumSize();
    // Fixes the start height before showing: full height when sinking, zero when rising, so the
    // first frame does not flash the bar at its layout size.
    setFixedHeight(hide ? height : 0);
    show();
    // A stack object, which is why the nested loop below must run until it finishes before the
    // function returns.
    QVariantAnimation animation;
    animation.setStartValue(hide ? height : 0);
    animation.setEndValue(hide ? 0 : height);
    animation.setDuration(duration);
    animation.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step resizes the bar, and the layout gives the freed or taken room to the
    // content above.
    connect(&animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    // The caller goes on with the bar in place; input waits meanwhile.
    QEventLoop loop;
    connect(&animation, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
    animation.start();
    // Timers and painting still run, so the animation advances while clicks and keys wait until
    // the slide is done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // When sinking, the height reached 0 and the bar is now hidden. When rising, it is already at
    // full height and simply stays shown.
    setHidden(hide);
    // Puts back the limits saved before the slide, undoing the fixed height the animation left.
    setMinimumSize(minimum);
    setMaximumSize(maximum);
}
