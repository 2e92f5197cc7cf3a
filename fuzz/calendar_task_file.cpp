#include "platform/calendarstore/calendar_task.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

// Any bytes as a task file found in a calendar folder: read, and when readable, rewritten with every
// exchanged field changed and read back, which must give the fields written: the rewrite edits the file's
// own lines, so a line taken for another component's would show here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Result<platform::CalendarTask> task = platform::CalendarTask::fromICalendarData(bytes);
    if (!task) return 0;
    const QDateTime now(QDate(2026, 12, 9), QTime(12, 0), Qt::UTC);
    task->setTitle(QStringLiteral("Fuzzed"));
    task->setNotes(task->notes().isEmpty() ? QStringLiteral("Line\nand, more; text") : QString());
    task->setPriority((task->priority() + 1) % 10);
    task->setCompletedDate(task->completedDate().isValid() ? QDateTime() : now);
    task->setDueDate(task->dueDate().isValid() ? QDateTime() : now.addDays(1));
    const Result<QByteArray> written = task->toICalendarData(bytes, now);
    if (!written) return 0;
    // A rewrite that does not read back is refused by the store, so it loses nothing.
    const Result<platform::CalendarTask> reread = platform::CalendarTask::fromICalendarData(*written);
    if (!reread) return 0;
    const auto sameSecond = [](const QDateTime& a, const QDateTime& b) {
        return a.isValid() == b.isValid() && (!a.isValid() || a.toSecsSinceEpoch() == b.toSecsSinceEpoch());
    };
    if (reread->title() != task->title() || reread->notes() != task->notes() ||
        reread->priority() != task->priority() ||
        !sameSecond(reread->completedDate(), task->completedDate()) ||
        !sameSecond(reread->dueDate(), task->dueDate()))
        __builtin_trap();
    return 0;
}
