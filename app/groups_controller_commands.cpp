// The source list's commands: making, renaming, duplicating, archiving and deleting groups, which of
// them the menus offer, and drops on the source list.
#include "app/groups_controller.h"

#include "app/source_list_presentation.h"
#include "auxiliary/smart_folder_edit_window_controller.h"
#include "auxiliary/smart_folder_sheet_prompter.h"
#include "foundation/alert.h"
#include "foundation/application_delegate.h"
#include "foundation/localized_string.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/task_presentation.h"
#include "taskviews/tasks_controller.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

const QString kHideSourceList = QStringLiteral("hideSourceList");

// Both groups must be non-null, so a null anchor gives false and callers can pass p_anchor()
// without checking it first.
bool isInside(const TDGroup* group, const TDGroup* ancestor) {
    return group && ancestor && group->isDescendantOf(ancestor);
}

// Gives -1 for a group with no parent, or one its parent's ordered subgroups do not list.
// justAfter then yields {nullptr, 0}, and p_addGroup skips any place with a null parent.
qsizetype indexAmongSiblings(TDGroup* group) {
    TDGroup* parent = group->parentGroup();
    return parent ? parent->orderedSubgroups()->objects().indexOf(group) : -1;
}

// Places for a new group, tried in turn.
using Place = std::pair<TDGroup*, qsizetype>;

// Index 0 puts the new group above every existing child of the folder.
Place firstChildOf(TDGroup* folder) {
    return {folder, 0};
}

// A group at index 2 among its siblings gives {its parent, 3}, the slot right below it.
Place justAfter(TDGroup* group) {
    return {group->parentGroup(), indexAmongSiblings(group) + 1};
}

// The index equals the child count, so a folder with 4 subgroups gives index 4 and the group is
// appended. A null folder gives {nullptr, 0}, which p_addGroup skips.
Place lastChildOf(TDGroup* folder) {
    return {folder, folder ? folder->orderedSubgroups()->count() : 0};
}

// Suspends the tasks controller's following of the library while a command changes many objects at once.
class SuspendedObservation {
public:
    // Suspends only a controller that is currently observing. Otherwise m_tasks stays null and the
    // destructor does nothing, so observation is never switched on when it was off before.
    explicit SuspendedObservation(TDTasksController* tasks)
        : m_tasks(tasks && tasks->isObservingMOC() ? tasks : nullptr) {
        if (m_tasks) m_tasks->unregisterForMOCObserving();
    }
    // The changes went by unseen: the tasks shown, their counts and their tags are read again once.
    ~SuspendedObservation() {
        if (!m_tasks) return;
        m_tasks->registerForMOCObserving();
        // The reload is skipped when the shown group was deleted by the command, as removeGroup
        // can do.
        if (m_tasks->group() && !m_tasks->group()->isDeleted()) m_tasks->reload();
    }
    // Copying is deleted so that only one destructor can register observation again and reload.
    SuspendedObservation(const SuspendedObservation&) = delete;
    SuspendedObservation& operator=(const SuspendedObservation&) = delete;

private:
    TDTasksController* m_tasks;
};

}  // namespace

// --- Menus

QString TDGroupsController::titleForCommand(Command command) {
    // Several commands share a title: both folder commands read "New Folder" and both bundle
    // commands read "New Tag Bundle". A value outside the enum falls through to an empty string.
    switch (command) {
        case Command::AddList:
            return TDLocalizedString("New List");
        case Command::AddFolder:
        case Command::AddSubfolder:
            return TDLocalizedString("New Folder");
        case Command::AddTag:
            return TDLocalizedString("New Tag");
        case Command::AddTagBundle:
        case Command::AddTagSubbundle:
            return TDLocalizedString("New Tag Bundle");
        case Command::RenameGroup:
            return TDLocalizedString("Rename");
        case Command::DuplicateGroup:
            return TDLocalizedString("Duplicate");
        case Command::ArchiveList:
            return TDLocalizedString("Archive List");
        case Command::RemoveGroup:
            return TDLocalizedString("Delete");
        case Command::OpenInNewTab:
            return TDLocalizedString("Open in New Tab");
        case Command::SelectPreviousGroup:
            return TDLocalizedString("Select Previous Group");
        case Command::SelectNextGroup:
            return TDLocalizedString("Select Next Group");
        case Command::GoBack:
            return TDLocalizedString("Back");
        case Command::GoForward:
            return TDLocalizedString("Forward");
        case Command::GotoGroup:
            return TDLocalizedString("Go To");
        case Command::ToggleTaskCount:
            return TDLocalizedString("Show Task Counts");
        case Command::SwitchSourceListView:
            return TDLocalizedString("Switch Source List");
        case Command::AddSmartFolder:
            return TDLocalizedString("New Smart Folder");
        case Command::EditSmartFolder:
            return TDLocalizedString("Edit Smart Folder");
    }
    return {};
}

