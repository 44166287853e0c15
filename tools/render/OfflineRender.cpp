// SPDX-License-Identifier: GPL-3.0-or-later

#include "OfflineRender.h"

#include "InputFile.h"
#include "ToolErrors.h"

#include "core/PluginProcessor.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace
{
void prepare (NUVEL37AudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** Mono for one channel, stereo otherwise: channels beyond two travel in the same buffer and pass
    the processor as it treats them. */
void configureLayout (NUVEL37AudioProcessor& processor, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        throw ToolError ("the processor refused a " + set.getDescription().toStdString() + " layout");
}

/** Delays the channels the processor leaves undelayed (beyond the first two) by the latency, so
    that cutting the latency off the front lines every channel up with the input again. */
class ExtraChannelDelay
{
public:
    ExtraChannelDelay (int numChannels, int latency)
        : lines (static_cast<size_t> (std::max (numChannels - kDelayedChannels, 0)),
                 std::vector<float> (static_cast<size_t> (latency), 0.0f))
    {
    }

    void process (juce::AudioBuffer<float>& block)
    {
        if (lines.empty() || lines.front().empty())
            return;

        const auto length = lines.front().size();
        size_t position = 0;
        for (size_t line = 0; line < lines.size(); ++line)
        {
            float* samples = block.getWritePointer (kDelayedChannels + static_cast<int> (line));
            position = writePosition;
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                std::swap (samples[i], lines[line][position]);
                position = (position + 1) % length;
            }
        }
        writePosition = position;
    }

private:
    static constexpr int kDelayedChannels = 2;
    std::vector<std::vector<float>> lines;
    size_t writePosition = 0;
};

/** Passes on the part of a processed block that falls inside [first, end) of the output stream. */
void deliver (const juce::AudioBuffer<float>& block, juce::int64 blockStart, juce::int64 first, juce::int64 end,
              const OutputSink& sink)
{
    const auto from = std::max (blockStart, first);
    const auto to = std::min (blockStart + block.getNumSamples(), end);
    if (to > from)
        sink (block, static_cast<int> (from - blockStart), static_cast<int> (to - from));
}
} // namespace

void renderOffline (NUVEL37AudioProcessor& processor,
                    InputFile& input,
                    const RenderSettings& settings,
                    const OutputSink& sink,
                    const ProgressCallback& progress)
{
    const int numChannels = input.numChannels();
    configureLayout (processor, numChannels);
    prepare (processor, input.sampleRate(), settings.blockSize);

    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    // Neither end is known at the start: the latency is only final after the first block
    // (switching to Hi-Res happens there), and the input's length only once a read comes up short.
    // Every block is a full one except the last, which ends where the last input sample comes out.
    std::optional<int> latency;
    std::optional<juce::int64> inputEnd;
    std::optional<ExtraChannelDelay> alignExtraChannels;

    for (juce::int64 position = 0; ! (latency && inputEnd) || position < *inputEnd + *latency;)
    {
        block.setSize (numChannels, settings.blockSize, false, false, true);
        const int taken = inputEnd ? 0 : input.read (block, settings.blockSize);
        if (! inputEnd && taken < settings.blockSize)
            inputEnd = position + taken;

        const int numSamples = latency && inputEnd
                                   ? static_cast<int> (std::min<juce::int64> (settings.blockSize, *inputEnd + *latency - position))
                                   : settings.blockSize;
        block.setSize (numChannels, numSamples, true, false, true);
        block.clear (taken, numSamples - taken);
        processor.processBlock (block, midi);

        if (! latency)
        {
            latency = processor.getLatencySamples();
            if (! settings.keepLatency)
                alignExtraChannels.emplace (numChannels, *latency);
        }
        if (alignExtraChannels)
            alignExtraChannels->process (block);

        const auto streamEnd = inputEnd ? *inputEnd + *latency : std::numeric_limits<juce::int64>::max();
        deliver (block, position, settings.keepLatency ? 0 : *latency, streamEnd, sink);
        position += numSamples;
        if (progress)
            progress (taken);
    }
}
