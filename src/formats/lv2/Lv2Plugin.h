// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One instance of the LV2 plug-in: the processor, the host's port buffers, and the hand-over of
// port values to the parameters.
//
// Ports are the truth in LV2: the host owns every input control port and the plug-in only reads
// them. run() reads them once per block and hands each changed value to its parameter without
// allocating, locking or notifying: the parameter's value and the engine's atomic copy of it are
// stored, and the parameter is marked. Whoever runs off the audio thread (the UI's idle callback,
// a state save) later publishes the marked parameters to their listeners and the parameter tree
// with publishHostChanges().

#include "core/PluginProcessor.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class Lv2PluginInstance
{
public:
    /** The URID map is the host's, or null when it offers none (the state then cannot be kept). */
    Lv2PluginInstance (double sampleRate, int maximumBlockSize, const LV2_URID_Map* uridMap);
    ~Lv2PluginInstance();

    void connectPort (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    /** Tells the parameters' listeners and the parameter tree of values that came in through the
        ports since the last call. Never on the audio thread. Returns, as bits by host order,
        which parameters it published. */
    uint32_t publishHostChanges();

    /** After a state restore the stored values stand, not the ports as they are: only later
        changes of a port reach its parameter. Not concurrently with run(). */
    void takePortValuesAsSeen() noexcept;

    /** Whether the port's last value seen by run() is the parameter's value: false for a port
        never read, or one whose parameter has changed since (by the editor or a restore). */
    bool portAgreesWithParameter (size_t hostIndex) const noexcept;

    /** Whether the value is the one run() last read from the port. */
    bool portLastHeld (size_t hostIndex, float value) const noexcept;

    NUVEL37AudioProcessor& getProcessor() noexcept { return *processor; }
    const LV2_URID_Map* getUridMap() const noexcept { return uridMap; }
    juce::RangedAudioParameter& parameter (size_t hostIndex) const noexcept { return *ports[hostIndex].parameter; }

    /** Whether the handle is a live instance of this library: a UI given another copy's instance
        (two installed copies of the bundle are two libraries) must not use it. */
    static bool isLiveInstance (const void* handle);

private:
    struct ParameterPort
    {
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* engineValue = nullptr;
        const float* buffer = nullptr;
        std::atomic<float> lastSeen { 0.0f };
        std::atomic<bool> seen { false };
        std::atomic<bool> changedByHost { false };
    };

    void readParameterPorts() noexcept;
    void applyPortValue (ParameterPort& port, float plain) noexcept;
    bool audioPortsConnected() const noexcept;
    bool hostDisabled() const noexcept;
    void followFreeWheeling() noexcept;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const LV2_URID_Map* uridMap;
    std::unique_ptr<NUVEL37AudioProcessor> processor;
    std::array<ParameterPort, Lv2::kNumParameterPorts> ports;
    std::array<const float*, Lv2::kNumAudioChannels> inputs {};
    std::array<float*, Lv2::kNumAudioChannels> outputs {};
    const float* enabled = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    juce::MidiBuffer noMidi;
};