// A context-clicked row takes precedence over the whole selection. Selected rows with no group are
// dropped, so the list can be empty.
QList<TDGroup*> TDGroupsController::p_clickedOrSelectedGroups() const {
    if (m_clickedGroup) return {m_clickedGroup};
    QList<TDGroup*> groups;
    for (const QModelIndex& index : m_selectionModel->selectedRows())
        if (TDGroup* group = m_model->groupForIndex(index)) groups.append(group);
    return groups;
}

// Uses the same precedence as p_clickedOrSelectedGroups, but gives a single group. The result may
// be null.
TDGroup* TDGroupsController::p_anchor() const {
    return m_clickedGroup ? m_clickedGroup : selectedGroup();
}

bool TDGroupsController::validate(Command command) const {
    TDLibrary* library = m_model->library();
    // Without a library every command is disabled, including Back and Forward.
    if (!library) return false;
    switch (command) {
        case Command::GoBack:
            return canGoBack();
        case Command::GoForward:
            return canGoForward();
        case Command::AddSubfolder:
        case Command::AddTagSubbundle:
        case Command::RemoveGroup:
        case Command::RenameGroup:
        case Command::DuplicateGroup:
        case Command::ArchiveList: {
            // Every group the command would touch is checked, and the first that fails disables
            // the command.
            const QList<TDGroup*> groups = p_clickedOrSelectedGroups();
            if (groups.isEmpty()) return false;
            for (const TDGroup* group : groups) {
                if (group->isSpecial()) return false;
                // For an archived group, adding a subfolder, deleting or renaming returns true at
                // once for the whole list. The remaining groups are not examined.
                if (group->isArchived() &&
                    (command == Command::AddSubfolder || command == Command::RemoveGroup ||
                     command == Command::RenameGroup))
                    return true;
                // Other groups must lie in the folders tree or the tags tree.
                if (!isInside(group, library->foldersGroup()) && !isInside(group, library->tagsGroup()))
                    return false;
                // Direct children of the root group are the top-level sections and never take
                // these commands.
                if (group->parentGroup() == library->rootGroup()) return false;
                // Tags and bundles cannot be duplicated; duplicateGroup repeats this check.
                if (command == Command::DuplicateGroup && (group->isTag() || group->isTagBundle()))
                    return false;
                if (command == Command::ArchiveList && !group->isList()) return false;
            }
            return true;
        }
        case Command::AddList:
        case Command::AddSmartFolder:
            // With no clicked row the command is on. With a clicked row it is on only inside the
            // folders tree.
            return !m_clickedGroup || isInside(m_clickedGroup, library->foldersGroup());
        case Command::EditSmartFolder: {
            const TDGroup* group = p_anchor();
            return group && group->isSmartFolder() && !group->isSpecial();
        }
        case Command::AddFolder:
            // The archive tree is also allowed here; addFolder then places the new folder just
            // after the archived anchor.
            return !m_clickedGroup || isInside(m_clickedGroup, library->foldersGroup()) ||
                   isInside(m_clickedGroup, library->archiveGroup());
        case Command::OpenInNewTab:
            // Needs a clicked row, since the selection alone is not used for this command.
            return m_clickedGroup && !m_clickedGroup->isTagBundle();
        case Command::SelectPreviousGroup:
            // Enabled only when a selectable row exists in that direction.
            return p_nearestSelectableRow(false).isValid();
        case Command::SelectNextGroup:
            return p_nearestSelectableRow(true).isValid();
        case Command::GotoGroup:
        case Command::AddTag:
        case Command::AddTagBundle:
        case Command::ToggleTaskCount:
        case Command::SwitchSourceListView:
            return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

void TDGroupsController::perform(Command command) {
    // Commands are validated again here, so a shortcut cannot run one the menu would show
    // disabled.
    if (!validate(command)) return;
    switch (command) {
        case Command::AddList:
            return addList();
        case Command::AddFolder:
            return addFolder();
        case Command::AddSubfolder:
            return addSubfolder();
        case Command::AddTag:
            return addTag();
        case Command::AddTagBundle:
            return addTagBundle();
        case Command::AddTagSubbundle:
            return addTagSubbundle();
        case Command::RenameGroup:
            return renameGroup();
        case Command::DuplicateGroup:
            return duplicateGroup();
        case Command::ArchiveList:
            return archiveList();
        case Command::RemoveGroup:
            return removeGroup();
        case Command::OpenInNewTab:
            return openInNewTab(m_clickedGroup);
        case Command::SelectPreviousGroup:
            return selectPreviousGroup();
        case Command::SelectNextGroup:
            return selectNextGroup();
        case Command::GoBack:
            return goBack();
        case Command::GoForward:
            return goForward();
        case Command::GotoGroup:
            return;  // each target has its own item (gotoGroup)
        case Command::ToggleTaskCount:
            return toggleTaskCount();
        case Command::AddSmartFolder:
            return addSmartFolder();
        case Command::EditSmartFolder:
            return editSmartFolder();
        case Command::SwitchSourceListView:
            // Flips between the two modes; any mode other than tags switches to tags.
            return setMode(mode() == TDSourceListModel::TagsMode ? TDSourceListModel::FoldersMode
                                                                 : TDSourceListModel::TagsMode);
    }
}

// Gives no menu at all when there is no library or when the clicked row is a top-level group. A
// null clicked group, a click on empty space, still gets a menu. The std::nullopt entries are
// placed between the sets of commands.
std::optional<QList<TDGroupsController::MenuEntry>> TDGroupsController::contextMenuEntries(
    const TDGroup* clicked) const {
    TDLibrary* library = m_model->library();
    if (!library) return std::nullopt;
    if (clicked && clicked->parentGroup() == library->rootGroup()) return std::nullopt;
    QList<MenuEntry> entries{Command::OpenInNewTab, std::nullopt};
    const bool isFolder = clicked && clicked->isFolder();
    if (mode() == TDSourceListModel::TagsMode) {
        // In tags mode a clicked folder offers a sub-bundle instead of a bundle.
        entries << Command::AddTag << (isFolder ? Command::AddTagSubbundle : Command::AddTagBundle)
                << std::nullopt;
    } else if (!(clicked && clicked->isSmartFolder() && isInside(clicked, library->foldersGroup()))) {
        entries << Command::AddList << (isFolder ? Command::AddSubfolder : Command::AddFolder)
                << Command::AddSmartFolder << std::nullopt;
    } else {
        // A smart folder brings its sheet in place of the new groups.
        entries << Command::EditSmartFolder << std::nullopt;
    }
    entries << Command::RenameGroup << Command::DuplicateGroup;
    // Archiving is offered only in folders mode.
    if (mode() == TDSourceListModel::FoldersMode) entries << Command::ArchiveList;
    entries << Command::RemoveGroup;
    return entries;
}

// --- New groups

void TDGroupsController::p_addGroup(TDGroup* group, const QList<Place>& places,
                                    const QString& undoActionName) {
    // Places are tried in order, and the first successful insert wins. A null parent, or one the
    // group refuses, is skipped. The index is clamped to the sibling count, so index 7 among 3
    // siblings inserts at 3.
    for (const auto& [parent, index] : places) {
        if (!parent || !group->validateParentGroup(parent)) continue;
        TDOrderedCollection* siblings = parent->orderedSubgroups();
        if (siblings->insertObject(group, qBound(qsizetype(0), index, siblings->count()))) break;
    }
    // After the loop a missing parent means every place failed.
    if (!group->parentGroup()) {
        // Nowhere took it: it must not linger outside the tree.
        group->deleteObject();
        return;
    }
    p_beginEditingNewGroup(group, undoActionName);
}

void TDGroupsController::p_beginEditingNewGroup(TDGroup* group, const QString& undoActionName) {
    // Names the undo step for the whole creation.
    if (platform::UndoManager* undo = m_manager.undoManager()) undo->setActionName(undoActionName);
    // Tags mode shows a sorted copy of each folder, which follows at the processing pass.
    m_manager.managedObjectContext()->processPendingChanges();
    // A group that cannot be selected is only revealed.
    if (canSelectGroup(group))
        selectGroup(group);
    else
        revealGroup(group);
    const QModelIndex row = m_model->indexForGroup(group);
    // The title editor opens only when there is a presentation and the row is shown in the current
    // mode.
    if (m_presentation && row.isValid()) m_presentation->editTitle(row);
}

void TDGroupsController::addList() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    // The anchor is read before setMode, so it reflects the row the command came from.
    TDGroup* anchor = p_anchor();
    setMode(TDSourceListModel::FoldersMode);
    QList<Place> places;
    // Three cases: a folder anchor gets the list as its first child, falling back to just after
    // it. A list in the folders tree gets it right below. Any other anchor, or none, gets it at
    // the end of the folders.
    if (anchor && anchor->isFolder()) places << firstChildOf(anchor);
    if (isInside(anchor, library->foldersGroup())) places << justAfter(anchor);
    places << lastChildOf(library->foldersGroup());
    // The list is made without a parent; p_addGroup alone decides where it goes.
    p_addGroup(library->createList(TDLocalizedString("New List"), nullptr), places,
               TDLocalizedString("New List"));
}

void TDGroupsController::addFolder() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    TDGroup* anchor = p_anchor();
    setMode(TDSourceListModel::FoldersMode);
    QList<Place> places;
    // A new folder never goes inside the anchor. It goes beside the anchor, in the archive too
    // when the anchor is archived, or else at the end of the folders.
    if (anchor && (isInside(anchor, library->foldersGroup()) || anchor->isArchived()))
        places << justAfter(anchor);
    places << lastChildOf(library->foldersGroup());
    p_addGroup(library->createFolder(TDLocalizedString("New Folder"), nullptr), places,
               TDLocalizedString("New Folder"));
}

