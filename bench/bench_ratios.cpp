/*
 * Collects speed targets and reports their ratios after a run. Each BenchTarget appends to one
 * process-wide list. The reporter forwards everything to the default display reporter and
 * meanwhile sums each benchmark's per-iteration real time in seconds. Finalize then prints
 * measured over baseline for each target whose two names both reported.
 */
#include "bench/bench_ratios.h"

#include <cstdio>

namespace {

struct Target {
    std::string measured;
    std::string baseline;
    double goal;
};

// A function-local static is built on first use, so targets registered from other files' static
// initializers always find it.
std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

}  // namespace

BenchTarget::BenchTarget(const char* measured, const char* baseline, double goal) {
    targets().push_back({measured, baseline, goal});
}

BenchRatioReporter::BenchRatioReporter() : m_shown(benchmark::CreateDefaultDisplayReporter()) {
}

BenchRatioReporter::~BenchRatioReporter() = default;

bool BenchRatioReporter::ReportContext(const Context& context) {
    return m_shown->ReportContext(context);
}

void BenchRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    m_shown->ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregate rows and errored runs are skipped, so means are not counted twice.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        auto& [seconds, count] = m_seconds[run.benchmark_name()];
        // 250 reported in milliseconds becomes 0.25 seconds.
        seconds += run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ++count;
    }
}

void BenchRatioReporter::Finalize() {
    m_shown->Finalize();
    for (const Target& target : targets()) {
        const auto measured = m_seconds.find(target.measured);
        const auto baseline = m_seconds.find(target.baseline);
        if (measured == m_seconds.end() || baseline == m_seconds.end()) continue;
        // Mean against mean: 0.5 s over 2 runs against 0.1 s over 1 gives 2.50.
        const double ratio = (measured->second.first / measured->second.second) /
                             (baseline->second.first / baseline->second.second);
        std::fprintf(stderr, "%s / %s = %.2f (goal <= %g)%s\n", target.measured.c_str(),
                     target.baseline.c_str(), ratio, target.goal, ratio <= target.goal ? "" : "  MISSED");
    }
}
