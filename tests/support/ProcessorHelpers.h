// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"

#include <functional>
#include <vector>

namespace testing_support
{
/** Sets a parameter in plain units, as a host or an editor control would. */
inline void setParam (NUVEL37AudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline float getParam (NUVEL37AudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Multi-channel signal as one vector per channel. */
using Signal = std::vector<std::vector<float>>;

inline Signal makeSignal (int channels, int length, const std::function<float (int channel, int index)>& sample)
{
    Signal s (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            s[static_cast<size_t> (c)][static_cast<size_t> (i)] = sample (c, i);
    return s;
}

/** Deterministic noise in [-0.5, 0.5). */
inline float noiseSample (unsigned int seed, int index)
{
    unsigned int x = seed * 747796405u + static_cast<unsigned int> (index) * 2891336453u + 12345u;
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float> (x >> 8) / 16777216.0f - 0.5f;
}

/** Runs the signal through processBlock in blocks of the given size and returns the output. */
inline Signal processInBlocks (NUVEL37AudioProcessor& p, const Signal& input, int blockSize)
{
    const int channels = static_cast<int> (input.size());
    const int length = channels > 0 ? static_cast<int> (input[0].size()) : 0;
    Signal output = input;
    juce::AudioBuffer<float> buffer (channels, std::max (blockSize, 1));
    juce::MidiBuffer midi;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        buffer.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, n);

        p.processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                       output[static_cast<size_t> (c)].begin() + start);
    }
    return output;
}

/** A prepared processor at the given rate, with the host's stereo layout. */
inline std::unique_ptr<NUVEL37AudioProcessor> makePrepared (double sampleRate = 44100.0, int blockSize = 512)
{
    auto p = std::make_unique<NUVEL37AudioProcessor>();
    p->setNonRealtime (true); // offline: no wall-clock resets between test blocks
    p->prepareToPlay (sampleRate, blockSize);
    return p;
}
} // namespace testing_support
