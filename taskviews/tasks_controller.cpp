// The controller itself: the library and the group shown, the mode, the view options of a group
// and a tab, what the list shows, model observation, the selection and the counts.
#include "taskviews/tasks_controller.h"

#include "foundation/string_additions.h"
#include "model/group.h"
#include "model/library.h"
#include "model/library_notifications.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/sound/sound_sink.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/recurrence_edit_controller.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"
#include "taskviews/tasks_view_task_enumerator.h"

#include <QTimer>

using platform::NotificationCenter;

TDTasksController::TDTasksController(TDLibraryManager& libraryManager, QObject* parent)
    : QObject(parent),
      m_manager(libraryManager),
      m_filter(std::make_unique<TDTaskFilter>()),
      m_arrangement(std::make_unique<TDTaskArrangement>()),
      m_clipboard(std::make_unique<TDTaskClipboard>(*this)),
      m_menuCommands(std::make_unique<TDTaskMenuCommands>(*this)) {
    // Every change of a default reaches p_defaultDidChange, which acts only on the keys it knows.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) { p_defaultDidChange(key); });
    p_readShowsDatesAsIntervals();
    // A library loaded before this controller was made gets its context and observation now, as
    // libraryDidLoad gives them.
    if (m_manager.library()) libraryDidLoad();
}

TDTasksController::~TDTasksController() {
    // The notification-center observers go first; releaseObjects then drops the undo connections
    // and everything that points into the library.
    NotificationCenter::defaultCenter().removeObserver(this);
    releaseObjects();
}

TDTaskPresentation* TDTasksController::presentation() const {
    // Cards mode shows the deck and every other mode the outline; the result is null in cards mode
    // before setMode has made the deck, or when no outline was set.
    return m_mode == TDTasksMode::Cards ? m_cards : m_outline;
}

bool TDTasksController::isInQuickEntry() const {
    return m_window && m_window->isQuickEntry();
}

TDLibrary* TDTasksController::library() const {
    // Without a context there is no library; a temporary library set by useTemporaryContext comes
    // before the manager's.
    if (!m_context) return nullptr;
    return m_temporaryLibrary ? m_temporaryLibrary : m_manager.library();
}

TDManagedObjectContext* TDTasksController::managedObjectContext() const {
    return m_context;
}

platform::UndoManager* TDTasksController::undoManager() const {
    if (!m_context) return nullptr;
    return m_temporaryLibrary ? m_temporaryUndo : m_manager.undoManager();
}

void TDTasksController::setPresentation(TDTaskPresentation* outline) {
    m_outline = outline;
    // A controller that saves no options keeps the outline from saving its columns, whichever of
    // setPresentation and setSavesOptions comes first.
    if (m_outline && !m_savesOptions) m_outline->setAutosaveTableColumns(false);
}

void TDTasksController::setSavesOptions(bool saves) {
    m_savesOptions = saves;
    if (m_outline && !saves) m_outline->setAutosaveTableColumns(false);
}

void TDTasksController::useTemporaryContext(TDManagedObjectContext* context, TDLibrary* library,
                                            platform::UndoManager* undo) {
    // The previous library is let go first, and its view options are saved while m_savesOptions
    // still allows it; only then does the temporary context take over.
    releaseObjects();
    m_temporaryLibrary = library;
    m_temporaryUndo = undo;
    m_context = context;
    setSavesOptions(false);
    p_observeUndo(undo);
}

void TDTasksController::libraryDidLoad() {
    // Nothing happens while a temporary library is in use, or when the manager's context is
    // already taken, so a second load connects undo and observation only once.
    if (m_temporaryLibrary || m_context == m_manager.managedObjectContext()) return;
    m_context = m_manager.managedObjectContext();
    if (!m_context) return;
    p_observeUndo(m_manager.undoManager());
    registerForMOCObserving();
}

void TDTasksController::p_observeUndo(platform::UndoManager* undo) {
    // A null undo manager connects nothing.
    if (!undo) return;
    // Before each undo or redo, editing ends and the outline's state is saved; after it, the state
    // is restored and the card deck is told.
    connect(undo, &platform::UndoManager::willUndo, this, &TDTasksController::p_willUndoOrRedo);
    connect(undo, &platform::UndoManager::willRedo, this, &TDTasksController::p_willUndoOrRedo);
    connect(undo, &platform::UndoManager::didUndo, this, &TDTasksController::p_didUndoOrRedo);
    connect(undo, &platform::UndoManager::didRedo, this, &TDTasksController::p_didUndoOrRedo);
}

