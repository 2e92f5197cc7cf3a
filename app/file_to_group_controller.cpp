/*
 * Drives the File Task panel's matching and filing, using the source list held by the groups
 * controller and the tasks held by the tasks controller. open() saves the source list's
 * visibility, mode and open folders, switches to folders mode, and replays the remembered
 * abbreviation through completionsForString so the last used list is marked again. Each keystroke
 * matches against an index of unarchived lists that is built once per opening. It highlights and
 * reveals the matches and marks the first; cycleThroughMatches steps the mark over highlighted
 * rows in display order. done() moves the tasks to the top of the marked list, or of a list it
 * creates, and stores the mnemonic; done and cancel both end in p_cleanup, which restores what
 * open() saved.
 */
#include "app/file_to_group_controller.h"

#include "app/groups_controller.h"
#include "foundation/localized_string.h"
#include "language/mnemonics.h"
#include "model/abbreviation_matcher.h"
#include "model/group.h"
#include "model/library.h"
#include "model/library_options.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"

#include <QSet>

#include <functional>

namespace {

// Library option keys: the abbreviation last used for filing, and the UID of the list it filed
// into. open() reads both and done() writes both.
const QString kMnemonicOption = QStringLiteral("lastUsedFileToGroupMnemonic");
const QString kUIDOption = QStringLiteral("lastUsedFileToGroupUID");

}  // namespace

TDFileToGroupController::TDFileToGroupController(TDGroupsController& groups, TDTasksController& tasks,
                                                 QObject* parent)
    : QObject(parent), m_groupsController(groups), m_tasksController(tasks) {
    // Starting title of the done button; completionsForString changes it to "Create List and Move"
    // when the typed text matches nothing.
    m_doneTitle = TDLocalizedString("Move");
}

TDFileToGroupController::~TDFileToGroupController() = default;

QString TDFileToGroupController::open() {
    m_open = true;
    // A hidden source list is shown so the matches can be seen, and p_cleanup hides it again. With
    // no window set, it counts as not hidden.
    m_sourceListWasHidden = m_window && m_window->isSourceListHidden();
    if (m_sourceListWasHidden) m_window->toggleSourceList();
    // The mode is saved before the switch so p_cleanup can put it back.
    m_savedSourceListMode = m_groupsController.mode();
    m_groupsController.setMode(TDSourceListModel::FoldersMode);
    // The open folders are captured after the switch to folders mode, before any match is
    // revealed, because revealing opens folders. p_cleanup restores this snapshot while still in
    // folders mode.
    m_expandedState = m_groupsController.model()->expandedState();
    m_beepedOnNoMatch = false;

    QString abbreviation;
    TDLibrary* library = m_groupsController.library();
    TDLibraryOptions* options = library ? library->options() : nullptr;
    // With no library or no options the abbreviation stays empty, and the panel opens with nothing
    // marked.
    if (options) abbreviation = options->optionForKey(kMnemonicOption).toString();
    if (!abbreviation.isEmpty()) {
        (void)completionsForString(abbreviation);
        TDGroup* last = library->groupWithUID(options->optionForKey(kUIDOption).toString());
        if (last && !last->isDeleted() && last != m_groupsController.shownGroup()) {
            p_setMark(last);
            // The field shows the remembered list's title as its completion.
            Q_EMIT matchStringChanged(last->title());
        }
    }
    // The arrows wait for the next keystroke.
    m_arrowsEnabled = false;
    // Tells the view about the disabled arrows and the current done title.
    Q_EMIT stateChanged();
    return abbreviation;
}

// The lists filing offers, as the library's ranking of them does: not archived.
QList<TDAbbreviationCandidate> TDFileToGroupController::p_offeredLists(TDLibrary* library) {
    // Builds fresh candidates on each call; completionsForString calls it only while m_index is
    // empty, so once per opening.
    QList<TDAbbreviationCandidate> candidates;
    for (TDGroup* group : library->allSubGroups())
        if (group->isList() && !group->isArchived())
            candidates.append(TDAbbreviationCandidate::fromGroup(group));
    return candidates;
}

