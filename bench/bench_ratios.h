#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A speed target is a ratio to a floor or a peer measured in the same run on the same machine. A
// benchmark file names its targets at namespace scope; the run prints each whose two benchmarks ran,
// after the table, with its goal.
struct BenchTarget {
    BenchTarget(const char* measured, const char* baseline, double goal);
};

// The reporter the run would use otherwise, followed by the targets' ratios of real time (to the
// standard error, so that a JSON report stays whole).
class BenchRatioReporter : public benchmark::BenchmarkReporter {
public:
    BenchRatioReporter();
    ~BenchRatioReporter() override;

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
    // Seconds of real time per iteration, summed over repetitions, and how many.
    std::map<std::string, std::pair<double, int>> m_seconds;
};
