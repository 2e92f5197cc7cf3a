#pragma once

#include <QString>
#include <QStringList>

// The count badge a drag of several task rows shows: which badge picture (by the number's width) and
// its text.
struct TDDragBadge {
    QString imageName;
    QString text;
    // How many digit places the badge has room for.
    int places = 2;

    friend bool operator==(const TDDragBadge&, const TDDragBadge&) = default;
};

TDDragBadge TDDragBadgeForCount(qint64 count);

// What the picture of a drag of several tasks says under its badge: the first few titles, then how
// many more go with them.
QStringList TDDragSummaryLines(const QStringList& titles);