QStringList TDFileToGroupController::completionsForString(const QString& typed, bool composing) {
    if (!m_open) return {};
    // The text is trimmed, so text of spaces alone behaves like empty text and clears the mark.
    m_searchString = typed.trimmed();
    if (m_searchString.isEmpty()) p_setMark(nullptr);

    QList<TDGroup*> matches;
    if (TDLibrary* library = m_groupsController.library()) {
        // The offered set is fixed for the rest of the opening, and p_cleanup resets it. Lists
        // deleted meanwhile are filtered out just below.
        if (!m_index) m_index = std::make_unique<TDAbbreviationIndex>(p_offeredLists(library));
        TDAbbreviationMatcher matcher(library->mnemonics());
        for (const TDAbbreviationCandidate& ranked :
             matcher.groupsMatchingAbbreviation(*m_index, m_searchString))
            if (!ranked.object->isDeleted()) matches.append(ranked.object);
    }
    // The group the tasks view shows is never highlighted or marked.
    matches.removeAll(m_groupsController.shownGroup());

    if (!matches.isEmpty()) {
        m_groupsController.highlightGroups(matches);
        // Lists of one folder share their parents: each folder is opened once.
        QSet<const TDGroup*> parents;
        for (TDGroup* group : matches) {
            const TDGroup* parent = group->parentGroup();
            // A later match with the same parent is skipped, because revealing the first one
            // already opened that folder.
            if (parents.contains(parent)) continue;
            parents.insert(parent);
            m_groupsController.revealGroup(group);
        }
        // The first match, the best in the matcher's order, is revealed without changing what the
        // tasks view shows, then marked.
        p_revealAndMark(matches.first());
        // Re-arms the shake, so the next run of misses can shake once more.
        m_beepedOnNoMatch = false;
    } else if (!m_beepedOnNoMatch && !m_searchString.isEmpty() && !composing) {
        p_setMark(nullptr);
        if (m_window) m_window->shake();
        m_beepedOnNoMatch = true;
    }
    // Example: typing "zzz" when no list matches gives "Create List and Move"; while composing, or
    // with an empty field, the title stays "Move".
    m_doneTitle = matches.isEmpty() && !m_searchString.isEmpty() && !composing
                      ? TDLocalizedString("Create List and Move")
                      : TDLocalizedString("Move");
    // On a miss this clears the highlights left by the previous keystroke.
    m_groupsController.highlightGroups(matches);
    p_updateUI(m_searchString);

    QStringList titles;
    // The titles come in match order, best first.
    for (TDGroup* group : std::as_const(matches)) titles.append(group->title());
    return titles;
}

void TDFileToGroupController::p_updateUI(const QString& text) {
    // Example: two highlighted lists for "wo" enable the arrows; a single match, or an empty
    // field, disables them.
    m_arrowsEnabled = !text.isEmpty() && m_groupsController.highlightedGroups().size() > 1;
    Q_EMIT stateChanged();
}

void TDFileToGroupController::p_setMark(TDGroup* group) {
    // Setting the same mark again emits nothing, so keystrokes that keep the same best list send
    // no signal.
    if (m_marked == group) return;
    m_marked = group;
    Q_EMIT markChanged(group);
}

void TDFileToGroupController::p_revealAndMark(TDGroup* group) {
    // Revealing the mark leaves the tasks view on the group it shows.
    const bool changes = m_groupsController.changesTasksViewContent();
    m_groupsController.setChangesTasksViewContent(false);
    m_groupsController.revealGroup(group);
    // The flag goes back to its previous value, so other reveals behave as before.
    m_groupsController.setChangesTasksViewContent(changes);
    p_setMark(group);
}

// Lists the rows in display order, depth first, descending only into expanded folders, so rows
// hidden inside closed folders are left out.
QList<TDGroup*> TDFileToGroupController::p_shownRows() const {
    const TDSourceListModel& model = *m_groupsController.model();
    QList<TDGroup*> rows;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            rows.append(model.groupForIndex(index));
            if (model.isExpanded(index)) walk(index);
        }
    };
    walk({});
    return rows;
}

// Finds where the highlighted groups sit among the shown rows, then picks the nearest one past the
// mark, wrapping at either end. Example: highlighted rows 2, 5 and 9 with the mark on 5 give 2 for
// up and 9 for down; with the mark on 9, down wraps to 2.
void TDFileToGroupController::cycleThroughMatches(bool up) {
    const QList<TDGroup*> shown = p_shownRows();
    const QList<TDGroup*> highlighted = m_groupsController.highlightedGroups();
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < shown.size(); ++row)
        if (highlighted.contains(shown.at(row))) rows.append(row);
    if (!rows.isEmpty()) {
        // An unshown or empty mark gives -1: down then takes the first highlighted row, and up
        // finds none below and wraps to the last.
        const qsizetype marked = shown.indexOf(m_marked);
        std::optional<qsizetype> next;
        if (up) {
            for (auto row = rows.crbegin(); row != rows.crend() && !next; ++row)
                if (*row < marked) next = *row;
            if (!next) next = rows.last();
        } else {
            for (qsizetype row : std::as_const(rows))
                if (row > marked && !next) next = row;
            if (!next) next = rows.first();
        }
        TDGroup* group = shown.at(*next);
        p_revealAndMark(group);
        // The field's completion follows the mark.
        Q_EMIT matchStringChanged(group->title());
    }
    // The arrows' state is refreshed even when nothing is highlighted.
    p_updateUI(m_searchString);
}