// Before the library goes: nothing may point into it afterwards.
void TDTasksController::releaseObjects() {
    // The recurrence editor has no cancel: what it holds is confirmed while its task stands, and its
    // balloon closes with it instead of staying up over the next library.
    if (m_recurrenceEditor && m_recurrenceEditor->task()) m_recurrenceEditor->okay();
    // A pending date-change reload is called off: its timer finds the flag cleared and does
    // nothing.
    m_reloadAfterDateChangeScheduled = false;
    unregisterForMOCObserving();
    // undoManager() is read while m_context still stands, since it gives nullptr without one.
    if (platform::UndoManager* undo = undoManager()) disconnect(undo, nullptr, this, nullptr);
    // Without a context, nothing past here was ever set up.
    if (!m_context) return;
    // How the group was shown goes with the library's options, which a restore carries over.
    saveViewOptions();
    if (m_cardDeck) m_cardDeck->setGroup(nullptr);
    // Everything between here and p_endReloadingRows happens inside one reload of the rows.
    p_beginReloadingRows();
    m_arrangement->clear();
    // The title observation is removed while m_group still names the group it was added to.
    p_observeGroupTitle(nullptr);
    m_group = nullptr;
    m_topTasks = nullptr;
    m_filter->clearTags();
    m_filterTagInfo.clear();
    m_context = nullptr;
    m_temporaryLibrary = nullptr;
    m_temporaryUndo = nullptr;
    p_endReloadingRows();
    // The tag filter bar's capsules point at the library's tags.
    Q_EMIT filterTagInfoChanged();
}

void TDTasksController::setDisplayMode(int displayMode) {
    // The list's header row comes or goes with the mode: the rows are reloaded around the change.
    const bool reloads = p_hasDummyHeaderIn(displayMode) != hasDummyHeader();
    if (reloads) p_beginReloadingRows();
    m_displayMode = displayMode;
    if (m_outline) m_outline->setDisplayMode(displayMode);
    if (reloads) p_endReloadingRows();
}

void TDTasksController::setGroup(TDGroup* group) {
    // The group shown was deleted (by a sync): the window moves on without the person asking.
    if (m_group && m_group->isDeleted()) finishEditingOnItsOwn();
    // Editing still open is then finished in the usual way before the rows change.
    finishEditing();
    // Focus leaves the title filter, which is cleared below.
    if (m_window && m_window->isTitleFilterFieldFirstResponder()) m_window->focusInitialFirstResponder();
    m_changeGroupToRestoreSelection = false;
    platform::UndoManager* undo = undoManager();
    // Pending changes are processed before undo registration is turned off and again before it is
    // turned on, so changes made by the switch itself are not registered for undo.
    if (m_context) m_context->processPendingChanges();
    if (undo) undo->disableUndoRegistration();

    // The previous group's filters are cleared; the new group's options may set them again in
    // applyViewOptionsBeforeReloading.
    m_filter->setTagFilterEnabled(false);
    m_filter->setTitleFilterEnabled(false);
    m_filter->setTitleString(QString());
    setTitleFilterPredicate({}, false);
    // The old group's options are saved while m_group still names it.
    saveViewOptions();
    p_beginReloadingRows();
    // Observation moves before m_group changes, because p_observeGroupTitle removes the old
    // observation through m_group.
    p_observeGroupTitle(group);
    m_group = group;
    m_topTasks = group ? group->orderedTasks() : nullptr;
    // The first kind the group answers to picks the mode; a group of no known kind is still shown
    // as a list after the warning.
    if (!group)
        setDisplayMode(NoGroupMode);
    else if (group->isFolder())
        setDisplayMode(FolderMode);
    else if (group->isList())
        setDisplayMode(ListMode);
    else if (group->isTag())
        setDisplayMode(TagMode);
    else if (group->isSmartFolder())
        setDisplayMode(SmartFolderMode);
    else {
        qWarning("Don't know what display mode to set to the tasks view");
        setDisplayMode(ListMode);
    }
    // The options come from the selected tab when it shows this group and has any, otherwise from
    // the library's stored options.
    applyViewOptionsBeforeReloading(viewOptionsForGroup(group));
    p_endReloadingRows();
    // Expanded state, scroll position and selection need the rebuilt rows, so they are applied
    // once the reload has ended.
    applyViewOptionsAfterReloading(viewOptionsForGroup(group));
    updateUI();

    if (m_context) m_context->processPendingChanges();
    if (undo) undo->enableUndoRegistration();
}

