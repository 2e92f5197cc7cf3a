/*
 * Draws and drives the source list: a tree view over the controller's TDSourceListModel with its
 * own row highlight, an outlined secondary selection, drawn disclosure triangles, a per-row
 * context menu, drop handling and title editing. setController connects the model and its
 * selection model and keeps the view's expanded state and the model's in step in both directions.
 * The mouse and key handlers give the controller the event's modifiers while the base handling
 * runs and clear them afterwards. Title edits pass through the model's validateTitle; a refused
 * title brings up an alert and keeps the editor open through m_refusedEdit, which commitData and
 * closeEditor share.
 */
#include "app/gui/groups_view.h"

#include "app/groups_controller.h"
#include "app/gui/source_list_cell.h"
#include "controls/gui/key_window_based_color.h"
#include "foundation/alert.h"
#include "foundation/font_names.h"
#include "model/group.h"
#include "model/library.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// One indentation step. drawBranches and the disclosure hit test in mousePressEvent use the same
// width, so changing it moves both the triangle and the area that takes the click.
constexpr int kIndentation = 14;

}  // namespace

TDGroupsView::TDGroupsView(QWidget* parent) : TDExtendedOutlineView(parent) {
    // The design's Helvetica, from the installed stand-ins.
    TDInstallFontSubstitutions();
    setItemDelegate(new TDSourceListCell(this));
    setHeaderHidden(true);
    setAccessibleName(tr("Lists"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The base view never starts editing by itself; titles are edited only through edit() and
    // editTitle.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click edits the title (see mouseDoubleClickEvent), so it does not also expand the
    // row.
    setExpandsOnDoubleClick(false);
    setIndentation(kIndentation);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The highlight is drawn per row below the cells; the style's own would cover them.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    // The viewport does not fill itself; paintEvent fills it with backgroundColor before the rows
    // are drawn.
    viewport()->setAutoFillBackground(false);
}

TDGroupsView::~TDGroupsView() = default;

// The old controller's connections and presentation are dropped first, so nothing from it reaches
// this view. A null controller leaves the view with no model.
void TDGroupsView::setController(TDGroupsController* controller, TDAlertPrompter* prompter) {
    for (const QMetaObject::Connection& connection : std::as_const(m_controllerConnections))
        disconnect(connection);
    m_controllerConnections.clear();
    if (m_controller) m_controller->setPresentation(nullptr);
    m_controller = controller;
    m_prompter = prompter;
    if (!controller) {
        setModel(nullptr);
        return;
    }
    TDSourceListModel* sourceList = controller->model();
    setModel(sourceList);
    // Set after setModel, because setModel replaces the selection model with a new one of its own.
    setSelectionModel(controller->selectionModel());
    controller->setPresentation(this);
    // Expansion flows both ways: the model's expansionChanged and reset signals drive the view,
    // and the view's expanded and collapsed signals write back to the model.
    m_controllerConnections = {
        connect(sourceList, &TDSourceListModel::expansionChanged, this,
                [this](const QModelIndex& index, bool expanded) { setExpanded(index, expanded); }),
        connect(sourceList, &QAbstractItemModel::modelReset, this,
                [this] { p_syncExpansionFromModel(QModelIndex()); }),
        connect(this, &QTreeView::expanded, sourceList,
                [sourceList](const QModelIndex& index) { sourceList->setExpanded(index, true); }),
        connect(this, &QTreeView::collapsed, sourceList,
                [sourceList](const QModelIndex& index) { sourceList->setExpanded(index, false); }),
    };
    // Run once the connections are in place, so the tree opens as the model has stored it.
    p_syncExpansionFromModel(QModelIndex());
}

// Recursive walk: each row with children takes the model's expanded flag, and its children are
// then visited too, even under a collapsed parent.
void TDGroupsView::p_syncExpansionFromModel(const QModelIndex& parent) {
    const auto* sourceList = m_controller ? m_controller->model() : nullptr;
    if (!sourceList) return;
    for (int row = 0; row < sourceList->rowCount(parent); ++row) {
        const QModelIndex index = sourceList->index(row, 0, parent);
        if (sourceList->rowCount(index) == 0) continue;
        setExpanded(index, sourceList->isExpanded(index));
        p_syncExpansionFromModel(index);
    }
}

// drawRow outlines the stored index, and an invalid index removes the outline and scrolls nowhere.
void TDGroupsView::setSecondarySelectedItem(const QModelIndex& item) {
    m_secondarySelectedItem = item;
    viewport()->update();
    if (item.isValid()) scrollTo(item);
}

// --- Looks

QColor TDGroupsView::backgroundColor() const {
    return TDSourceListColor(window()).currentColor();
}

QColor TDGroupsView::selectionColor() const {
    // An active window gets a solid blue-grey highlight; an inactive one gets a translucent black
    // (alpha 31 of 255).
    if (window()->isActiveWindow()) return QColor(0x74, 0x93, 0xbe);
    return QColor(0, 0, 0, 31);
}

void TDGroupsView::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), backgroundColor());
    }
    TDExtendedOutlineView::paintEvent(event);
}