bool TDFileToGroupController::done(const QString& fieldText) {
    if (!m_open) return false;
    TDLibrary* library = m_groupsController.library();
    // Without typed text or a library, filing is refused: a shake, and the panel stays open.
    if (m_searchString.isEmpty() || !library) {
        if (m_window) m_window->shake();
        return false;
    }
    // A list deleted while the panel is open (by a sync) would take the tasks with it: filing stops and
    // the matches are read again, so the next Return files into a list that is there.
    if (m_marked && m_marked->isDeleted()) {
        p_setMark(nullptr);
        (void)completionsForString(m_searchString);
        return false;
    }
    // Nothing marked means the text matched no list. A new list, titled with the field's trimmed
    // text rather than the abbreviation, is created and marked.
    if (!m_marked) {
        TDList* list = library->createList();
        list->setTitle(fieldText.trimmed());
        p_setMark(list);
    }
    // The first selected row is read before the move, because tasks leaving the shown list change
    // the selection.
    const qsizetype firstRow = m_tasksController.firstSelectedRowIndex();
    TDGroup* target = m_marked;
    QList<TDTask*> moving = m_tasks;
    // Deleted tasks and tasks already in the target are left out; the rest are inserted at index
    // 0, the top of the list.
    moving.removeIf([target](TDTask* task) { return task->isDeleted() || task->list() == target; });
    QList<platform::ManagedObject*> objects(moving.begin(), moving.end());
    (void)target->orderedTasks()->insertObjects(objects, 0);  // the collection logs a refusal

    // The typed abbreviation, not the field text, becomes the target's mnemonic. It is also stored
    // in the options, which is where the next open() starts from.
    library->addMnemonic(m_searchString, target);
    if (TDLibraryOptions* options = library->options()) {
        options->setOption(m_searchString, kMnemonicOption);
        options->setOption(target->uid(), kUIDOption);
    }
    // Pending changes are processed first, so the selection set and checked below sees the tasks
    // in their new places.
    m_tasksController.managedObjectContext()->processPendingChanges();
    m_tasksController.setSelection(m_tasks);
    // Tasks filed out of the list shown leave it: the row that took the first one's place is selected,
    // so the next task is filed from the keyboard at once (the top row included).
    if (m_tasksController.selection().isEmpty() && firstRow >= 0)
        m_tasksController.selectFirstSelectableRowFrom(firstRow);

    p_cleanup();
    // Names the undo step for the filing.
    if (platform::UndoManager* undo = m_tasksController.undoManager())
        undo->setActionName(TDLocalizedString("File Task"));
    // p_cleanup has already cleared m_open, so a cancel set off by the panel's closing does
    // nothing.
    if (m_window) m_window->closePanel();
    return true;
}

void TDFileToGroupController::cancel() {
    // Does nothing when the panel is closed, so a second cancel, or a cancel after done, changes
    // nothing.
    if (!m_open) return;
    p_cleanup();
    // The field is emptied only on cancel.
    Q_EMIT clearSearchField();
    if (m_window) m_window->closePanel();
}

void TDFileToGroupController::p_cleanup() {
    m_open = false;
    // The next opening builds its index from the lists as they are then.
    m_index.reset();
    p_setMark(nullptr);
    m_groupsController.highlightGroups({});
    // The folders open before the opening are restored without changing what the tasks view shows,
    // using the same suspension as p_revealAndMark.
    if (m_expandedState) {
        const bool changes = m_groupsController.changesTasksViewContent();
        m_groupsController.setChangesTasksViewContent(false);
        m_groupsController.model()->setExpandedState(*m_expandedState);
        m_groupsController.setChangesTasksViewContent(changes);
        m_expandedState.reset();
    }
    // The mode is switched back only after the folders-mode snapshot has been restored.
    if (m_savedSourceListMode) m_groupsController.setMode(*m_savedSourceListMode);
    m_savedSourceListMode.reset();
    // Shown meanwhile by the person, the source list stays.
    if (m_sourceListWasHidden && m_window && !m_window->isSourceListHidden()) m_window->toggleSourceList();
    m_sourceListWasHidden = false;
    m_arrowsEnabled = false;
    Q_EMIT stateChanged();
}
