/*
 * Keeps a stack of command view controllers whose views live in one container widget.
 * `setCommandController` replaces the stack, `transitionToCommand` pushes and slides a view in,
 * `transitionBack` pops and slides the top away, and `removeAllCommands` empties it. Views are
 * reparented into the container while shown and detached (hidden, parent cleared) when removed,
 * and the controllers are never deleted here. Slides that do not block are held in `m_slide` and
 * jumped to their end by `p_finishSlide` before any change, so each move starts from settled
 * frames.
 */
#include "app/gui/command_bar_submenu_view.h"

#include "app/gui/command_view_controller.h"
#include "foundation/gui/animation_additions.h"
#include "foundation/gui/key_event_additions.h"

#include <QEventLoop>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <utility>

TDCommandBarSubmenuView::TDCommandBarSubmenuView(QWidget* parent)
    : TDCommandBarView(parent), m_container(new QWidget(this)) {
    // The container starts at the bar's full height of `kHeight`.
    m_container->setGeometry(0, 0, width(), kHeight);
}

TDCommandBarSubmenuView::~TDCommandBarSubmenuView() {
    // The views go back to their controllers, which outlive the bar's use of them.
    for (TDCommandViewController* controller : std::as_const(m_controllers))
        if (controller->isViewLoaded()) p_removeView(controller->view());
}

int TDCommandBarSubmenuView::proposedMaxHeight() const {
    // Children keep the order they were added in, so the last widget child is the most recently
    // parented view. The result is 0 with no view.
    const QObjectList& children = m_container->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* view = qobject_cast<QWidget*>(*it)) return view->height();
    return 0;
}

void TDCommandBarSubmenuView::p_removeView(QWidget* view) {
    // Only a view currently in the container is detached; any other view is left untouched.
    if (view->parentWidget() != m_container) return;
    view->hide();
    view->setParent(nullptr);
}

void TDCommandBarSubmenuView::p_setCommandsView(QWidget* view) {
    const QRect bounds = m_container->rect();
    // The child list is copied because `p_removeView` reparents children during the loop.
    for (QObject* child : QObjectList(m_container->children()))
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != view) p_removeView(widget);
    view->setParent(m_container);
    view->setGeometry(bounds);
    view->show();
}

void TDCommandBarSubmenuView::setCommandController(TDCommandViewController* controller) {
    p_finishSlide();
    TDCommandViewController* oldTop = topCommandController();
    // Every controller being dropped gets its controls back, having possibly been disabled while
    // covered.
    for (TDCommandViewController* old : std::as_const(m_controllers))
        if (old != controller) old->enableControls();
    m_controllers = {controller};
    setController(controller);
    p_setCommandsView(controller->view());
    controller->enableControls();
    // The old top hears that it left only after the new view is in place, and not when the same
    // controller is set again.
    if (oldTop && oldTop != controller) oldTop->viewDidRemoveFromSuperview();
}

void TDCommandBarSubmenuView::transitionToCommand(TDCommandViewController* controller, TDCommandSlide from,
                                                  bool push, bool animate) {
    TDCommandViewController* top = topCommandController();
    // The same controller on top is a no-op, so a repeated call starts no slide.
    if (top == controller) return;
    p_finishSlide();
    QList<std::pair<QWidget*, QRect>> moves;
    if (top) {
        top->disableControls();
        if (push) {
            QWidget* old = top->view();
            // With push, the old view moves its height plus 5 out of the way, down when the new
            // one comes from above and up otherwise. A 38-high view moves 43.
            const int offset = old->height() + 5;
            moves.append(
                {old, old->geometry().translated(0, from == TDCommandSlide::FromAbove ? offset : -offset)});
        }
    }
    QWidget* view = controller->view();
    view->setParent(m_container);
    const int w = m_container->width();
    const int h = m_container->height();
    // The incoming view takes the container's full height.
    const int viewHeight = h;
    switch (from) {
        case TDCommandSlide::FromBelow:
            view->setGeometry(0, h, w, viewHeight);
            moves.append({view, QRect(0, 0, w, viewHeight)});
            break;
        case TDCommandSlide::FromAbove:
            // It ends two points past the container's top.
            view->setGeometry(0, -viewHeight, w, viewHeight);
            moves.append({view, QRect(0, -2, w, viewHeight)});
            break;
        case TDCommandSlide::FromLeft:
            view->setGeometry(-w, 0, w, viewHeight);
            moves.append({view, QRect(0, 0, w, viewHeight)});
            break;
    }
    view->show();
    view->raise();
    m_controllers.append(controller);
    setController(controller);
    // Only the slide from below holds the bar; the others run on while the next command is taken.
    if (from == TDCommandSlide::FromBelow)
        p_animate(moves, animate, isShiftKeyDown() ? 3000 : kSlideDuration);
    else
        p_animate(moves, animate, standardAnimationDuration(), false);
    // The controller is told after the slide; a blocking slide has finished by this point.
    controller->viewDidMoveToSuperview();
}

