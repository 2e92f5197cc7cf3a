/*
 * Flattens pasted text to one line: each run of line or paragraph breaks becomes a single space.
 */
#include "controls/gui/pasted_text.h"

#include <QMimeData>
#include <QRegularExpression>

QString TDPastedTextOnOneLine(const QMimeData* source) {
    if (!source || !source->hasText()) return {};
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return source->text().replace(lineBreaks, QStringLiteral(" "));
}
