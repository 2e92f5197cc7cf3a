/*
 * Names a group's image by its kind, checked in order: the today group, other special groups
 * (their title), tags, smart folders, folders, lists; null or any other group gives an empty name.
 */
#include "controls/group_image_name.h"

#include "model/group.h"
#include "model/tag.h"

QString TDGroupImageName(const TDGroup* group, const QDate& today) {
    if (!group) return {};
    if (group->isSpecial()) {
        if (group->isTodayGroup())
            return QStringLiteral("today_%1").arg(today.day(), 2, 10, QLatin1Char('0'));
        return group->title();
    }
    if (group->isTag())
        return static_cast<const TDTag*>(group)->isContextTag() ? QStringLiteral("tag_pink")
                                                                : QStringLiteral("tag_yellow");
    if (group->isSmartFolder()) return QStringLiteral("sfolder");
    if (group->isFolder()) return QStringLiteral("folder");
    if (group->isList()) return QStringLiteral("list");
    return {};
}
