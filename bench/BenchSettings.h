// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench
{
/** Every benchmark reports the median of this many repetitions. */
inline constexpr int kRepetitions = 9;
inline constexpr double kSecondsPerRepetition = 0.1;

inline benchmark::internal::Benchmark* withRepetitions (benchmark::internal::Benchmark* b)
{
    return b->Repetitions (kRepetitions)->ReportAggregatesOnly (true)->MinTime (kSecondsPerRepetition);
}

/** Wall time of single calls. The median of many calls shrugs off the few that another process
    interrupts, which on a shared machine matters more than anything else. */
class CallTimer
{
public:
    using Clock = std::chrono::steady_clock;

    template <typename Call>
    double time (Call&& call)
    {
        const auto start = Clock::now();
        call();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double> (end - start).count();
        samples.push_back (seconds);
        return seconds;
    }

    double median() { return quantile (0.5); }

    /** The call that this share (0 ... 1) of the calls took no longer than. */
    double quantile (double share)
    {
        if (samples.empty())
            return 0.0;
        const auto index = std::min (samples.size() - 1, static_cast<size_t> (share * static_cast<double> (samples.size())));
        const auto nth = samples.begin() + static_cast<std::ptrdiff_t> (index);
        std::nth_element (samples.begin(), nth, samples.end());
        return *nth;
    }

private:
    std::vector<double> samples;
};
} // namespace bench

