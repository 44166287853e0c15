// SPDX-License-Identifier: GPL-3.0-or-later

// What a host sees of the built plug-in in each format: identity, parameters, layouts, latency
// and stored state. Where the formats differ, the difference comes from the format or its JUCE
// wrapper, and HostView says so.

#include "HostedPlugin.h"

#include "core/FactoryPresets.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <utility>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

struct HostView
{
    const PluginFormat* format;

    /** LV2 declares a fixed set of audio ports, so only the default stereo layout fits. */
    bool acceptsMono;

    /** A VST3 host may switch any bus off; the wrapper then feeds our stereo input silence. */
    bool acceptsSwitchedOffInput;

    /** A VST3 host asks our parameters for their text; an LV2 host prints the plain value. */
    bool showsOwnText;

    /** An LV2 host normalises linearly over the plain range; VST3 passes our skewed values. */
    bool linearHostScale;

    /** LV2 reports latency through an output port that the plug-in writes while it runs. */
    bool latencyArrivesWithFirstBlock;

    /** LV2 lists the bundle's presets, the factory presets. JUCE's
        VST3 host lists programs only of plug-ins with a program-change parameter, which JUCE's VST3
        client gives only to several programs; the program list itself is read from the component
        (Vst3ProgramList test). */
    int programs;

    /** LV2 hosts switch bypass through the plug-in's "enabled" port, listed after ours. */
    bool bypassIsOwnParameter;
    int hostOnlyParameters;

    /** Our identifiers in the host's index order. */
    std::array<const char*, 11> parameterOrder;
};

void PrintTo (const HostView& view, std::ostream* os) { *os << view.format->name; }

HostView makeVst3View()
{
    HostView view {};
    view.format = &vst3Format();
    view.acceptsMono = true;
    view.acceptsSwitchedOffInput = true;
    view.showsOwnText = true;
    view.linearHostScale = false;
    view.latencyArrivesWithFirstBlock = false;
    view.programs = 0;
    view.bypassIsOwnParameter = true;
    view.hostOnlyParameters = 0;
    view.parameterOrder = { "lowFreq", "highFreq", "shiftSemitones", "lowFreq2", "highFreq2", "shiftSemitones2",
                            "outputGain", "bypass", "highRes", "band1On", "band2On" };
    return view;
}

HostView makeLv2View()
{
    HostView view {};
    view.format = &lv2Format();
    view.acceptsMono = false;
    view.acceptsSwitchedOffInput = false;
    view.showsOwnText = false;
    view.linearHostScale = true;
    view.latencyArrivesWithFirstBlock = true;
    view.programs = static_cast<int> (kFactoryPresets.size());
    view.bypassIsOwnParameter = false;
    view.hostOnlyParameters = 1;
    view.parameterOrder = { "lowFreq", "highFreq", "shiftSemitones", "lowFreq2", "highFreq2", "shiftSemitones2",
                            "outputGain", "bypass", "highRes", "band1On", "band2On" };
    return view;
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    bool isSwitch;
    float min, max, defaultValue, normalisedDefault;
    const char* text;

    /** An LV2 host prints a plain value with as few decimals as it needs, and a switch by the
        labels the bundle gives its two scale points. */
    const char* lv2Text;
};

const std::array<ExpectedParameter, 11> expectedParameters { {
    { "lowFreq", "Low Frequency", false, 20.0f, 8000.0f, 300.0f, 0.366f, "300", "300" },
    { "highFreq", "High Frequency", false, 20.0f, 8000.0f, 1500.0f, 0.603f, "1500", "1500" },
    { "shiftSemitones", "Formant Shift", false, -2.0f, 2.0f, 0.0f, 0.5f, "0.00", "0" },
    { "lowFreq2", "Low Frequency 2", false, 20.0f, 15000.0f, 3000.0f, 0.616f, "3000", "3000" },
    { "highFreq2", "High Frequency 2", false, 20.0f, 15000.0f, 6000.0f, 0.759f, "6000", "6000" },
    { "shiftSemitones2", "Formant Shift 2", false, -2.0f, 2.0f, 0.0f, 0.5f, "0.00", "0" },
    { "outputGain", "Output Gain", false, -24.0f, 12.0f, 0.0f, 0.667f, "0.0", "0" },
    { "bypass", "Bypass", true, 0.0f, 1.0f, 0.0f, 0.0f, "Off", "Off" },
    { "highRes", "Hi-Res", true, 0.0f, 1.0f, 0.0f, 0.0f, "Off", "Off" },
    { "band1On", "Band 1 On", true, 0.0f, 1.0f, 1.0f, 1.0f, "On", "On" },
    { "band2On", "Band 2 On", true, 0.0f, 1.0f, 1.0f, 1.0f, "On", "On" },
} };

