/*
 * Keeps a tag's title in step with the tokens in its tasks' titles. Renaming the tag rewrites the
 * matching token in each of its tasks' titles before the new title is stored. Adding tasks to the
 * tag also gives each task the tag on its own side. Merging moves every task of another tag onto
 * this one and then deletes the other tag.
 */
#include "model/tag.h"

#include "language/title_parser.h"
#include "model/task.h"

// Built once. Changes to the tag's membership ("tasks") never update its modified date.
const QSet<QString>* TDTag::keysNotAffectingModifiedDate() const {
    static const QSet<QString> keys =
        *TDGroup::keysNotAffectingModifiedDate() + QSet<QString>{QStringLiteral("tasks")};
    return &keys;
}

QString TDTag::editingString() const {
    return TDTitleParser::tagEditingStringFromTitle(title());
}

void TDTag::setTitle(const QString& title, bool triggerChanges) {
    // A blank title has no token to write into the tasks' titles.
    if (title.trimmed().isEmpty()) return;
    if (triggerChanges) {
        const QString oldToken = editingString();
        const QString newToken = TDTitleParser::tagEditingStringFromTitle(title);
        for (TDTask* task : tasks()) {
            QString renamed = task->title();
            const QList<TDTitleParser::Range> ranges = TDTitleParser::tokenRangesFromEditingString(renamed);
            // The ranges are walked from last to first. A replacement token may differ in length,
            // and going backwards keeps the positions of the ranges still to visit valid. For
            // example, in "buy @x and @y @x" the last "@x" is replaced first, so the earlier
            // ranges keep their offsets.
            for (auto range = ranges.crbegin(); range != ranges.crend(); ++range)
                if (TDTitleParser::tagEditingStringIsEquivalentToString(
                        oldToken, renamed.mid(range->location, range->length)))
                    renamed.replace(range->location, range->length, newToken);
            // The task keeps this tag under its new name, so its tags are not derived again.
            task->setTitle(renamed, false);
        }
    }
    // The title is stored only after the tasks have been rewritten. oldToken above reads the
    // current title, so storing first would make it match the new token instead of the old one.
    TDLibraryObject::setValue(QStringLiteral("title"), title);
}

void TDTag::mergeWithTag(TDTag* other) {
    // Merging a tag with itself would delete it, and a null tag has no tasks to move.
    if (!other || other == this) return;
    const QList<TDTask*> tasks = other->tasks();
    // The tasks are removed from the other tag before being added here, using a copy taken first.
    other->removeTasks(tasks);
    addTasks(tasks);
    other->deleteObject();
}

void TDTag::tasksWereAdded(const QList<TDTask*>& tasks) {
    // Sets the relationship from each task's side too, so that the task records the tag.
    for (TDTask* task : tasks) task->addTagsObject(this);
}
