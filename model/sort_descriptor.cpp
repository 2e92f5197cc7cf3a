/*
 * Adapts the platform sort descriptor so that it sorts by a key path. The base descriptor's key is
 * "self", so each whole object reaches the two lambdas, and they look up the key path themselves.
 * One lambda compares pairs of objects. The other builds sort keys for a whole list in one pass.
 * Both capture the key path, direction and comparison by value, so the descriptor does not depend
 * on the caller's strings.
 */
#include "model/sort_descriptor.h"

#include "platform/kvc/key_value_coding.h"

#include <vector>

TDSortDescriptor::TDSortDescriptor(const QString& keyPath, bool ascending, Comparison comparison)
    : platform::SortDescriptor(
          QStringLiteral("self"), ascending,
          [keyPath, ascending, comparison](const QVariant& left, const QVariant& right) {
              const std::weak_ordering result =
                  platform::compareForSorting(platform::valueForKeyPath(left, keyPath),
                                              platform::valueForKeyPath(right, keyPath), comparison);
              // For a descending sort the ordering is reversed by comparing 0 with it: less
              // becomes greater, greater becomes less, and equivalent stays equivalent.
              return ascending ? result : 0 <=> result;
          },
          [keyPath, ascending, comparison](const QVariantList& objects) {
              // Looks up each object's key-path value once, in list order, so the sort keys line
              // up with the objects by index.
              std::vector<platform::SortValue> values;
              values.reserve(size_t(objects.size()));
              for (const QVariant& object : objects)
                  values.emplace_back(platform::valueForKeyPath(object, keyPath));
              return platform::sortKeysForValues(std::move(values), ascending, comparison);
          }) {
}

TDSortDescriptor TDSortDescriptor::sortDescriptorWithKeyPath(const QString& keyPath, bool ascending) {
    return TDSortDescriptor(keyPath, ascending, Comparison::Default);
}

TDSortDescriptor TDSortDescriptor::sortDescriptorWithSortDescriptor(
    const platform::SortDescriptor& descriptor, const QString& keyPath) {
    // Only the direction and the comparison come from the other descriptor. Its key is replaced by
    // keyPath.
    return TDSortDescriptor(keyPath, descriptor.ascending(), descriptor.comparison());
}
