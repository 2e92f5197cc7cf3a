#pragma once

#include "platform/base/error.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class ODLCorvaneChangeSet;
class TDLibrary;

// The entities of groups that travel, in the order the download is checked and merged.
const QStringList& TDCorvaneGroupEntityNames();

// A downloaded record as its object reads it: with "uid", and without the keys of its contents the
// object does not read (the member lists of parents, a task's notes). A deletion's contents are never
// read and are left empty.
struct TDCorvanePreparedRecord {
    QString uid;
    QVariantMap record;
};

// The prepared records of a download by entity, each in the download's order (by UID).
using TDCorvanePreparedDownload = QHash<QString, std::vector<TDCorvanePreparedRecord>>;

// Checks a whole download against the library before anything of it is applied, so that a bad one
// changes nothing: each record is a deletion or has contents whose values have the types of the
// entity's properties; once applied, no group and no task would be its own ancestor; no special group
// would be deleted or moved. Error 600 naming the first problem. Each record is prepared in the walk
// that checks it, so that a merge reads the download once.
Result<TDCorvanePreparedDownload> TDCheckCorvaneDownload(const ODLCorvaneChangeSet& changes,
                                                         TDLibrary* library);
