/*
 * Keeps a task's tags and the tag tokens in its title in step. Adding tags appends a token for
 * each tag that the title does not yet name. Removing tags strips their tokens before the
 * relationship is cut. setTagsFromTokens turns a parsed token list into the matching adds and
 * removes, and inheritTags copies tags down from the parent task as a user default asks. Only
 * groups that are TDTag count as tags here, except in allTagsInTree, which gathers every group.
 */
#include "model/task.h"

#include "foundation/regex_additions.h"
#include "language/title_parser.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "model/tag.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"

#include <algorithm>

namespace {

using TDRecordKeys::kTags;

QList<platform::ManagedObject*> objectsOf(const QList<TDTag*>& tags) {
    return QList<platform::ManagedObject*>(tags.begin(), tags.end());
}

// tags() may hold groups that are not tags; the cast keeps only TDTag objects, in their order.
QList<TDTag*> ownTags(const TDTask* task) {
    QList<TDTag*> tags;
    for (TDGroup* group : task->tags())
        if (auto* tag = dynamic_cast<TDTag*>(group)) tags.append(tag);
    return tags;
}

// The title without the tokens that stand for the tag, with the white space next to them. Passes
// repeat while they take something away: one pass leaves the second of two adjacent tokens. A token
// the patterns cannot reach (white space that the patterns do not count as such) ends the loop.
QString titleWithoutTokensOfTag(QString title, const TDTag* tag) {
    const QString editingString = tag->editingString();
    for (;;) {
        QStringList tokens;
        for (const TDTitleParser::Range& range : TDTitleParser::tokenRangesFromEditingString(title)) {
            const QString token = title.mid(range.location, range.length);
            // Different spellings that the parser treats as the same tag are all collected, each
            // once, so every spelling is stripped.
            if (TDTitleParser::tagEditingStringIsEquivalentToString(editingString, token) &&
                !tokens.contains(token))
                tokens.append(token);
        }
        QString stripped = title;
        for (const QString& token : tokens) {
            const QString pattern = stringByEscapingRegexExpressions(token);
            // Removes a token at the start or end of the title together with the white space
            // beside it, or a title that is nothing but the token.
            replaceOccurrencesOfRegex(stripped, QStringLiteral("^%1\\s+|\\s+%1$|^%1$").arg(pattern),
                                      QString(QLatin1String("")));
            // Example: with tag token @x, "a @x @x b" becomes "a @x b" on the first pass, because
            // the first match takes the space between the two tokens. The second pass gives "a b",
            // and the third changes nothing and returns it.
            replaceOccurrencesOfRegex(stripped, QStringLiteral("\\s+%1\\s+").arg(pattern),
                                      QStringLiteral(" "));
        }
        if (stripped == title) return title;
        title = stripped;
    }
}

}  // namespace

TDTag* TDTask::contextTag() const {
    for (TDTag* tag : ownTags(this))
        if (tag->isContextTag()) return tag;
    return nullptr;
}

void TDTask::setContextTag(TDTag* tag) {
    TDTag* current = contextTag();
    // Only the first context tag is replaced; other context tags stay. A null tag just removes the
    // current one.
    if (current && current != tag) removeTagsObject(current);
    if (tag) addTagsObject(tag);
}

QList<TDTag*> TDTask::contextTags() const {
    QList<TDTag*> tags = ownTags(this);
    tags.removeIf([](const TDTag* tag) { return !tag->isContextTag(); });
    return tags;
}

void TDTask::addTagsObject(TDTag* tag) {
    if (tag) addTags({tag});
}

