// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

class InputFile;
class NUVEL37AudioProcessor;

struct RenderSettings
{
    int blockSize = 512;
    bool keepLatency = false; // false: drop the latency so the output lines up with the input
};

/** Receives the output in order: a range of samples of a processed block. */
using OutputSink = std::function<void (const juce::AudioBuffer<float>& block, int startSample, int numSamples)>;

/** Called after every block with the number of input frames it took in (0 once the input is over). */
using ProgressCallback = std::function<void (int)>;

/** Runs the whole input through the processor offline, block by block, then feeds silence until
    the last input sample has come out. The input's length is what reading it finds, not what its
    header says: a file that ends early gives a shorter output, never padding. Without keepLatency
    the first `latency` output samples are dropped, so the output has the input's length and
    timing; channels beyond the first two, which the processor passes undelayed, are delayed to
    match before that cut. */
void renderOffline (NUVEL37AudioProcessor& processor,
                   InputFile& input,
                   const RenderSettings& settings,
                   const OutputSink& sink,
                   const ProgressCallback& progress);
