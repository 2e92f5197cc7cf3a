#pragma once

#include "platform/base/error.h"

#include <QString>

#include <atomic>
#include <optional>

// Where the core (the model, the store, sync) tells of the errors it cannot handle itself and hands on
// the recovery option the user chose. The program around the core implements it, and the composition
// root hands it down to what reports. Any thread.
class TDErrorSink {
public:
    virtual ~TDErrorSink() = default;
    // Nothing for no error; otherwise the message and the error are logged, then told.
    virtual void handleError(const std::optional<TDError>& error, const QString& message) = 0;
    // Carries out the option chosen; whether the error was recovered from.
    virtual bool attemptRecoveryFromError(const TDError& error, int optionIndex) = 0;
};

// Hands on to the sink set now (none: it logs), whenever it is called: what keeps it is never left
// holding a sink that has gone.
class TDErrorSinkForwarder final : public TDErrorSink {
public:
    void setTarget(TDErrorSink* target) { m_target.store(target, std::memory_order_release); }
    void handleError(const std::optional<TDError>& error, const QString& message) override;
    bool attemptRecoveryFromError(const TDError& error, int optionIndex) override;

private:
    std::atomic<TDErrorSink*> m_target{nullptr};
};

// Logs errors and recovers from none: what reports when nothing was handed down (tools, tests).
TDErrorSink& TDLoggingErrorSink();

// The error naming the sink as the attempter of its recovery options; unchanged when it offers none or
// names one already. The sink must outlive the error's presentation.
TDError TDWithRecoveryBy(TDError error, TDErrorSink& sink);