void TDTasksController::p_observeGroupTitle(TDGroup* group) {
    // The observation is removed through m_group, so callers change m_group only after this call.
    if (m_group && m_groupTitleObservation >= 0) m_group->removeObserver(m_groupTitleObservation);
    m_groupTitleObservation = -1;
    if (!group) return;
    // The lambda keeps the group it observes; a notice for a group no longer shown, deleted or
    // without a uid emits nothing, nor does one while no header row is shown.
    m_groupTitleObservation = group->addObserver(QStringLiteral("title"), this, [this, group](const auto&) {
        if (group == m_group && !group->isDeleted() && !group->uid().isEmpty() && hasDummyHeader())
            Q_EMIT headerRowNeedsDisplay();
    });
}

void TDTasksController::setMode(TDTasksMode mode) {
    // Asking for the current mode changes nothing and emits no signal.
    if (mode == m_mode) return;
    finishEditing();
    if (m_context) m_context->processPendingChanges();
    // The deck is made the first time cards are asked for and then kept; m_cards points into it.
    if (mode == TDTasksMode::Cards && !m_cardDeck) {
        m_cardDeck = std::make_unique<TDCardDeck>(*this, m_outline);
        m_cards = m_cardDeck.get();
    }
    m_mode = mode;
    // Only cards mode gives the deck a group; any other mode leaves it with none.
    if (m_cardDeck) m_cardDeck->setGroup(mode == TDTasksMode::Cards ? m_group : nullptr);
    if (TDTaskPresentation* shown = presentation()) {
        shown->setDrawsOverlay(m_drawsOverlay);
        if (mode != TDTasksMode::Cards) shown->centerSelectionIfNotFullyVisible();
    }
    if (m_window) m_window->tasksModeDidChange(mode);
    Q_EMIT modeChanged(mode);
    // The selection is the shown view's: the inspector and the commands follow the one now shown.
    Q_EMIT selectionChanged();
}

void TDTasksController::finishEditing() {
    if (TDTaskPresentation* shown = presentation()) shown->finishEditing();
}

void TDTasksController::finishEditingOnItsOwn() {
    // The registry guard lasts across finishAllEditing and ends when this function returns.
    const TDEditorRegistry::ProgramEnd programEnds(m_manager.editorRegistry());
    if (TDTaskPresentation* shown = presentation()) shown->finishAllEditing();
}

bool TDTasksController::isEditingTitle() const {
    const TDTaskPresentation* shown = presentation();
    // Title and note are both edited in column 2 and are told apart by isEditingNote.
    return shown && shown->editedColumn() == 2 && !shown->isEditingNote();
}

bool TDTasksController::isEditingNote() const {
    const TDTaskPresentation* shown = presentation();
    return shown && shown->editedColumn() == 2 && shown->isEditingNote();
}

// ---------------------------------------------------------------------------------------------------
// Model observation

void TDTasksController::registerForMOCObserving() {
    // A second registration, or one without a context, does nothing.
    if (m_observingMOC || !m_context) return;
    m_observingMOC = true;
    // Nobody splits a temporary context's changes into the library's notices: its own are followed.
    NotificationCenter::defaultCenter().addObserver(
        this,
        m_temporaryLibrary ? platform::ManagedObjectContextObjectsDidChangeNotification
                           : TDLibraryMOCDidChangeNotification,
        static_cast<platform::ManagedObjectContext*>(m_context),
        [this](const platform::Notification& notification) {
            p_managedObjectContextDidChange(notification);
        });
}

