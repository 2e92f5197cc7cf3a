/*
 * Builds the predicates that filter a list's tasks by a completion cutoff, by tags and by title
 * words, each testing a task object directly and giving its equivalent parsed-predicate text
 * through format. All of them derive from TaskFilterPredicate, which compares by identity and
 * hands back itself on variable substitution, so each instance stands only for itself. The title
 * and cutoff predicates also implement TDWholeListFilter: filteredObjects tests a whole list in
 * one pass and returns the passing objects in their input order. An invalid cutoff gives a
 * predicate that passes everything, not a null one.
 */
#include "taskviews/task_filter_predicates.h"

#include "model/tag.h"
#include "model/task.h"
#include "model/task_properties.h"
#include "model/whole_list_filter.h"
#include "platform/objectstore/managed_object.h"
#include "platform/predicates/predicate_parser.h"
#include "platform/predicates/string_folding.h"

#include <utility>

namespace {

// A null result means the object is not a task; each caller below checks for it.
TDTask* taskOf(const QVariant& object) {
    return TDTask::from(platform::managedObjectFromVariant(object));
}

// Shared by both filters: what is left to the subclasses is the test and its text.
class TaskFilterPredicate : public platform::Predicate {
public:
    // Nothing in these predicates refers to variables, so substitution returns the same shared
    // instance rather than a new one.
    platform::PredicatePtr substitutingVariables(const QVariantMap&, QString*) const override {
        return shared_from_this();
    }
    // Identity, not content: two tag predicates built from the same tags are still unequal.
    bool isEqual(const Predicate& other) const override { return &other == this; }
};

class TagFilterPredicate final : public TaskFilterPredicate {
public:
    explicit TagFilterPredicate(const QSet<TDTag*>& tags) {
        // Kept as TDGroup pointers so they can be matched against the TDGroup lists that tags()
        // and allTagsInTree() return.
        for (TDTag* tag : tags) m_tags.insert(static_cast<TDGroup*>(tag));
    }
    bool evaluate(const QVariant& object, const QVariantMap&) const override {
        TDTask* task = taskOf(object);
        if (!task) return false;
        // The task's own tags are tried first; only a task with subtasks falls back to its whole
        // tree, so a leaf passes only on its own tags.
        if (carriesAll(task->tags())) return true;
        return task->hasSubtasks() && carriesAll(task->allTagsInTree());
    }
    using Predicate::evaluate;
    QString format() const override {
        QStringList titles;
        for (TDGroup* tag : m_tags) titles << tag->title();
        titles.sort();
        // The titles are sorted so the text does not depend on the set's order; tags Work and Home
        // give {"Home", "Work"}.
        const QString set = QStringLiteral("{\"%1\"}").arg(titles.join(QStringLiteral("\", \"")));
        return QStringLiteral("(ALL %1 IN tags) OR (orderedTasks.@count > 0 AND ALL %1 IN allTagsInTree)")
            .arg(set);
    }

private:
    // Counts the carried tags that are in the set and passes once the count reaches the set's
    // size: for the set {A, B}, the list [A, C, B] gives 2 and passes, while [A] gives 1 and
    // fails. An empty set passes every task, since 0 >= 0.
    bool carriesAll(const QList<TDGroup*>& carried) const {
        qsizetype found = 0;
        for (TDGroup* tag : carried)
            if (m_tags.contains(tag)) ++found;
        return found >= m_tags.size();
    }
    QSet<TDGroup*> m_tags;
};

// A filter sees every task of a list at each key typed: the title is read where the task keeps it, and
// compared folded only where it is not plain ASCII.
class TitleFilterPredicate final : public TaskFilterPredicate, public TDWholeListFilter {
public:
    // The folded form of the text is computed once here, not again for each task.
    explicit TitleFilterPredicate(const QString& text) : m_text(text), m_folded(fold(text)) {}
    bool evaluate(const QVariant& object, const QVariantMap&) const override {
        TDTask* task = taskOf(object);
        return task && passes(task);
    }
    using Predicate::evaluate;
    std::optional<QList<platform::ManagedObject*>> filteredObjects(
        const QList<platform::ManagedObject*>& objects) const override {
        QList<platform::ManagedObject*> passing;
        for (qsizetype i = 0; i < objects.size(); ++i) {
            TDPrefetchTitlesAhead(objects, i);
            if (TDTask* task = TDTask::from(objects.at(i)); task && passes(task))
                passing.append(objects.at(i));
        }
        // Never nullopt: the passing objects, in their input order.
        return passing;
    }
    QString format() const override {
        return QStringLiteral("combinedTitlesFromTree CONTAINS[cd] \"%1\"").arg(m_text);
    }

private:
    static QString fold(const QString& text) { return platform::removingDiacritics(text).toCaseFolded(); }
    // A task with subtasks is matched on the combined titles of its tree; a leaf reads its stored
    // title value. When that value holds a QString it is read in place; any other type goes
    // through toString.
    bool passes(TDTask* task) const {
        if (task->hasSubtasks())
            return platform::foldedTextContains(task->combinedTitlesFromTree(), m_folded);
        const QVariant& title = task->primitiveValue(TDTaskProperties::of(task->entity()).title);
        if (title.metaType() != QMetaType::fromType<QString>())
            return platform::foldedTextContains(title.toString(), m_folded);
        return platform::foldedTextContains(*static_cast<const QString*>(title.constData()), m_folded);
    }
    QString m_text;
    QString m_folded;
};

// Every task a list shows passes it at each filtering: the date is read off the task, not looked up by
// key path as the parsed predicate it stands for would.
class CompletedAfterPredicate final : public TaskFilterPredicate, public TDWholeListFilter {
public:
    CompletedAfterPredicate(const QDateTime& cutoff, platform::PredicatePtr parsed)
        : m_cutoff(cutoff), m_parsed(std::move(parsed)) {}
    bool evaluate(const QVariant& object, const QVariantMap& variables) const override {
        const TDTask* task = taskOf(object);
        // An object that is no task falls back to the parsed predicate, which evaluates by key
        // path.
        return task ? passes(task) : m_parsed->evaluate(object, variables);
    }
    using Predicate::evaluate;
    std::optional<QList<platform::ManagedObject*>> filteredObjects(
        const QList<platform::ManagedObject*>& objects) const override {
        QList<platform::ManagedObject*> passing;
        for (platform::ManagedObject* object : objects) {
            const TDTask* task = TDTask::from(object);
            // Non-task objects go to the parsed predicate, evaluated without variables.
            if (task ? passes(task) : m_parsed->evaluate(object)) passing.append(object);
        }
        return passing;
    }
    QString format() const override { return m_parsed->format(); }

private:
    bool passes(const TDTask* task) const {
        const QVariant& completed = task->primitiveValue(TDTaskProperties::of(task->entity()).completedDate);
        // Open tasks (no completion date) always pass; a completed one passes only when strictly
        // after the cutoff, so a task completed exactly at the cutoff is hidden.
        return completed.isNull() || completed.toDateTime() > m_cutoff;
    }
    QDateTime m_cutoff;
    platform::PredicatePtr m_parsed;
};

// "1 = 1", which every task passes: no part of a list's filtering.
class NoCutoffPredicate final : public TaskFilterPredicate, public TDWholeListFilter {
public:
    bool evaluate(const QVariant&, const QVariantMap&) const override { return true; }
    using Predicate::evaluate;
    std::optional<QList<platform::ManagedObject*>> filteredObjects(
        const QList<platform::ManagedObject*>& objects) const override {
        return objects;
    }
    QString format() const override { return QStringLiteral("1 = 1"); }
};

}  // namespace

platform::PredicatePtr TDMakeCompletedAfterPredicate(const QDateTime& cutoff) {
    if (!cutoff.isValid()) return std::make_shared<NoCutoffPredicate>();
    auto parsed =
        platform::predicateWithFormat(QStringLiteral("completedDate = NIL OR completedDate > %@"), {cutoff});
    // If the format fails to parse, debug builds assert here, and otherwise the result is null.
    Q_ASSERT(parsed.ok());
    return parsed.ok() ? std::make_shared<CompletedAfterPredicate>(cutoff, *parsed) : nullptr;
}

platform::PredicatePtr TDMakeTagFilterPredicate(const QSet<TDTag*>& tags) {
    return std::make_shared<TagFilterPredicate>(tags);
}

platform::PredicatePtr TDMakeTitleFilterPredicate(const QString& text) {
    return std::make_shared<TitleFilterPredicate>(text);
}
