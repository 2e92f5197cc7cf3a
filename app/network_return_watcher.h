#pragma once

#include <functional>

// Tells when the network comes back. The state it starts from is read once the notifier has started:
// before that the desktop's backend is not loaded and every network counts as reachable, so a program
// started offline would take the first return for no change and sync only much later.
class TDNetworkReturnWatcher final {
public:
    struct Network {
        // Loads the desktop's backend and starts its reports.
        std::function<bool()> startNotifier;
        std::function<bool()> isReachable;
    };
    TDNetworkReturnWatcher(Network network, std::function<void()> networkCameBack);

    // Starts the notifier, then takes the network's state.
    void start();
    // The notifier's report: the state may have changed.
    void reachabilityChanged();

private:
    Network m_network;
    std::function<void()> m_networkCameBack;
    bool m_reachable = true;
};
