#pragma once

#include <QString>

namespace platform {

// Strips combining marks after canonical decomposition, so that "é" reads as "e". Text without
// any character that decomposes is answered as it stands, without a copy.
QString removingDiacritics(const QString& text);

// Whether the text, its diacritics removed and its case folded, contains `folded` (folded that way
// already). Plain ASCII text is compared in place, without a folded copy.
bool foldedTextContains(const QString& text, const QString& folded);

}  // namespace platform
