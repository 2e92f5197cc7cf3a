// The view options of a group (library option "groupViewOptions") and of a tab.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"

namespace {

// The library option under this key maps each group's uid to that group's own options map; every
// other key below names one entry inside such a map.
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
    // A present, non-null value is converted as it stands, so a stored empty string stays empty
    // and is not replaced by the fallback.
    const QVariant value = options.value(key);
    return value.isValid() && !value.isNull() ? value.toString() : fallback;
}

}  // namespace

// Every group with a uid keeps its own grouping and sorting.
bool TDTasksController::p_shouldSaveGroupingAndSortingOptions() const {
    // Without a group, or for a group with an empty uid, viewOptions leaves out the grouping and
    // sorting keys, so applying those options falls back to the group's defaults.
    return m_group && !m_group->uid().isEmpty();
}

// The selected tab's own options win when the tab shows this group and has any; otherwise the
// entry under the group's uid is used. With no group or no library the map is empty, and applying
// an empty map gives Outline mode, the group's default grouping and sorting, and old completed
// tasks hidden.
QVariantMap TDTasksController::viewOptionsForGroup(TDGroup* group) const {
    if (!group) return {};
    if (m_window && m_window->selectedTabGroupUID() == group->uid()) {
        const QVariantMap tab = m_window->selectedTabViewOptions();
        if (!tab.isEmpty()) return tab;
    }
    if (!library()) return {};
    return m_manager.optionForKey(kGroupViewOptions).toMap().value(group->uid()).toMap();
}

QVariantMap TDTasksController::viewOptions() const {
    QVariantMap options;
    // Cards is stored as 1 and every other mode, Unset included, as 0 (Outline), the same split
    // TDTasksModeFromNumber makes when reading it back.
    options.insert(kDisplayMode,
                   qint64(m_mode == TDTasksMode::Cards ? TDTasksMode::Cards : TDTasksMode::Outline));
    if (m_outline) {
        options.insert(kExpandedState, m_outline->expandedState());
        options.insert(kScrollPositionState, m_outline->scrollPositionState());
        options.insert(kSelectionState, m_outline->selectionState());
    }
    if (p_shouldSaveGroupingAndSortingOptions()) {
        // A null grouping is left out so that applying falls back to the group default;
        // reverseSort is written only together with a sorting attribute and is read back as false
        // when absent.
        if (!groupingAttribute().isNull()) options.insert(kGroupingAttribute, groupingAttribute());
        options.insert(kGroupingLimit, groupingLimit());
        if (!sortingAttribute().isNull()) {
            options.insert(kSortingAttribute, sortingAttribute());
            options.insert(kReverseSort, reverseSort());
        }
    }
    options.insert(kHideOldCompletedTasks, hideOldCompletedTasks());
    // An invalid cutoff is not stored; an absent key reads back as an invalid QDateTime.
    if (hideOldCompletedTasksCutoffDate().isValid())
        options.insert(kHideOldCompletedTasksCutoffDate, hideOldCompletedTasksCutoffDate());
    if (m_group) options.insert(kTitle, m_group->title());
    if (m_cardDeck) options.insert(kNumberOfCards, m_cardDeck->numberOfCards());
    return options;
}

QVariantMap TDTasksController::tabViewOptions() const {
    // The title filter and filter tags are added only here, so saveViewOptions, which stores
    // viewOptions, never writes them to the library option. Sorting the uids gives one list for
    // one set of tags, whatever order filterTags() yields them in.
    QVariantMap options = viewOptions();
    if (isFilteringByTitle() && !titleFilterString().isEmpty())
        options.insert(kTitleFilterString, titleFilterString());
    if (!filterTags().isEmpty()) {
        QStringList uids;
        for (TDTag* tag : filterTags()) uids << tag->uid();
        uids.sort();
        options.insert(kFilterTagUIDs, uids);
    }
    return options;
}

