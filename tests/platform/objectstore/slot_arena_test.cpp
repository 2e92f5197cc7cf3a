#include "platform/objectstore/slot_arena.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORDELLO_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORDELLO_TEST_ADDRESS_SANITIZER)
#define ORDELLO_TEST_ADDRESS_SANITIZER 1
#endif
#ifdef ORDELLO_TEST_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Memory an object gave back stays in its arena until the arena goes: a read of it must still be
// reported, and what the arena hands out next must stay readable.
TEST(SlotArenaTest, MemoryGivenBackIsReportedWhenReadAndTheNextStaysUsable) {
#ifndef ORDELLO_TEST_ADDRESS_SANITIZER
    GTEST_SKIP() << "only the address sanitizer sees memory given back";
#else
    platform::SlotArena arena;
    auto* given = static_cast<char*>(arena.allocate(64));
    auto* kept = static_cast<char*>(arena.allocate(64));
    platform::SlotArena::giveBack(given, 64);
    EXPECT_TRUE(__asan_address_is_poisoned(given));
    EXPECT_TRUE(__asan_address_is_poisoned(given + 63));
    EXPECT_FALSE(__asan_address_is_poisoned(kept));
    char* next = static_cast<char*>(arena.allocate(64));
    EXPECT_FALSE(__asan_address_is_poisoned(next));
    EXPECT_FALSE(__asan_address_is_poisoned(next + 63));
#endif
}

}  // namespace
