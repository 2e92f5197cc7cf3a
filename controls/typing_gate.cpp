#include "controls/typing_gate.h"

TDTypingGate::TDTypingGate(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        m_steady.start();
        m_clock = [this] { return m_steady.elapsed(); };
    }
}

void TDTypingGate::close() {
    m_closed = true;
    m_last = m_clock();
}

bool TDTypingGate::isHolding() const {
    return m_closed && m_clock() - m_last < kQuietMilliseconds;
}

bool TDTypingGate::holdsKey() {
    if (!m_closed) return false;
    const qint64 now = m_clock();
    if (now - m_last >= kQuietMilliseconds) {
        m_closed = false;
        return false;
    }
    m_last = now;
    return true;
}
