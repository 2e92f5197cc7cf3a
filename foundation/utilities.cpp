/*
 * Small shared helpers: a null-aware value comparison, the alert beep, and debugging aids that
 * write numbers in a radix and print stack traces through the execinfo backtrace functions.
 */
#include "foundation/utilities.h"

#include "platform/base/log.h"
#include "platform/sound/sound_sink.h"

#include <QStringList>

#include <execinfo.h>

#include <cstdio>
#include <vector>

bool objectsEqual(const QVariant& first, const QVariant& second) {
    // An invalid QVariant stands for no value: two invalid values are equal, while one invalid and
    // one valid are not.
    if (!first.isValid() || !second.isValid()) return first.isValid() == second.isValid();
    return first == second;
}

void playBeep() {
    platform::SoundSink::shared().beep();
}

namespace {

// Enough frames for any stack worth reading by hand.
constexpr int kMostTraceFrames = 128;
constexpr int kRadixDigitsPerGroup = 4;
constexpr int kLogBinaryColumnWidth = 38;

}  // namespace

std::optional<QString> stringWithRadix(quint64 value, int radix) {
    if (radix < 2 || radix > 36) return std::nullopt;
    const QString digits = QString::number(value, radix);
    QString grouped;
    // Groups are cut from the right end: "12345" in radix 16 gives "2345", then "1", joined as "1
    // 2345". A leading full group gets a blank too, so "1234" becomes " 1234".
    for (qsizetype end = digits.size(); end > 0; end -= kRadixDigitsPerGroup) {
        const qsizetype start = qMax<qsizetype>(0, end - kRadixDigitsPerGroup);
        const bool full = end - start == kRadixDigitsPerGroup;
        grouped.prepend(digits.mid(start, end - start));
        if (start > 0 || full) grouped.prepend(QLatin1Char(' '));
    }
    return grouped;
}

void logBinary(qint64 value) {
    // A negative value shows as its 64-bit two's-complement digits; the column only pads, so a
    // longer string is not cut.
    const QString binary = stringWithRadix(static_cast<quint64>(value), 2).value_or(QString());
    logWithLevel(TDLogInfo, "INFO", "%ld\t\t%@", value, binary.rightJustified(kLogBinaryColumnWidth));
}

QString currentStackTrace() {
    void* frames[kMostTraceFrames];
    const int count = backtrace(frames, kMostTraceFrames);
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
    return addresses.join(QLatin1Char(' '));
}

void printStackTrace() {
    printExceptionStackTrace(
        {QStringLiteral("TDDummyException"), QStringLiteral("to see stack trace"), currentStackTrace()});
}

void printExceptionStackTrace(const TDStackTraceException& exception) {
    std::vector<void*> frames;
    for (const QString& word : exception.stackTrace.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quintptr address = word.toULongLong(&ok, 16);
        if (ok) frames.push_back(reinterpret_cast<void*>(address));
    }
    if (frames.empty()) {
        logWithLevel(TDLogError, "ERROR", "Did not find trace string in exception: %@: %@", exception.name,
                     exception.reason);
        return;
    }
    // Flushing first puts earlier buffered output before the frames, which backtrace_symbols_fd
    // writes straight to descriptor 2.
    std::fflush(stderr);
    backtrace_symbols_fd(frames.data(), static_cast<int>(frames.size()), 2);
}
