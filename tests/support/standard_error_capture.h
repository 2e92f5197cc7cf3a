/*
 * Sends standard error to a temporary file from construction until text() or destruction, then
 * gives back what was written.
 */
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <unistd.h>
#include <cstdio>

namespace testsupport {

// Collects what the program writes to standard error while it lives, where log lines go.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        // Flushed first so output buffered before the capture stays out of the file.
        std::fflush(stderr);
        m_file.open();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { p_restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QString text() {
        p_restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void p_restore() {
        // Restoring runs twice, from text() and then the destructor; the second call returns here,
        // so the saved descriptor is closed once.
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace testsupport
