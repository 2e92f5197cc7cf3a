#pragma once

#include "platform/base/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantMap>

#include <functional>

namespace platform {
class PersistentStoreCoordinator;
}

// Takes the text of a backup a piece at a time, in order; a view lasts only for the call.
using TDBackupTextWriter = std::function<void(QByteArrayView)>;
inline constexpr qsizetype kBackupTextPieceSize = 1024 * 1024;

// The text of a backup (library_backup.h) made straight from a store's rows, without objects: the
// same text TDWriteLibraryBackup writes for the objects a context fetches from that store. The rows are
// read in one read transaction, so the backup holds one saved state even while another connection
// saves. The text is handed to `write` as it is made, in pieces of about `pieceSize` bytes (a piece
// ends after a whole object's form, so most run a little over it). `header` makes the root's other
// keys from the library's data version. A failed read is an error of ObjectStoreErrorDomain; text
// that XML cannot hold, or `cancelled` answering true between tables, is an error too, and what was
// handed over by then is no backup.
Status TDWriteLibraryBackupTextFromStore(platform::PersistentStoreCoordinator& coordinator,
                                         const std::function<QVariantMap(double)>& header,
                                         const std::function<bool()>& cancelled,
                                         const TDBackupTextWriter& write, qsizetype pieceSize);