void TDCommandBarSubmenuView::removeAllCommands() {
    p_finishSlide();
    TDCommandViewController* top = topCommandController();
    for (TDCommandViewController* controller : std::as_const(m_controllers)) {
        if (controller->isViewLoaded()) p_removeView(controller->view());
        controller->enableControls();
    }
    m_controllers.clear();
    setController(nullptr);
    if (top) top->viewDidRemoveFromSuperview();
}

void TDCommandBarSubmenuView::transitionBack(bool animate) {
    // Fewer than two controllers leave nothing to uncover.
    if (m_controllers.size() < 2) return;
    p_finishSlide();
    TDCommandViewController* top = m_controllers.last();
    TDCommandViewController* under = m_controllers.at(m_controllers.size() - 2);
    QWidget* topView = top->view();
    QWidget* underView = under->view();
    // The top view slides down and away, or up when the view under it waits below.
    const bool underLiesBelow = underView->y() >= m_container->height();
    const int away = underLiesBelow ? -topView->height() : topView->height();
    QRect underFrame = underView->geometry();
    underFrame.moveTop(0);
    p_animate({{topView, topView->geometry().translated(0, away)}, {underView, underFrame}}, animate,
              standardAnimationDuration());
    // The top view is detached after `p_animate` returns. Since this call blocks, any animation
    // has already ended.
    p_removeView(topView);
    m_controllers.removeLast();
    setController(under);
    top->viewDidRemoveFromSuperview();
    under->enableControls();
}

void TDCommandBarSubmenuView::p_animate(const QList<std::pair<QWidget*, QRect>>& moves, bool animate,
                                        int duration, bool blocking) {
    // When not animating, or when the bar is hidden, frames are set directly and no group is made.
    if (!animate || !isVisible()) {
        for (const auto& [view, frame] : moves) view->setGeometry(frame);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    for (const auto& [view, frame] : moves) {
        auto* animation = new QPropertyAnimation(view, "geometry", group);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setEndValue(frame);
    }
    if (!blocking) {
        m_slide = group;
        // The group deletes itself when stopped, and the `QPointer` then reads null.
        group->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // The slide holds the bar: the next command waits for it.
    QEventLoop loop;
    connect(group, &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // A nested loop waits for the group to finish. User input is excluded so no new command can
    // start mid-slide.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TDCommandBarSubmenuView::p_finishSlide() {
    // The views take their ends at once, so the next move starts from where this one was going.
    if (m_slide) m_slide->setCurrentTime(m_slide->totalDuration());
    if (m_slide) m_slide->stop();
}

void TDCommandBarSubmenuView::resizeEvent(QResizeEvent* event) {
    TDCommandBarView::resizeEvent(event);
    // The container keeps its top on the bar's top and the bar's width.
    m_container->setGeometry(0, 0, width(), qMax(height(), kHeight));
    // A view in place takes its size and keeps its place (two points up, come from above); one slid
    // away stays away.
    for (QObject* child : m_container->children())
        if (auto* view = qobject_cast<QWidget*>(child); view && (view->y() == 0 || view->y() == -2))
            view->setGeometry(0, view->y(), width(), m_container->height());
}
