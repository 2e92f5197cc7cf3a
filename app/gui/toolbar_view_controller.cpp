/*
 * Builds the toolbar strip and keeps it over the task list's header. The constructor places two
 * segmented controls at fixed points and builds two hidden accessory views: the grouping-limit
 * chooser and the completed toggle. History changes enable back and forward. Mode changes and row
 * reloads rerun tasksViewDidChangeDisplayMode, which chooses the visible accessory and ends in
 * updateLayout. updateLayout sizes the strip from the header or the container and places the
 * accessory through the toolbar layout helpers; header resizes also call it directly.
 */
#include "app/gui/toolbar_view_controller.h"

#include "app/groups_controller.h"
#include "app/gui/toolbar_controls.h"
#include "controls/gui/pop_up_button.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/tasks_header_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/tasks_controller.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <functional>

namespace Layout = TDToolbarLayout;

namespace {

// Logical section index of the column whose right edge the strip and the accessories follow.
constexpr int kTasksColumn = 2;
const QColor kLabelColor = QColor::fromRgbF(0.25, 0.25, 0.25);

QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    // Drawn at twice the 16 by 12 size (32 by 24 pixels) with device pixel ratio 2, so the icons
    // stay sharp on high-density screens.
    QPixmap pixmap(QSize(16, 12) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    QIcon icon(pixmap);
    // Disabled: the same shape, faint.
    QPixmap faint(pixmap.size());
    faint.setDevicePixelRatio(2);
    faint.fill(Qt::transparent);
    QPainter fainter(&faint);
    fainter.setOpacity(0.3);
    fainter.drawPixmap(0, 0, pixmap);
    fainter.end();
    icon.addPixmap(faint, QIcon::Disabled);
    return icon;
}

QIcon chevronIcon(bool back) {
    return drawnIcon([back](QPainter& painter) {
        painter.setPen(QPen(QColor(0x3a, 0x3e, 0x44), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Back points left, with its tip at x 5.5 and tail at 10; forward mirrors it, tip at 10.5
        // and tail at 6, both spanning y 2 to 10.
        const double tip = back ? 5.5 : 10.5;
        const double tail = back ? 10 : 6;
        painter.drawPolyline(QPolygonF{{tail, 2}, {tip, 6}, {tail, 10}});
    });
}

QIcon outlineIcon() {
    return drawnIcon([](QPainter& painter) {
        const QColor ink(0x3a, 0x3e, 0x44);
        for (int row = 0; row < 3; ++row) {
            // Three rows 3.5 apart, at y 2, 5.5 and 9, each a small square with a line beside it.
            painter.fillRect(QRectF(2, 2 + row * 3.5, 2, 2), ink);
            painter.fillRect(QRectF(5.5, 2.5 + row * 3.5, 9, 1.2), ink);
        }
    });
}

QIcon cardsIcon() {
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(QColor(0x3a, 0x3e, 0x44), 1.1));
        painter.drawRoundedRect(QRectF(2, 2, 5.2, 8), 1, 1);
        painter.drawRoundedRect(QRectF(8.8, 2, 5.2, 8), 1, 1);
    });
}

QLabel* toolbarLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLabelColor);
    label->setPalette(palette);
    QFont font = label->font();
    // One point smaller than the default; the pop-up and the completed button get the same
    // reduction.
    font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    return label;
}

}  // namespace

// --- TDToolbarView

TDToolbarView::TDToolbarView(QWidget* parent) : QWidget(parent) {
    // Translucent, and the view has no paintEvent, so only its child controls show over the
    // header.
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("Toolbar"));
}

