// SPDX-License-Identifier: GPL-3.0-or-later

// processBlock on stereo 48 kHz audio in blocks of 512 samples, in both modes, with both bands off
// (the STFT pass-through) and with both bands on and shifted. The same source runs in the plug-in's
// build and in the variant whose transform is FFTW; NUVEL37_ENGINE_VARIANT names the build.

#include "BenchSettings.h"
#include "EngineSetup.h"

#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kSourceBlocks = 94; // about a second of programme, replayed in a loop

void processBlocks (benchmark::State& state, bench::EngineSettings settings)
{
    auto engine = bench::makeEngine (kSampleRate, kBlockSize, settings);

    juce::AudioBuffer<float> source (2, kBlockSize * kSourceBlocks);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, bench::testSignal (c, i, kSampleRate));

    juce::AudioBuffer<float> block (2, kBlockSize);
    juce::MidiBuffer midi;
    int next = 0;

    bench::CallTimer blockTimes;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, next * kBlockSize, kBlockSize);
        state.SetIterationTime (blockTimes.time ([&] { engine->processBlock (block, midi); }));
        benchmark::DoNotOptimize (block.getReadPointer (0));
        next = (next + 1) % kSourceBlocks;
    }

    // Median seconds per block: each block of 512 carries the same work (two hops per channel,
    // one in Hi-Res), so the median block is the typical one.
    state.counters["block"] = blockTimes.median();
}

bench::EngineSettings passThrough (bool highRes)
{
    bench::EngineSettings s;
    s.highRes = highRes;
    s.band1On = s.band2On = false;
    return s;
}

bench::EngineSettings shifted (bool highRes)
{
    bench::EngineSettings s;
    s.highRes = highRes;
    return s;
}

void registerEngineBenchmarks()
{
    const std::string prefix = std::string ("engine/") + NUVEL37_ENGINE_VARIANT + "/";
    const std::pair<const char*, bench::EngineSettings> cases[] = {
        { "normal/pass-through", passThrough (false) },
        { "normal/shifted", shifted (false) },
        { "hi-res/pass-through", passThrough (true) },
        { "hi-res/shifted", shifted (true) },
    };

    for (const auto& [name, settings] : cases)
        bench::withRepetitions (benchmark::RegisterBenchmark ((prefix + name).c_str(), processBlocks, settings)
                                    ->UseManualTime()
                                    ->Unit (benchmark::kMicrosecond));
}

const bool registered = (registerEngineBenchmarks(), true);
} // namespace
