#pragma once

#include "store/import_progress.h"

#include <QString>

// Starts restoring the open library's package from a backup, with the restore window showing its
// progress. The restore ends when the progress says it is no longer restoring.
class TDBackupRestorer {
public:
    virtual ~TDBackupRestorer() = default;
    // Null when the file is of a kind no restore reads (nothing started).
    virtual TDImportProgress* restoreLibraryFromBackupAtPath(const QString& path,
                                                             TDRestoreFailureTelling telling) = 0;
};
