// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37_bench_fftw_engine: the engine benchmarks with FFTW under the processor. Run by
// nuvel37_bench, which reads its JSON report.

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
