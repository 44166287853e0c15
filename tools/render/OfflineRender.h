// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class NUVEL37AudioProcessor;

struct RenderSettings
{
    int blockSize = 512;
    bool keepLatency = false; // false: drop the latency so the output lines up with the input
};

/** Receives the output in order: a range of samples of a processed block. */
using OutputSink = std::function<void (const juce::AudioBuffer<float>& block, int startSample, int numSamples)>;

/** Called with the fraction of the render done, 0 ... 1. */
using ProgressCallback = std::function<void (double)>;

/** Runs the whole input through the processor offline, block by block, then feeds silence until
    the last input sample has come out. Without keepLatency the first `latency` output samples are
    dropped, so the output has the input's length and timing; channels beyond the first two, which
    the processor passes undelayed, are delayed to match before that cut. */
void renderOffline (NUVEL37AudioProcessor& processor,
                   juce::AudioFormatReader& input,
                   const RenderSettings& settings,
                   const OutputSink& sink,
                   const ProgressCallback& progress);
