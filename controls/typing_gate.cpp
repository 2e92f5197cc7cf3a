#include "controls/typing_gate.h"

#include <algorithm>

TDTypingGate::TDTypingGate(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        m_steady.start();
        m_clock = [this] { return m_steady.elapsed(); };
    }
}

void TDTypingGate::close(std::optional<qint64> at) {
    m_closed = true;
    m_last = at.value_or(m_clock());
}

bool TDTypingGate::isHolding() const {
    return m_closed && m_clock() - m_last < kQuietMilliseconds;
}

bool TDTypingGate::holdsKey(std::optional<qint64> typedAt) {
    if (!m_closed) return false;
    const qint64 at = typedAt.value_or(m_clock());
    if (at - m_last >= kQuietMilliseconds) {
        m_closed = false;
        return false;
    }
    // A key typed before the last one, read late, keeps the gate as it was.
    m_last = std::max(m_last, at);
    return true;
}
