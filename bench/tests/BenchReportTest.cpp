// The play benchmarks' reporting: a play that dropped pictures still prints its figures,
// with the pictures shown and dropped per side beside them.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BenchPlay.h"
#include "BenchRounds.h"

namespace {

// Keeps the runs instead of printing them.
class KeptRuns : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the run go ahead; the context itself is not printed.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        // Appends every run reported. With one iteration and no repetitions, RunOne expects
        // exactly one.
        kept.insert(kept.end(), runs.begin(), runs.end());
    }
    std::vector<Run> kept;
};

// Runs one benchmark whose body is `body`, as the play benchmarks run theirs.
template <typename Body>
KeptRuns::Run RunOne(Body&& body) {
    // Clearing first makes "report" the only benchmark that runs. Clearing afterwards leaves
    // nothing registered for the next call.
    benchmark::ClearRegisteredBenchmarks();
    // body is captured by reference. This holds because the benchmark runs inside
    // RunSpecifiedBenchmarks, before RunOne returns.
    benchmark::RegisterBenchmark("report", [&](benchmark::State& state) {
        // The timed loop is empty and body runs after it, so counters are set after timing, as in
        // the play benchmarks.
        for (auto _ : state) {
        }
        body(state);
    })->Iterations(1);
    KeptRuns runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    benchmark::ClearRegisteredBenchmarks();
    EXPECT_EQ(runs.kept.size(), 1u);
    // When no run was kept, a default Run is returned, so the checks that follow fail instead of
    // reading an empty vector.
    return runs.kept.empty() ? KeptRuns::Run() : runs.kept.front();
}

double Counter(const KeptRuns::Run& run, const std::string& name) {
    const auto found = run.counters.find(name);
    // A missing counter reads as -1, which matches none of the expected figures, so its absence
    // fails the check.
    return found == run.counters.end() ? -1 : found->second.value;
}

// Five rounds of a play of four channels at 1250 pictures each.
benchrounds::Rounds FiveRounds() {
    benchrounds::Rounds rounds;
    // Sorted, these are 1.10, 1.20, 1.25, 1.30, 1.40; the test expects 1.25 as the median and the
    // two ends as the lowest and highest.
    for (double ours : {1.30, 1.20, 1.25, 1.40, 1.10})
        rounds.Add(ours, 1.0);
    return rounds;
}

TEST(BenchReport, PlayThatDroppedPicturesPrintsItsFigure) {
    const benchrounds::Rounds rounds = FiveRounds();
    const KeptRuns::Run run = RunOne([&](benchmark::State& state) {
        // The empty prefix gives the plain counter names; 4968 shown of 5000 due should give 32
        // dropped.
        benchplay::ReportPictures(state, "", 4968, 5000);
        benchplay::ReportPictures(state, "libavcodec_", 5000, 5000);
        benchrounds::Report(state, "ratio", rounds.ratios);
    });
    EXPECT_FALSE(run.error_occurred) << run.error_message;
    EXPECT_DOUBLE_EQ(Counter(run, "ratio"), 1.25);
    EXPECT_DOUBLE_EQ(Counter(run, "ratio_min"), 1.10);
    EXPECT_DOUBLE_EQ(Counter(run, "ratio_max"), 1.40);
    EXPECT_EQ(Counter(run, "shown"), 4968);
    EXPECT_EQ(Counter(run, "due"), 5000);
    EXPECT_EQ(Counter(run, "dropped"), 32);
    EXPECT_EQ(Counter(run, "libavcodec_shown"), 5000);
    EXPECT_EQ(Counter(run, "libavcodec_dropped"), 0);
}

TEST(BenchReport, PicturesShownAndDroppedPerSide) {
    struct Case {
        uint64_t shown, due, dropped;
        bool all;
    } cases[] = {
        {5000, 5000, 0, true}, {0, 5000, 5000, false}, {5001, 5000, 0, true}, {0, 0, 0, true}};
    for (const Case& c : cases) {
        bool all = false;
        const KeptRuns::Run run = RunOne([&](benchmark::State& state) {
            // all is written inside the benchmark body and read after RunOne returns.
            all = benchplay::ReportPictures(state, "mpv_", c.shown, c.due);
        });
        EXPECT_FALSE(run.error_occurred) << c.shown << " of " << c.due;
        EXPECT_EQ(all, c.all) << c.shown << " of " << c.due;
        EXPECT_EQ(Counter(run, "mpv_shown"), static_cast<double>(c.shown));
        EXPECT_EQ(Counter(run, "mpv_dropped"), static_cast<double>(c.dropped));
    }
}

}  // namespace
