/*
 * Reads and writes each group's sorting inside one library option, a map from group UID to a map
 * holding a sorting attribute and a reverse flag. Readers fall back to empty values when the
 * option, the entry or the key is missing; the writer rebuilds the whole option and saves the
 * options file at once.
 */
#include "store/group_view_options.h"

#include "model/group.h"
#include "model/library_options.h"

namespace {
const QString kSortingAttributeKey = QStringLiteral("sortingAttribute");
const QString kReverseSortKey = QStringLiteral("reverseSort");
}  // namespace

QVariantMap TDGroupViewOptions(TDLibraryOptions& options, const QString& groupUID) {
    return options.optionForKey(TDGroupViewOptionsKey).toMap().value(groupUID).toMap();
}

QString TDGroupSavedSortingAttribute(TDLibraryOptions& options, const QString& groupUID) {
    const QVariant attribute = TDGroupViewOptions(options, groupUID).value(kSortingAttributeKey);
    // A missing key gives a null string, which TDGroupSortingAttribute takes as the group's
    // default; a saved empty string stays non-null and is used as it is.
    return attribute.isValid() ? attribute.toString() : QString();
}

QString TDGroupSortingAttribute(TDLibraryOptions& options, const TDGroup& group) {
    const QString saved = TDGroupSavedSortingAttribute(options, group.uid());
    return saved.isNull() ? group.defaultSortingAttribute() : saved;
}

bool TDGroupSavedReverseSort(TDLibraryOptions& options, const QString& groupUID) {
    return TDGroupViewOptions(options, groupUID).value(kReverseSortKey).toBool();
}

void TDSetGroupSavedSorting(TDLibraryOptions& options, const QString& groupUID, const QString& attribute,
                            bool reverseSort) {
    QVariantMap all = options.optionForKey(TDGroupViewOptionsKey).toMap();
    QVariantMap entry = all.value(groupUID).toMap();
    if (attribute.isNull())
        entry.remove(kSortingAttributeKey);
    else
        entry.insert(kSortingAttributeKey, attribute);
    // Only true is stored, so a group without reverse sorting keeps no key and reads back false.
    if (reverseSort)
        entry.insert(kReverseSortKey, true);
    else
        entry.remove(kReverseSortKey);
    // The entry is written back even when it ended up empty, so the group's key stays in the map.
    all.insert(groupUID, entry);
    options.setOption(all, TDGroupViewOptionsKey);
    options.saveOptionsDictionary();
}