void TDGroupsView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The highlight spans the whole viewport width, not just the cell, and is painted before the
    // base call draws the cells on top.
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (selectionModel() && selectionModel()->isSelected(index)) painter->fillRect(row, selectionColor());
    // The row's column 0 is compared with the stored item. The 2-pixel pen is inset by 1.5 so the
    // whole stroke stays inside the row.
    if (m_secondarySelectedItem.isValid() &&
        index.siblingAtColumn(0) == QModelIndex(m_secondarySelectedItem)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0x4a, 0x6a, 0x98), 2.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(row).adjusted(1.5, 1.5, -1.5, -1.5), 4.0, 4.0);
        painter->restore();
    }
    TDExtendedOutlineView::drawRow(painter, option, index);
}

// drawBranches and the click test in mousePressEvent both use this, so a row without a disclosure
// neither shows a triangle nor toggles when its indent is clicked.
bool TDGroupsView::p_hasDisclosure(const QModelIndex& index) const {
    if (!model() || model()->rowCount(index) == 0) return false;
    // The Inbox's and the Ordellos' sections always stay open.
    const TDGroup* group = m_controller ? m_controller->model()->groupForIndex(index) : nullptr;
    if (group && m_controller->mode() == TDSourceListModel::FoldersMode && group->isSpecial() &&
        (group->title() == QLatin1String("INBOX") || group->title() == QLatin1String("Ordellos")))
        return false;
    return true;
}

void TDGroupsView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    if (!p_hasDisclosure(index)) return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    // The triangle is centred in the last kIndentation pixels of the branch rect, just left of the
    // item.
    const QRectF box(rect.right() - kIndentation + 1, rect.y(), kIndentation, rect.height());
    const QPointF centre = box.center();
    QPainterPath triangle;
    // Open rows point down (8 wide, 5 tall) and closed rows point right (5 wide, 8 tall); the
    // triangle is white on a selected row and grey otherwise.
    if (isExpanded(index)) {
        triangle.moveTo(centre.x() - 4.0, centre.y() - 2.0);
        triangle.lineTo(centre.x() + 4.0, centre.y() - 2.0);
        triangle.lineTo(centre.x(), centre.y() + 3.0);
    } else {
        triangle.moveTo(centre.x() - 2.0, centre.y() - 4.0);
        triangle.lineTo(centre.x() + 3.0, centre.y());
        triangle.lineTo(centre.x() - 2.0, centre.y() + 4.0);
    }
    triangle.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? QColor(Qt::white) : QColor(0x7f, 0x8c, 0x99));
    painter->drawPath(triangle);
    painter->restore();
}

// --- Context menu

std::unique_ptr<QMenu> TDGroupsView::contextMenuAt(const QPoint& point) {
    // Returns null when there is no controller or when it offers no entries for the clicked group,
    // which is null for empty space. A null entry becomes a separator.
    if (!m_controller) return nullptr;
    TDGroup* clicked = m_controller->model()->groupForIndex(indexAt(point));
    const auto entries = m_controller->contextMenuEntries(clicked);
    if (!entries) return nullptr;
    // Set before the loop, so validate judges each command against the clicked row.
    m_controller->setClickedGroup(clicked);
    auto menu = std::make_unique<QMenu>(this);
    for (const TDGroupsController::MenuEntry& entry : *entries) {
        if (!entry) {
            menu->addSeparator();
            continue;
        }
        const TDGroupsController::Command command = *entry;
        QAction* action = menu->addAction(TDGroupsController::titleForCommand(command));
        action->setEnabled(m_controller->validate(command));
        connect(action, &QAction::triggered, this, [this, command] {
            // Each action checks at trigger time that a controller is still set.
            if (m_controller) m_controller->perform(command);
        });
    }
    // The commands act on the clicked row until the menu has gone.
    connect(menu.get(), &QMenu::destroyed, this, [controller = m_controller] {
        if (controller) controller->setClickedGroup(nullptr);
    });
    return menu;
}

void TDGroupsView::contextMenuEvent(QContextMenuEvent* event) {
    // With no menu the event is ignored so it can go on to the parent. exec blocks until the menu
    // closes, then the unique_ptr deletes it, which fires destroyed and clears the clicked group.
    std::unique_ptr<QMenu> menu = contextMenuAt(event->pos());
    if (!menu) {
        event->ignore();
        return;
    }
    event->accept();
    menu->exec(event->globalPos());
}

// --- Drag and drop

