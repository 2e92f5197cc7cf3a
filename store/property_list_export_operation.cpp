#include "store/property_list_export_operation.h"

#include "foundation/parallel_gzip.h"
#include "platform/base/log.h"
#include "platform/files/atomic_save.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_backup_from_store.h"

#include <QDir>
#include <QFileInfo>

TDPropertyListExportOperation::TDPropertyListExportOperation(
    const QString& libraryPath, const QString& outputPath, TDBackupCompression compression,
    std::optional<platform::StoreFileIdentity> storeFile)
    : m_exportPath(outputPath), m_compression(compression) {
    // Without a store main() has no context and exports nothing. A package gone from its place (moved
    // while open) is not made anew there just to export an empty library.
    const QString store = QDir(libraryPath).filePath(QStringLiteral("library.sqlite3"));
    if (!QFileInfo(store).isFile())
        logWithLevel(TDLogError, "ERROR", "Could not export the library: its store '%@' is missing", store);
    else if (const Status opened = setupPersistentStoreCoordinatorWithLibraryPath(libraryPath, storeFile);
             !opened.ok())
        logWithLevel(TDLogError, "ERROR", "Could not open the library to export it: %@",
                     opened.error().detailedDescription());
}

void TDPropertyListExportOperation::main() {
    m_exported.store(exportLibrary(m_exportPath));
}

namespace {

// Low, as the text deflates well: a backup a little larger, made in half the time of the default.
constexpr int kBackupDeflateLevel = 3;

}  // namespace

// The text is made from the store's rows, with no object of the library awake. Compressed, each
// piece of it is deflated on other threads while the next is made, and only the compressed stream is
// held whole.
bool TDPropertyListExportOperation::exportLibrary(const QString& path) {
    platform::PersistentStoreCoordinator* coordinator = persistentStoreCoordinator();
    if (!coordinator || !coordinator->hasStore()) return false;
    const auto cancelled = [this] { return isCancelled(); };
    const bool compressing = m_compression == TDBackupCompression::Gzip;
    TDParallelGzip gzip(kBackupDeflateLevel);
    QByteArray text;
    const Status made = TDWriteLibraryBackupTextFromStore(
        *coordinator, TDLibraryBackupHeader, cancelled,
        [&](QByteArrayView piece) {
            if (compressing)
                gzip.append(piece);
            else
                text.append(piece);
        },
        kBackupTextPieceSize);
    if (!made.ok() && made.error().domain == platform::ObjectStoreErrorDomain) {
        logWithLevel(TDLogError, "ERROR", "Could not fetch objects to export");
        const TDError error = made.error();
        TDPerformOnMainThreadAndWait([this, error] {
            errorSink().handleError(error, QStringLiteral("Could not fetch objects to export"));
        });
        return false;
    }
    if (isCancelled()) return false;
    Status written = made;
    if (written.ok() && compressing) {
        const Result<QByteArray> compressed = gzip.finish();
        written =
            compressed.ok() ? platform::writeFileAtomically(path, *compressed) : Status(compressed.error());
    } else if (written.ok()) {
        written = platform::writeFileAtomically(path, text);
    }
    if (!written.ok()) {
        logWithLevel(TDLogError, "ERROR", "Problem constructing plist: %@",
                     written.error().detailedDescription());
        return false;
    }
    return true;
}
