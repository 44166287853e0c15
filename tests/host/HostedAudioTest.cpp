// SPDX-License-Identifier: GPL-3.0-or-later

// Audio as a host hears it: through each wrapper, against the processor driven directly, and
// with the host's own bypass switch.

#include "HostedPlugin.h"
#include "RenderScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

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

/** Which switches a bypass case turns on. */
struct BypassCase
{
    const char* label;
    bool ownParameter, hostSwitch;
};

class HostedBypassTest : public testing::TestWithParam<const PluginFormat*>
{
protected:
    static constexpr int kLatency = 1024;
    static constexpr int kFadeSamples = 720; // 15 ms at 48 kHz

    /** A switch takes effect at the first block boundary after its segment starts, then fades. */
    static constexpr int kSettleSamples = RenderScenario::maxBlockSize + kFadeSamples;
    static constexpr int kSegmentSamples = 48000; // about 160 of the scenario's blocks

    void SetUp() override { input = makeInput (2, 3 * kSegmentSamples); }

    /** A prepared instance with the scenario's settings, so that processed and dry differ. */
    std::unique_ptr<HostedPlugin> makePlugin()
    {
        auto plugin = std::make_unique<HostedPlugin> (*GetParam());
        if (*plugin)
        {
            prepareOffline (**plugin, RenderScenario::sampleRate, RenderScenario::maxBlockSize);
            for (const auto& setting : RenderScenario::settings)
                setFromText (*plugin->parameter (setting.id), setting.text);
        }
        return plugin;
    }

    /** Renders the input in the scenario's blocks, calling atBlock (offset) before each block. */
    template <typename Fn>
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& source, Fn&& atBlock)
    {
        juce::AudioBuffer<float> audio (source);
        juce::MidiBuffer midi;
        RenderScenario::forEachBlock (audio.getNumSamples(), [&] (int offset, int length) {
            atBlock (offset);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), offset, length);
            plugin.processBlock (block, midi);
        });
        return audio;
    }

    /** What the engine's bypass path gives: the input delayed by the latency, scaled by the gain. */
    juce::AudioBuffer<float> delayedInput() const
    {
        juce::AudioBuffer<float> delayed (input.getNumChannels(), input.getNumSamples());
        delayed.clear();
        for (int c = 0; c < input.getNumChannels(); ++c)
            delayed.copyFrom (c, kLatency, input, c, 0, input.getNumSamples() - kLatency);
        delayed.applyGain (juce::Decibels::decibelsToGain (RenderScenario::outputGainDb));
        return delayed;
    }

    /** Largest difference to expected over [from, to). */
    static float largestDifference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int from, int to)
    {
        float largest = 0.0f;
        for (int c = 0; c < actual.getNumChannels(); ++c)
            for (int n = from; n < to; ++n)
                largest = std::max (largest, std::abs (actual.getSample (c, n) - expected.getSample (c, n)));
        return largest;
    }

    juce::AudioBuffer<float> input;
};

// The plug-in's Bypass and the host's own switch (VST3: the host's bypass, which JUCE's VST3 client
// maps onto our Bypass; LV2: the host's "enabled" port) each fade to the input delayed by the
// reported latency, stay put for as long as they are on, and give back the processed sound,
// sample for sample, once they are off again.
TEST_P (HostedBypassTest, EachSwitchGivesTheDelayedInputAndBackTheProcessedSound)
{
    const BypassCase cases[] {
        { "Bypass parameter", true, false },
        { "host's switch", false, true },
        { "both", true, true },
    };

    auto reference = makePlugin();
    ASSERT_TRUE (*reference) << reference->error;
    const auto processed = render (**reference, input, [] (int) {});

    const auto dry = delayedInput();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto plugin = makePlugin();
        ASSERT_TRUE (*plugin) << plugin->error;
        auto* own = plugin->parameter ("bypass");
        auto* host = (*plugin)->getBypassParameter();
        ASSERT_NE (own, nullptr);
        ASSERT_NE (host, nullptr);

        bool switchedOn = false, ownStayedOn = true;
        const auto output = render (**plugin, input, [&] (int offset) {
            const bool on = offset >= kSegmentSamples && offset < 2 * kSegmentSamples;
            if (c.ownParameter && switchedOn && on)
                ownStayedOn = ownStayedOn && own->getValue() > 0.5f;
            if (on == switchedOn)
                return;
            if (c.ownParameter)
                own->setValueNotifyingHost (on ? 1.0f : 0.0f);
            if (c.hostSwitch)
                host->setValueNotifyingHost (on ? 1.0f : 0.0f);
            switchedOn = on;
        });

        EXPECT_TRUE (ownStayedOn) << "something else switched our Bypass off";
        EXPECT_LE (largestDifference (output, dry, kSegmentSamples + kSettleSamples, 2 * kSegmentSamples), 1.0e-6f);
        EXPECT_EQ (largestDifference (output, processed, 2 * kSegmentSamples + kSettleSamples, output.getNumSamples()), 0.0f);
        EXPECT_GT (largestDifference (processed, dry, kSegmentSamples, 2 * kSegmentSamples), 0.01f);
    }
}

// In LV2 the two switches are independent: the host's enable port never writes our Bypass, and the
// block stays dry for as long as either is on. In VST3 they are one switch, the host's.
TEST_P (HostedBypassTest, NeitherSwitchOverridesTheOther)
{
    auto plugin = makePlugin();
    ASSERT_TRUE (*plugin) << plugin->error;
    auto* own = plugin->parameter ("bypass");
    auto* host = (*plugin)->getBypassParameter();
    const bool oneSwitch = host == own;

    // Host switch on from the start, our Bypass on for the middle third: the block stays dry
    // throughout, and the host's switch never moves ours.
    host->setValueNotifyingHost (1.0f);
    bool ownSetOn = false, ownMovedByHost = false;
    const auto output = render (**plugin, input, [&] (int offset) {
        if (oneSwitch)
            return;
        ownMovedByHost = ownMovedByHost || (own->getValue() > 0.5f) != ownSetOn;
        const bool ownOn = offset >= kSegmentSamples && offset < 2 * kSegmentSamples;
        if (ownOn != ownSetOn)
            own->setValueNotifyingHost (ownOn ? 1.0f : 0.0f);
        ownSetOn = ownOn;
    });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_LE (largestDifference (output, delayedInput(), kLatency + kFadeSamples, output.getNumSamples()), 1.0e-6f);
    EXPECT_GT (host->getValue(), 0.5f);
    EXPECT_FALSE (ownMovedByHost);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedBypassTest, testing::Values (&vst3Format(), &lv2Format()),
                          [] (const testing::TestParamInfo<const PluginFormat*>& info) { return std::string (info.param->name); });
} // namespace