// The model decides what a drop does; the action shown follows it (a file is linked, a task moved).
void TDGroupsView::dragMoveEvent(QDragMoveEvent* event) {
    TDExtendedOutlineView::dragMoveEvent(event);
    // The base handling runs first for the drop indicator; a drag it has already refused stays
    // refused.
    if (!event->isAccepted() || !m_controller) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    int row = -1;
    QModelIndex parent;
    // Turns the indicator into the row and parent the model expects: above gives the item's own
    // row, below gives row + 1, both under the item's parent; on an item gives row -1 with the
    // item as parent; the empty viewport gives row -1 at the top level. Example: hovering below
    // row 2 of a folder gives row 3 in that folder.
    switch (dropIndicatorPosition()) {
        case AboveItem:
            row = index.row();
            parent = index.parent();
            break;
        case BelowItem:
            row = index.row() + 1;
            parent = index.parent();
            break;
        case OnItem:
            parent = index;
            break;
        case OnViewport:
            break;
    }
    // The model is told whether the drag's source allows a move; an operation that maps to
    // IgnoreAction refuses the drop.
    const bool allowsMove = event->possibleActions().testFlag(Qt::MoveAction);
    const Qt::DropAction action = TDDropActionForOperation(
        m_controller->model()->dropOperation(event->mimeData(), allowsMove, row, parent));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// --- Mouse and keys

void TDGroupsView::mousePressEvent(QMouseEvent* event) {
    // The modifiers stay set only for the length of the press and are cleared on every way out.
    if (m_controller) m_controller->setEventModifiers(event->modifiers());
    // A click on a disclosure triangle only opens or closes the folder.
    const QModelIndex index = indexAt(event->position().toPoint());
    const int indent = index.isValid() ? visualRect(index).x() : 0;
    // A press lands on a disclosure when x falls in the kIndentation pixels left of the item's
    // rect. Example: with the item at x 28, presses from 14 to 27 toggle it.
    if (index.isValid() && p_hasDisclosure(index) && event->position().x() < indent &&
        event->position().x() >= indent - kIndentation) {
        setExpanded(index, !isExpanded(index));
        if (m_controller) m_controller->setEventModifiers(Qt::NoModifier);
        return;
    }
    // Headers take no click: the selection stays where it was.
    if (index.isValid() && !index.flags().testFlag(Qt::ItemIsSelectable)) {
        if (m_controller) m_controller->setEventModifiers(Qt::NoModifier);
        event->accept();
        return;
    }
    // A right press only opens the row's menu, which acts on that row: the tab keeps showing its group.
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        TDExtendedOutlineView::mousePressEvent(event);
    if (m_controller) m_controller->setEventModifiers(Qt::NoModifier);
    // Unless the press started editing a title, focusReturnRequested is emitted.
    if (state() != EditingState) Q_EMIT focusReturnRequested();
}

void TDGroupsView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only left double clicks on a row count; the base double-click handling is never called, so
    // only editable rows react.
    if (event->button() != Qt::LeftButton || !index.isValid()) return;
    // Special groups keep their titles.
    if (index.flags().testFlag(Qt::ItemIsEditable)) edit(index);
}

void TDGroupsView::keyPressEvent(QKeyEvent* event) {
    if (m_controller) m_controller->setEventModifiers(event->modifiers());
    TDExtendedOutlineView::keyPressEvent(event);
    if (m_controller) m_controller->setEventModifiers(Qt::NoModifier);
}

// --- Editing titles

bool TDGroupsView::isEditingTitle() const {
    return state() == QAbstractItemView::EditingState;
}

void TDGroupsView::commitEditing() {
    if (!isEditingTitle()) return;
    // commitData may refuse the title and set m_refusedEdit, in which case the editor stays open.
    // findChild takes the first line edit under the viewport.
    if (auto* editor = viewport()->findChild<QLineEdit*>()) {
        commitData(editor);
        if (!m_refusedEdit) closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDGroupsView::editTitle(const QModelIndex& index) {
    // Ignores invalid or non-editable rows. Scrolls first so the editor opens on screen, and
    // selects the whole title only if editing really began.
    if (!index.isValid() || !index.flags().testFlag(Qt::ItemIsEditable)) return;
    scrollTo(index);
    edit(index);
    if (!isEditingTitle()) return;
    if (auto* line = viewport()->findChild<QLineEdit*>()) line->selectAll();
}

bool TDGroupsView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!TDExtendedOutlineView::edit(index, trigger, event)) return false;
    // The index is recorded only when editing starts, so commitData checks the row actually being
    // edited.
    m_editedItem = index;
    return true;
}

void TDGroupsView::commitData(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QModelIndex index = m_editedItem;
    if (m_controller && line && index.isValid()) {
        if (const std::optional<TDError> refusal =
                m_controller->model()->validateTitle(index, line->text())) {
            // A refused title skips the base commit, so the model keeps the old title, and the
            // flag tells closeEditor to keep the editor open. With no prompter no alert appears,
            // but the title is still refused.
            m_refusedEdit = true;
            if (m_prompter) m_prompter->runModal(alertWithOrdelloError(*refusal));
            return;
        }
    }
    TDExtendedOutlineView::commitData(editor);
}

void TDGroupsView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // std::exchange reads the flag and clears it in one step, so only the close right after a
    // refusal is held back.
    if (std::exchange(m_refusedEdit, false)) {
        // The editor stays open on the refused title, for the user to change it.
        editor->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        return;
    }
    TDExtendedOutlineView::closeEditor(editor, hint);
    // After a real close, focusReturnRequested is emitted.
    Q_EMIT focusReturnRequested();
}