void TDTasksController::saveViewOptions() {
    // Entries are keyed by uid, so a group without one, a deleted group or a missing library
    // writes nothing.
    if (!m_savesOptions || !m_group || m_group->isDeleted() || m_group->uid().isEmpty() || !library()) return;
    // The whole map is read, changed and written back: other groups' entries survive, and this
    // group's entry is replaced outright rather than merged.
    QVariantMap all = m_manager.optionForKey(kGroupViewOptions).toMap();
    all.insert(m_group->uid(), viewOptions());
    m_manager.setOption(all, kGroupViewOptions);
}

// applyViewOptionsBeforeReloading opens and closes its own reloading pair as well, so here the
// pairs nest. The card count, expansion, scroll and selection are applied only after the rows
// exist.
void TDTasksController::setViewOptions(const QVariantMap& options) {
    p_beginReloadingRows();
    applyViewOptionsBeforeReloading(options);
    p_endReloadingRows();
    applyViewOptionsAfterReloading(options);
}

void TDTasksController::applyViewOptionsBeforeReloading(const QVariantMap& options) {
    p_beginReloadingRows();
    if (m_outline) m_outline->clearAccumulatedExpandedState();
    // With no displayMode key the value read is 0, which is Outline.
    setMode(TDTasksModeFromNumber(options.value(kDisplayMode, 0).toLongLong()));

    // Grouping follows the stored key whenever it is present, even as null: {groupingAttribute:
    // null} gives an empty grouping rather than the default. Sorting keeps the default for an
    // absent or a null key.
    QString grouping = m_group ? m_group->defaultGroupingAttribute() : QString();
    QString sorting = m_group ? m_group->defaultSortingAttribute() : QString();
    if (options.contains(kGroupingAttribute)) grouping = stringOption(options, kGroupingAttribute, QString());
    sorting = stringOption(options, kSortingAttribute, sorting);
    const bool reverse = options.value(kReverseSort).toBool();
    // A folder is always grouped by "subgroup", whatever was stored. Its limit comes from the
    // options, or else from the "defaultGroupingLimit" user default; any other group gets a limit
    // of 0.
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
    bool hide = options.value(kHideOldCompletedTasks, true).toBool();
    // Archived tasks are all completed: hiding them would show an empty archive.
    if (m_group && library() && m_group->isDescendantOf(library()->archiveGroup())) hide = false;
    p_setHideOldCompletedTasks(hide, false);

    // The whole filter is set before the sections are built, so they are filtered once.
    m_filter->setTitleString(options.value(kTitleFilterString).toString());
    setTitleFilterPredicate(TDTaskFilter::titlePredicateFor(titleFilterString()), false);
    QSet<TDTag*> tags;
    // Uids with no matching tag in the library are dropped, and without a library the tag set
    // stays empty.
    if (library())
        for (const QString& uid : options.value(kFilterTagUIDs).toStringList())
            if (TDTag* tag = library()->tagWithUID(uid)) tags.insert(tag);
    setFilterTags(tags, false);

    // Grouping and sorting share the single reverseSort flag.
    p_groupByAttribute(grouping, reverse, true);
    p_sortByAttribute(sorting, reverse);

    // The top tasks take the combined predicate only after the title and tag parts are both in
    // place.
    if (m_topTasks) m_topTasks->setFilterPredicate(filterPredicate());
    // Notes become rich text as their rows come into sight (the outline asks before painting).
    p_filterPredicateDidChange(false);
    p_endReloadingRows();
}

void TDTasksController::applyViewOptionsAfterReloading(const QVariantMap& options) {
    // The stack under the front card shows as many cards as when the options were saved.
    if (m_mode == TDTasksMode::Cards && m_cardDeck && options.contains(kNumberOfCards))
        m_cardDeck->setNumberOfCards(options.value(kNumberOfCards).toLongLong());
    // Keys missing from the options leave expansion and scroll as they are, but a missing
    // selection clears it.
    if (!m_outline) return;
    if (options.contains(kExpandedState)) m_outline->setExpandedState(options.value(kExpandedState));
    if (options.contains(kScrollPositionState))
        m_outline->setScrollPositionState(options.value(kScrollPositionState));
    if (options.contains(kSelectionState))
        m_outline->setSelectionState(options.value(kSelectionState));
    else
        m_outline->deselectAll();
}
