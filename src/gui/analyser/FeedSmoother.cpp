// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/FeedSmoother.h"

#include "gui/analyser/SpectrumScale.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Only bins up to the frame's own count are updated, and never more than kMaxSpectrumBins. A
// steady input comes within 1% of its level after about 21 frames, since 0.8^21 is about 0.009.
void FeedSmoother::take (const SpectrumSnapshot& frame) noexcept
{
    const int fftSize = frame.fftSize;
    const float sampleRate = static_cast<float> (frame.sampleRate);
    const int bins = std::min (frame.numBins(), kMaxSpectrumBins);

    for (int bin = 0; bin < bins; ++bin)
    {
        const float binHz = static_cast<float> (bin) * sampleRate / static_cast<float> (fftSize);
        const float level = SpectrumScale::displayLevel (frame.magnitudes[static_cast<size_t> (bin)], fftSize, binHz);
        auto& smoothed = levels[static_cast<size_t> (bin)];
        smoothed = 0.8f * smoothed + 0.2f * level;
    }

    // Wrapped by subtraction, so that the step's remainder carries on into the next turn.
    phase += glowStep;
    // At a step of 0.073 radians, one full breath takes about 86 frames.
    if (phase > twoPi)
        phase -= twoPi;
}

void FeedSmoother::setGlowPhase (float radians) noexcept
{
    // NaN and infinities give 0; any other value is clamped into 0..2π.
    phase = std::isfinite (radians) ? juce::jlimit (0.0f, twoPi, radians) : 0.0f;
}
