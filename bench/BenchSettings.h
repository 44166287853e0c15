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

    double median()
    {
        if (samples.empty())
            return 0.0;
        const auto middle = samples.begin() + static_cast<std::ptrdiff_t> (samples.size() / 2);
        std::nth_element (samples.begin(), middle, samples.end());
        return *middle;
    }

private:
    std::vector<double> samples;
};
} // namespace bench