// validate has already required a non-special anchor in the folders or tags tree.
void TDGroupsController::addSubfolder() {
    TDLibrary* library = m_model->library();
    TDGroup* anchor = p_anchor();
    if (!library || !anchor) return;
    // A group that holds no groups takes the folder beside it instead.
    p_addGroup(library->createFolder(TDLocalizedString("New Folder"), nullptr),
               {firstChildOf(anchor), justAfter(anchor)}, titleForCommand(Command::AddSubfolder));
}

// Tags and bundles go into the bundle selected, else after the tag selected, else at the end of the tags.
QList<Place> TDGroupsController::p_placesAmongTags(TDLibrary& library) {
    TDGroup* anchor = p_anchor();
    // Switches to tags mode as a side effect, after the anchor has been read.
    setMode(TDSourceListModel::TagsMode);
    QList<Place> places;
    if (anchor && anchor->isTagBundle()) places << firstChildOf(anchor);
    if (isInside(anchor, library.tagsGroup())) places << justAfter(anchor);
    places << lastChildOf(library.tagsGroup());
    return places;
}

void TDGroupsController::addTag() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    const QList<Place> places = p_placesAmongTags(*library);
    // The tag is made without a parent; only the places list decides where it lands.
    p_addGroup(library->createTagWithNoParent(), places, TDLocalizedString("New Tag"));
}

