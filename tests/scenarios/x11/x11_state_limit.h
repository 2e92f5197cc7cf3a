#pragma once

namespace scenario {

// What an X11 scenario waits for a state at most (a window taking the keyboard, a sync's answer, a
// library shown, keys arriving): only a hang takes as long, even on two cores that busy loops also hold.
// The limit ends a test that would otherwise hang; it is never how a scenario decides.
inline constexpr int kStateLimit = 180000;

}  // namespace scenario
