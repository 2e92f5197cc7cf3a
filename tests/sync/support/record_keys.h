#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace synctest {

// The top-level keys a change record may have, in either direction: an object's "contents", with
// "completed_time" for a completed task and for the notes of one, or a deletion's "deleted_time".
// A server keeps nothing else, so nothing else may be relied on.
inline const QSet<QString>& namedRecordKeys() {
    static const QSet<QString> keys{QStringLiteral("contents"), QStringLiteral("completed_time"),
                                    QStringLiteral("deleted_time")};
    return keys;
}

// The record's top-level keys outside those, sorted.
inline QStringList unnamedRecordKeys(const QJsonObject& record) {
    QStringList unnamed;
    for (const QString& key : record.keys())
        if (!namedRecordKeys().contains(key)) unnamed.append(key);
    return unnamed;
}

// The record with its named keys only.
inline QJsonObject withNamedKeysOnly(QJsonObject record) {
    for (const QString& key : unnamedRecordKeys(record)) record.remove(key);
    return record;
}

}  // namespace synctest
