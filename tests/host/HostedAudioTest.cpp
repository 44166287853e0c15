// Audio as a host hears it: through each wrapper, against the processor driven directly, and
// with the host's own bypass switch.

#include "HostedPlugin.h"
#include "RenderScenario.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
/** A voiced signal with vowel-like resonances and a little noise, so that a formant shift changes
    it audibly; the channels differ in pitch. */
juce::AudioBuffer<float> makeInput (int channels, int numSamples)
{
    constexpr double twoPi = 6.283185307179586;
    constexpr std::array<double, 3> resonances { 700.0, 1200.0, 2600.0 };

    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::uint32 noise = 12345u;

    for (int c = 0; c < channels; ++c)
    {
        const double f0 = 130.0 + 60.0 * c;
        for (int n = 0; n < numSamples; ++n)
        {
            const double t = n / RenderScenario::sampleRate;
            double value = 0.0;
            for (int h = 1; h * f0 < 8000.0; ++h)
            {
                double gain = 0.0;
                for (const double r : resonances)
                    gain += 1.0 / (1.0 + std::pow ((h * f0 - r) / 150.0, 2.0));
                value += gain * std::sin (twoPi * h * f0 * t + h) / std::sqrt (static_cast<double> (h));
            }
            noise = noise * 1664525u + 1013904223u;
            const double hiss = static_cast<double> (noise >> 8) / 16777216.0 - 0.5;
            buffer.setSample (c, n, static_cast<float> (0.2 * value + 0.01 * hiss));
        }
    }
    return buffer;
}

juce::AudioProcessor::BusesLayout layoutFor (int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

/** Hands the input to the plug-in in the same blocks as the reference renderer. */
juce::AudioBuffer<float> renderHosted (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> audio (input);
    juce::MidiBuffer midi;
    RenderScenario::forEachBlock (audio.getNumSamples(), [&] (int offset, int length) {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), offset, length);
        midi.clear();
        plugin.processBlock (block, midi);
    });
    return audio;
}

bool writePlanar (const juce::AudioBuffer<float>& audio, const juce::File& file)
{
    juce::MemoryBlock data;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        data.append (audio.getReadPointer (c), static_cast<size_t> (audio.getNumSamples()) * sizeof (float));
    return file.replaceWithData (data.getData(), data.getSize());
}

/** The processor's own output for the input, from the reference renderer running as a child
    process (this program's JUCE is configured for hosting and cannot link the processor). */
juce::AudioBuffer<float> renderReference (const juce::AudioBuffer<float>& input, juce::String& error)
{
    const juce::TemporaryFile inputFile (".raw"), outputFile (".raw");
    if (! writePlanar (input, inputFile.getFile()))
    {
        error = "cannot write " + inputFile.getFile().getFullPathName();
        return {};
    }

    juce::ChildProcess renderer;
    const juce::StringArray command { NUVEL37_REFERENCE_RENDER, juce::String (input.getNumChannels()),
                                      inputFile.getFile().getFullPathName(), outputFile.getFile().getFullPathName() };
    if (! renderer.start (command))
    {
        error = "cannot start " + command.joinIntoString (" ");
        return {};
    }
    const auto log = renderer.readAllProcessOutput();
    if (! renderer.waitForProcessToFinish (120000) || renderer.getExitCode() != 0)
    {
        error = "reference renderer failed: " + log;
        return {};
    }

    juce::MemoryBlock data;
    const auto expectedBytes = static_cast<size_t> (input.getNumChannels() * input.getNumSamples()) * sizeof (float);
    if (! outputFile.getFile().loadFileAsData (data) || data.getSize() != expectedBytes)
    {
        error = "reference output has " + juce::String (data.getSize()) + " bytes";
        return {};
    }

    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    for (int c = 0; c < output.getNumChannels(); ++c)
        output.copyFrom (c, 0, static_cast<const float*> (data.getData()) + c * output.getNumSamples(), output.getNumSamples());
    return output;
}

/** Largest difference between actual and expected delayed by delay samples, over the samples
    from start on, with where it occurs. */
struct Difference
{
    float largest = 0.0f;
    int channel = -1, sample = -1;
};