void TDGroupsController::addTagBundle() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    const QList<Place> places = p_placesAmongTags(*library);
    // A tag bundle is created as a folder titled "New Bundle". Its undo step is named "New Tag
    // Bundle".
    p_addGroup(library->createFolder(TDLocalizedString("New Bundle"), nullptr), places,
               TDLocalizedString("New Tag Bundle"));
}

// --- Renaming, duplicating, archiving, deleting

void TDGroupsController::renameGroup() {
    // When the user default says the source list is hidden, a request to show it is emitted first,
    // since the title is edited in place.
    if (platform::UserDefaults::standard().boolean(kHideSourceList)) Q_EMIT sourceListShowRequested();
    TDGroup* group = p_anchor();
    const QModelIndex row = m_model->indexForGroup(group);
    // Nothing happens when there is no anchor or the group has no row in the current mode.
    if (!row.isValid() || !m_presentation) return;
    // The group is revealed before editing so that its row is visible.
    revealGroup(group);
    m_presentation->editTitle(row);
}

void TDGroupsController::duplicateGroup() {
    TDLibrary* library = m_model->library();
    TDGroup* group = p_anchor();
    // Repeats validate's rules, because a caller could reach this method without going through
    // perform.
    if (!library || !group || group->isTag() || group->isTagBundle() || group->isSpecial()) return;
    TDGroup* parent = group->parentGroup();
    if (!parent) return;
    TDGroup* copy = nullptr;
    {
        // The suspension ends at the block's close, including the early returns, so one reload
        // happens before the undo name is set.
        SuspendedObservation suspended(m_tasksController);
        // A smart folder is copied by hand with the same title (no "copy" suffix), the same rule
        // and the same tasks.
        if (auto* smart = TDSmartFolder::from(group)) {
            auto* smartCopy = TDSmartFolder::from(library->createSmartFolder());
            smartCopy->setTitle(smart->title());
            smartCopy->setRule(smart->rule());
            smartCopy->addTasks(smart->tasks());
            copy = smartCopy;
        } else {
            QVariantMap form = group->propertyListRepresentationForCopying();
            // Other groups are copied from their property list with a new title; "Errands" becomes
            // "Errands copy" in English.
            form.insert(QStringLiteral("title"), TDLocalizedString("%1 copy").arg(group->title()));
            const Result<TDLibraryObject*> made = library->createEntityNamed(group->entity()->name(), form);
            if (!made) {
                // Creation failed, so the error is reported and nothing is inserted.
                TDAppDelegate().handleError(made.error(), QStringLiteral("Could not duplicate a group"));
                return;
            }
            // The cast gives null if the created entity is not a group; the check below then
            // stops.
            copy = dynamic_cast<TDGroup*>(*made);
        }
        // The copy lands right below the original: an original at index 2 gives a copy at 3. A
        // copy that cannot be inserted is deleted so it does not remain outside the tree.
        if (!copy || !parent->orderedSubgroups()->insertObject(copy, indexAmongSiblings(group) + 1)) {
            if (copy) copy->deleteObject();
            return;
        }
    }
    // Only a successful duplicate reaches here and names the undo step.
    if (platform::UndoManager* undo = m_manager.undoManager())
        undo->setActionName(TDLocalizedString("Duplicate"));
}