void TDTasksController::unregisterForMOCObserving() {
    if (!m_observingMOC) return;
    m_observingMOC = false;
    // Both notice names are removed, whichever one was registered, so a switch between a temporary
    // and a library context leaves no observer behind.
    NotificationCenter::defaultCenter().removeObserver(this, TDLibraryMOCDidChangeNotification);
    NotificationCenter::defaultCenter().removeObserver(
        this, platform::ManagedObjectContextObjectsDidChangeNotification);
}

void TDTasksController::p_managedObjectContextDidChange(const platform::Notification&) {
    // Changes are ignored while no group is shown or the group shown is deleted.
    if (!m_group || m_group->isDeleted()) return;
    // In a folder the sections are its list subgroups: when their count differs from the sections
    // shown (say 3 lists against 2 sections, after a list was added), the grouping is rebuilt
    // before the reload.
    if (m_displayMode == FolderMode) {
        qsizetype lists = 0;
        for (TDGroup* subgroup : m_group->subgroups())
            if (subgroup->isList()) ++lists;
        if (lists != sections().size()) p_groupByAttribute(groupingAttribute(), reverseSort(), true);
    }
    QList<TDTaskRowItem> remembered;
    // The selection is remembered across the reload only when a command has asked to follow it
    // into another group.
    if (m_changeGroupToRestoreSelection && presentation()) remembered = presentation()->selectedItems();
    reload();
    // A command moved the selected tasks out of the shown list: follow them into theirs.
    if (m_displayMode == FolderMode && !remembered.isEmpty() && presentation() &&
        remembered != presentation()->selectedItems()) {
        // The first remembered task's list is shown, and the remembered items are selected there;
        // the flag is not cleared on this path.
        if (TDTask* first = remembered.first().task(); first && m_window)
            m_window->selectGroup(first->list());
        presentation()->selectItems(remembered, true);
        return;
    }
    m_changeGroupToRestoreSelection = false;
}

void TDTasksController::p_willUndoOrRedo() {
    finishEditing();
    if (m_outline) m_outline->saveState();
}

void TDTasksController::p_didUndoOrRedo() {
    if (m_outline) m_outline->restoreState();
    if (m_mode == TDTasksMode::Cards && m_cardDeck) m_cardDeck->didUndoOrRedo();
}

void TDTasksController::p_defaultDidChange(const QString& key) {
    // Both defaults change which completed tasks are shown; the reload is deferred, so several
    // changes make one.
    if (key == QLatin1String("automaticallyHideTasks") || key == QLatin1String("completedDaysToShow"))
        p_scheduleReloadAfterDateChange();
    else if (key == QLatin1String("showDatesAsIntervals")) {
        // The value is read at once, but the signal is not emitted while the option key is down.
        p_readShowsDatesAsIntervals();
        if (!m_optionKeyDown) Q_EMIT showsDatesAsIntervalsChanged(showsDatesAsIntervals());
    } else if (key == QLatin1String("expandNotes")) {
        // Set from the Task menu or the preferences alike, and in every window at once; quick entry
        // always shows its notes whole.
        if (m_outline && !isInQuickEntry())
            m_outline->setExpandAllNotes(
                platform::UserDefaults::standard().boolean(QStringLiteral("expandNotes")));
    }
}

// Several changes in a row make one reload.
void TDTasksController::p_scheduleReloadAfterDateChange() {
    // Only the first change before the event loop turns starts a timer; later ones find the flag
    // already set.
    if (m_reloadAfterDateChangeScheduled) return;
    m_reloadAfterDateChangeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // releaseObjects clears the flag, so a reload scheduled before the library went does
        // nothing.
        if (!m_reloadAfterDateChangeScheduled) return;
        m_reloadAfterDateChangeScheduled = false;
        reloadAfterDateChange();
    });
}

// ---------------------------------------------------------------------------------------------------
// Selection and counts

QList<TDTask*> TDTasksController::selection() const {
    QList<TDTask*> tasks;
    // Rows whose item has no task are left out.
    if (const TDTaskPresentation* shown = presentation())
        for (const TDTaskRowItem& item : shown->selectedItems())
            if (TDTask* task = item.task()) tasks.append(task);
    return tasks;
}

