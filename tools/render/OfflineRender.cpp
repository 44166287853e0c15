// SPDX-License-Identifier: GPL-3.0-or-later

#include "OfflineRender.h"

#include "RenderErrors.h"

#include "core/PluginProcessor.h"

#include <algorithm>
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
        throw RenderError ("the processor refused a " + set.getDescription().toStdString() + " layout");
}

/** Fills the block with the next input samples, and with silence once the input has run out. */
void readInputBlock (juce::AudioFormatReader& input, juce::AudioBuffer<float>& block, juce::int64 position)
{
    const auto available = std::clamp<juce::int64> (input.lengthInSamples - position, 0, block.getNumSamples());
    const int toRead = static_cast<int> (available);

    if (toRead > 0 && ! input.read (&block, 0, toRead, position, true, true))
        throw RenderError ("reading the input failed at sample " + std::to_string (position));

    block.clear (toRead, block.getNumSamples() - toRead);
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
                    juce::AudioFormatReader& input,
                    const RenderSettings& settings,
                    const OutputSink& sink,
                    const ProgressCallback& progress)
{
    const int numChannels = static_cast<int> (input.numChannels);
    configureLayout (processor, numChannels);
    prepare (processor, input.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> block (numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    // The latency is only final after the first block: switching to Hi-Res happens there.
    juce::int64 streamLength = -1;
    juce::int64 skipped = 0;
    std::optional<ExtraChannelDelay> alignExtraChannels;

    for (juce::int64 position = 0; streamLength < 0 || position < streamLength;)
    {
        const auto remaining = streamLength < 0 ? settings.blockSize : streamLength - position;
        const int numSamples = static_cast<int> (std::min<juce::int64> (settings.blockSize, remaining));
        block.setSize (numChannels, numSamples, false, false, true);

        readInputBlock (input, block, position);
        processor.processBlock (block, midi);

        if (streamLength < 0)
        {
            const int latency = processor.getLatencySamples();
            streamLength = input.lengthInSamples + latency;
            skipped = settings.keepLatency ? 0 : latency;
            if (! settings.keepLatency)
                alignExtraChannels.emplace (numChannels, latency);
        }
        if (alignExtraChannels)
            alignExtraChannels->process (block);

        deliver (block, position, skipped, streamLength, sink);
        position += numSamples;
        if (progress)
            progress (static_cast<double> (position) / static_cast<double> (std::max<juce::int64> (streamLength, 1)));
    }
}
