// SPDX-License-Identifier: GPL-3.0-or-later

#include "formats/lv2/Lv2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
/** Instances alive in this library. Touched only by instantiate, cleanup and UI instantiation,
    never by the audio thread. */
struct LiveInstances
{
    std::mutex mutex;
    std::vector<const void*> handles;
};

LiveInstances& liveInstances()
{
    static LiveInstances instances;
    return instances;
}

bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

std::unique_ptr<NUVEL37AudioProcessor> createLv2Processor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
    return std::make_unique<NUVEL37AudioProcessor>();
}
} // namespace

Lv2PluginInstance::Lv2PluginInstance (double sampleRate, int maximumBlockSize, const LV2_URID_Map* urids)
    : uridMap (urids), processor (createLv2Processor())
{
    for (size_t i = 0; i < ports.size(); ++i)
    {
        auto& port = ports[i];
        port.parameter = processor->apvts.getParameter (Lv2::kParameterPorts[i].id);
        port.engineValue = processor->apvts.getRawParameterValue (Lv2::kParameterPorts[i].id);
        jassert (port.parameter != nullptr && port.engineValue != nullptr);
    }

    // Stereo in and out is the only layout the ports describe.
    processor->setPlayConfigDetails (Lv2::kNumAudioChannels, Lv2::kNumAudioChannels, sampleRate, maximumBlockSize);
    processor->prepareToPlay (sampleRate, maximumBlockSize);

    const std::lock_guard<std::mutex> lock (liveInstances().mutex);
    liveInstances().handles.push_back (this);
}

Lv2PluginInstance::~Lv2PluginInstance()
{
    const std::lock_guard<std::mutex> lock (liveInstances().mutex);
    auto& handles = liveInstances().handles;
    handles.erase (std::remove (handles.begin(), handles.end(), this), handles.end());
}

bool Lv2PluginInstance::isLiveInstance (const void* handle)
{
    const std::lock_guard<std::mutex> lock (liveInstances().mutex);
    const auto& handles = liveInstances().handles;
    return std::find (handles.begin(), handles.end(), handle) != handles.end();
}

void Lv2PluginInstance::connectPort (uint32_t port, void* data) noexcept
{
    if (port < Lv2::kAudioIn + Lv2::kNumAudioChannels)
        inputs[port - Lv2::kAudioIn] = static_cast<const float*> (data);
    else if (port < Lv2::kAudioOut + Lv2::kNumAudioChannels)
        outputs[port - Lv2::kAudioOut] = static_cast<float*> (data);
    else if (const auto parameter = Lv2::parameterOfPort (port))
        ports[*parameter].buffer = static_cast<const float*> (data);
    else if (port == Lv2::kEnabledPort)
        enabled = static_cast<const float*> (data);
    else if (port == Lv2::kLatencyPort)
        latency = static_cast<float*> (data);
    else if (port == Lv2::kFreeWheelingPort)
        freeWheeling = static_cast<const float*> (data);
}

void Lv2PluginInstance::activate()
{
    processor->reset();
}

void Lv2PluginInstance::run (uint32_t numSamples) noexcept
{
    readParameterPorts();
    followFreeWheeling();

    if (! audioPortsConnected())
        return;

    // The engine works in place on the output buffers; the host may have given the same buffers
    // for input and output.
    for (size_t c = 0; c < Lv2::kNumAudioChannels; ++c)
        if (outputs[c] != inputs[c])
            std::memmove (outputs[c], inputs[c], numSamples * sizeof (float));

    juce::AudioBuffer<float> block (outputs.data(), static_cast<int> (outputs.size()), static_cast<int> (numSamples));
    if (hostDisabled())
        processor->processBlockBypassed (block, noMidi);
    else
        processor->processBlock (block, noMidi);

    if (latency != nullptr)
        *latency = static_cast<float> (processor->getLatencySamples());
}

bool Lv2PluginInstance::audioPortsConnected() const noexcept
{
    const auto connected = [] (const auto* buffer) { return buffer != nullptr; };
    return std::all_of (inputs.begin(), inputs.end(), connected) && std::all_of (outputs.begin(), outputs.end(), connected);
}

bool Lv2PluginInstance::hostDisabled() const noexcept
{
    return enabled != nullptr && ! isSwitchOn (*enabled);
}

void Lv2PluginInstance::followFreeWheeling() noexcept
{
    const bool offline = freeWheeling != nullptr && isSwitchOn (*freeWheeling);
    if (offline != processor->isNonRealtime())
        processor->setNonRealtime (offline);
}

void Lv2PluginInstance::readParameterPorts() noexcept
{
    for (auto& port : ports)
    {
        if (port.buffer == nullptr)
            continue;

        // A port's first value always counts: the host's port, not the processor's default, is
        // what the host shows. Comparing bits lets a NaN count once rather than in every block.
        const float value = *port.buffer;
        if (port.seen.load (std::memory_order_relaxed) && sameBits (value, port.lastSeen.load (std::memory_order_relaxed)))
            continue;

        port.lastSeen.store (value, std::memory_order_relaxed);
        port.seen.store (true, std::memory_order_release);
        applyPortValue (port, value);
    }
}

void Lv2PluginInstance::applyPortValue (ParameterPort& port, float plain) noexcept
{
    auto& parameter = *port.parameter;

    // A value that is not a number stands for the default, as in stored states; the range limits
    // and snaps the rest, as it does for every other writer.
    const float normalised = std::isfinite (plain) ? parameter.convertTo0to1 (plain) : parameter.getDefaultValue();
    parameter.setValue (normalised);

    // What the parameter tree's own listener would store once notified; the engine reads it now.
    port.engineValue->store (parameter.convertFrom0to1 (parameter.getValue()));
    port.changedByHost.store (true, std::memory_order_release);
}

void Lv2PluginInstance::takePortValuesAsSeen() noexcept
{
    for (auto& port : ports)
    {
        if (port.buffer == nullptr)
            continue;
        port.lastSeen.store (*port.buffer, std::memory_order_relaxed);
        port.seen.store (true, std::memory_order_release);
    }
}

bool Lv2PluginInstance::portAgreesWithParameter (size_t hostIndex) const noexcept
{
    const auto& port = ports[hostIndex];
    const auto& parameter = *port.parameter;
    return port.seen.load (std::memory_order_acquire)
           && parameter.convertFrom0to1 (parameter.getValue()) == port.lastSeen.load (std::memory_order_relaxed);
}

bool Lv2PluginInstance::portLastHeld (size_t hostIndex, float value) const noexcept
{
    const auto& port = ports[hostIndex];
    return port.seen.load (std::memory_order_acquire) && sameBits (value, port.lastSeen.load (std::memory_order_relaxed));
}

uint32_t Lv2PluginInstance::publishHostChanges()
{
    uint32_t published = 0;
    for (size_t i = 0; i < ports.size(); ++i)
    {
        auto& port = ports[i];
        if (! port.changedByHost.exchange (false, std::memory_order_acq_rel))
            continue;

        auto& parameter = *port.parameter;
        // The tree's copy first, so that a state saved right after holds the value; then the
        // editor's controls and every other listener.
        processor->apvts.getParameterAsValue (Lv2::kParameterPorts[i].id) = port.engineValue->load();
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
        published |= 1u << i;
    }
    return published;
}