Difference compare (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int delay, int start)
{
    Difference difference;
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int n = start; n < actual.getNumSamples(); ++n)
        {
            const float d = std::abs (actual.getSample (c, n) - expected.getSample (c, n - delay));
            if (d > difference.largest)
                difference = { d, c, n };
        }
    return difference;
}

std::ostream& operator<< (std::ostream& os, const Difference& d)
{
    return os << d.largest << " at channel " << d.channel << ", sample " << d.sample;
}

struct AudioCase
{
    const PluginFormat* format;
    int channels;
};

void PrintTo (const AudioCase& c, std::ostream* os) { *os << c.format->name << ' ' << c.channels << "ch"; }

class HostedAudioTest : public testing::TestWithParam<AudioCase>
{
};

// Both sides run the same compiled engine on the same blocks, so any difference at all means the
// wrapper altered the audio, the blocks or a parameter value: the comparison is exact.
TEST_P (HostedAudioTest, MatchesTheProcessorDrivenDirectly)
{
    const auto [format, channels] = GetParam();
    const auto input = makeInput (channels, 3 * static_cast<int> (RenderScenario::sampleRate));

    juce::String error;
    const auto expected = renderReference (input, error);
    ASSERT_TRUE (error.isEmpty()) << error;

    HostedPlugin plugin (*format);
    ASSERT_TRUE (plugin) << plugin.error;
    ASSERT_TRUE (plugin->setBusesLayout (layoutFor (channels)));
    prepareOffline (*plugin, RenderScenario::sampleRate, RenderScenario::maxBlockSize);

    for (const auto& setting : RenderScenario::settings)
    {
        auto* parameter = plugin.parameter (setting.id);
        ASSERT_NE (parameter, nullptr) << setting.id;
        setFromText (*parameter, setting.text);
    }

    const auto actual = renderHosted (*plugin, input);

    // The settings must change the sound, or equality would prove little.
    juce::AudioBuffer<float> plainlyDelayed (input);
    plainlyDelayed.applyGain (juce::Decibels::decibelsToGain (RenderScenario::outputGainDb));
    EXPECT_GT (compare (expected, plainlyDelayed, 1024, 1024).largest, 0.01f);

    EXPECT_EQ (compare (actual, expected, 0, 0).largest, 0.0f) << compare (actual, expected, 0, 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAudioTest,
                          testing::Values (AudioCase { &vst3Format(), 2 }, AudioCase { &vst3Format(), 1 },
                                           AudioCase { &lv2Format(), 2 }),
                          [] (const testing::TestParamInfo<AudioCase>& info) {
                              return std::string (info.param.format->name) + (info.param.channels == 1 ? "Mono" : "Stereo");
                          });

class HostedBypassTest : public testing::TestWithParam<const PluginFormat*>
{
};

TEST_P (HostedBypassTest, HostBypassGivesTheInputDelayedByTheReportedLatency)
{
    HostedPlugin plugin (*GetParam());
    ASSERT_TRUE (plugin) << plugin.error;
    prepareOffline (*plugin, RenderScenario::sampleRate, RenderScenario::maxBlockSize);

    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    hostBypass->setValueNotifyingHost (1.0f);

    const auto input = makeInput (2, static_cast<int> (RenderScenario::sampleRate / 2));
    const auto output = renderHosted (*plugin, input);

    runMessageLoopUntil ([&] { return plugin->getLatencySamples() == 1024; });
    const int latency = plugin->getLatencySamples();
    ASSERT_EQ (latency, 1024);

    // The 15 ms crossfade into bypass is over before the first delayed input sample comes out;
    // from then on only the rounding of the crossfade itself remains.
    EXPECT_LE (compare (output, input, latency, latency).largest, 1.0e-6f) << compare (output, input, latency, latency);

    // Whatever the format's switch, the plug-in's own parameter follows it.
    runMessageLoopUntil ([&] { return plugin.parameter ("bypass")->getValue() > 0.5f; });
    EXPECT_EQ (plugin.parameter ("bypass")->getCurrentValueAsText(), "On");
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedBypassTest, testing::Values (&vst3Format(), &lv2Format()),
                          [] (const testing::TestParamInfo<const PluginFormat*>& info) { return std::string (info.param->name); });
} // namespace
