/*
 * Shows the File Task pop-up: a content view with an abbreviation field, previous and next arrows
 * and Move and Cancel buttons, hosted in a balloon panel anchored under the selected row or the
 * card title. TDFileToGroupPanel owns the TDFileToGroupController and serves as its window. The
 * controller's signals mark the matched group in the source list, refresh the arrows and the done
 * title, and rewrite the field. The panel sends arrow clicks, Up, Down and Return keys, completion
 * requests and cancels back to the controller. The balloon and content view are built on the first
 * showForTasks and reused after that, and m_closing tells a close the panel makes itself apart
 * from a hide caused by a click elsewhere, which cancels.
 */
#include "app/gui/file_to_group_panel.h"

#include "app/groups_controller.h"
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "controls/gui/balloon_panel.h"
#include "model/group.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/tasks_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

namespace {

// Handed to the balloon, with the anchor point and target rect, only when the balloon is first
// built; later opens only move its preferred location.
constexpr int kBalloonBelow = 2;

// Paints into a pixmap twice the 9×7 size with a device pixel ratio of 2, so the icon still
// measures 9×7 logical pixels but has twice the detail on dense screens.
QIcon arrowIcon(bool up) {
    QPixmap pixmap(QSize(9, 7) * 2);
    pixmap.setDevicePixelRatio(2);
    // A new QPixmap's contents are undefined, so it is cleared first; the corners outside the
    // triangle must stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF triangle;
    // The up triangle has its apex at the top edge (y 0.5) and its base at the bottom (y 6.5); the
    // down triangle is the same shape flipped.
    if (up)
        triangle << QPointF(0.5, 6.5) << QPointF(4.5, 0.5) << QPointF(8.5, 6.5);
    else
        triangle << QPointF(0.5, 0.5) << QPointF(8.5, 0.5) << QPointF(4.5, 6.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3a, 0x3e, 0x44));
    painter.drawPolygon(triangle);
    return QIcon(pixmap);
}

}  // namespace

// --- Content

