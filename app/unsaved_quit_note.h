#pragma once

#include "foundation/alert.h"
#include "platform/base/error.h"

#include <QString>

#include <optional>

// A quit that could not save while no one was there to be asked (a quit signal, the session's end).
struct TDUnsavedQuit {
    QString libraryPath;
    QString reason;   // why the save failed; may be empty
    QString logPath;  // the log of that run
};

// What such a quit leaves for the next start, which tells the person as it tells of a crash.
class TDUnsavedQuitNote {
public:
    explicit TDUnsavedQuitNote(const QString& path) : m_path(path) {}

    // "unsaved changes" in the "Logs" folder.
    static QString defaultPath();

    Status write(const TDUnsavedQuit& quit) const;
    // The note the last run left, logged and removed as it is read; nothing when it left none.
    std::optional<TDUnsavedQuit> take() const;

private:
    QString m_path;
};

// The next start's notice: the changes since the last save of the library are lost, and why.
TDAlert TDUnsavedQuitAlert(const TDUnsavedQuit& quit);
