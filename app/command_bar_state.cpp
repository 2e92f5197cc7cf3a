/*
 * Keeps the command bar's motion state, its stack of commands and its stored mode, and drives an
 * optional presentation object. Without a presentation, motions finish at once. The open and
 * toggle calls go through p_openAlone or p_toggle, which deal with go-to first, then set the
 * stack, open the bar and record the mode. Every p_setMode call writes the mode to the user
 * defaults, while modeChanged fires only when the mode actually changes. The m_closingGoto flag
 * keeps gotoClosing from being emitted twice when closes nest.
 */
#include "app/command_bar_state.h"

#include "platform/defaults/user_defaults.h"

#include <QScopedValueRollback>
#include <QtGlobal>

TDCommandBarState::TDCommandBarState(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
}

bool TDCommandBarState::p_isOpenWithTop(TDCommandKind kind) const {
    return isOpen() && hasTopCommand() && topCommand() == kind;
}

TDCommandBarState::Mode TDCommandBarState::p_modeOf(TDCommandKind kind) {
    switch (kind) {
        case TDCommandKind::Hints:
            return HintsMode;
        case TDCommandKind::TagFilter:
            return TagFilterMode;
        case TDCommandKind::Goto:
            return GotoMode;
    }
    return ClosedMode;
}

void TDCommandBarState::p_setMode(Mode mode) {
    // Written before the equality check, so the defaults get the mode even when it is unchanged.
    m_defaults.setValue(ModeKey, int(mode));
    if (mode == m_mode) return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

// --- The stack

void TDCommandBarState::setCommand(TDCommandKind kind) {
    // Replacing the stack with anything but go-to drops any open go-to, so its listeners put back
    // their changes first.
    if (kind != TDCommandKind::Goto) p_goToWillBeDropped();
    Q_EMIT commandWillShow(kind);
    m_stack = {kind};
    if (m_presentation) m_presentation->showCommand(kind);
}

void TDCommandBarState::transitionToCommand(TDCommandKind kind, TDCommandSlide from, bool push) {
    // Sliding in the command already on top does nothing, so the same command is never stacked
    // twice in a row.
    if (hasTopCommand() && topCommand() == kind) return;
    Q_EMIT commandWillShow(kind);
    m_stack.append(kind);
    if (m_presentation) m_presentation->slideInCommand(kind, from, push, m_animates);
}

void TDCommandBarState::transitionBack(bool animated) {
    // The bottom command is never popped here; it leaves only when the bar closes.
    if (m_stack.size() < 2) return;
    m_stack.removeLast();
    if (m_presentation) {
        m_presentation->slideBackTo(topCommand(), animated && m_animates);
        m_presentation->focusInitialFirstResponder();
    }
}

// --- Opening and closing the bar

void TDCommandBarState::open() {
    if (isOpen()) return;
    m_barState = BarState::Opening;
    // Without a presentation the motion finishes at once, so the bar is already Open when open
    // returns.
    if (m_presentation)
        m_presentation->openBar(m_animates);
    else
        animationDidStop();
}

void TDCommandBarState::close() {
    if (!isOpen()) return;
    p_goToWillBeDropped();
    m_barState = BarState::Closing;
    if (m_presentation) {
        m_presentation->focusInitialFirstResponder();
        m_presentation->closeBar(m_animates);
    } else {
        animationDidStop();
    }
}

void TDCommandBarState::animationDidStop() {
    if (m_barState == BarState::Opening) {
        m_barState = BarState::Open;
    } else if (m_barState == BarState::Closing) {
        m_barState = BarState::Closed;
        // A closed bar shows nothing.
        m_stack.clear();
    }
}

// --- The window's commands

void TDCommandBarState::p_goToWillBeDropped() {
    // Go-to puts back what it changed before its view goes, however the bar lets it go.
    if (!m_closingGoto && isGotoOpen()) {
        // Holding the flag while the signal runs keeps a listener's call to closeGoto from
        // emitting gotoClosing a second time.
        QScopedValueRollback<bool> closing(m_closingGoto, true);
        Q_EMIT gotoClosing();
    }
}

void TDCommandBarState::p_openAlone(TDCommandKind kind) {
    if (isGotoOpen()) {
        closeGoto(false);
        // Go-to lay over the wanted command, so closing it has already uncovered that command;
        // only the mode needs setting.
        if (p_isOpenWithTop(kind)) {
            p_setMode(p_modeOf(kind));
            return;
        }
    }
    setCommand(kind);
    open();
    p_setMode(p_modeOf(kind));
}

void TDCommandBarState::closeCommandBar() {
    close();
    p_setMode(ClosedMode);
}

void TDCommandBarState::p_toggle(TDCommandKind kind) {
    if (isGotoOpen()) {
        closeGoto(true);
        // Go-to lay over this command: the toggle only uncovers it and leaves the bar open.
        if (p_isOpenWithTop(kind)) return;
    }
    if (p_isOpenWithTop(kind))
        closeCommandBar();
    else
        p_openAlone(kind);
}

void TDCommandBarState::openGoto() {
    if (isOpen()) {
        transitionToCommand(TDCommandKind::Goto, TDCommandSlide::FromBelow, false);
    } else {
        setCommand(TDCommandKind::Goto);
        open();
    }
    p_setMode(GotoMode);
}

void TDCommandBarState::closeGoto(bool animated) {
    if (m_closingGoto) return;
    QScopedValueRollback<bool> closing(m_closingGoto, true);
    Q_EMIT gotoClosing();
    // Go-to is alone in the stack, so the bar closes instead of sliding back.
    if (m_stack.size() < 2) {
        if (m_presentation) m_presentation->focusInitialFirstResponder();
        closeCommandBar();
        return;
    }
    transitionBack(animated);
    p_setMode(p_modeOf(topCommand()));
}

void TDCommandBarState::toggleGoto() {
    if (isGotoOpen())
        closeGoto(true);
    else
        openGoto();
}

// --- Kept between runs

void TDCommandBarState::restore() {
    switch (m_defaults.integer(ModeKey)) {
        case TagFilterMode:
            openTagFilter();
            break;
        case HintsMode:
            openTaskSubmenu();
            break;
        default:
            // Covers ClosedMode, GotoMode and any unknown stored value.
            closeCommandBar();
            break;
    }
}

int TDCommandBarState::modeToSave() const {
    // For example, an open stack of [TagFilter, Goto] saves 2, so the next restore opens the tag
    // filter instead of leaving the bar closed.
    if (isOpen() && m_stack.size() > 1 && topCommand() == TDCommandKind::Goto)
        return p_modeOf(m_stack.first());
    return m_mode;
}

void TDCommandBarState::saveMode() {
    m_defaults.setValue(ModeKey, modeToSave());
}

int TDCommandBarState::clampedHeight(int proposedHeight, int spaceAboveStatusBar) {
    // Half the space, with negative space taken as zero: a proposed 300 with 401 of space gives
    // min(300, 200) = 200.
    return qMin(proposedHeight, qMax(0, spaceAboveStatusBar) / 2);
}
