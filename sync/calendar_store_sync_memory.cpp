/*
 * Keeps the per-calendar sync memory as one nested map under a single per-host preference key.
 * Each calendar uid maps to a map holding knownStamps (task uid to date) and linked (a string
 * list). load turns that map back into structs, and save writes the whole hash over the old value.
 * rememberTakenIn does a load, a merge and a save.
 */
#include "sync/calendar_store_sync_memory.h"

#include "platform/defaults/host_defaults.h"
#include "platform/defaults/user_defaults.h"

#include <QVariantMap>

namespace {

const QString kMemoryKey = QStringLiteral("calendarStoreCalendarSyncMemory");
const QString kKnownStamps = QStringLiteral("knownStamps");
const QString kLinked = QStringLiteral("linked");

QSet<QString> setFrom(const QVariant& value) {
    const QStringList list = value.toStringList();
    return QSet<QString>(list.cbegin(), list.cend());
}

QStringList listFrom(const QSet<QString>& set) {
    QStringList list(set.cbegin(), set.cend());
    // The list is sorted so the same set is always saved as the same list, whatever the set's
    // order.
    list.sort();
    return list;
}

}  // namespace

QHash<QString, TDCalendarStoreSyncMemory> TDCalendarStoreSyncMemory::load() {
    QHash<QString, TDCalendarStoreSyncMemory> memories;
    const QVariantMap stored = platform::hostUserDefaults().value(kMemoryKey).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        TDCalendarStoreSyncMemory memory;
        const QVariantMap stamps = entry.value(kKnownStamps).toMap();
        // A stamp that does not read back as a valid date is dropped rather than kept as an
        // invalid entry.
        for (auto stamp = stamps.cbegin(); stamp != stamps.cend(); ++stamp)
            if (const QDateTime date = stamp.value().toDateTime(); date.isValid())
                memory.knownStamps.insert(stamp.key(), date);
        memory.linked = setFrom(entry.value(kLinked));
        memories.insert(it.key(), memory);
    }
    return memories;
}

void TDCalendarStoreSyncMemory::save(const QHash<QString, TDCalendarStoreSyncMemory>& memories) {
    QVariantMap stored;
    for (auto it = memories.cbegin(); it != memories.cend(); ++it) {
        QVariantMap stamps;
        for (auto stamp = it->knownStamps.cbegin(); stamp != it->knownStamps.cend(); ++stamp)
            stamps.insert(stamp.key(), stamp.value());
        stored.insert(it.key(), QVariantMap{{kKnownStamps, stamps}, {kLinked, listFrom(it->linked)}});
    }
    // The whole value is replaced, so a calendar missing from `memories` loses its stored memory.
    platform::hostUserDefaults().setValue(kMemoryKey, stored);
}

void TDCalendarStoreSyncMemory::rememberTakenIn(const QList<platform::CalendarTask>& calTasks) {
    if (calTasks.isEmpty()) return;
    QHash<QString, TDCalendarStoreSyncMemory> memories = load();
    // A task without a valid stamp is skipped. If one task uid appears twice in one calendar, the
    // later stamp wins.
    for (const platform::CalendarTask& calTask : calTasks)
        if (calTask.dateStamp().isValid())
            memories[calTask.calendarUid()].knownStamps.insert(calTask.uid(), calTask.dateStamp());
    save(memories);
}