void TDTasksController::setSelection(const QList<TDTask*>& tasks, bool makeVisible) {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    QList<TDTaskRowItem> items;
    for (TDTask* task : tasks) items.append(TDTaskRowItem::task(task));
    // The tasks are selected as task rows, and the signal follows even if none of them is shown.
    shown->selectItems(items, makeVisible);
    Q_EMIT selectionChanged();
}

qsizetype TDTasksController::firstSelectedRowIndex() const {
    TDTaskPresentation* shown = presentation();
    if (!shown) return -1;
    // The result is the position, in the presentation's row order, of the first shown row that is
    // selected, not of the first item in the selection; -1 means no selection or no match.
    const QList<TDTaskRowItem> selected = shown->selectedItems();
    if (selected.isEmpty()) return -1;
    const QList<TDTaskRowItem> rows = shown->rowItems();
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (selected.contains(rows.at(row))) return row;
    return -1;
}

void TDTasksController::selectFirstSelectableRowFrom(qsizetype row) {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    const QList<TDTaskRowItem> rows = shown->rowItems();
    // A negative start counts as 0; rows that shouldSelectItem refuses are passed over, and when
    // none is left nothing changes and no signal is emitted.
    for (qsizetype r = std::max<qsizetype>(row, 0); r < rows.size(); ++r)
        if (shouldSelectItem(rows.at(r))) {
            shown->selectItems({rows.at(r)}, true);
            Q_EMIT selectionChanged();
            return;
        }
}

void TDTasksController::p_setNumberOfActions(qint64 count) {
    // An unchanged count emits nothing.
    if (count == m_numberOfActions) return;
    m_numberOfActions = count;
    Q_EMIT statusBarSummaryChanged();
}

void TDTasksController::p_setNumberOfVisibleActions(qint64 count) {
    if (count == m_numberOfVisibleActions) return;
    m_numberOfVisibleActions = count;
    Q_EMIT statusBarSummaryChanged();
}

QString TDTasksController::statusBarSummary() const {
    // With no actions the summary is empty; while a filter or a grouping limit may hide rows it
    // reads, say, "3 of 10 actions", otherwise just "10 actions".
    if (m_numberOfActions == 0) return QString();
    const QString actions = stringWithQuantity(qulonglong(m_numberOfActions), tr("action"), tr("actions"));
    if (isFiltering() || groupingLimit() != 0)
        return tr("%1 of %2").arg(m_numberOfVisibleActions).arg(actions);
    return actions;
}

bool TDTasksController::hasTag(TDTag* tag) {
    return numberOfOccurrencesOfTag(tag) > 0;
}

qint64 TDTasksController::numberOfOccurrencesOfTag(TDTag* tag) {
    // Each count walks every task the view's enumerator yields, every time it is asked.
    qint64 count = 0;
    TDTasksViewTaskEnumerator tasks(this);
    while (TDTask* task = tasks.nextObject())
        if (task->tags().contains(tag)) ++count;
    return count;
}

qint64 TDTasksController::numberOfIncompleteActions() {
    qint64 count = 0;
    TDTasksViewTaskEnumerator tasks(this);
    while (TDTask* task = tasks.nextObject())
        if (task->isIncomplete()) ++count;
    return count;
}

qint64 TDTasksController::numberOfTasks() {
    qint64 count = 0;
    TDTasksViewTaskEnumerator tasks(this);
    while (tasks.nextObject()) ++count;
    return count;
}