const ExpectedParameter& expectedFor (const juce::String& id)
{
    for (const auto& expected : expectedParameters)
        if (id == expected.id)
            return expected;
    throw std::invalid_argument (id.toStdString());
}

juce::String hostIdOf (juce::AudioProcessorParameter& parameter)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

class HostedPluginTest : public testing::TestWithParam<HostView>
{
protected:
    void SetUp() override
    {
        plugin = std::make_unique<HostedPlugin> (*GetParam().format);
        ASSERT_TRUE (*plugin) << plugin->error;
    }

    /** Runs one block, as the host does, then gives the wrapper time to announce the expected
        latency (the VST3 wrapper does so through the host's message loop). */
    int latencyAfterBlock (int expected)
    {
        processSilence (**plugin, 1, kBlockSize);
        return latencyOnceAnnounced (expected);
    }

    int latencyOnceAnnounced (int expected)
    {
        runMessageLoopUntil ([&] { return (*plugin)->getLatencySamples() == expected; });
        return (*plugin)->getLatencySamples();
    }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_P (HostedPluginTest, IsANamedEffectWithoutMidiOrTailAndOneNamedProgram)
{
    const auto& view = GetParam();
    auto& p = **plugin;

    EXPECT_EQ (p.getName(), "NUVEL37");
    const auto description = p.getPluginDescription();
    EXPECT_EQ (description.name, "NUVEL37");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    // Hosts that browse VST3 plug-ins by category file it with the pitch processors. The LV2
    // class is checked where lv2info reads it, in the package suite.
    if (view.format == &vst3Format())
        EXPECT_EQ (description.category, "Fx|Pitch Shift");

    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());

    // A VST3 host derives the tail from the sample rate, so it can only ask once prepared.
    // JUCE's LV2 host answers 0 whatever the plug-in says: LV2 has no way to ask.
    prepareOffline (p, kSampleRate, kBlockSize);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    ASSERT_EQ (p.getNumPrograms(), view.programs);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    for (int i = 0; i < view.programs; ++i)
        if (findFactoryPreset (p.getProgramName (i).toStdString()) == nullptr)
            EXPECT_EQ (p.getProgramName (i), "Default") << "program " << i;
}

TEST_P (HostedPluginTest, ShowsElevenParametersWithTheirNamesDefaultsAndText)
{
    const auto& view = GetParam();
    auto& p = **plugin;
    const auto& parameters = p.getParameters();

    ASSERT_EQ (parameters.size(), view.hostOnlyParameters + 11);

    for (int i = 0; i < 11; ++i)
    {
        const auto& expected = expectedFor (view.parameterOrder[static_cast<size_t> (i)]);
        auto& parameter = *parameters[i];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (hostIdOf (parameter), view.format->hostParameterId (expected.id));
        EXPECT_EQ (parameter.getName (64), expected.name);
        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_EQ (parameter.getValue(), parameter.getDefaultValue());
        EXPECT_EQ (parameter.getCurrentValueAsText(), view.showsOwnText ? expected.text : expected.lv2Text);

        const float normalisedDefault = view.linearHostScale
                                            ? (expected.defaultValue - expected.min) / (expected.max - expected.min)
                                            : expected.normalisedDefault;
        EXPECT_NEAR (parameter.getDefaultValue(), normalisedDefault, 0.0005f);

        if (expected.isSwitch)
        {
            EXPECT_EQ (parameter.getText (0.0f, 64), "Off");
            EXPECT_EQ (parameter.getText (1.0f, 64), "On");
        }
        else
        {
            EXPECT_EQ (parameter.getText (0.0f, 64).getFloatValue(), expected.min);
            EXPECT_EQ (parameter.getText (1.0f, 64).getFloatValue(), expected.max);
        }
    }

    auto* hostBypass = p.getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    EXPECT_EQ (hostBypass == plugin->parameter ("bypass"), view.bypassIsOwnParameter);
    if (view.hostOnlyParameters > 0)
        EXPECT_EQ (hostBypass, parameters.getLast());
}

