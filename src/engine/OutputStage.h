// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

/** Linear output gain for a level in dB; -100 dB and below silence the block. A level that is not
    finite (automation gone wrong) counts as the parameter's default, 0 dB, like every other value
    that is not a number. */
float outputGainFromDb (float decibels) noexcept;

/** Per-sample step of the 15 ms bypass crossfade at the given sample rate. */
float bypassStepFor (double sampleRate) noexcept;

/** Moves the crossfade position one step towards its target (0 processed, 1 dry). */
inline float advanceBypassMix (float mix, float target, float step) noexcept
{
    if (target > mix)
        return mix + step < target ? mix + step : target;
    if (mix > target)
        return mix - step > target ? mix - step : target;
    return mix;
}

/** Latency-compensated crossfade between the processed and the equally delayed dry sample. */
inline float mixBypass (float wet, float dry, float mix) noexcept
{
    return wet + (dry - wet) * mix;
}
