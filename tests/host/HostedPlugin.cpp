// SPDX-License-Identifier: GPL-3.0-or-later

#include "HostedPlugin.h"

namespace
{
constexpr int kSettleMillis = 250;

juce::String vst3ParameterId (const juce::String& id)
{
    // Derived from the string identifier, so that automation in stored projects survives any
    // change of parameter order. The top bit is cleared for hosts that reject negative ids.
    return juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);
}

juce::String lv2ParameterId (const juce::String& id)
{
    // JUCE's LV2 host names a control port's parameter by the port's symbol.
    return "sym:" + id;
}

std::unique_ptr<juce::AudioPluginFormat> makeVst3()
{
    return std::make_unique<juce::VST3PluginFormat>();
}

std::unique_ptr<juce::AudioPluginFormat> makeLv2()
{
    auto lv2 = std::make_unique<juce::LV2PluginFormat>();
    // Only the build's bundle folder is added to the default places; the suite runs with a home of
    // its own so that no copy installed under ~/.lv2 can stand in for the build.
    const auto buildFolder = juce::File (NUVEL37_LV2_BUNDLE).getParentDirectory();
    lv2->searchPathsForPlugins (juce::FileSearchPath (buildFolder.getFullPathName()), false);
    return lv2;
}

std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);
    if (found.size() != 1)
        return nullptr;
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}
} // namespace

const PluginFormat& vst3Format()
{
    static const PluginFormat format { "VST3", makeVst3, [] { return juce::String (NUVEL37_VST3_BUNDLE); }, vst3ParameterId };
    return format;
}

const PluginFormat& lv2Format()
{
    static const PluginFormat format { "LV2", makeLv2, [] { return juce::String (NUVEL37_LV2_URI); }, lv2ParameterId };
    return format;
}

void PrintTo (const PluginFormat* format, std::ostream* os) { *os << format->name; }

HostedPlugin::HostedPlugin (const PluginFormat& formatIn)
    : format (formatIn), formatObject (formatIn.makeFormat())
{
    const auto identifier = format.pluginIdentifier();
    if (const auto description = describe (*formatObject, identifier))
        instance = formatObject->createInstanceFromDescription (*description, 44100.0, 512, error);
    else
        error = "expected exactly one plug-in at " + identifier;
}

HostedPlugin::~HostedPlugin()
{
    // Without an open editor, JUCE's VST3 client announces a new latency from a message thread of
    // its own, and JUCE's VST3 host delivers the announcement later through its message loop to
    // the instance, even one that no longer exists. Let pending announcements arrive first.
    if (instance != nullptr)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMillis);

    instance.reset();
    formatObject.reset();
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& id) const
{
    const auto hostId = format.hostParameterId (id);
    for (auto* candidate : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (candidate))
            if (hosted->getParameterID() == hostId)
                return candidate;
    return nullptr;
}

void prepareOffline (juce::AudioPluginInstance& plugin, double sampleRate, int maxBlockSize)
{
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, maxBlockSize);
}

void processSilence (juce::AudioPluginInstance& plugin, int numBlocks, int blockSize)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < numBlocks; ++i)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    constexpr int kSliceMillis = 10;
    constexpr int kDeadlineMillis = 20000;

    for (int waited = 0; waited < kDeadlineMillis; waited += kSliceMillis)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kSliceMillis);
    }
    return condition();
}

void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}
