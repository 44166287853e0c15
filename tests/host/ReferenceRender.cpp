// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a raw float file through the processor directly, the way the host suite runs the same file
// through a plug-in wrapper, so that the two outputs can be compared sample for sample.
//
//   nuvel37_reference_render <channels> <input.raw> <output.raw>
//
// Files hold 32-bit floats, one channel after the other.

#include "RenderScenario.h"
#include "core/PluginProcessor.h"

#include <iostream>

namespace
{
bool applyLayout (NUVEL37AudioProcessor& processor, int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

void applySettings (NUVEL37AudioProcessor& processor)
{
    for (const auto& setting : RenderScenario::settings)
    {
        auto* parameter = processor.apvts.getParameter (setting.id);
        parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
    }
}

int fail (const juce::String& message)
{
    std::cerr << message << '\n';
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return fail ("usage: nuvel37_reference_render <channels> <input.raw> <output.raw>");

    const juce::ScopedJuceInitialiser_GUI juce;

    const int channels = juce::String (argv[1]).getIntValue();
    juce::MemoryBlock input;
    if (channels < 1 || ! juce::File (juce::String (argv[2])).loadFileAsData (input))
        return fail ("cannot read " + juce::String (argv[2]) + " as " + juce::String (channels) + " channels");

    const auto numSamples = static_cast<int> (input.getSize() / sizeof (float)) / channels;
    juce::AudioBuffer<float> audio (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        audio.copyFrom (c, 0, static_cast<const float*> (input.getData()) + c * numSamples, numSamples);

    NUVEL37AudioProcessor processor;
    if (! applyLayout (processor, channels))
        return fail ("layout refused");

    applySettings (processor);
    // Offline, as the host suite runs its plug-ins: no stall resets on a busy machine. The rate
    // is handed over the way every plug-in wrapper does it, before prepareToPlay.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (RenderScenario::sampleRate, RenderScenario::maxBlockSize);
    processor.prepareToPlay (RenderScenario::sampleRate, RenderScenario::maxBlockSize);

    juce::MidiBuffer midi;
    RenderScenario::forEachBlock (numSamples, [&] (int offset, int length) {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, offset, length);
        processor.processBlock (block, midi);
    });

    juce::MemoryBlock output;
    for (int c = 0; c < channels; ++c)
        output.append (audio.getReadPointer (c), static_cast<size_t> (numSamples) * sizeof (float));

    if (! juce::File (juce::String (argv[3])).replaceWithData (output.getData(), output.getSize()))
        return fail ("cannot write " + juce::String (argv[3]));
    return 0;
}