TEST_P (HostedPluginTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto& view = GetParam();
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* label;
        Set in, out;
        bool accepted;
    };
    const Case cases[] {
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to mono", Set::mono(), Set::mono(), view.acceptsMono },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "no input to stereo", Set::disabled(), Set::stereo(), view.acceptsSwitchedOffInput },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((*plugin)->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted) << c.label;

    // Asking must not change what the host plays through.
    EXPECT_EQ ((*plugin)->getBusesLayout(), layoutOf (Set::stereo(), Set::stereo()));
}

TEST_P (HostedPluginTest, ReportsOneFrameOfLatencyAndTwoInHiRes)
{
    prepareOffline (**plugin, kSampleRate, kBlockSize);
    const int afterPrepare = GetParam().latencyArrivesWithFirstBlock ? latencyAfterBlock (1024) : latencyOnceAnnounced (1024);
    EXPECT_EQ (afterPrepare, 1024);

    auto* highRes = plugin->parameter ("highRes");
    ASSERT_NE (highRes, nullptr);

    setFromText (*highRes, "On");
    EXPECT_EQ (latencyAfterBlock (2048), 2048);

    setFromText (*highRes, "Off");
    EXPECT_EQ (latencyAfterBlock (1024), 1024);
}

TEST_P (HostedPluginTest, StateSavedByOneInstanceRestoresIntoAnother)
{
    const auto& view = GetParam();
    HostedPlugin second (*view.format);
    ASSERT_TRUE (second) << second.error;

    prepareOffline (**plugin, kSampleRate, kBlockSize);
    prepareOffline (*second, kSampleRate, kBlockSize);

    const std::pair<const char*, const char*> changes[] {
        { "lowFreq", "250" }, { "highFreq2", "9000" }, { "shiftSemitones", "1.5" },
        { "outputGain", "-3" }, { "highRes", "On" }, { "band2On", "Off" },
    };
    for (const auto& [id, text] : changes)
    {
        auto* parameter = plugin->parameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        setFromText (*parameter, text);
    }

    // An LV2 plug-in hears of parameter changes, and tells the host of restored values, only
    // while it runs; hosts keep their plug-ins running, so every instance processes a block.
    processSilence (**plugin, 1, kBlockSize);
    juce::MemoryBlock saved;
    (*plugin)->getStateInformation (saved);

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    processSilence (*second, 1, kBlockSize);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* original = plugin->parameter (expected.id);
        auto* restored = second.parameter (expected.id);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getValue(), original->getValue());
        EXPECT_EQ (restored->getCurrentValueAsText(), original->getCurrentValueAsText());
    }
    for (const auto& change : changes)
        EXPECT_NE (second.parameter (change.first)->getValue(), second.parameter (change.first)->getDefaultValue()) << change.first;

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

// Steinberg's validator scans the component's program lists and fails any program without a name.
TEST (Vst3ProgramList, HoldsTheOneProgramByName)
{
    HostedPlugin plugin (vst3Format());
    ASSERT_TRUE (plugin) << plugin.error;

    struct UnitInfoReader : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            if (auto* component = client.getIComponentPtr())
                component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo));
        }
        Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    } reader;
    plugin->getExtensions (reader);
    ASSERT_NE (reader.unitInfo, nullptr);

    ASSERT_EQ (reader.unitInfo->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (reader.unitInfo->getProgramListInfo (0, list), Steinberg::kResultOk);
    ASSERT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (reader.unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name))), "Default");
    reader.unitInfo->release();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPluginTest, testing::Values (makeVst3View(), makeLv2View()),
                          [] (const testing::TestParamInfo<HostView>& info) { return std::string (info.param.format->name); });
} // namespace
