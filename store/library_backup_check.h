#pragma once

#include <QString>

// True when the backup file reads back whole: its gzip stream (for a name ending ".gz") inflates to
// its end with the right checksum and length, into a property list that ends where a whole one ends.
// An empty, cut short or unreadable file is not whole. Cheaper than reading the backup: nothing is
// parsed, and the inflated text is held only for the moment it is checked.
bool TDBackupFileReadsBack(const QString& path);