void TDGroupsController::archiveList() {
    // The row whose menu it came from, as the item's validation reads it.
    TDGroup* list = p_anchor();
    // Repeats the menu's rules and also refuses a list that is already archived.
    if (!list || !list->isList() || list->isSpecial() || list->isArchived()) return;
    // Every task in the list's tree counts, and any single incomplete one calls for confirmation.
    const QList<TDTask*> tasks = list->allTasksInTree();
    const bool hasOpenTasks =
        std::any_of(tasks.cbegin(), tasks.cend(), [](const TDTask* task) { return task->isIncomplete(); });
    if (hasOpenTasks) {
        // Without a prompter a list with open tasks is not archived.
        if (!m_prompter) return;
        TDAlert alert;
        alert.messageText = TDLocalizedString("Archive List?");
        alert.informativeText =
            TDLocalizedString("You have incomplete tasks in your list. Archiving will cancel those tasks.");
        alert.buttons = {TDLocalizedString("Archive List"), TDLocalizedString("Cancel")};
        // Only the first button, "Archive List", returns 0; every other answer leaves the list as
        // it was.
        if (m_prompter->runModal(alert) != 0) return;
    }
    p_archive(list);
}

void TDGroupsController::p_archive(TDGroup* list) {
    // The selection leaves for a row that stays in view: the next one, unless that is archived too.
    if (list == selectedGroup()) {
        // The neighbour is found while the list is still shown, before it is archived.
        const TDGroup* next = m_model->groupForIndex(p_nearestSelectableRow(true));
        if (!next || next->isArchived())
            selectPreviousGroup();
        else
            selectNextGroup();
    }
    // The static cast relies on archiveList having checked isList.
    static_cast<TDList*>(list)->archive();
    if (platform::UndoManager* undo = m_manager.undoManager())
        undo->setActionName(TDLocalizedString("Archive List"));
}

