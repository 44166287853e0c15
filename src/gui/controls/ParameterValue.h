// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Parameters.h"

#include <atomic>

/**
    A parameter as the editor reads it: its atomic plain value, found once by identifier. A value
    that is not a finite number reads as the parameter's default; host automation can deliver NaN,
    which the parameter's range lets through, and nothing on screen may be computed from it.
*/
class ParameterValue
{
public:
    ParameterValue (juce::AudioProcessorValueTreeState& state, const char* parameterId);

    float get() const noexcept;
    bool isOn() const noexcept { return isSwitchOn (get()); }

    const char* id() const noexcept { return identifier; }
    juce::RangedAudioParameter& parameter() const noexcept { return *param; }

private:
    const char* identifier;
    juce::RangedAudioParameter* param;
    std::atomic<float>* raw;
    float fallback;
};
