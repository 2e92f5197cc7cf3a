/*
 * Reads the starter property lists from the ":/starter/" resources and builds the quick guide list
 * from one of them. Any read failure is logged and produces an empty dictionary, so callers never
 * have to handle an error. Each task entry in the guide is passed to the library's import path in
 * array order.
 */
#include "model/starter_content.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "platform/base/log.h"
#include "platform/plist/property_list.h"

QVariantMap TDStarterResource(const QString& name) {
    const Result<QVariant> read =
        platform::readPropertyListFile(QStringLiteral(":/starter/%1.plist").arg(name));
    // This fails either when the file cannot be read or when its top level is not a dictionary.
    // The log states which case applied, giving either the reader's error or "not a dictionary".
    if (!read || read->typeId() != QMetaType::QVariantMap) {
        logWithLevel(TDLogWarning, "WARNING", "Could not read starter resource %@: %@", name,
                     read ? QStringLiteral("not a dictionary") : read.error().description);
        return {};
    }
    return read->toMap();
}

TDList* TDCreateQuickGuideList(TDLibrary* library, TDGroup* parent) {
    const QVariantMap dictionary = TDStarterResource(QStringLiteral("quickguide"));
    // With an empty dictionary the title is an empty string and the task loop below runs zero
    // times.
    TDList* list = library->createList(dictionary.value(QStringLiteral("title")).toString(), parent);
    for (const QVariant& task : dictionary.value(QStringLiteral("tasks")).toList()) {
        QVariantMap import = task.toMap();
        // The examples the guide teaches are checked against the parsers by the tests, not imported.
        import.remove(QStringLiteral("examples"));
        import.insert(QStringLiteral("index"), -1);
        // Tasks are created one by one in the resource's array order. Entries that are not
        // dictionaries turn into empty import dictionaries.
        library->createTaskFromImportDictionary(import, list);
    }
    return list;
}
