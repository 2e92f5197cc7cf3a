#pragma once

#include "platform/base/log.h"

#include <QElapsedTimer>
#include <QString>

#include <utility>

// A step of a quit or of a library's end that may wait on something else (an operation, a sync, a
// calendar pass): one that lasts longer than a second is logged with its name and time when it ends,
// so that a slow quit says what held it.
class TDSlowStepLog {
public:
    static constexpr qint64 kLoggedAfterMilliseconds = 1000;

    explicit TDSlowStepLog(QString step) : m_step(std::move(step)) { m_elapsed.start(); }
    ~TDSlowStepLog() {
        const qint64 elapsed = m_elapsed.elapsed();
        if (elapsed > kLoggedAfterMilliseconds)
            logWithLevel(TDLogInfo, "INFO", "%@ took %lf seconds", m_step, double(elapsed) / 1000.0);
    }
    TDSlowStepLog(const TDSlowStepLog&) = delete;
    TDSlowStepLog& operator=(const TDSlowStepLog&) = delete;

private:
    QString m_step;
    QElapsedTimer m_elapsed;
};
