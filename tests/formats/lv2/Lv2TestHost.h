// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A small LV2 host in process: the plug-in through its exported descriptor, every port connected,
// run block by block as a host runs it.

#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

/** URIs to URIDs, for the plug-in's map feature: one for the process, as a host has one, so that
    a state saved by one instance means the same to another. */
class TestUridMap
{
public:
    // A linear search. URIDs start at 1, so 0 is never handed out, and a URI already seen gets the
    // same URID again.
    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID> (i + 1);
        uris.emplace_back (uri);
        return static_cast<LV2_URID> (uris.size());
    }

    // A C callback for the plug-in that casts the handle back to this map.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<TestUridMap*> (h)->map (uri); } };

private:
    std::vector<std::string> uris;
};

/** What a host keeps of a saved state: the values by key. */
struct StoredProperties
{
    // Values and types are two maps with the same keys. restoreState looks up the type with at(),
    // so each stored value needs a type.
    std::map<uint32_t, std::vector<char>> values;
    std::map<uint32_t, uint32_t> types;
};

class TestPlugin
{
public:
    // Every audio buffer holds kBlock samples, so run must not be given more than that.
    static constexpr int kBlock = 256;

    explicit TestPlugin (double sampleRate = 48000.0)
    {
        // The feature list ends with a null pointer, as LV2 requires.
        features = { &mapFeature, nullptr };
        handle = descriptor->instantiate (descriptor, sampleRate, "", features.data());
        for (auto& channel : audio)
            channel.assign (kBlock, 0.0f);

        for (uint32_t c = 0; c < Lv2::kNumAudioChannels; ++c)
        {
            descriptor->connect_port (handle, Lv2::kAudioIn + c, audio[c].data());
            descriptor->connect_port (handle, Lv2::kAudioOut + c, audio[Lv2::kNumAudioChannels + c].data());
        }
        for (size_t i = 0; i < Lv2::kNumParameterPorts; ++i)
        {
            auto& parameter = instance().parameter (i);
            // Each control port starts at its parameter's default, converted to plain units.
            controls[i] = parameter.convertFrom0to1 (parameter.getDefaultValue());
            descriptor->connect_port (handle, Lv2::portOfParameter (i), &controls[i]);
        }
        descriptor->connect_port (handle, Lv2::kEnabledPort, &enabled);
        // Latency starts at -1, so a test can tell whether the plug-in has written it.
        descriptor->connect_port (handle, Lv2::kLatencyPort, &latency);
        descriptor->connect_port (handle, Lv2::kFreeWheelingPort, &freeWheeling);
        // Activation comes after every port is connected, so the first run finds all buffers in
        // place.
        descriptor->activate (handle);
    }

    ~TestPlugin()
    {
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
    }

    // Copying is deleted because the ports point at this object's members and the handle is
    // released in the destructor.
    TestPlugin (const TestPlugin&) = delete;
    TestPlugin& operator= (const TestPlugin&) = delete;

    /** The value the host holds in a parameter's port. */
    float& port (const char* id) { return controls[indexOf (id)]; }

    void run (int samples = kBlock) { descriptor->run (handle, static_cast<uint32_t> (samples)); }

    // The LV2 handle is cast directly to the plug-in's instance type.
    Lv2PluginInstance& instance() { return *static_cast<Lv2PluginInstance*> (handle); }
    NUVEL37AudioProcessor& processor() { return instance().getProcessor(); }
    float engineValue (const char* id) { return processor().apvts.getRawParameterValue (id)->load(); }

    StoredProperties saveState()
    {
        StoredProperties stored;
        const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
            auto& properties = *static_cast<StoredProperties*> (h);
            const auto* bytes = static_cast<const char*> (value);
            properties.values[key].assign (bytes, bytes + size);
            properties.types[key] = type;
            return LV2_STATE_SUCCESS;
        };
        // The store callback copies each value's bytes and type and ignores its flags.
        EXPECT_EQ (stateInterface().save (handle, store, &stored, LV2_STATE_IS_POD, features.data()), LV2_STATE_SUCCESS);
        return stored;
    }

    LV2_State_Status restoreState (const StoredProperties& stored)
    {
        const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            const auto& properties = *static_cast<const StoredProperties*> (h);
            const auto it = properties.values.find (key);
            // A missing key yields nullptr and leaves size, type and flags unwritten.
            if (it == properties.values.end())
                return nullptr;
            *size = it->second.size();
            *type = properties.types.at (key);
            *flags = LV2_STATE_IS_POD;
            return it->second.data();
        };
        // The const_cast is needed only because the state handle is a non-const pointer; retrieve
        // reads the properties through a const pointer.
        return stateInterface().restore (handle, retrieve, const_cast<StoredProperties*> (&stored), 0, features.data());
    }

    static size_t indexOf (const char* id)
    {
        for (size_t i = 0; i < Lv2::kParameterPorts.size(); ++i)
            if (std::string (Lv2::kParameterPorts[i].id) == id)
                return i;
        // An unknown id records a test failure and falls back to index 0, so the test carries on.
        ADD_FAILURE() << "no port for " << id;
        return 0;
    }

    // One map is shared by every TestPlugin in the process, so keys saved by one instance mean the
    // same to another.
    static inline TestUridMap urids;
    // Index 0 takes the first descriptor the library exports.
    const LV2_Descriptor* descriptor = lv2_descriptor (0);
    LV2_Handle handle = nullptr;
    std::array<std::vector<float>, 2 * Lv2::kNumAudioChannels> audio;
    std::array<float, Lv2::kNumParameterPorts> controls {};
    float enabled = 1.0f, latency = -1.0f, freeWheeling = 0.0f;

private:
    const LV2_State_Interface& stateInterface()
    {
        return *static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    // Points at the shared map's feature, so every instance maps URIs the same way.
    LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    std::array<const LV2_Feature*, 2> features {};
};
