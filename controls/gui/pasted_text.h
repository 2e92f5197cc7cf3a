#pragma once

#include <QString>

class QMimeData;

// The text a paste or a drop brings into a one-line field: the data's plain text with each run of line
// breaks made one space; empty when the data holds no text, or is none at all. Read here rather than by
// Qt's text controls, which ask for the first form the data offers without asking whether there is one:
// a clipboard whose owner has gone offers none.
QString TDPastedTextOnOneLine(const QMimeData* source);
