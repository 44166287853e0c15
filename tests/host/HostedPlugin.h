// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <ostream>

/** A plug-in format through which the suite loads the build's bundle. */
struct PluginFormat
{
    const char* name;
    std::unique_ptr<juce::AudioPluginFormat> (*makeFormat)();

    /** Bundle path (VST3) or plug-in URI (LV2). */
    juce::String (*pluginIdentifier)();

    /** The name under which the host keeps a parameter's automation and stored values. */
    juce::String (*hostParameterId) (const juce::String& id);
};

const PluginFormat& vst3Format();
const PluginFormat& lv2Format();

void PrintTo (const PluginFormat* format, std::ostream* os);

/** The plug-in loaded from the build's bundle the way a host loads it. The format object lives
    as long as the instance. */
class HostedPlugin
{
public:
    /** On failure the plug-in is null and error says why. */
    explicit HostedPlugin (const PluginFormat& format);
    ~HostedPlugin();

    juce::AudioPluginInstance* operator->() const { return instance.get(); }
    juce::AudioPluginInstance& operator*() const { return *instance; }
    explicit operator bool() const { return instance != nullptr; }

    /** The parameter the host knows under our identifier, or null. */
    juce::AudioProcessorParameter* parameter (const juce::String& id) const;

    const PluginFormat& format;
    juce::String error;

private:
    std::unique_ptr<juce::AudioPluginFormat> formatObject;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** Offline mode keeps the plug-in's stall detection (more than 200 ms between two blocks) out of
    the results on a busy machine. */
void prepareOffline (juce::AudioPluginInstance& plugin, double sampleRate, int maxBlockSize);

/** Runs blocks of silence through the plug-in, as a host does while the transport is stopped. */
void processSilence (juce::AudioPluginInstance& plugin, int numBlocks, int blockSize);

/** Wrappers deliver some changes (latency, for one) through the host's message loop: runs it
    until condition holds or a generous deadline passes. Returns the condition's last result. */
bool runMessageLoopUntil (const std::function<bool()>& condition);

/** Sets a hosted parameter from the text a user types into the host's field. */
void setFromText (juce::AudioProcessorParameter& parameter, const juce::String& text);
