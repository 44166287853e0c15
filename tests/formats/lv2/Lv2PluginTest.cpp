// SPDX-License-Identifier: GPL-3.0-or-later

// The LV2 plug-in driven through its exported entry point: ports to parameters, latency, state.

#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Counts parameter notifications, whichever thread sends them. */
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    // The count is a plain int, so it is read only after the notifying calls have returned on the
    // test's thread.
    void parameterValueChanged (int, float) override { ++count; }
    void parameterGestureChanged (int, bool) override {}
    int count = 0;
};

// Returns an empty string when no block is stored under the state key. Otherwise the stored bytes
// are read as a C string and decoded from base64.
std::string decodedStateBlock (const StoredProperties& stored, TestUridMap& urids)
{
    const auto it = stored.values.find (urids.map (Lv2::kStateKey));
    if (it == stored.values.end())
        return {};
    juce::MemoryBlock block;
    // An EXPECT rather than an ASSERT, because an ASSERT cannot return from a function that
    // returns a string.
    EXPECT_TRUE (block.fromBase64Encoding (juce::String (it->second.data())));
    return { static_cast<const char*> (block.getData()), block.getSize() };
}
} // namespace

TEST (Lv2Plugin, PortValuesReachTheEngineInTheSameBlockLimitedLikeEveryValue)
{
    struct Case
    {
        const char* id;
        float port;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN becomes the parameter's default and infinity becomes the top of its range. 0.3 on a
    // switch reads as off, and 7 on shiftSemitones2 is limited to 2.
    const Case cases[] = {
        { ParamIds::lowFreq, 250.4f, 250.0f },       // snapped to the 1 Hz step
        { ParamIds::highFreq, 1.0f, 20.0f },         // limited to the range
        { ParamIds::shiftSemitones, 1.5f, 1.5f },
        { ParamIds::shiftSemitones2, 7.0f, 2.0f },
        { ParamIds::outputGain, nan, 0.0f },         // not a number: the default
        { ParamIds::lowFreq2, std::numeric_limits<float>::infinity(), 3000.0f },
        { ParamIds::highRes, 1.0f, 1.0f },
        { ParamIds::band1On, 0.3f, 0.0f },
        { ParamIds::bypass, 0.0f, 0.0f },
    };

    TestPlugin plugin;
    // All ports are set before one run, so every value must be taken within that single block.
    for (const auto& c : cases)
        plugin.port (c.id) = c.port;
    plugin.run();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (plugin.engineValue (c.id), c.expected);
        auto& parameter = *plugin.processor().apvts.getParameter (c.id);
        // Checks the parameter object's value in plain units as well as the engine's raw value, so
        // both sides are expected to agree.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), c.expected);
    }
}

TEST (Lv2Plugin, HostChangesAreToldToListenersOnlyWhenPublished)
{
    TestPlugin plugin;
    plugin.run();
    // This call clears the changes pending from the first block, so later counts see only the
    // change made below.
    plugin.instance().publishHostChanges(); // the first block takes every port's value

    NotificationCounter counter;
    auto& shift = *plugin.processor().apvts.getParameter (ParamIds::shiftSemitones);
    shift.addListener (&counter);

    plugin.port (ParamIds::shiftSemitones) = -1.25f;
    plugin.run();
    plugin.run();
    // Two runs with a changed port bring no notification, so listeners hear only through
    // publishHostChanges.
    EXPECT_EQ (counter.count, 0) << "the audio thread notified";

    const auto published = plugin.instance().publishHostChanges();
    // The result is a bit mask with one bit per parameter port index.
    EXPECT_EQ (published, 1u << TestPlugin::indexOf (ParamIds::shiftSemitones));
    EXPECT_EQ (counter.count, 1);
    // A second publish with nothing new returns 0.
    EXPECT_EQ (plugin.instance().publishHostChanges(), 0u);
    // The counter is destroyed before the plug-in, so it is removed here to keep the parameter
    // from holding its address.
    shift.removeListener (&counter);
}

