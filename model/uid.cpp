/*
 * Makes and converts 64-bit uids written as 16 uppercase hexadecimal digits. It covers random
 * numbers from the system generator, formatting, lenient parsing, the uid after a given one, and a
 * strict check for the canonical form.
 */
#include "model/uid.h"

#include <QRandomGenerator>

quint64 TDRandomUIDNumber() {
    QRandomGenerator* random = QRandomGenerator::system();
    const quint64 high = random->generate();
    const quint64 low = random->generate();
    // generate() gives 32 bits, so two calls fill the upper and lower halves.
    return (high << 32) | low;
}

QString TDNewUID() {
    return TDUIDStringFromNumber(TDRandomUIDNumber());
}

QString TDUIDStringFromNumber(std::optional<quint64> number) {
    if (!number) return {};
    // Written digit by digit: every object made takes one.
    QString text(16, Qt::Uninitialized);
    char16_t* digits = reinterpret_cast<char16_t*>(text.data());
    // Index 0 takes the top nibble: 0x1F becomes "000000000000001F".
    for (int i = 15; i >= 0; --i) digits[15 - i] = u"0123456789ABCDEF"[(*number >> (4 * i)) & 0xF];
    return text;
}

std::optional<quint64> TDUIDNumberFromString(const QString& text) {
    if (text.isNull()) return std::nullopt;
    quint64 value = 0;
    int digits = 0;
    for (const QChar c : text) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        // Case-insensitive. It stops at the first non-hex character or after 16 digits, so "1fz"
        // gives 31 and text with no leading digit gives none.
        if (d < 0 || digits == 16) break;
        value = (value << 4) | quint64(d);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

QString TDNextUID(const QString& uid) {
    // Unparseable text counts as 0, giving "0000000000000001"; all sixteen F digits wrap to all
    // zeros.
    return TDUIDStringFromNumber(TDUIDNumberFromString(uid).value_or(0) + 1);
}

std::optional<quint64> TDCanonicalUIDNumber(const QString& uid) {
    // Unlike the parser, this passes only exactly 16 uppercase digits.
    if (uid.size() != 16) return std::nullopt;
    quint64 value = 0;
    for (const QChar c : uid) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | quint64(digit);
    }
    return value;
}
