#include "app/network_return_watcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The desktop's network as the program sees it: reachable until the backend is loaded, which starting
// the notifier does; from then on what the backend knows.
struct FakeDesktopNetwork {
    bool backendLoaded = false;
    bool online = false;

    TDNetworkReturnWatcher::Network network() {
        return {[this] { return backendLoaded = true; }, [this] { return !backendLoaded || online; }};
    }
};

TEST(NetworkReturnWatcherTest, EachReturnOfTheNetworkIsToldOnceFromTheFirstOn) {
    struct Case {
        const char* name;
        bool onlineAtStart;
        std::vector<bool> reports;  // the backend's state at each report
        int returns;
    };
    const Case cases[] = {
        {"started offline, first return", false, {true}, 1},
        {"started offline, reports while offline", false, {false, false, true, true}, 1},
        {"started online", true, {true, true}, 0},
        {"started online, lost and back twice", true, {false, true, false, true}, 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FakeDesktopNetwork desktop;
        desktop.online = row.onlineAtStart;
        int returns = 0;
        TDNetworkReturnWatcher watcher(desktop.network(), [&] { ++returns; });
        watcher.start();
        for (const bool online : row.reports) {
            desktop.online = online;
            watcher.reachabilityChanged();
        }
        EXPECT_EQ(returns, row.returns);
    }
}

}  // namespace
