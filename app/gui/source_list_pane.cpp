/*
 * Builds the groups pane: a vertical split with the groups view above an info pane that starts
 * hidden, and below it a bar with the actions button, the Lists and Tags switch and a resize grip.
 * The switch and the controller's mode follow each other: a clicked segment sets the mode, and
 * each modeChanged selects the matching segment. setInfoViewContent swaps the one widget shown in
 * the info pane.
 */
#include "app/gui/source_list_pane.h"

#include "app/group_menu.h"
#include "app/groups_controller.h"
#include "app/gui/group_menu_actions.h"
#include "app/gui/groups_view.h"
#include "controls/gui/function_pop_up_button.h"
#include "controls/gui/gradient_view.h"
#include "controls/gui/resize_grip.h"
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"
#include "controls/gui/split_view.h"
#include "foundation/localized_string.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

TDSourceListPane::TDSourceListPane(TDGroupsController& controller, TDAlertPrompter* prompter, QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_split(new TDSplitView(Qt::Vertical, this)),
      m_view(new TDGroupsView(m_split)),
      m_infoPane(new TDSplitViewSubview(m_split)) {
    m_view->setController(&controller, prompter);
    m_split->setAutosaveName(QStringLiteral("SourceListSplitView"));
    m_split->addWidget(m_view);
    m_split->addWidget(m_infoPane);
    // The groups view takes every change in height; the info pane keeps its size.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setDividerColor(QColor(0xa3, 0xab, 0xb3));
    m_infoPane->setAutoFillBackground(true);
    QPalette palette = m_infoPane->palette();
    palette.setColor(QPalette::Window, QColor(0xe8, 0xeb, 0xee));
    m_infoPane->setPalette(palette);
    auto* infoLayout = new QVBoxLayout(m_infoPane);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    // Closed until the window opens it.
    m_infoPane->hide();
    controller.setPrompter(prompter);

    auto* bar = new TDSourceListGradientBar(this);
    bar->setFixedHeight(kBarHeight);
    m_switcher = new TDSourceListGradientBarSegmentedCell(
        {TDLocalizedString("Lists"), TDLocalizedString("Tags")}, bar);
    m_switcher->setSegmentToolTip(0, TDLocalizedString("Folders and lists"));
    m_switcher->setSegmentToolTip(1, TDLocalizedString("Tags"));
    m_switcher->setAccessibleName(TDLocalizedString("Lists or Tags"));
    // The segments stand in the modes' order.
    connect(m_switcher, &TDSourceListGradientBarSegmentedCell::segmentClicked, &controller,
            [&controller](int segment) { controller.setMode(TDSourceListModel::modeFromNumber(segment)); });
    m_dragHandle = new TDResizeGrip(Qt::Horizontal, bar);
    m_actionsMenu = new QMenu(this);
    TDFillGroupMenu(*m_actionsMenu, controller, TDGroupActionsMenuEntries(), false);
    m_actionsButton = new TDFunctionPopUpButton(bar);
    m_actionsButton->setText(QStringLiteral("\u2699"));
    m_actionsButton->setToolTip(TDLocalizedString("New lists, folders and tags; rename, archive or delete"));
    m_actionsButton->setAccessibleName(TDLocalizedString("List, Folder and Tag Actions"));
    m_actionsButton->setMenu(m_actionsMenu);
    // Two less than the bar, matching the 1-pixel top and bottom margins of the bar's layout.
    m_actionsButton->setFixedSize(m_actionsButton->sizeHint().width(), kBarHeight - 2);

    // Between the bar's top and bottom lines; the switch stays in the middle, so the grip's side takes
    // as much room as the button's.
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 1, 0, 1);
    barLayout->setSpacing(0);
    barLayout->addWidget(m_actionsButton);
    barLayout->addStretch(1);
    barLayout->addWidget(m_switcher);
    barLayout->addStretch(1);
    // With a button 30 wide and a grip 10 wide this adds 20, so both sides of the switch are 30
    // and it stays centred; a grip wider than the button adds nothing.
    barLayout->addSpacing(qMax(0, m_actionsButton->width() - m_dragHandle->sizeHint().width()));
    barLayout->addWidget(m_dragHandle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_split, 1);
    layout->addWidget(bar);

    connect(&controller, &TDGroupsController::modeChanged, this, &TDSourceListPane::p_modeChanged);
    // Selects the segment for the mode the controller starts in, since no modeChanged has been
    // sent yet.
    p_modeChanged(controller.mode());
}

void TDSourceListPane::setInfoViewContent(QWidget* content) {
    // Passing the current content again returns here, which keeps it from being deleted and then
    // re-added.
    if (content == m_infoContent) return;
    // The previous content is deleted, so callers must not keep using it; passing null leaves the
    // pane empty.
    delete m_infoContent;
    m_infoContent = content;
    if (content) m_infoPane->layout()->addWidget(content);
}

void TDSourceListPane::p_modeChanged(TDSourceListModel::Mode mode) {
    // A segment's index is the mode's number, the same mapping modeFromNumber reverses for clicks.
    m_switcher->setSelectedSegment(int(mode));
}
