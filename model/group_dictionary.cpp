// The copy form of groups, with their whole tree.

#include "model/group.h"

#include "model/library.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/base/log.h"

namespace {

using TDRecordKeys::kSubgroups;
using TDRecordKeys::kTasks;
using TDRecordKeys::kType;

// Only a value whose metatype is exactly QVariantMap counts as a nested form; any other map type
// stays with the plain entries.
bool isDictionary(const QVariant& value) {
    return value.metaType().id() == QMetaType::QVariantMap;
}

// The nested forms of a to-many entry; the generic update keeps the rest, or does not see the key
// when it held nested forms only (so that the group's other members stay).
QList<QVariantMap> takeNestedForms(QVariantMap& generic, const QString& key) {
    QList<QVariantMap> forms;
    const QVariant entry = generic.value(key);
    // A missing entry, or one that is not a list, yields no forms and leaves `generic` untouched.
    if (entry.metaType().id() != QMetaType::QVariantList) return forms;
    QVariantList rest;
    for (const QVariant& element : entry.toList()) {
        if (isDictionary(element))
            forms.append(element.toMap());
        else
            rest.append(element);
    }
    // For example, [form, "u1"] leaves ["u1"] under the key, while [form] removes the key
    // altogether.
    if (!forms.isEmpty() && rest.isEmpty())
        generic.remove(key);
    else
        generic.insert(key, rest);
    return forms;
}

}  // namespace

QVariantMap TDGroup::propertyListRepresentationForCopying() const {
    QVariantMap plist = TDLibraryObject::propertyListRepresentationForCopying();
    // A smart folder's tasks are skipped, and so is an entity without a tasks relationship.
    if (!isSmartFolder() && entity()->relationship(kTasks)) {
        QVariantList forms;
        for (const TDTask* task : TDTasksInDisplayOrder(TDObjectsOfClass<TDTask>(objects(kTasks))))
            forms.append(task->propertyListRepresentationForCopying());
        if (!forms.isEmpty()) plist.insert(kTasks, forms);
    }
    if (!isList()) {
        QVariantList forms;
        for (TDGroup* subgroup : const_cast<TDGroup*>(this)->orderedSubgroups()->objectsAs<TDGroup>())
            forms.append(subgroup->propertyListRepresentationForCopying());
        // Any non-list group that has subgroups is written as type "folder", so that reading it
        // back yields a group that can hold them.
        if (!forms.isEmpty()) {
            plist.insert(kSubgroups, forms);
            plist.insert(kType, QStringLiteral("folder"));
        }
    }
    // A non-special group's copy carries no "special" key at all.
    if (!isSpecial()) plist.remove(QStringLiteral("special"));
    return plist;
}

Status TDGroup::updateFromPropertyListRepresentation(const QVariantMap& dictionary) {
    QVariantMap generic = dictionary;
    QList<QVariantMap> taskForms = takeNestedForms(generic, kTasks);
    // Folders hold no tasks.
    if (!orderedTasks()) taskForms.clear();
    const QList<QVariantMap> subgroupForms = takeNestedForms(generic, kSubgroups);
    // The generic update is prepared first, so a bad plain entry fails before any nested object
    // exists.
    Result<TDPropertyListUpdate> update = p_propertyListUpdate(generic);
    if (!update) return update.error();
    // With no nested forms left, this is the plain generic update.
    if (taskForms.isEmpty() && subgroupForms.isEmpty()) {
        p_applyPropertyListUpdate(*update);
        return {};
    }

    TDLibrary* owner = library();
    if (!owner)
        return TDError::make(TDDictionaryRepresentationErrorMalformed,
                             QStringLiteral("Nested forms of a group need a library."));
    QList<TDLibraryObject*> created;
    // Deletes every task and group made so far, so that a failing form leaves the library as it
    // was.
    const auto discard = [&created] {
        for (TDLibraryObject* object : created) object->deleteObject();
    };
    QList<TDTask*> tasks;
    for (const QVariantMap& form : taskForms) {
        Result<TDLibraryObject*> task = owner->createEntityNamed(QStringLiteral("Task"), form);
        if (!task) {
            discard();
            return task.error();
        }
        created.append(*task);
        tasks.append(static_cast<TDTask*>(*task));
    }
    QList<TDGroup*> subgroups;
    for (const QVariantMap& form : subgroupForms) {
        const QString entityName = entityNameFromType(form.value(kType).toString());
        // An unknown type skips only that subgroup; it does not fail the whole update.
        if (entityName.isEmpty()) {
            logWithLevel(TDLogError, "ERROR", "Unknown group type, skipping copy");
            continue;
        }
        Result<TDLibraryObject*> group = owner->createEntityNamed(entityName, form);
        if (!group) {
            discard();
            return group.error();
        }
        created.append(*group);
        subgroups.append(static_cast<TDGroup*>(*group));
    }

    // The group's own values change only after every nested form has been created.
    p_applyPropertyListUpdate(*update);
    // New tasks and subgroups are added after the existing members, in the order of their forms.
    for (TDTask* task : tasks) (void)orderedTasks()->addObject(task);  // the collection logs a refusal
    // The collection logs a refusal.
    for (TDGroup* subgroup : subgroups) (void)orderedSubgroups()->addObject(subgroup);
    return {};
}
