#pragma once

#include <QElapsedTimer>

#include <functional>
#include <optional>

// Keys typed hard on the program ending a person's editing on its own were aimed at the editor: they
// must not act on the outline. Once closed, the gate holds every key that comes within a second of the
// end or of the key before it; a second's pause opens it again.
class TDTypingGate {
public:
    // Milliseconds from any fixed start; a steady clock unless a test gives its own.
    using Clock = std::function<qint64()>;
    explicit TDTypingGate(Clock clock = {});
    TDTypingGate(const TDTypingGate&) = delete;
    TDTypingGate& operator=(const TDTypingGate&) = delete;

    // The program has just ended the editing, or a key typed at `at` (on the clock) closes it.
    void close(std::optional<qint64> at = {});
    // Closed, and no key has come after a pause since, however long ago that was.
    bool isClosed() const { return m_closed; }
    // A key arriving now would be held; asking changes nothing.
    bool isHolding() const;
    // A key arrives, typed at `typedAt` on the clock (now when not known): true when it is held (and the
    // gate stays closed a second from then).
    bool holdsKey(std::optional<qint64> typedAt = {});

private:
    static constexpr qint64 kQuietMilliseconds = 1000;
    Clock m_clock;
    QElapsedTimer m_steady;
    bool m_closed = false;
    qint64 m_last = 0;
};
