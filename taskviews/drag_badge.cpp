#include "taskviews/drag_badge.h"

#include <QCoreApplication>

namespace {

// Enough to recognise the drag without the picture hiding the rows around the pointer.
constexpr qsizetype kSummaryTitles = 3;

}  // namespace

TDDragBadge TDDragBadgeForCount(qint64 count) {
    // Beyond five digits the badge says so rather than growing further.
    const QString text = count > 99999 ? QStringLiteral("99999+") : QString::number(count);
    if (count <= 99) return {QStringLiteral("countBadge1&2"), text, 2};
    if (count <= 999) return {QStringLiteral("countBadge3"), text, 3};
    if (count <= 9999) return {QStringLiteral("countBadge4"), text, 4};
    return {QStringLiteral("countBadge5"), text, 5};
}

QStringList TDDragSummaryLines(const QStringList& titles) {
    // A title that is all one more line would be no longer than the line that counts it.
    if (titles.size() <= kSummaryTitles + 1) return titles;
    QStringList lines = titles.first(kSummaryTitles);
    lines << QCoreApplication::translate("TDDragBadge", "and %1 more").arg(titles.size() - kSummaryTitles);
    return lines;
}
