#pragma once

#include "app/backup_restorer.h"

#include <functional>

class TDImportWindowController;

// Restores through the restore window, which shows the progress; its owner makes it on first use and
// keeps it while a restore may still call back into it.
class TDImportWindowRestorer final : public TDBackupRestorer {
public:
    explicit TDImportWindowRestorer(std::function<TDImportWindowController&()> window)
        : m_window(std::move(window)) {}
    TDImportProgress* restoreLibraryFromBackupAtPath(const QString& path,
                                                     TDRestoreFailureTelling telling) override;

private:
    std::function<TDImportWindowController&()> m_window;
};