qint64 TDTasksController::numberOfMatchesForFindString(const QString& text) {
    qint64 count = 0;
    TDTasksViewTaskEnumerator tasks(this);
    // The find string matches anywhere in a title, whatever the case.
    while (TDTask* task = tasks.nextObject())
        if (task->title().contains(text, Qt::CaseInsensitive)) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------------
// The view options of a group (library option "groupViewOptions") and of a tab.

namespace {

// The keys of a group's view options map, which is stored in the library under kGroupViewOptions
// keyed by the group's uid, or taken from a tab.
const QString kGroupViewOptions = QStringLiteral("groupViewOptions");
const QString kDisplayMode = QStringLiteral("displayMode");
const QString kExpandedState = QStringLiteral("expandedState");
const QString kGroupingAttribute = QStringLiteral("groupingAttribute");
const QString kGroupingLimit = QStringLiteral("groupingLimit");
const QString kSortingAttribute = QStringLiteral("sortingAttribute");
const QString kReverseSort = QStringLiteral("reverseSort");
const QString kScrollPositionState = QStringLiteral("scrollPositionState");
const QString kSelectionState = QStringLiteral("selectionState");
const QString kHideOldCompletedTasks = QStringLiteral("hideOldCompletedTasks");
const QString kHideOldCompletedTasksCutoffDate = QStringLiteral("hideOldCompletedTasksCutoffDate");
const QString kTitle = QStringLiteral("title");
const QString kNumberOfCards = QStringLiteral("numberOfCards");
const QString kTitleFilterString = QStringLiteral("titleFilterString");
const QString kFilterTagUIDs = QStringLiteral("filterTagUIDs");

// A key that is absent keeps the group's default; a stored null does too.
QString stringOption(const QVariantMap& options, const QString& key, const QString& fallback) {
    // An absent key gives an invalid QVariant and a stored null a null one, and both take the
    // fallback; an empty string is kept.
    const QVariant value = options.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : fallback;
}

}  // namespace

// Every group with a uid keeps its own grouping and sorting.
bool TDTasksController::p_shouldSaveGroupingAndSortingOptions() const {
    return m_group && !m_group->uid().isEmpty();
}

QVariantMap TDTasksController::viewOptionsForGroup(TDGroup* group) const {
    if (!group) return {};
    // The selected tab's options come first when it shows this group; an empty map falls through
    // to the library's.
    if (m_window && m_window->selectedTabGroupUID() == group->uid()) {
        const QVariantMap tab = m_window->selectedTabViewOptions();
        if (!tab.isEmpty()) return tab;
    }
    if (!library()) return {};
    // A group that was never saved gives an empty map, so every option keeps its default.
    return m_manager.optionForKey(kGroupViewOptions).toMap().value(group->uid()).toMap();
}

QVariantMap TDTasksController::viewOptions() const {
    QVariantMap options;
    // Only cards or outline is stored as the mode; any other mode is saved as outline.
    options.insert(kDisplayMode,
                   qint64(m_mode == TDTasksMode::Cards ? TDTasksMode::Cards : TDTasksMode::Outline));
    if (m_outline) {
        options.insert(kExpandedState, m_outline->expandedState());
        options.insert(kScrollPositionState, m_outline->scrollPositionState());
        options.insert(kSelectionState, m_outline->selectionState());
    }
    // Grouping and sorting are stored only for a group with a uid; a null attribute is left out,
    // so loading keeps the group's default.
    if (p_shouldSaveGroupingAndSortingOptions()) {
        if (!groupingAttribute().isNull()) options.insert(kGroupingAttribute, groupingAttribute());
        options.insert(kGroupingLimit, groupingLimit());
        // reverseSort is stored only together with a sorting attribute.
        if (!sortingAttribute().isNull()) {
            options.insert(kSortingAttribute, sortingAttribute());
            options.insert(kReverseSort, reverseSort());
        }
    }
    options.insert(kHideOldCompletedTasks, hideOldCompletedTasks());
    // An invalid cutoff is not stored, so loading reads it as absent.
    if (hideOldCompletedTasksCutoffDate().isValid())
        options.insert(kHideOldCompletedTasksCutoffDate, hideOldCompletedTasksCutoffDate());
    if (m_group) options.insert(kTitle, m_group->title());
    if (m_cardDeck) options.insert(kNumberOfCards, m_cardDeck->numberOfCards());
    return options;
}

QVariantMap TDTasksController::tabViewOptions() const {
    // Tab options add the filter state to the group's options: a title string only while the title
    // filter is on and not empty.
    QVariantMap options = viewOptions();
    if (isFilteringByTitle() && !titleFilterString().isEmpty())
        options.insert(kTitleFilterString, titleFilterString());
    if (!filterTags().isEmpty()) {
        QStringList uids;
        for (TDTag* tag : filterTags()) uids << tag->uid();
        // Sorted uids make equal tag sets give equal maps.
        uids.sort();
        options.insert(kFilterTagUIDs, uids);
    }
    return options;
}

void TDTasksController::saveViewOptions() {
    // Nothing is saved for a controller that saves no options, for a deleted group or one without
    // a uid, or without a library.
    if (!m_savesOptions || !m_group || m_group->isDeleted() || m_group->uid().isEmpty() || !library()) return;
    // The whole map is read, this group's entry replaced, and the map written back.
    QVariantMap all = m_manager.optionForKey(kGroupViewOptions).toMap();
    all.insert(m_group->uid(), viewOptions());
    m_manager.setOption(all, kGroupViewOptions);
}

void TDTasksController::setViewOptions(const QVariantMap& options) {
    p_beginReloadingRows();
    applyViewOptionsBeforeReloading(options);
    p_endReloadingRows();
    applyViewOptionsAfterReloading(options);
}

void TDTasksController::applyViewOptionsBeforeReloading(const QVariantMap& options) {
    // It opens its own reload pair whether it is called alone or inside the pair of setGroup or
    // setViewOptions.
    p_beginReloadingRows();
    if (m_outline) m_outline->clearAccumulatedExpandedState();

    QString grouping = m_group ? m_group->defaultGroupingAttribute() : QString();
    QString sorting = m_group ? m_group->defaultSortingAttribute() : QString();
    // An absent grouping key keeps the group's default, but a stored null clears it, because
    // stringOption falls back to an empty string; sorting keeps the default in both cases.
    if (options.contains(kGroupingAttribute)) grouping = stringOption(options, kGroupingAttribute, QString());
    sorting = stringOption(options, kSortingAttribute, sorting);
    const bool reverse = options.value(kReverseSort).toBool();
    // A folder always groups by subgroup, whatever is stored, and takes its limit from the options
    // or else from the defaultGroupingLimit default; every other group has no limit.
    if (m_group && m_group->isFolder()) {
        const QVariant limit = options.value(kGroupingLimit);
        setGroupingLimit(limit.isValid() ? limit.toULongLong()
                                         : platform::UserDefaults::standard()
                                               .value(QStringLiteral("defaultGroupingLimit"))
                                               .toULongLong());
        grouping = QStringLiteral("subgroup");
    } else {
        setGroupingLimit(0);
    }
    if (m_outline) m_outline->deselectAll();

    setHideOldCompletedTasksCutoffDate(options.value(kHideOldCompletedTasksCutoffDate).toDateTime());
    // When the key is absent, old completed tasks are hidden.
    bool hide = options.value(kHideOldCompletedTasks, true).toBool();
    // Archived tasks are all completed: hiding them would show an empty archive.
    if (m_group && m_group->isArchived()) hide = false;
    p_setHideOldCompletedTasks(hide, false);

    // The whole filter is set before the sections are built, so they are filtered once.
    m_filter->setTitleString(options.value(kTitleFilterString).toString());
    // The predicate is built from the string just set.
    setTitleFilterPredicate(TDTaskFilter::titlePredicateFor(titleFilterString()), false);
    QSet<TDTag*> tags;
    // Tag uids the library no longer has are dropped from the filter.
    if (library())
        for (const QString& uid : options.value(kFilterTagUIDs).toStringList())
            if (TDTag* tag = library()->tagWithUID(uid)) tags.insert(tag);
    setFilterTags(tags, false);

    // Grouping comes before sorting, and both use the same reverse flag.
    p_groupByAttribute(grouping, reverse, true);
    p_sortByAttribute(sorting, reverse);

    if (m_topTasks) m_topTasks->setFilterPredicate(filterPredicate());
    // Notes become rich text as their rows come into sight (the outline asks before painting).
    p_filterPredicateDidChange(false);
    p_endReloadingRows();
}

void TDTasksController::applyViewOptionsAfterReloading(const QVariantMap& options) {
    if (m_outline) {
        // Each state is applied only when stored; without a stored selection, nothing stays
        // selected.
        if (options.contains(kExpandedState)) m_outline->setExpandedState(options.value(kExpandedState));
        if (options.contains(kScrollPositionState))
            m_outline->setScrollPositionState(options.value(kScrollPositionState));
        if (options.contains(kSelectionState))
            m_outline->setSelectionState(options.value(kSelectionState));
        else
            m_outline->deselectAll();
    }
    // The mode comes once the group's rows and selection are in place: the view it shows reads only
    // rows that exist, and the front card is the group's own selected task.
    setMode(TDTasksModeFromNumber(options.value(kDisplayMode, 0).toLongLong()));
    // setMode gives the deck its group only when the mode changes, so this also covers a group
    // opened while cards were already shown.
    if (m_mode != TDTasksMode::Cards || !m_cardDeck) return;
    m_cardDeck->setGroup(m_group);
    // The stack under the front card shows as many cards as when the options were saved.
    if (options.contains(kNumberOfCards))
        m_cardDeck->setNumberOfCards(options.value(kNumberOfCards).toLongLong());
}

// ---------------------------------------------------------------------------------------------------
// What the list shows: columns, the grouping limit, hidden completed tasks and expanded notes.

bool TDTasksController::isColumnShown(int column) const {
    // Without an outline no column counts as shown.
    return m_outline && !m_outline->isTaskColumnHidden(column);
}

void TDTasksController::toggleColumn(int column) {
    // A negative column, or no outline, changes nothing.
    if (!m_outline || column < 0) return;
    m_outline->finishEditing();
    m_outline->setTaskColumnHidden(column, !m_outline->isTaskColumnHidden(column));
    if (m_window) m_window->updateToolbarLayout();
}

void TDTasksController::changeGroupingLimit(qint64 limit) {
    if (m_outline) m_outline->finishEditing();
    // A negative limit becomes 0; the sections are then regrouped and reloaded to the new limit.
    setGroupingLimit(quint64(std::max<qint64>(limit, 0)));
    if (m_window) m_window->updateToolbarLayout();
    p_groupByAttribute(groupingAttribute(), reverseSort(), true);
    reload();
}

void TDTasksController::hideCompletedTasks() {
    // Archived groups keep their completed tasks shown.
    if (!m_group || m_group->isArchived()) return;
    bool closedShown = false;
    TDTasksViewTaskEnumerator tasks(this);
    // The walk stops at the first completed task; when none is shown, nothing changes and no sound
    // plays.
    while (TDTask* task = tasks.nextObject())
        if (!task->isIncomplete()) {
            closedShown = true;
            break;
        }
    if (!closedShown) return;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (hideOldCompletedTasks() && defaults.boolean(QStringLiteral("playSoundEffects")))
        platform::SoundSink::shared().playSound(QStringLiteral("archive.oga"),
                                                defaults.real(QStringLiteral("soundEffectVolume")));
    // The cutoff becomes now, so every task completed so far falls under it.
    setHideOldCompletedTasksCutoffDate(TDClock::currentDateTime());
    setHideOldCompletedTasks(true);
}

bool TDTasksController::toggleNotes() {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The default is flipped and written, and p_defaultDidChange then expands or collapses the
    // notes of each outline that follows it.
    const bool expand = !defaults.boolean(QStringLiteral("expandNotes"));
    defaults.setValue(QStringLiteral("expandNotes"), expand);
    return expand;
}

// ---------------------------------------------------------------------------------------------------
// The recurrence editor of the selected task.

void TDTasksController::editRecurrence() {
    if (TDRecurrenceEditViewController* editor = loadRecurrenceEditor())
        Q_EMIT recurrenceEditorRequested(editor->task());
}

TDRecurrenceEditViewController* TDTasksController::loadRecurrenceEditor() {
    finishEditing();
    // Editing ends before the checks, and an archived group refuses the editor.
    if (refuseInArchivedGroup()) return nullptr;
    const QList<TDTask*> selected = selection();
    // Exactly one selected task is needed; none or several gives a beep.
    if (selected.size() != 1) {
        beep();
        return nullptr;
    }
    // The editor is made once, parented to the controller, and reused.
    if (!m_recurrenceEditor) m_recurrenceEditor = new TDRecurrenceEditViewController(this);
    // An editor still open is confirmed first: it has no cancel.
    if (m_recurrenceEditor->task()) m_recurrenceEditor->okay();
    // The editor now holds the one selected task, after the task it held before has been
    // confirmed.
    m_recurrenceEditor->setTask(selected.first());
    return m_recurrenceEditor;
}
