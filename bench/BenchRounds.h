#pragma once

// Ratios that compare equal work: both sides are measured in alternated rounds (the order
// turned in every other round, so that a change of the machine's load weighs on both alike),
// and a ratio is printed as the median of the rounds' ratios with the lowest and highest
// beside it and the load average at the time. A side's measure is positive; zero or below
// means that round failed, and a round that failed gives no ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchrounds {

// The fewest rounds a ratio is taken from.
constexpr int kMinRounds = 5;

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The one-minute load average, -1 when it cannot be read.
inline double LoadAverage() {
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// One measure per round for each side, and their ratios where both are positive.
struct Rounds {
    std::vector<double> ours, theirs, ratios;

    void Add(double our, double their) {
        ours.push_back(our);
        theirs.push_back(their);
        if (our > 0 && their > 0)
            ratios.push_back(our / their);
    }
};

// Runs `rounds` rounds of `ours()` and `theirs()`, theirs first in every other round.
template <typename Ours, typename Theirs>
Rounds Alternate(int rounds, Ours&& ours, Theirs&& theirs) {
    Rounds result;
    for (int round = 0; round < rounds; ++round) {
        double our = 0, their = 0;
        if (round % 2) {
            their = theirs();
            our = ours();
        } else {
            our = ours();
            their = theirs();
        }
        result.Add(our, their);
    }
    return result;
}

// Counters `name`, `name`_min and `name`_max from the ratios, and `load` (the load average
// now). With fewer than kMinRounds ratios no figure is printed: the label says why.
inline bool Report(benchmark::State& state, const std::string& name,
                   const std::vector<double>& ratios) {
    state.counters["load"] = LoadAverage();
    if (ratios.size() < static_cast<size_t>(kMinRounds)) {
        state.SetLabel(name + ": only " + std::to_string(ratios.size()) +
                       " rounds measured, no figure");
        return false;
    }
    state.counters[name] = Median(ratios);
    state.counters[name + "_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[name + "_max"] = *std::max_element(ratios.begin(), ratios.end());
    return true;
}

// A side run as a separate process, measured as its whole run less its start-up (a run on the
// same input that stops after its first pictures). The work left is a figure only when it is
// clearly more than the start-up's own spread: below that, it is noise.
struct ProcessWork {
    std::vector<double> whole, start;

    void Add(double wholeRun, double startRun) {
        whole.push_back(wholeRun);
        start.push_back(startRun);
    }
    // The median whole run less the median start-up; 0 when a run failed or when the
    // difference is not at least `minShare` of the whole and more than the start-ups' range.
    double Work(double minShare = 0.2) const {
        if (whole.empty() || start.empty())
            return 0;
        for (double s : whole)
            if (s <= 0)
                return 0;
        for (double s : start)
            if (s <= 0)
                return 0;
        const double w = Median(whole), s = Median(start);
        const auto [lo, hi] = std::minmax_element(start.begin(), start.end());
        const double work = w - s;
        return work >= minShare * w && work > *hi - *lo ? work : 0;
    }
};

}  // namespace benchrounds
