#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Small helpers shared by every subsystem.

// True when both are null (no value), or both hold values that compare equal; false when only one is null.
bool objectsEqual(const QVariant& first, const QVariant& second);

// The desktop's alert sound, for a command that cannot be carried out (through the sound sink in use).
void playBeep();

// Aids for debugging by hand; nothing in the program calls them.

// The value's digits in the radix (2 to 36), most significant first, lower-case letters above 9, "0"
// for zero, in groups of four from the least significant end, each group after a blank; nullopt for any
// other radix.
std::optional<QString> stringWithRadix(quint64 value, int radix);
// Logs the value beside its binary digits.
void logBinary(qint64 value);

// An exception as the stack-trace aids see it: its name, its reason and the return addresses of the
// stack where it was raised, as hexadecimal numbers separated by blanks (empty when none were taken).
struct TDStackTraceException {
    QString name;
    QString reason;
    QString stackTrace;
};

// The return addresses of the caller's stack, innermost first, in the form of
// TDStackTraceException::stackTrace.
QString currentStackTrace();
// Writes the stack of the caller to standard error, as the trace of an exception "TDDummyException".
void printStackTrace();
// Writes the exception's stack trace to standard error, one symbolised frame a line; logs that it has
// none when its trace is empty or holds no address.
void printExceptionStackTrace(const TDStackTraceException& exception);
