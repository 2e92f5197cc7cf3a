/*
 * Works out what a task card shows and what it accepts: the subtask count label, the height of the
 * title editor and the tag completions it offers, and whether dragged groups may be dropped on the
 * card as tags. TDCardTagDropForData answers that question while a drag hovers, and
 * TDCardPerformTagDrop adds the tags when the drop lands.
 */
#include "taskviews/card_facts.h"

#include "foundation/localized_string.h"
#include "foundation/string_additions.h"
#include "language/title_parser.h"
#include "model/library.h"
#include "model/tag.h"
#include "model/task.h"
#include "taskviews/dragged_groups.h"

#include <algorithm>

QString TDCardSubtaskCountDisplayString(quint64 count) {
    // No subtasks gives an empty string, so the label shows nothing.
    if (count == 0) return {};
    return stringWithQuantity(count, TDLocalizedString("subtask"), TDLocalizedString("subtasks"));
}

qreal TDCardTitleHeight(qreal needed, qreal baseHeight) {
    // The title grows with its text but stays between one and three base heights. For example,
    // with a base of 20, a need of 75 gives 60 and a need of 10 gives 20.
    return std::clamp(needed, baseHeight, 3 * baseHeight);
}

QStringList TDCardTitleCompletions(TDLibrary* library, const QString& partialWord) {
    // Only a word that starts with a tag prefix gets completions. Without a library there are
    // none.
    if (!library || !TDTitleParser::hasTagPrefix(partialWord)) return {};
    const QString typed = TDTitleParser::tagTitleFromEditingString(partialWord);
    QStringList titles;
    // An empty typed title and a non-empty one ask the library two different queries.
    const QList<TDTag*> tags = typed.isEmpty() ? library->tagsWithoutTitlePrefix(QStringLiteral("@"))
                                               : library->tagsWithTitlePrefix(typed);
    for (TDTag* tag : tags) titles << tag->title();
    titles.sort(Qt::CaseSensitive);
    // When text was typed, a leading "@" is cut from each sorted completion.
    if (!typed.isEmpty())
        for (QString& title : titles)
            if (title.startsWith(QLatin1Char('@'))) title.remove(0, 1);
    return titles;
}

TDCardTagDrop TDCardTagDropForData(TDLibrary* library, const TDTask* task, const QMimeData* data) {
    TDCardTagDrop drop;
    const QStringList uids = TDDraggedGroupUIDs(data);
    if (!library || !task || uids.isEmpty()) return drop;
    const QList<TDGroup*> owned = task->tags();
    // The loop walks the UIDs backwards and prepends each tag, so drop.tags ends up in the dragged
    // order.
    for (qsizetype i = uids.size() - 1; i >= 0; --i) {
        TDGroup* group = library->groupWithUID(uids.at(i));
        auto* tag = dynamic_cast<TDTag*>(group);
        // One group that is unknown, is not a tag, or is already on the task refuses the whole
        // drop. The result is then unaccepted and holds no tags.
        if (!tag || owned.contains(group)) return {};
        drop.tags.prepend(tag);
    }
    drop.accepted = true;
    return drop;
}

bool TDCardPerformTagDrop(TDLibrary* library, TDTask* task, const QMimeData* data) {
    if (!library || !task) return false;
    bool added = false;
    // Unlike the hover check, this adds each dragged tag that the task lacks and skips the rest.
    // It returns true if at least one tag was added.
    for (const QString& uid : TDDraggedGroupUIDs(data))
        if (auto* tag = dynamic_cast<TDTag*>(library->groupWithUID(uid));
            tag && !task->tags().contains(tag)) {
            task->addTagsObject(tag);
            added = true;
        }
    return added;
}