void TDGroupsController::removeGroup() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    QList<TDGroup*> groups = p_clickedOrSelectedGroups();
    // A group inside another one goes with it.
    groups.removeIf([&groups](const TDGroup* group) { return groups.contains(group->parentGroup()); });
    if (groups.isEmpty()) return;
    // Without a clicked group the index is invalid; the check below then relies on
    // !m_clickedGroup.
    const QModelIndex clickedRow = m_model->indexForGroup(m_clickedGroup);
    // The selection moves away only when it is being deleted: either nothing was clicked, or the
    // clicked row is itself selected. Deleting an unselected clicked row leaves the selection
    // where it is.
    if (!m_clickedGroup || m_selectionModel->isRowSelected(clickedRow.row(), clickedRow.parent())) {
        // Tries the next row, then the previous one, and otherwise falls back to Today in folders
        // mode.
        if (!p_selectNearestRow(true) && !p_selectNearestRow(false)) {
            setMode(TDSourceListModel::FoldersMode);
            selectGroup(library->todayGroup());
        }
    }
    {
        SuspendedObservation suspended(m_tasksController);
        // Groups already deleted, for example along with an earlier one, are skipped.
        for (TDGroup* group : std::as_const(groups))
            if (!group->isDeleted()) group->deleteObject();
        // Pending changes are processed inside the block, so the reload at the suspension's end
        // sees the deletions.
        m_manager.managedObjectContext()->processPendingChanges();
    }
    // If the selection still ended up empty, the first selectable shown row is taken, or Today
    // when there is none.
    if (!m_selectionModel->hasSelection()) {
        const QList<QModelIndex> rows = p_shownRows();
        const auto first = std::find_if(rows.cbegin(), rows.cend(), [this](const QModelIndex& row) {
            return m_model->flags(row).testFlag(Qt::ItemIsSelectable);
        });
        if (first != rows.cend()) {
            m_selectionModel->setCurrentIndex(
                *first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            setMode(TDSourceListModel::FoldersMode);
            selectGroup(library->todayGroup());
        }
    }
    // The undo name is chosen by the mode at the end, not by the kind of group deleted.
    if (platform::UndoManager* undo = m_manager.undoManager())
        undo->setActionName(mode() == TDSourceListModel::TagsMode ? TDLocalizedString("Delete Tag")
                                                                  : TDLocalizedString("Delete Folder"));
}

// --- Drops

TDGroup* TDGroupsController::p_dropTarget(TDGroup* item) const {
    // A drop on no row targets the root group.
    return item ? item : rootGroup();
}

TDDragOperation TDGroupsController::validateDrop(const QMimeData* data, bool allowsMove, TDGroup* item,
                                                 int childIndex) {
    TDLibrary* library = m_model->library();
    TDGroup* target = p_dropTarget(item);
    // A missing library, a missing target or a deleted target refuses the drop outright.
    if (!library || !target || target->isDeleted()) return TDDragOperation::None;
    const TDDroppedData kind = TDDroppedDataOf(data, allowsMove, true);
    if (kind == TDDroppedData::None) return TDDragOperation::None;
    // The library's root never takes a drop.
    if (target == library->rootGroup()) return TDDragOperation::None;
    // Smart folders refuse drops, except Today.
    if (target->isSmartFolder() && !target->isTodayGroup()) return TDDragOperation::None;
    if (kind == TDDroppedData::GroupUIDs) {
        const QStringList uids = TDDraggedGroupUIDs(data);
        if (uids.isEmpty()) return TDDragOperation::None;
        // Tags and their bundles stay among the tags, and nothing else goes there.
        const bool intoTags = target == library->tagsGroup() || isInside(target, library->tagsGroup());
        for (const QString& uid : uids) {
            const TDGroup* group = library->groupWithUID(uid);
            // Each dragged group must still exist, accept the target as parent and match the
            // target's side. Dragging a list into the tags tree gives intoTags true with a
            // non-tag, so the drop is refused.
            if (!group || group->isDeleted() || !group->validateParentGroup(target) ||
                (group->isTag() || group->isTagBundle()) != intoTags)
                return TDDragOperation::None;
        }
        // Dropped groups are only ever moved, never copied.
        return TDDragOperation::Move;
    }
    // Tasks and what becomes tasks go onto a list, a tag or Today, never between rows; an archived list
    // takes nothing new.
    if (!item || childIndex != -1) return TDDragOperation::None;
    if (!(target->isList() || target->isTag() || target->isTodayGroup()) || target->isArchived())
        return TDDragOperation::None;
    // The final operation for tasks is left to TDTaskDropOperation.
    return TDTaskDropOperation(data, kind, *target, *library, true);
}

// Folders mode: onto a folder means at its end. Tags mode: where the first group falls by title.
qsizetype TDGroupsController::p_groupDropIndex(const QList<TDGroup*>& groups, TDGroup* target,
                                               int childIndex) const {
    // Folders mode: childIndex -1 means the end, so 5 children give 5, and an index past the end
    // is clamped, so 9 gives 5. Tags mode ignores childIndex.
    QList<TDGroup*> siblings = target->orderedSubgroups()->objectsAs<TDGroup>();
    if (mode() == TDSourceListModel::FoldersMode)
        return childIndex < 0 ? siblings.size() : qMin(qsizetype(childIndex), siblings.size());
    // In tags mode the first dragged group is added if absent. The list is sorted
    // case-insensitively by localized title, and its position is returned. Example: "apple",
    // "Cherry" and a dropped "banana" give 1. stable_sort keeps the existing order for equal
    // titles.
    if (!siblings.contains(groups.first())) siblings.append(groups.first());
    std::stable_sort(siblings.begin(), siblings.end(), [](const TDGroup* a, const TDGroup* b) {
        return a->localizedTitle().compare(b->localizedTitle(), Qt::CaseInsensitive) < 0;
    });
    return siblings.indexOf(groups.first());
}