void TDTask::addTags(const QList<TDTag*>& tags) {
    QList<TDTag*> added = tags;
    added.removeAll(nullptr);
    if (added.isEmpty()) return;
    TDLibraryObject::addObjects(kTags, objectsOf(added));

    const TDManagedObjectContext* context = libraryContext();
    // While a library is restored or synced, the title is left as it came and only the
    // relationship changes.
    if (context && (context->isRestoringLibrary() || context->isSyncingLibrary())) return;
    // Sorted by title without regard to case, so tokens are appended in a stable order: adding
    // "work" and "Errands" appends the token for Errands first.
    std::sort(added.begin(), added.end(), [](const TDTag* a, const TDTag* b) {
        return a->title().compare(b->title(), Qt::CaseInsensitive) < 0;
    });
    const QStringList present = TDTitleParser::tokenEditingStringsFromString(title());
    QStringList missing;
    for (const TDTag* tag : added) {
        const QString editingString = tag->editingString();
        // A tag with no editing string has no token to write, and two tags with the same editing
        // string get one token.
        if (editingString.isNull() || missing.contains(editingString)) continue;
        const bool written = std::any_of(present.cbegin(), present.cend(), [&](const QString& token) {
            return TDTitleParser::tagEditingStringIsEquivalentToString(editingString, token);
        });
        if (!written) missing.append(editingString);
    }
    if (missing.isEmpty()) return;
    // The title already names every other tag, so the tags need not be derived again. The space comes
    // even after an empty title: a new task is edited from its start, and the space keeps what is typed
    // there apart from the tokens.
    setTitle(QStringLiteral("%1 %2").arg(title(), missing.join(QLatin1Char(' '))), false);
}

void TDTask::removeTagsObject(TDTag* tag) {
    if (!tag) {
        logWithLevel(TDLogWarning, "WARNING", "task told to update title for removing a nil tag");
        return;
    }
    if (objects(kTags).contains(tag)) removeTags({tag});
}

void TDTask::removeTags(const QList<TDTag*>& tags) {
    QList<TDTag*> removed;
    for (TDTag* tag : tags)
        if (tag && objects(kTags).contains(tag) && !removed.contains(tag)) removed.append(tag);
    if (removed.isEmpty()) return;
    // A deleted task's title is left alone; for a live task the tokens are stripped before the
    // relationship is cut.
    if (!isDeleted()) {
        QString stripped = title();
        for (const TDTag* tag : removed) stripped = titleWithoutTokensOfTag(stripped, tag);
        setTitle(stripped, false);
    }
    TDLibraryObject::removeObjects(kTags, objectsOf(removed));
}

void TDTask::setTagsFromTokens(const QList<TDToken>& tokens) {
    // No tokens means no tags: every tag the task holds is removed, together with its tokens.
    if (tokens.isEmpty()) {
        removeTags(ownTags(this));
        return;
    }
    QStringList titles;
    for (const TDToken& token : tokens) {
        if (token.value().isValid()) {
            logWithLevel(TDLogWarning, "WARNING", "can't add a tag with a token that has a value");
            continue;
        }
        // A bare marker names no tag.
        const QString title = TDTitleParser::tagTitleFromEditingString(token.title());
        if (!title.isEmpty() && !titles.contains(title)) titles.append(title);
    }
    TDLibrary* library = this->library();
    const QList<TDTag*> current = ownTags(this);
    QList<TDTag*> toAdd;
    for (const QString& title : titles) {
        TDTag* tag = library ? library->tagWithTitle(title) : nullptr;
        // Without a library no tag can be found or made, so nothing is added, though held tags
        // that no token names are still removed.
        if (!tag && library) tag = library->createTagWithTitle(title);
        if (tag && !current.contains(tag) && !toAdd.contains(tag)) toAdd.append(tag);
    }
    QList<TDTag*> toRemove;
    for (TDTag* tag : current)
        if (!titles.contains(tag->title())) toRemove.append(tag);
    if (!toAdd.isEmpty()) addTags(toAdd);
    if (!toRemove.isEmpty()) removeTags(toRemove);
}

void TDTask::inheritTags() {
    const TDTask* parent = parentTask();
    if (!parent) return;
    // A value of 2 inherits all of the parent's tags, 1 only its context tags, and any other value
    // none.
    const int inherit = platform::UserDefaults::standard().integer(QStringLiteral("inheritParentTags"));
    if (inherit == 2)
        addTags(ownTags(parent));
    else if (inherit == 1)
        addTags(parent->contextTags());
}

QList<TDGroup*> TDTask::allTagsInTree() const {
    // The task's own groups come first, then each subtask's tree depth first, with each group
    // listed once.
    QList<TDGroup*> tags = this->tags();
    for (const TDTask* subtask : subtasks())
        for (TDGroup* tag : subtask->allTagsInTree())
            if (!tags.contains(tag)) tags.append(tag);
    return tags;
}
