// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The LV2 plug-in's ports, shared by the plug-in, its UI and the tool that writes the bundle's
// Turtle, so that the indices a host reads from the bundle are the ones the code connects.
//
//   0, 1     audio in, left and right
//   2, 3     audio out, left and right
//   4 … 14   one input control port per parameter, in the host order of ParamIds::hostOrder,
//            named by the parameter's identifier
//   15       "enabled": the host's own on/off switch (lv2:enabled), apart from our Bypass
//   16       "latency": output, the processing latency in samples (lv2:latency)
//   17       "freeWheeling": on while the host renders faster or slower than real time
//            (lv2:freeWheeling), so that a slow block is not taken for a stopped transport

#include "core/Parameters.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Lv2
{
inline constexpr const char* kPluginUri = JucePlugin_LV2URI;
inline constexpr const char* kUiUri = JucePlugin_LV2URI "#ui";

/** Key of the state block in the host's store: the key JUCE's client used, so that sessions saved
    with earlier versions still restore. The value is the block in JUCE's base-64 text form. */
inline constexpr const char* kStateKey = JucePlugin_LV2URI ":StateString";

inline constexpr const char* kBinaryName = "libNUVEL37.so";

inline constexpr uint32_t kNumAudioChannels = 2;
inline constexpr uint32_t kAudioIn = 0;  // + channel
inline constexpr uint32_t kAudioOut = 2; // + channel
inline constexpr uint32_t kFirstParameterPort = 4;
inline constexpr uint32_t kNumParameterPorts = static_cast<uint32_t> (ParamIds::hostOrder.size());
inline constexpr uint32_t kEnabledPort = kFirstParameterPort + kNumParameterPorts;
inline constexpr uint32_t kLatencyPort = kEnabledPort + 1;
inline constexpr uint32_t kFreeWheelingPort = kLatencyPort + 1;
inline constexpr uint32_t kNumPorts = kFreeWheelingPort + 1;

/** How a parameter's port is presented to hosts; name, range and default come from the parameter. */
enum class PortUnit
{
    hertz,
    semitones,
    decibels,
    toggle
};

struct ParameterPort
{
    const char* id;
    PortUnit unit;
};

inline constexpr std::array<ParameterPort, kNumParameterPorts> kParameterPorts { {
    { ParamIds::lowFreq, PortUnit::hertz },
    { ParamIds::highFreq, PortUnit::hertz },
    { ParamIds::shiftSemitones, PortUnit::semitones },
    { ParamIds::lowFreq2, PortUnit::hertz },
    { ParamIds::highFreq2, PortUnit::hertz },
    { ParamIds::shiftSemitones2, PortUnit::semitones },
    { ParamIds::outputGain, PortUnit::decibels },
    { ParamIds::bypass, PortUnit::toggle },
    { ParamIds::highRes, PortUnit::toggle },
    { ParamIds::band1On, PortUnit::toggle },
    { ParamIds::band2On, PortUnit::toggle },
} };

/** The parameter (host-order index) that a port stands for, if any. */
inline std::optional<size_t> parameterOfPort (uint32_t port) noexcept
{
    if (port < kFirstParameterPort || port >= kEnabledPort)
        return std::nullopt;
    return static_cast<size_t> (port - kFirstParameterPort);
}

constexpr uint32_t portOfParameter (size_t parameter) noexcept
{
    return kFirstParameterPort + static_cast<uint32_t> (parameter);
}

constexpr bool idsFollowHostOrder()
{
    for (size_t i = 0; i < kParameterPorts.size(); ++i)
    {
        const char* a = kParameterPorts[i].id;
        const char* b = ParamIds::hostOrder[i];
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        if (*a != *b)
            return false;
    }
    return true;
}
static_assert (idsFollowHostOrder(), "the parameter ports follow the host order");
} // namespace Lv2
