// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Shared by the host suite and the reference renderer, which are built against two differently
// configured copies of JUCE: plain C++ only, no JUCE types.

#include <array>
#include <cstddef>

namespace RenderScenario
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int maxBlockSize = 512;

/** Hosts hand over blocks of whatever length suits them; both sides cut the input the same way. */
inline constexpr std::array<int, 6> blockPattern { 512, 256, 511, 1, 64, 480 };

struct Setting
{
    const char* id;
    const char* text;
};

/** Non-default values for both bands and the output, applied before the first block. Both bands
    stay switched on. */
inline constexpr std::array<Setting, 6> settings { {
    { "lowFreq", "250" },
    { "highFreq", "2500" },
    { "shiftSemitones", "1.5" },
    { "shiftSemitones2", "-0.75" },
    { "highFreq2", "9000" },
    { "outputGain", "-3" },
} };

/** The "outputGain" setting above, in decibels. */
inline constexpr float outputGainDb = -3.0f;

/** Calls fn (offset, length) for consecutive blocks covering numSamples. */
template <typename Fn>
void forEachBlock (int numSamples, Fn&& fn)
{
    for (int offset = 0, i = 0; offset < numSamples; ++i)
    {
        const int wanted = blockPattern[static_cast<std::size_t> (i) % blockPattern.size()];
        const int length = wanted < numSamples - offset ? wanted : numSamples - offset;
        fn (offset, length);
        offset += length;
    }
}
} // namespace RenderScenario