void TDToolbarView::contextMenuEvent(QContextMenuEvent* event) {
    // Only a header of type TDTasksHeaderView gives a menu. In card mode the source is null, and a
    // right click does nothing.
    auto* header = m_menuSource ? qobject_cast<TDTasksHeaderView*>(m_menuSource->header()) : nullptr;
    if (!header) return;
    QMenu* menu = header->columnsMenu(this);
    if (!menu) return;
    // The menu deletes itself when closed, since nothing else keeps it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- TDToolbarViewController

TDToolbarViewController::TDToolbarViewController(TDGroupsController& groups, TDTasksController& tasks,
                                                 TDTasksView& tasksView, QWidget* container, QObject* parent)
    : QObject(parent),
      m_groups(groups),
      m_tasks(tasks),
      m_tasksView(tasksView),
      m_container(container),
      m_view(new TDToolbarView(container)) {
    using Tracking = TDToolbarSegmentedControl::Tracking;
    m_backAndForward =
        new TDToolbarSegmentedControl({chevronIcon(true), chevronIcon(false)}, Tracking::Momentary, m_view);
    m_backAndForward->setSegmentToolTip(0, tr("Back"));
    m_backAndForward->setSegmentToolTip(1, tr("Forward"));
    m_backAndForward->setAccessibleName(tr("Back and Forward"));
    connect(m_backAndForward, &TDToolbarSegmentedControl::segmentClicked, &m_groups,
            &TDGroupsController::goBackAndForward);
    m_viewMode = new TDToolbarSegmentedControl({outlineIcon(), cardsIcon()}, Tracking::SelectOne, m_view);
    m_viewMode->setSegmentToolTip(0, tr("Outline"));
    m_viewMode->setSegmentToolTip(1, tr("Cards"));
    m_viewMode->setAccessibleName(tr("Outline or Cards"));
    m_viewMode->setInteriorVerticalOffset(-1.0);
    // The segments stand in the modes' order: outline, cards.
    connect(m_viewMode, &TDToolbarSegmentedControl::segmentClicked, this,
            [this](int segment) { Q_EMIT displayModeChosen(TDTasksModeFromNumber(segment)); });
    m_backAndForward->move(6, 1);
    // Starts 7 pixels past the back and forward control's right edge: 62 wide from x 6 puts that
    // edge at 67, so this control goes to x 74.
    m_viewMode->move(m_backAndForward->geometry().right() + 7, 1);

    p_makeLimitChooseView();
    p_makeToggleCompletedView();

    connect(&m_groups, &TDGroupsController::historyChanged, this, &TDToolbarViewController::p_updateHistory);
    // Reloaded rows rerun the accessory choice, since the display mode may have changed with them.
    connect(&m_tasks, &TDTasksController::rowsReloaded, this,
            &TDToolbarViewController::tasksViewDidChangeDisplayMode);
    // Switching to the cards brings them to the front of the container: the strip goes over them again.
    connect(&m_tasks, &TDTasksController::modeChanged, this, &TDToolbarViewController::updateLayout);
    // Column resizes move column 2's right edge, which the strip and its accessory follow.
    connect(m_tasksView.header(), &QHeaderView::sectionResized, this, &TDToolbarViewController::updateLayout);
    connect(m_tasksView.header(), &QHeaderView::geometriesChanged, this,
            &TDToolbarViewController::updateLayout);
    p_updateHistory();
    m_view->show();
}

TDToolbarViewController::~TDToolbarViewController() = default;

void TDToolbarViewController::p_makeLimitChooseView() {
    m_limitChooseView = new QWidget(m_view);
    auto* layout = new QHBoxLayout(m_limitChooseView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_leadingLabel = toolbarLabel(m_limitChooseView);
    m_limitPopUp = new TDPopUpButton(m_limitChooseView);
    // Reached with Tab (Space opens it); a click leaves the keyboard where it was.
    m_limitPopUp->setFocusPolicy(Qt::TabFocus);
    m_limitPopUp->setTextColor(kLabelColor);
    QFont font = m_limitPopUp->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    m_limitPopUp->setFont(font);
    m_limitPopUp->addItem(tr("all"), 0);
    // Each item's data holds its limit, and "all" is 0; the limit is read from that data, not from
    // the text.
    for (int limit : {1, 2, 3, 5, 10, 20}) m_limitPopUp->addItem(QString::number(limit), limit);
    m_limitPopUp->setAutoResizes(true);
    m_trailingLabel = toolbarLabel(m_limitChooseView);
    // The words around the pop-up say what it chooses: "Show top [3] tasks from each list".
    m_leadingLabel->setBuddy(m_limitPopUp);
    m_trailingLabel->setBuddy(m_limitPopUp);
    layout->addWidget(m_leadingLabel);
    layout->addWidget(m_limitPopUp);
    layout->addWidget(m_trailingLabel);
    connect(m_limitPopUp, &QComboBox::activated, this,
            [this](int index) { m_tasks.changeGroupingLimit(m_limitPopUp->itemData(index).toLongLong()); });
    m_limitChooseView->hide();
}

void TDToolbarViewController::p_makeToggleCompletedView() {
    m_toggleCompletedView = new QWidget(m_view);
    auto* layout = new QHBoxLayout(m_toggleCompletedView);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toggleCompletedButton = new TDToolbarButton(m_toggleCompletedView);
    m_toggleCompletedButton->setText(tr("Show Completed"));
    m_toggleCompletedButton->setCheckable(true);
    // The labels' small size.
    QFont font = m_toggleCompletedButton->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    m_toggleCompletedButton->setFont(font);
    layout->addWidget(m_toggleCompletedButton);
    connect(m_toggleCompletedButton, &QAbstractButton::clicked, this,
            [this](bool checked) { m_tasks.setHideOldCompletedTasks(!checked); });
    m_toggleCompletedView->hide();
}

void TDToolbarViewController::p_updateHistory() {
    // setSegmentEnabled also moves the keyboard off a segment that becomes disabled while another
    // one is still enabled.
    m_backAndForward->setSegmentEnabled(0, m_groups.canGoBack());
    m_backAndForward->setSegmentEnabled(1, m_groups.canGoForward());
}

void TDToolbarViewController::setMode(TDTasksMode mode) {
    m_viewMode->setSelectedSegment(mode == TDTasksMode::Cards ? 1 : 0);
    tasksViewDidChangeDisplayMode();
}

void TDToolbarViewController::tasksViewDidChangeDisplayMode() {
    const TDTasksMode mode = m_tasks.mode();
    m_viewMode->setSelectedSegment(mode == TDTasksMode::Cards ? 1 : 0);
    const Layout::Accessory accessory = Layout::accessoryFor(
        mode, m_tasks.displayMode(),
        platform::UserDefaults::standard().boolean(QStringLiteral("showActionsOnlyInCardView")));
    m_limitChooseView->setVisible(accessory == Layout::Accessory::LimitChooser);
    m_toggleCompletedView->setVisible(accessory == Layout::Accessory::CompletedToggle);
    // Keeps the toggle in step when the hide setting changed somewhere else.
    m_toggleCompletedButton->setChecked(!m_tasks.hideOldCompletedTasks());
    m_view->setMenuSource(mode != TDTasksMode::Cards ? &m_tasksView : nullptr);
    // Runs after the visibility changes, because hidden children are left out of the mask built
    // from the children region.
    updateLayout();
}

int TDToolbarViewController::p_column2RightEdge() const {
    const QHeaderView* header = m_tasksView.header();
    // Right edge of that section in header-viewport coordinates, mapped into the container to
    // match the strip's coordinates.
    const int right = header->sectionViewportPosition(kTasksColumn) + header->sectionSize(kTasksColumn);
    return header->viewport()->mapTo(m_container, QPoint(right, 0)).x();
}

int TDToolbarViewController::p_cardsRightEdge() const {
    // The cards fill the container.
    return m_container->width();
}

void TDToolbarViewController::updateLayout() {
    const TDTasksMode mode = m_tasks.mode();
    const QHeaderView* header = m_tasksView.header();
    const QPoint headerTop = header->mapTo(m_container, QPoint(0, 0));
    const int right = Layout::stripRightEdge(mode, p_column2RightEdge(), p_cardsRightEdge());
    // The strip starts at the container's left edge and the header's top. It is at least 28 high
    // and never gets a negative width.
    m_view->setGeometry(0, headerTop.y(), qMax(0, right), qMax(header->height(), 28));
    p_layoutLimitChooseView();
    p_layoutAccessory(m_toggleCompletedView);
    // Between its controls the strip lets clicks through to the header under it (column resizing).
    m_view->setMask(m_view->childrenRegion());
    // Raised last so the strip stays above the list or the cards after each layout.
    m_view->raise();
}

void TDToolbarViewController::p_layoutLimitChooseView() {
    const qint64 limit = qint64(m_tasks.groupingLimit());
    const Layout::LimitLabels labels = Layout::limitLabels(limit);
    m_leadingLabel->setText(labels.leading);
    m_trailingLabel->setText(labels.trailing);
    // A limit not found among the items (7, say) is appended and selected, so later layouts find
    // it with findData.
    const int index = m_limitPopUp->findData(limit);
    if (index >= 0) {
        m_limitPopUp->setCurrentIndex(index);
    } else {
        m_limitPopUp->addItem(QString::number(limit), limit);
        m_limitPopUp->setCurrentIndex(m_limitPopUp->count() - 1);
    }
    m_limitPopUp->sizeToFitCurrentItem();
    p_layoutAccessory(m_limitChooseView);
}

void TDToolbarViewController::p_layoutAccessory(QWidget* accessory) {
    // adjustSize comes first so the size hint reflects the new label texts before the frame is
    // computed.
    accessory->adjustSize();
    const TDTasksMode mode = m_tasks.mode();
    // Column 2's right edge in the strip's own coordinates: the strip starts at the container's left.
    accessory->setGeometry(Layout::accessoryFrame(accessory->sizeHint(), m_view->height(), mode,
                                                  p_column2RightEdge() - m_view->x(),
                                                  p_cardsRightEdge() - m_view->x()));
}
