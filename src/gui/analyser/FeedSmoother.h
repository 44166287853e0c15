// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/SpectrumFeed.h"

#include <array>

/**
    The analyser's memory of the spectrum: each analysis frame that the
    display takes from the feed is turned into display levels (dB, +15 dB, tilted above 200 Hz)
    and folded into the smoothed level of every bin, 0.8 of the old and 0.2 of the new; and each
    frame advances the edge markers' glow animation by one step. Without frames nothing changes.
*/
class FeedSmoother
{
public:
    static constexpr float initialLevel = -80.0f;
    static constexpr float glowStep = 0.073f;
    static constexpr float twoPi = 6.2831855f;

    FeedSmoother() noexcept { levels.fill (initialLevel); }

    /** Takes one frame in; bins beyond the frame's own keep their levels. */
    void take (const SpectrumSnapshot& frame) noexcept;

    /** Smoothed display level of a bin, 0 ... kMaxSpectrumBins - 1. */
    float level (int bin) const noexcept { return levels[static_cast<size_t> (bin)]; }
    const float* allLevels() const noexcept { return levels.data(); }

    /** The glow animation's phase in radians, within 0 ... 2 pi. */
    float glowPhase() const noexcept { return phase; }

    /** Sets the phase, for reproducible pictures; values outside 0 ... 2 pi are limited to it and
        a value that is not a number gives 0. */
    void setGlowPhase (float radians) noexcept;

private:
    std::array<float, kMaxSpectrumBins> levels;
    float phase = 0.0f;
};
