#pragma once

#include "controls/typing_gate.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

// What a person types or clicks while a library ends on its own, as a full sync, a restore or a switch
// ends it, was aimed at the library that goes, and must not act on the next one. From the library's end
// until a library shows again, input is dropped, as in the waits of a library's end; only a window that
// outlives the library (the full sync's, with its Cancel) still takes clicks, and keys after a pause.
// Once a library shows, keys typed on from before, each within a second of the one before, are dropped
// too until a second's pause: a window that shows then (the full sync's "Sync finished") is answered only
// by keys aimed at it. A question asked meanwhile in an event loop of its own still takes its answers.
// A key is judged by when it was typed (the window system's time of the event), not by when the event
// loop reached it: a main thread stalled as the next library opens reads the keys typed meanwhile late,
// and they are still the typing they were.
// Installed on the application while it acts; main thread.
class TDLibraryEndInputGuard final : public QObject {
public:
    // Whether input for the object goes to a window that outlives the library.
    using OutlivingTarget = std::function<bool(const QObject*)>;
    explicit TDLibraryEndInputGuard(OutlivingTarget outliving = {}, TDTypingGate::Clock clock = {});
    ~TDLibraryEndInputGuard() override;
    TDLibraryEndInputGuard(const TDLibraryEndInputGuard&) = delete;
    TDLibraryEndInputGuard& operator=(const TDLibraryEndInputGuard&) = delete;

    // The open library ends; `typing`: a person has the keyboard in a text field, so the keys that come
    // on were aimed at it.
    void libraryWillEnd(bool typing);
    // A library shows again (the next one, or the same one when its end failed).
    void libraryDidShow();
    // Input is being dropped or keys typed on held.
    bool isActing() const { return m_phase != Phase::Idle; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { Idle, Ended, Shown };
    bool p_drops(const QObject* watched, const QEvent& event);
    qint64 p_typedAt(const QEvent& event);
    void p_setPhase(Phase phase);

    OutlivingTarget m_outliving;
    // Closed by the keys dropped since the end: the ones after them are typed on.
    TDTypingGate m_keysTypedOn;
    // Closed by every key since the end: keys still coming as a library shows are typed on.
    TDTypingGate m_anyKey;
    TDTypingGate::Clock m_clock;
    QElapsedTimer m_steady;
    // The window system's event times are on a clock of their own: the smallest lag seen between an
    // event's time and its handling gives the offset between the two clocks.
    std::optional<qint64> m_eventClockOffset;
    quint64 m_lastEventTime = 0;
    Phase m_phase = Phase::Idle;
    // The event loops running where the library ended; a question's own loop runs deeper.
    int m_loopLevel = 0;
};