TDFileToGroupPanelContentView::TDFileToGroupPanelContentView(QWidget* parent)
    : TDCompletionViewController(parent) {
    setAccessibleName(tr("File Task"));
    setObjectName(QStringLiteral("FileToGroupView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 7, 8, 7);
    layout->setSpacing(5);

    m_searchField = new TDAbbreviationCompleteField(this);
    m_searchField->setPlaceholderText(tr("Type a list"));
    m_searchField->setAccessibleName(tr("List to file into"));
    m_searchField->setMinimumWidth(170);
    layout->addWidget(m_searchField, 1);

    // The up arrow (segment 1) is made first so it sits left of the down arrow. m_arrows is
    // indexed by segment, so arrowButton(1) is always previous and arrowButton(0) next.
    for (int segment : {1, 0}) {
        auto* arrow = new QToolButton(this);
        arrow->setIcon(arrowIcon(segment == 1));
        arrow->setIconSize(QSize(9, 7));
        // The arrows and both buttons take no focus, so the keyboard stays in the search field,
        // where the panel's event filter handles Up, Down and Return.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setToolTip(segment == 1 ? tr("Previous match") : tr("Next match"));
        arrow->setAccessibleName(arrow->toolTip());
        m_arrows[segment] = arrow;
        layout->addWidget(arrow);
    }

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setAutoDefault(false);
    m_doneButton = new QPushButton(tr("Move"), this);
    m_doneButton->setFocusPolicy(Qt::NoFocus);
    // Move draws as the default button, but Return typed in the field is consumed by the panel's
    // event filter, which calls p_done.
    m_doneButton->setDefault(true);
    layout->addWidget(m_cancelButton);
    layout->addWidget(m_doneButton);
}

// The balloon is sized from the layout's hint, so the content view is as wide as the field's
// minimum plus the arrows and buttons.
QSize TDFileToGroupPanelContentView::sizeHint() const {
    return layout()->sizeHint();
}

// Reports the cancel through canceled(), which the panel connects to the controller's cancel, and
// returns true to say it was handled.
bool TDFileToGroupPanelContentView::cancelOperation() {
    Q_EMIT canceled();
    return true;
}

void TDFileToGroupPanelContentView::paintEvent(QPaintEvent*) {
    // A light grey face, darker toward the bottom, inside the balloon's rim.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, height());
    face.setColorAt(0, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    face.setColorAt(1, QColor::fromRgbF(0.85f, 0.85f, 0.85f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    // Inset by one pixel on each side, with 5-pixel corners, so the face keeps off the balloon's
    // rim.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
}

// Both a click elsewhere and the panel's own orderOut reach this; the panel's handler treats
// hidden() as a cancel only when m_closing is false.
void TDFileToGroupPanelContentView::hideEvent(QHideEvent* event) {
    TDCompletionViewController::hideEvent(event);
    Q_EMIT hidden();
}

// --- Panel

TDFileToGroupPanel::TDFileToGroupPanel(TDMainWindow& window)
    : m_window(window),
      m_controller(window.groupsController(), window.tasksViewController().tasksController()) {
    // The controller calls back through TDFileToGroupWindow (shake, closePanel, the source list),
    // so it is given this object before any of its signals are connected.
    m_controller.setWindow(this);
    connect(&m_controller, &TDFileToGroupController::markChanged, this, &TDFileToGroupPanel::p_markGroup);
    connect(&m_controller, &TDFileToGroupController::stateChanged, this, &TDFileToGroupPanel::p_updateUI);
    // m_content is null until the first showForTasks, so match strings and clears that arrive
    // earlier are dropped.
    connect(&m_controller, &TDFileToGroupController::matchStringChanged, this, [this](const QString& title) {
        if (m_content) m_content->searchField()->updateMatchString(title);
    });
    connect(&m_controller, &TDFileToGroupController::clearSearchField, this, [this] {
        if (m_content) m_content->searchField()->clear();
    });
}

TDFileToGroupPanel::~TDFileToGroupPanel() {
    // Going with the window is no cancel.
    m_closing = true;
    // m_closing is set first, so if deleting the balloon hides the content view, its hidden()
    // handler skips the cancel.
    delete m_balloon;
}

bool TDFileToGroupPanel::isVisible() const {
    // False both before the balloon is built and once it has been destroyed, since m_balloon is a
    // QPointer.
    return m_balloon && m_balloon->isVisible();
}

// Returns the anchor in global coordinates. Cards mode uses the card view's title frame when a
// card view exists. Otherwise it uses the Task cell of the first selected row, and with no
// selected row a zero-height strip along the top of the tasks view.
QRect TDFileToGroupPanel::p_targetFrame(TDTasksMode mode) const {
    TDTasksViewController& tasks = m_window.tasksViewController();
    if (mode == TDTasksMode::Cards) {
        if (TDCardsView* cards = tasks.cardsView()) {
            const QRect title = cards->titleFrame();
            return QRect(cards->mapToGlobal(title.topLeft()), title.size());
        }
    }
    TDTasksView& view = tasks.tasksView();
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    if (rows.isEmpty()) return QRect(view.mapToGlobal(QPoint(0, 0)), QSize(view.width(), 0));
    const QModelIndex cell = rows.first().siblingAtColumn(int(TDTaskColumn::Task));
    // Scrolled before measuring: the rect of a row outside the visible area would put the balloon
    // away from the visible list.
    view.scrollTo(cell);
    const QRect rect = view.visualRect(cell);
    // visualRect is in the viewport's coordinates, which is why the point is mapped from
    // viewport() and not from the view.
    return QRect(view.viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// Does nothing while already open. The steps run in order: tasks and mode go to the controller
// before the anchor is computed, the balloon is built or moved, the field is cleared and the frame
// refitted before ordering front, and only then does open() run, so any signal it sends finds
// m_content in place.
void TDFileToGroupPanel::showForTasks(const QList<TDTask*>& tasks, TDTasksMode mode) {
    if (isVisible()) return;
    m_controller.setTasks(tasks);
    m_controller.setMode(mode);
    const QRect target = p_targetFrame(mode);
    // The pointer stands over the start of the task's title.
    const QPoint location(target.left() + (mode == TDTasksMode::Cards ? 42 : 36), target.bottom() - 4);
    if (!m_balloon) {
        m_content = new TDFileToGroupPanelContentView;
        m_content->searchField()->setDelegate(this);
        // The panel watches the field's key presses for the arrows and Return (see eventFilter).
        m_content->searchField()->installEventFilter(this);
        connect(m_content->arrowButton(1), &QToolButton::clicked, this, [this] { p_cycle(true); });
        connect(m_content->arrowButton(0), &QToolButton::clicked, this, [this] { p_cycle(false); });
        connect(m_content->doneButton(), &QPushButton::clicked, this, &TDFileToGroupPanel::p_done);
        // The Cancel button and the view's own cancelOperation both end in the controller's
        // cancel.
        connect(m_content->cancelButton(), &QPushButton::clicked, &m_controller,
                &TDFileToGroupController::cancel);
        connect(m_content, &TDFileToGroupPanelContentView::canceled, &m_controller,
                &TDFileToGroupController::cancel);
        // A click elsewhere closes the pop-up: that cancels.
        connect(m_content, &TDFileToGroupPanelContentView::hidden, this, [this] {
            if (!m_closing) m_controller.cancel();
        });
        m_balloon = new TDBalloonPanel(&m_window, location, kBalloonBelow, target, m_content);
        m_balloon->setObjectName(QStringLiteral("FileToGroupPanel"));
    } else {
        m_balloon->setPreferredLocation(location, target);
    }
    // Set on every open, new or reused, so the balloon can take the keyboard.
    m_balloon->setCanBecomeKeyWindow(true);

    TDAbbreviationCompleteField* field = m_content->searchField();
    // Cleared before open(), which may hand back an abbreviation to put in it again.
    field->clear();
    m_balloon->updateFrame();
    m_balloon->orderFront();
    const QString abbreviation = m_controller.open();
    if (!abbreviation.isEmpty()) {
        // Opening has matched it already, marked the list last filed to and left the arrows waiting for
        // the next keystroke: the field only shows it. Matching it again would mark the best match
        // instead and enable the arrows.
        field->setDelegate(nullptr);
        field->insertTypedText(abbreviation);
        field->setDelegate(this);
        // Shows the marked group's title as the match, and selecting everything lets the next
        // keystroke replace the abbreviation.
        if (TDGroup* marked = m_controller.markedGroup()) field->updateMatchString(marked->title());
        field->selectAll();
    }
    // Called directly so the arrows and the done title reflect the controller's state after
    // open(), whether or not it emitted stateChanged.
    p_updateUI();
    // The balloon is activated before the field takes focus, so the focus lands in the pop-up and
    // not in the main window.
    m_balloon->activateWindow();
    field->setFocus(Qt::PopupFocusReason);
}

QStringList TDFileToGroupPanel::completionsForString(TDAbbreviationCompleteField* field,
                                                     const QString& typed) {
    // Passes whether an input method is still composing a non-Latin string, so the controller can
    // allow for an unfinished entry.
    return m_controller.completionsForString(typed, field->isBuildingUpNonLatinString());
}

bool TDFileToGroupPanel::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: the content view is asked only outside its destructor, where its field
    // still sends events as it goes.
    if (event->type() == QEvent::KeyPress && m_content && watched == m_content->searchField()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Up means previous and Down next, matching arrowButton(1) and arrowButton(0); returning
        // true keeps the field from moving its caret.
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            p_cycle(key == Qt::Key_Up);
            return true;
        }
        // The keypad's Enter counts as Return; both are consumed so the field does not act on them
        // as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            p_done();
            return true;
        }
    }
    // All other events and keys reach the field as usual.
    return QObject::eventFilter(watched, event);
}

void TDFileToGroupPanel::p_cycle(bool up) {
    // This check also covers Up and Down from the keyboard, which arrive here even while the arrow
    // buttons are disabled.
    if (!m_controller.arrowsEnabled()) return;
    m_controller.cycleThroughMatches(up);
}

void TDFileToGroupPanel::p_done() {
    // Gives the controller the field's current text, not the marked group; does nothing once the
    // content view is gone.
    if (m_content) m_controller.done(m_content->searchField()->text());
}

void TDFileToGroupPanel::p_updateUI() {
    if (!m_content) return;
    // Both arrows share the controller's single enabled state.
    for (int segment : {0, 1}) m_content->arrowButton(segment)->setEnabled(m_controller.arrowsEnabled());
    QPushButton* done = m_content->doneButton();
    // Returns early when the title is unchanged, so the balloon is refitted only when the button's
    // width can change.
    if (done->text() == m_controller.doneButtonTitle()) return;
    done->setText(m_controller.doneButtonTitle());
    // The balloon grows or narrows with the done button's title.
    if (m_balloon && m_balloon->isVisible()) m_balloon->updateFrame();
}

void TDFileToGroupPanel::p_markGroup(TDGroup* group) {
    TDGroupsView* view = m_window.sourceListPane().groupsView();
    // A null group clears the outline with an invalid index; a valid one is also scrolled into
    // view by setSecondarySelectedItem.
    view->setSecondarySelectedItem(group ? m_window.groupsController().model()->indexForGroup(group)
                                         : QModelIndex());
}

// The controller's source-list questions and requests go straight to the main window.
bool TDFileToGroupPanel::isSourceListHidden() const {
    return m_window.isSourceListHidden();
}

void TDFileToGroupPanel::toggleSourceList() {
    m_window.toggleSourceList();
}

void TDFileToGroupPanel::shake() {
    // Only a visible balloon shakes. Over 300 ms, seven key frames at 0, 1/6, … 1 place it at x
    // offsets 0, -6, +6, -6, +6, -6, 0 from its start (odd steps left, even steps right, both ends
    // at rest).
    if (!m_balloon || !m_balloon->isVisible()) return;
    auto* animation = new QPropertyAnimation(m_balloon, "pos", m_balloon);
    const QPoint start = m_balloon->pos();
    animation->setDuration(300);
    for (int step = 0; step <= 6; ++step)
        animation->setKeyValueAt(step / 6.0, start + QPoint(step % 6 == 0 ? 0 : (step % 2 ? -6 : 6), 0));
    // The animation is parented to the balloon and deletes itself when it stops.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TDFileToGroupPanel::closePanel() {
    if (!m_balloon) return;
    // m_closing is true only around orderOut, so the hidden() it causes is not taken as a cancel.
    m_closing = true;
    m_balloon->orderOut();
    m_closing = false;
    // The keyboard goes back to the task list.
    m_window.activateWindow();
    TDTasksViewController& tasks = m_window.tasksViewController();
    // In cards mode the focus goes to the cards view when there is one; otherwise it goes to the
    // list view.
    if (m_controller.mode() == TDTasksMode::Cards && tasks.cardsView())
        tasks.cardsView()->setFocus(Qt::OtherFocusReason);
    else
        tasks.tasksView().setFocus(Qt::OtherFocusReason);
}
