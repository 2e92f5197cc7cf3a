/*
 * Reads a library package's saved store into plain values for tests to check. StoreReading opens a
 * coordinator of its own on the package when it is constructed. Its main runs on an operation
 * queue and walks the root group's subgroups depth first, reads each list's tasks depth first, and
 * then collects the sync journal's item UIDs. readStoredLibrary runs that operation while spinning
 * the event loop, and StoredLibrary's lookups filter the resulting flat lists.
 */
#include "tests/scenarios/stored_library.h"

#include "foundation/attributed_string_additions.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/operations/operation_queue.h"
#include "store/library_operation.h"
#include "tests/support/test_environment.h"

#include <algorithm>
#include <functional>

namespace scenario {
namespace {

class StoreReading final : public TDLibraryOperation {
public:
    // A failure to open is kept in result.error, and readStoredLibrary then returns at once
    // without queuing the operation.
    explicit StoreReading(const QString& packagePath) {
        if (const Status opened = setupPersistentStoreCoordinatorWithLibraryPath(packagePath); !opened.ok())
            result.error = opened.error().detailedDescription();
    }
    StoredLibrary result;

protected:
    void main() override {
        TDManagedObjectContext* context = managedObjectContext();
        // threadedLibrary is asked for only when a context exists; an error already set by the
        // opening is kept over the generic one.
        TDLibrary* library = context ? threadedLibrary() : nullptr;
        if (!library) {
            if (result.error.isEmpty()) result.error = QStringLiteral("the store holds no library");
            return;
        }
        context->setSetupTransientProperties(false);
        p_readGroups(library->rootGroup());
        // A failed fetch sets the error but leaves the groups and tasks that were already read.
        const auto items = context->execute(platform::FetchRequest(QStringLiteral("SyncSetItem")));
        if (items)
            for (const platform::ManagedObject* item : *items)
                result.journal << item->primitiveValue(QStringLiteral("itemUID")).toString();
        else
            result.error = items.error().detailedDescription();
    }

private:
    // The first test that matches decides the kind, so the order of the checks matters; any other
    // group falls back to its own type string.
    static QString kindOf(const TDGroup& group) {
        if (group.isList()) return QStringLiteral("list");
        if (group.isSmartFolder()) return QStringLiteral("smart");
        if (group.isTag()) return QStringLiteral("tag");
        if (group.isTagBundle()) return QStringLiteral("bundle");
        if (group.isFolder()) return QStringLiteral("folder");
        return group.type();
    }

    // The root itself is never recorded, so groups at the top carry the root's title as their
    // parent.
    void p_readGroups(TDGroup* parent) {
        if (!parent) return;
        for (TDGroup* group : parent->orderedSubgroups()->objectsAs<TDGroup>()) {
            result.groups.append({group->title(), parent->title(), kindOf(*group)});
            // Only lists contribute tasks, but every group is recursed into, so lists inside
            // folders are read too.
            if (group->isList()) p_readTasks(group->orderedTasks()->objectsAs<TDTask>(), *group);
            p_readGroups(group);
        }
    }

    void p_readTasks(const QList<TDTask*>& tasks, const TDGroup& list) {
        for (TDTask* task : tasks) {
            StoredTask stored;
            stored.title = task->title();
            stored.uid = task->uid();
            stored.parent = task->parentTask() ? task->parentTask()->title() : QString();
            stored.list = list.title();
            for (const TDGroup* tag : task->tags()) stored.tags << tag->title();
            // Sorted so that comparisons do not depend on the order in which the store returns
            // tags.
            std::sort(stored.tags.begin(), stored.tags.end());
            stored.status = task->status();
            // The store reads dates in UTC; a person's day is the local one.
            stored.start = task->startDate().toLocalTime().date();
            stored.due = task->dueDate().toLocalTime().date();
            stored.notes = task->notesString();
            // Each link's location and length index the plain text: a link at 4 with length 4 in
            // "See docs here" gives "docs -> " followed by its URL.
            if (const std::shared_ptr<const QTextDocument> notes = task->attributedNotes()) {
                const QString plain = notes->toPlainText();
                for (const TDLinkRange& link : linkRanges(*notes))
                    stored.noteLinks << plain.mid(link.range.location, link.range.length) +
                                            QStringLiteral(" -> ") + link.url.toString();
            }
            stored.recurring = task->isRecurring();
            stored.actualTime = task->actualTime();
            stored.modified = task->modifiedDate();
            result.tasks.append(stored);
            // Sub-tasks are appended right after their parent and take the list title of the
            // top-level task.
            p_readTasks(task->orderedTasks()->objectsAs<TDTask>(), list);
        }
    }
};

}  // namespace

// Returns the first match in outline order, so with duplicate titles the earlier task wins.
std::optional<StoredTask> StoredLibrary::task(const QString& title) const {
    for (const StoredTask& stored : tasks)
        if (stored.title == title) return stored;
    return std::nullopt;
}

QStringList StoredLibrary::titlesIn(const QString& list) const {
    QStringList titles;
    for (const StoredTask& stored : tasks)
        if (stored.list == list) titles << stored.title;
    return titles;
}

// Kinds are the strings produced by kindOf, such as "smart" for smart folders.
QStringList StoredLibrary::groupTitles(const QString& kind) const {
    QStringList titles;
    for (const StoredGroup& group : groups)
        if (group.kind == kind) titles << group.title;
    return titles;
}

StoredLibrary readStoredLibrary(const QString& packagePath) {
    // Held shared so its result can still be read here after the queue has run it.
    auto reading = std::make_shared<StoreReading>(packagePath);
    if (!reading->result.error.isEmpty()) return reading->result;
    platform::OperationQueue queue(QStringLiteral("Scenario store reading"));
    queue.addOperation(reading);
    // spinUntil keeps the event loop running, so calls the reading makes to the main thread are
    // answered; when it returns false, the error records that the read never finished.
    if (!testsupport::spinUntil([&reading] { return reading->isFinished(); }))
        reading->result.error = QStringLiteral("reading the store did not finish");
    return reading->result;
}

}  // namespace scenario
