/*
 * Reports the network's return: start records reachability only after the notifier loads the
 * backend, and each report calls the callback only on a change from unreachable to reachable.
 */
#include "app/network_return_watcher.h"

#include <utility>

TDNetworkReturnWatcher::TDNetworkReturnWatcher(Network network, std::function<void()> networkCameBack)
    : m_network(std::move(network)), m_networkCameBack(std::move(networkCameBack)) {
}

void TDNetworkReturnWatcher::start() {
    m_network.startNotifier();
    m_reachable = m_network.isReachable();
}

void TDNetworkReturnWatcher::reachabilityChanged() {
    const bool reachable = m_network.isReachable();
    const bool cameBack = reachable && !m_reachable;
    m_reachable = reachable;
    if (cameBack) m_networkCameBack();
}