bool TDGroupsController::acceptDrop(const QMimeData* data, bool allowsMove, TDGroup* item, int childIndex) {
    // The drop is validated again, so every looked-up group below exists and fits the target.
    if (validateDrop(data, allowsMove, item, childIndex) == TDDragOperation::None) return false;
    TDLibrary* library = m_model->library();
    TDGroup* target = p_dropTarget(item);
    // The selection is remembered so it can be shown again in the outline after the changes.
    TDGroup* selected = selectedGroup();
    switch (TDDroppedDataOf(data, allowsMove, true)) {
        case TDDroppedData::GroupUIDs: {
            QList<TDGroup*> groups;
            for (const QString& uid : TDDraggedGroupUIDs(data)) groups.append(library->groupWithUID(uid));
            TDOrderedCollection* children = target->orderedSubgroups();
            // This snapshot is taken before any group is added, so the index counts the children
            // from before the drop.
            const QList<platform::ManagedObject*> members = children->objects();
            const qsizetype index = p_groupDropIndex(groups, target, childIndex);
            // The groups go before the first child at the place that is not one of them.
            platform::ManagedObject* anchor = nullptr;
            // Finds the first child at or after the index that is not being dragged. Example:
            // children A, B, C, D with B dropped at 1 skip B and pick C, so B ends before C. The
            // anchor stays null when no such child remains.
            for (qsizetype i = index; i < members.size() && !anchor; ++i)
                if (!groups.contains(static_cast<TDGroup*>(members.at(i)))) anchor = members.at(i);
            for (TDGroup* group : std::as_const(groups))
                if (group->parentGroup() != target) (void)children->addObject(group);  // logs a refusal
            children->repositionObjectsBefore(QList<platform::ManagedObject*>(groups.begin(), groups.end()),
                                              anchor);
            break;
        }
        case TDDroppedData::TaskIDs: {
            Result<QList<TDTask*>> dragged = TDTasksFromDraggedIDs(data, *library);
            if (!dragged) return false;
            // Tasks the target already holds are removed from the list and not placed again.
            QList<TDTask*> tasks = std::move(*dragged);
            const QList<TDTask*> held = target->tasks();
            tasks.removeIf([&held](TDTask* task) { return held.contains(task); });
            TDTaskPresentation* outline = m_tasksController ? m_tasksController->presentation() : nullptr;
            // The task outline's state is saved around the placement and restored once the changes
            // are processed.
            if (outline) outline->saveState();
            TDPlaceDroppedTasks(*target, tasks, false);
            if (outline) {
                m_manager.managedObjectContext()->processPendingChanges();
                outline->restoreState();
            }
            break;
        }
        default: {
            // Any other data becomes new tasks, and a drop that yields none is refused.
            const QList<TDTask*> tasks = library->createTasksFromMimeData(data);
            if (tasks.isEmpty()) return false;
            TDPlaceDroppedTasks(*target, tasks, true);
            break;
        }
    }
    // Changes are processed before the remembered selection is shown again.
    m_manager.managedObjectContext()->processPendingChanges();
    if (selected && !selected->isDeleted()) {
        // m_changesTasksViewContent is false only while the reselection runs, and
        // QScopedValueRollback restores it at scope exit.
        QScopedValueRollback<bool> quiet(m_changesTasksViewContent, false);
        p_selectInOutline(selected);
    }
    if (platform::UndoManager* undo = m_manager.undoManager())
        undo->setActionName(TDLocalizedString("Drag Operation"));
    return true;
}

// --- Smart folders

TDSmartFolderEditWindowController* TDGroupsController::smartFolderSheet() const {
    // Null when no sheet is open; the sheet-end handler clears it.
    return m_smartFolderSheet.data();
}

void TDGroupsController::addSmartFolder() {
    if (!m_model->library()) return;
    // The anchor is handed to the sheet as its selected group; p_smartFolderSheetDidEnd later uses
    // it to place the new folder.
    p_beginSmartFolderSheet(nullptr, p_anchor());
}