TEST (Lv2Plugin, AStateSavedAfterPortChangesHoldsThemAndRestoresByteForByte)
{
    TestPlugin source;
    source.port (ParamIds::lowFreq) = 200.0f;
    source.port (ParamIds::highFreq) = 4000.0f;
    source.port (ParamIds::shiftSemitones) = 2.0f;
    source.run();

    // No publishing in between: saving must publish first.
    const auto saved = source.saveState();
    const auto document = decodedStateBlock (saved, source.urids);
    EXPECT_NE (document.find ("<PARAM id=\"lowFreq\" value=\"200.0\"/>"), std::string::npos) << document;
    EXPECT_NE (document.find ("<PARAM id=\"shiftSemitones\" value=\"2.0\"/>"), std::string::npos) << document;

    juce::MemoryBlock direct;
    source.processor().getStateInformation (direct);
    // The stored block must equal the processor's own state bytes exactly.
    EXPECT_EQ (document, std::string (static_cast<const char*> (direct.getData()), direct.getSize()));

    TestPlugin restored;
    // The restore must then override this port value with the saved one where they differ.
    restored.port (ParamIds::lowFreq) = 200.0f; // a host sets the ports it saved, then restores
    restored.run();
    ASSERT_EQ (restored.restoreState (saved), LV2_STATE_SUCCESS);
    EXPECT_EQ (restored.engineValue (ParamIds::highFreq), 4000.0f);
    EXPECT_EQ (restored.engineValue (ParamIds::shiftSemitones), 2.0f);
    EXPECT_EQ (decodedStateBlock (restored.saveState(), restored.urids), document);
}

TEST (Lv2Plugin, RestoringWithoutAStoredBlockKeepsEveryValue)
{
    TestPlugin plugin;
    plugin.port (ParamIds::shiftSemitones) = 1.0f;
    plugin.run();

    StoredProperties presetWithPortsOnly;
    EXPECT_EQ (plugin.restoreState (presetWithPortsOnly), LV2_STATE_SUCCESS);
    EXPECT_EQ (plugin.engineValue (ParamIds::shiftSemitones), 1.0f);

    StoredProperties wrongType;
    // The value carries a null terminator so it can still be read as a string. Its type is atom
    // Chunk, and restore is expected to reject it with LV2_STATE_ERR_BAD_TYPE, leaving every value
    // unchanged.
    wrongType.values[plugin.urids.map (Lv2::kStateKey)] = { 'x', '\0' };
    wrongType.types[plugin.urids.map (Lv2::kStateKey)] = plugin.urids.map ("http://lv2plug.in/ns/ext/atom#Chunk");
    EXPECT_EQ (plugin.restoreState (wrongType), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ (plugin.engineValue (ParamIds::shiftSemitones), 1.0f);
}

TEST (Lv2Plugin, LatencyPortFollowsTheFrameThatRuns)
{
    TestPlugin plugin;
    plugin.run();
    // The latency port is written during run, so it is checked after each block: 1024 in normal
    // mode and 2048 in Hi-Res.
    EXPECT_EQ (plugin.latency, 1024.0f);

    plugin.port (ParamIds::highRes) = 1.0f;
    plugin.run();
    EXPECT_EQ (plugin.latency, 2048.0f);

    plugin.port (ParamIds::highRes) = 0.0f;
    plugin.run();
    EXPECT_EQ (plugin.latency, 1024.0f);
}

TEST (Lv2Plugin, FreeWheelingMakesTheProcessorOffline)
{
    TestPlugin plugin;
    plugin.run();
    EXPECT_FALSE (plugin.processor().isNonRealtime());
    plugin.freeWheeling = 1.0f;
    plugin.run();
    EXPECT_TRUE (plugin.processor().isNonRealtime());
    plugin.freeWheeling = 0.0f;
    plugin.run();
    EXPECT_FALSE (plugin.processor().isNonRealtime());
}

TEST (Lv2Plugin, InputAndOutputMayShareTheirBuffers)
{
    // The same signal through separate and through shared buffers gives the same output.
    TestPlugin separate, shared;
    for (auto* plugin : { &separate, &shared })
        plugin->port (ParamIds::shiftSemitones) = 2.0f;
    for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
    {
        // The shared plug-in writes its output into its input buffers. Its own output buffers go
        // unused and are cleared.
        shared.descriptor->connect_port (shared.handle, Lv2::kAudioOut + c, shared.audio[c].data());
        shared.audio[Lv2::kNumAudioChannels + c].clear();
    }

    for (int block = 0; block < 12; ++block)
    {
        // The inputs are refilled for every block, because the shared plug-in overwrote its input
        // buffers. Each channel's sine runs at c + 1 times the base rate.
        for (auto* plugin : { &separate, &shared })
            for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
                for (int i = 0; i < TestPlugin::kBlock; ++i)
                    plugin->audio[c][static_cast<size_t> (i)] = std::sin (0.01f * static_cast<float> (block * TestPlugin::kBlock + i) * static_cast<float> (c + 1));
        separate.run();
        shared.run();
        // The separate plug-in's output buffers are compared with the shared plug-in's input
        // buffers, which now hold its output.
        for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
            ASSERT_EQ (separate.audio[Lv2::kNumAudioChannels + c], shared.audio[c]) << "block " << block;
    }
}
