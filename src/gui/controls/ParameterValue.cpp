// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/controls/ParameterValue.h"

#include <cmath>

// The fallback is the default value converted to the parameter's plain range, or 0 when no
// parameter was found.
ParameterValue::ParameterValue (juce::AudioProcessorValueTreeState& state, const char* parameterId)
    : identifier (parameterId),
      param (state.getParameter (parameterId)),
      raw (state.getRawParameterValue (parameterId)),
      fallback (param != nullptr ? param->convertFrom0to1 (param->getDefaultValue()) : 0.0f)
{
    jassert (param != nullptr && raw != nullptr);
}

float ParameterValue::get() const noexcept
{
    // A relaxed load is enough, because only this one value is read.
    const float value = raw->load (std::memory_order_relaxed);
    return std::isfinite (value) ? value : fallback;
}