void TDGroupsController::editSmartFolder() {
    TDGroup* group = p_anchor();
    if (!m_model->library() || !group || !group->isSmartFolder() || group->isSpecial()) return;
    // New rules start on the group the source list has selected, as in a new smart folder.
    p_beginSmartFolderSheet(group, selectedGroup());
}

void TDGroupsController::p_beginSmartFolderSheet(TDGroup* editedGroup, TDGroup* selectedGroup) {
    if (!m_sheetPrompter) {
        // Without a prompter a warning is logged and nothing opens.
        logWithLevel(TDLogWarning, "WARNING", "No window to show the smart-folder sheet on");
        return;
    }
    if (m_smartFolderSheet) return;  // one sheet at a time, as the window allows
    // A title edit in progress is committed before the sheet opens.
    if (m_presentation) m_presentation->commitEditing();
    auto* sheet = new TDSmartFolderEditWindowController(m_manager, selectedGroup, this);
    if (auto* smart = TDSmartFolder::from(editedGroup)) {
        sheet->setGroup(editedGroup);
        const TRRulePtr rule = smart->rule();
        // For an edit the sheet gets the group and a copy of its rule, so changes in the sheet do
        // not touch the folder until it is accepted. A null rule stays null.
        sheet->setRule(rule ? rule->copy() : nullptr);
    }
    m_smartFolderSheet = sheet;
    // The groups are named by UID and looked up again at the end, in the library the sheet began on.
    const QString editedUID = editedGroup ? editedGroup->uid() : QString();
    const QString selectedUID = selectedGroup ? selectedGroup->uid() : QString();
    // If the library generation has changed by the time the sheet ends, its result is dropped.
    const quint64 generation = m_libraryGeneration;
    connect(sheet, &TDSmartFolderEditWindowController::sheetDidEnd, this,
            [this, sheet, editedUID, selectedUID, generation](int returnCode) {
                if (generation == m_libraryGeneration)
                    p_smartFolderSheetDidEnd(returnCode, editedUID, selectedUID);
                // The sheet is cleared only after p_smartFolderSheetDidEnd has read its rule. It
                // is cleared and freed on every ending, whether accepted, cancelled or from a
                // stale library.
                m_smartFolderSheet.clear();
                sheet->deleteLater();
            });
    m_sheetPrompter->beginSmartFolderSheet(*sheet);
}

void TDGroupsController::p_smartFolderSheetDidEnd(int returnCode, const QString& editedUID,
                                                  const QString& selectedUID) {
    TDLibrary* library = m_model->library();
    // Only an accepted sheet with a library still open changes anything.
    if (returnCode != TDSmartFolderEditWindowController::Accepted || !library) return;
    const TRRulePtr rule = m_smartFolderSheet->rule();
    if (!editedUID.isEmpty()) {
        // The edited folder is looked up by UID again; if it is gone or deleted, the sheet's rule
        // is discarded.
        TDGroup* editedGroup = library->smartFolderWithUID(editedUID);
        if (!editedGroup || editedGroup->isDeleted()) return;
        setMode(TDSourceListModel::FoldersMode);
        // The lookup returned a smart folder, so the cast here is non-null.
        TDSmartFolder::from(editedGroup)->setRule(rule);
        if (platform::UndoManager* undo = m_manager.undoManager())
            undo->setActionName(TDLocalizedString("Edit Smart Folder"));
        // The folder's tasks follow its new rule at once, not at the next pass.
        m_manager.managedObjectContext()->processPendingChanges();
        return;
    }
    setMode(TDSourceListModel::FoldersMode);
    TDGroup* selectedGroup = selectedUID.isEmpty() ? nullptr : library->groupWithUID(selectedUID);
    // A new smart folder is created, titled and given its rule before being placed.
    TDGroup* folder = library->createSmartFolder();
    folder->setTitle(TDLocalizedString("New Smart Folder"));
    TDSmartFolder::from(folder)->setRule(rule);
    // A selected group that was deleted while the sheet was open counts as none.
    if (selectedGroup && selectedGroup->isDeleted()) selectedGroup = nullptr;
    QList<Place> places;
    if (isInside(selectedGroup, library->foldersGroup()))
        places << (selectedGroup->isFolder() ? firstChildOf(selectedGroup) : justAfter(selectedGroup));
    places << lastChildOf(library->foldersGroup());
    p_addGroup(folder, places, TDLocalizedString("Create Smart Folder"));
}
