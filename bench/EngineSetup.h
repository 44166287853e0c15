// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"

#include <memory>

namespace bench
{
/** One way of driving the engine: band switches, shifts, edges, solo flags and mode. */
struct EngineSettings
{
    // The defaults give both bands on and shifted in opposite directions in normal mode, with band
    // 1 covering 300 to 1500 Hz and band 2 covering 3000 to 6000 Hz.
    bool highRes = false;
    bool band1On = true;
    bool band2On = true;
    float shift1 = 1.7f;
    float shift2 = -1.3f;
    float low1 = 300.0f, high1 = 1500.0f;
    float low2 = 3000.0f, high2 = 6000.0f;
    bool solo1 = false;
    bool solo2 = false;
};

// Maps the plain value into the parameter's normalised range before the host-notifying set. The id
// must name an existing parameter.
inline void setPlain (NUVEL37AudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline void apply (NUVEL37AudioProcessor& p, const EngineSettings& s)
{
    using namespace ParamIds;
    // Switch parameters take 1 for on and 0 for off as plain values.
    setPlain (p, ParamIds::highRes, s.highRes ? 1.0f : 0.0f);
    setPlain (p, ParamIds::band1On, s.band1On ? 1.0f : 0.0f);
    setPlain (p, ParamIds::band2On, s.band2On ? 1.0f : 0.0f);
    setPlain (p, shiftSemitones, s.shift1);
    setPlain (p, shiftSemitones2, s.shift2);
    setPlain (p, lowFreq, s.low1);
    setPlain (p, highFreq, s.high1);
    setPlain (p, lowFreq2, s.low2);
    setPlain (p, highFreq2, s.high2);
    // The solo flags are atomics on the processor rather than parameters, so they are stored
    // directly.
    p.soloBand1.store (s.solo1);
    p.soloBand2.store (s.solo2);
}

/** A processor prepared like a host would, offline so that no wall-clock reset interferes. */
inline std::unique_ptr<NUVEL37AudioProcessor> makeEngine (double sampleRate, int blockSize, const EngineSettings& s)
{
    auto p = std::make_unique<NUVEL37AudioProcessor>();
    p->setNonRealtime (true);
    p->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);
    // The settings go in after prepareToPlay, as a host's parameter changes would.
    apply (*p, s);
    return p;
}

/** Deterministic programme material: two vowel-like harmonic series over soft noise. */
inline float testSignal (int channel, int index, double sampleRate)
{
    // Integer mixing of index and channel gives repeatable noise. The top 24 bits divided by 2^24
    // lie in [0, 1), and the shift moves them to [-0.5, 0.5).
    unsigned int x = static_cast<unsigned int> (index) * 2891336453u + static_cast<unsigned int> (channel) * 747796405u + 12345u;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    const float noise = static_cast<float> (x >> 8) / 16777216.0f - 0.5f;
    const double t = index / sampleRate;
    double tone = 0.0;
    // Twelve harmonics at amplitude 1/h, on 110 Hz for channel 0 and 130 Hz for channel 1. Their
    // amplitudes sum to about 3.10, so after the 0.25 weight the tone stays within about 0.78,
    // plus noise up to 0.025.
    for (int h = 1; h <= 12; ++h)
        tone += std::sin (2.0 * 3.141592653589793 * (110.0 + 20.0 * channel) * h * t) / h;
    return static_cast<float> (0.25 * tone) + 0.05f * noise;
}
} // namespace bench
