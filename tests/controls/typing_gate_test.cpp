#include "controls/typing_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keys typed on after the program ended an editing are held while they come less than a second apart.
TEST(TypingGateTest, HoldsKeysUntilASecondsPauseAndNothingBeforeItCloses) {
    struct Key {
        qint64 at;
        bool held;
    };
    struct Case {
        const char* name;
        bool closed;
        std::vector<Key> keys;
    };
    const std::vector<Case> cases = {
        {"never closed", false, {{0, false}, {10, false}}},
        {"a steady stream",
         true,
         {{300, true}, {900, true}, {1800, true}, {2799, true}, {3799, false}, {3800, false}}},
        {"a second's pause first", true, {{1000, false}, {1100, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 now = 0;
        TDTypingGate gate([&now] { return now; });
        if (c.closed) gate.close();
        for (const Key& key : c.keys) {
            now = key.at;
            EXPECT_EQ(gate.holdsKey(), key.held) << "at " << key.at;
        }
    }
    // Each closing counts from its own moment.
    qint64 now = 0;
    TDTypingGate gate([&now] { return now; });
    gate.close();
    now = 5000;
    EXPECT_FALSE(gate.holdsKey());
    gate.close();
    now = 5400;
    EXPECT_TRUE(gate.holdsKey());
}

}  // namespace
