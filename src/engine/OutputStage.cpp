// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/OutputStage.h"

#include <cmath>

float outputGainFromDb (float decibels) noexcept
{
    if (! std::isfinite (decibels))
        return 1.0f;
    if (decibels > -100.0f)
        return std::pow (10.0f, decibels * 0.05f);
    return 0.0f;
}

float bypassStepFor (double sampleRate) noexcept
{
    // Written so that a NaN rate also falls back to an instant switch.
    const double samples = sampleRate * 0.015;
    const auto rampSamples = static_cast<float> (samples > 1.0 ? samples : 1.0);
    return 1.0f / rampSamples;
}
