/*
 * Checks that a PrimaryKeyIndex gives back the pointer stored under each inserted key, reports
 * keys never inserted as absent, answers null for removed keys while the others stay, and forgets
 * every key on clear.
 */
#include "platform/objectstore/primary_key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::ManagedObject;
using platform::PrimaryKeyIndex;

// Key 3 gives 56; the added 8 keeps key 0 from mapping to null, which value() returns for an
// absent key.
ManagedObject* fakeObject(qint64 key) {
    // Only compared, never used.
    return reinterpret_cast<ManagedObject*>(static_cast<quintptr>(key * 16 + 8));
}

TEST(PrimaryKeyIndexTest, DenseSparseAndOddKeysAreFoundRemovedAndCleared) {
    // Keys in the vector, keys far beyond it (a hash), keys no store hands out, and a reserve between.
    const std::vector<qint64> keys = {1, 2, 3, 1500, 5000, 1'000'000'000'000, 0, -7, 4};
    PrimaryKeyIndex index;
    for (qint64 key : keys) {
        // The reserve comes after keys 1, 2 and 3 are in, so it must keep them.
        if (key == 1500) index.reserve(2000);
        index.insert(key, fakeObject(key));
    }
    for (qint64 key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(index.value(key), fakeObject(key));
    }
    // Neighbours of stored keys and the reserved size 2000 must not read as present.
    for (qint64 absent : {qint64(5), qint64(1999), qint64(2001), qint64(4999), qint64(5001)})
        EXPECT_FALSE(index.contains(absent)) << absent;

    const std::vector<qint64> removedKeys = {2, 5000, 1'000'000'000'000, -7};
    for (qint64 key : removedKeys) index.remove(key);
    for (qint64 key : keys) {
        SCOPED_TRACE(key);
        const bool removed = std::find(removedKeys.begin(), removedKeys.end(), key) != removedKeys.end();
        EXPECT_EQ(index.value(key), removed ? nullptr : fakeObject(key));
    }
    index.clear();
    for (qint64 key : keys) EXPECT_FALSE(index.contains(key)) << key;
}

}  // namespace
