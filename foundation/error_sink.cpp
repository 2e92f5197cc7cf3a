/*
 * Forwards error reports and recovery requests to whichever sink is set at call time, falling back
 * to a shared logging handler, and attaches a sink to an error as its recovery attempter so that
 * the option chosen later comes back to that sink.
 */
#include "foundation/error_sink.h"

#include "foundation/application_delegate.h"

#include <memory>

namespace {

// Holds the sink by reference, so the sink must live as long as any error that carries this
// attempter.
class SinkRecoveryAttempter final : public TDErrorRecoveryAttempter {
public:
    explicit SinkRecoveryAttempter(TDErrorSink& sink) : m_sink(sink) {}
    bool attemptRecovery(const TDError& error, int optionIndex) override {
        return m_sink.attemptRecoveryFromError(error, optionIndex);
    }

private:
    TDErrorSink& m_sink;
};

}  // namespace

void TDErrorSinkForwarder::handleError(const std::optional<TDError>& error, const QString& message) {
    // The acquire load pairs with the release store in setTarget, so a sink set on another thread
    // is seen fully built; each call reads the target afresh.
    TDErrorSink* target = m_target.load(std::memory_order_acquire);
    (target ? *target : TDLoggingErrorSink()).handleError(error, message);
}

bool TDErrorSinkForwarder::attemptRecoveryFromError(const TDError& error, int optionIndex) {
    TDErrorSink* target = m_target.load(std::memory_order_acquire);
    return (target ? *target : TDLoggingErrorSink()).attemptRecoveryFromError(error, optionIndex);
}

TDErrorSink& TDLoggingErrorSink() {
    // The handler's own behaviour is to log: it keeps no state.
    static TDErrorHandler logging;
    return logging;
}

TDError TDWithRecoveryBy(TDError error, TDErrorSink& sink) {
    // An error with no options needs no attempter, and one that already names an attempter keeps
    // it.
    if (error.recoveryOptions.isEmpty() || error.recoveryAttempter) return error;
    error.recoveryAttempter = std::make_shared<SinkRecoveryAttempter>(sink);
    return error;
}
