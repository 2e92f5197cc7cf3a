#pragma once

#include "platform/base/error.h"

#include <QByteArray>
#include <QList>
#include <QPair>

namespace platform {

// Property name (upper case) -> its new content lines as libical writes them (CRLF line ends, folded);
// empty lines remove the property.
using TaskPropertyLines = QList<QPair<QByteArray, QByteArray>>;

// Puts new lines for some properties of the main VTODO of a task file (the one without RECURRENCE-ID)
// into the file as it was written: every other line keeps its bytes, folding and line ends, so other
// programs read back what they wrote (a parser would split `CATEGORIES:work,review` into one line per
// value, which some programs cannot read). The first line of each named property takes the new lines
// and later ones go; a property the VTODO lacks goes before its first alarm, or else its end. New lines
// take the file's own line end. An error when the file holds no single main VTODO.
Result<QByteArray> replaceTodoProperties(const QByteArray& file, const TaskPropertyLines& replacements);

}  // namespace platform
