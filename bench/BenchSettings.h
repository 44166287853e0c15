#pragma once

#include <benchmark/benchmark.h>

namespace bench
{
/** Every benchmark reports the median of this many repetitions. */
inline constexpr int kRepetitions = 9;
inline constexpr double kSecondsPerRepetition = 0.1;

inline benchmark::internal::Benchmark* withRepetitions (benchmark::internal::Benchmark* b)
{
    return b->Repetitions (kRepetitions)->ReportAggregatesOnly (true)->MinTime (kSecondsPerRepetition);
}
} // namespace bench
