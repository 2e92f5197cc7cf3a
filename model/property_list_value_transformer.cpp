#include "model/property_list_value_transformer.h"

#include "platform/base/log.h"
#include "platform/plist/property_list.h"

#include <algorithm>
#include <cstring>

namespace {

// Equal as the property list writes them: a flag and a number of one value are not.
bool sameInKind(const QVariant& a, const QVariant& b) {
    if (a.metaType() != b.metaType()) return false;
    switch (a.metaType().id()) {
        case QMetaType::QVariantMap: {
            const QVariantMap left = a.toMap();
            const QVariantMap right = b.toMap();
            if (left.size() != right.size()) return false;
            for (auto l = left.cbegin(), r = right.cbegin(); l != left.cend(); ++l, ++r)
                if (l.key() != r.key() || !sameInKind(*l, *r)) return false;
            return true;
        }
        case QMetaType::QVariantList: {
            const QVariantList left = a.toList();
            const QVariantList right = b.toList();
            return std::equal(left.cbegin(), left.cend(), right.cbegin(), right.cend(), sameInKind);
        }
        case QMetaType::Double: {
            // Bit for bit: 0.0 and -0.0 are written apart.
            const double left = a.toDouble();
            const double right = b.toDouble();
            return std::memcmp(&left, &right, sizeof left) == 0;
        }
        default:
            return a == b;
    }
}

}  // namespace

// A merge or a restore stores thousands of equal dictionaries in a row: the last one written is kept
// at hand, per thread, as saves run on several.
QVariant TDPropertyListValueTransformer::transformedValue(const QVariant& value) const {
    if (!value.isValid()) return {};
    thread_local QVariant lastValue;
    thread_local QByteArray lastData;
    if (!lastData.isEmpty() && sameInKind(value, lastValue)) return lastData;
    const auto data = platform::writePropertyList(value, platform::PropertyListFormat::Binary);
    if (!data) {
        logWithLevel(TDLogError, "ERROR", "Could not store property list: %@",
                     data.error().detailedDescription());
        return {};
    }
    lastValue = value;
    lastData = *data;
    return *data;
}

QVariant TDPropertyListValueTransformer::reverseTransformedValue(const QVariant& value) const {
    const QByteArray data = value.toByteArray();
    if (data.isEmpty()) return {};
    const auto plist = platform::readPropertyList(data);
    if (!plist) {
        logWithLevel(TDLogWarning, "WARNING", "Could not read stored property list: %@",
                     plist.error().detailedDescription());
        return {};
    }
    return *plist;
}
