// Closing the sync preferences while the service keeps the account check waiting: the pane's end
// aborts the check's request, so the window goes within a frame (16 ms) rather than at the request's
// time-out.
#include "bench/bench_support.h"
#include "foundation/alert.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "sync/corvane_full_sync_alert.h"
#include "sync/corvane_sync_preferences_controller.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// The same user and password are registered on the loopback server and typed into the pane, so
// sign-in sends a genuine account check to the service.
const QString kPaneUser = QStringLiteral("alice");
const QString kPanePassword = QStringLiteral("secret");

// No sheet is expected: the check never answers.
class SilentPaneHost final : public TDCorvaneSyncPaneHost {
public:
    // Counts every sheet the pane runs; the benchmark reports the total as the "sheets" counter,
    // where zero is expected.
    int runSheet(const TDAlert&) override {
        ++sheets;
        return 0;
    }
    // Any full sync alert is declined, and performFullSync does nothing, so no sync starts while
    // the pane is measured.
    int runFullSyncAlert(TDCorvaneFullSyncAlert&) override { return TDCorvaneFullSyncAlert::kDeclineButton; }
    void performFullSync(TDCorvaneSyncType) override {}
    int sheets = 0;
};

// Polls the condition, running the event loop for at most 5 ms and then sleeping 200 µs per turn;
// gives up and returns false once 30 seconds have passed.
bool spinUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

void closeDuringAccountCheck(benchmark::State& state, platform::UserDefaults& defaults) {
    BenchOpenLibrary open(1);
    if (!open.isOpen()) {
        state.SkipWithError("could not open the library");
        return;
    }
    synctest::LoopbackSyncServer server;
    server.addAccount({kPaneUser, kPanePassword, QStringLiteral("alice@example.com")});
    // The pane reads the service URL from these defaults, so it talks to the loopback server.
    defaults.setValue(QStringLiteral("corvaneSyncServiceURL"), server.baseURL());
    TDCorvaneConnection::Options options;
    options.urls = {server.baseURL(), QString()};
    // The loopback server's authority certificate is added as an anchor so its connections can be
    // verified.
    options.extraAnchors = {synctest::LoopbackSyncServer::authorityCertificate()};
    SilentPaneHost host;

    int checks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Set before each sign-in so the request to /user/ stalls rather than being answered.
        server.injectFault(QStringLiteral("/user/"), synctest::LoopbackSyncServer::Fault::of(
                                                         synctest::LoopbackSyncServer::Fault::Kind::Stall));
        auto pane = std::make_unique<TDCorvaneSyncPreferencesController>(open.manager(), host, defaults);
        pane->setConnectionOptions(options);
        pane->setUsername(kPaneUser);
        pane->setPassword(kPanePassword);
        pane->signIn();
        ++checks;
        // Untimed: `checks` counts every sign-in so far, so this waits until the server has
        // received this round's request.
        if (!spinUntil([&] { return server.requests().size() == checks; })) {
            state.SkipWithError("the check never reached the service");
            return;
        }
        state.ResumeTiming();
        // The only timed step: destroying the pane, which has to end the stalled request.
        pane.reset();
        state.PauseTiming();
        // Untimed again: waits until the server records this round's request as aborted, so the
        // next round starts clean.
        if (!spinUntil([&] { return server.abortedRequests().size() == checks; })) {
            state.SkipWithError("the service never saw the check end");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["sheets"] = host.sheets;
}

void BM_SyncPaneCloseDuringAccountCheck(benchmark::State& state) {
    QTemporaryDir folder;
    platform::UserDefaults defaults(folder.path() + QStringLiteral("/Ordello.conf"));
    // Code reading the standard defaults sees this temporary file until it is cleared below,
    // before `defaults` and `folder` go out of scope.
    platform::UserDefaults::setStandard(&defaults);
    closeDuringAccountCheck(state, defaults);
    platform::UserDefaults::setStandard(nullptr);
}
// A fixed 20 rounds, since each round waits on a real request and abort.
BENCHMARK(BM_SyncPaneCloseDuringAccountCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
