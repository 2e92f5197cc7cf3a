#include "store/library_opening_hold.h"

#include "foundation/paths.h"
#include "platform/base/log.h"

#include <QThread>

#include <atomic>

void TDHoldLibraryOpeningAt(const char* step, const std::function<bool()>& released) {
    static const QString held =
        isRunningUnitTests() ? qEnvironmentVariable("ORDELLO_HOLD_OPENING_AT") : QString();
    if (!released || held.isEmpty() || held != QLatin1String(step)) return;
    // Several threads that read rows may reach the step: it is told once.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        logWithLevel(TDLogInfo, "INFO", "Holding the opening at '%@'", QString::fromLatin1(step));
    while (!released()) QThread::msleep(10);
}
