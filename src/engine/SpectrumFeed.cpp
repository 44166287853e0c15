// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/SpectrumFeed.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
void updateBandLevel (std::atomic<float>& level, float sumOfSquares, const BandGeometry& band, int fftSize) noexcept
{
    const float r = std::sqrt (sumOfSquares / static_cast<float> (band.hi - band.lo + 1));
    float v = r / static_cast<float> (fftSize) * 40.0f;
    // A NaN or infinity in the input can make the sum NaN. The level is recursive, so a NaN stored
    // once would stay for good: such a frame reads as saturated, like an infinite one, and the
    // level decays back once the input is finite again.
    if (! (v <= 1.0f))
        v = 1.0f;
    else if (v < 0.0f)
        v = 0.0f;

    const float previous = level.load (std::memory_order_relaxed);
    level.store (previous * 0.75f + v * 0.25f, std::memory_order_relaxed);
}
} // namespace

SpectrumFeed::SpectrumFeed (SpectrumMagnitudes& magnitudesToUse, std::atomic<bool>& readyFlag,
                            std::atomic<float>& bandLevel1, std::atomic<float>& bandLevel2,
                            const std::atomic<int>& frameLength, std::function<double()> currentSampleRate)
    : magnitudes (magnitudesToUse), ready (readyFlag), level1 (bandLevel1), level2 (bandLevel2),
      fftSize (frameLength), sampleRate (std::move (currentSampleRate))
{
}

void SpectrumFeed::publish (const RadixTwoFft::Complex* spectrum, const BandGeometry& band1, const BandGeometry& band2) noexcept
{
    const int n = fftSize.load (std::memory_order_relaxed);
    const int half = n / 2;
    float sum1 = 0.0f;
    float sum2 = 0.0f;

    for (int k = 0; k <= half; ++k)
    {
        const float m = std::hypot (spectrum[k].real(), spectrum[k].imag());
        magnitudes[static_cast<size_t> (k)].store (m, std::memory_order_relaxed);

        if (band1.lo <= k && k <= band1.hi)
            sum1 += m * m;
        if (band2.lo <= k && k <= band2.hi)
            sum2 += m * m;
    }

    updateBandLevel (level1, sum1, band1, n);
    updateBandLevel (level2, sum2, band2, n);
    ready.store (true, std::memory_order_release);
}

bool SpectrumFeed::take (SpectrumSnapshot& snapshot) const noexcept
{
    if (! ready.load (std::memory_order_acquire))
        return false;

    ready.store (false, std::memory_order_relaxed);

    // Read after the flag: a frame seen through it is never paired with a length older than its own.
    const double rate = sampleRate();
    snapshot.fftSize = std::clamp (fftSize.load (std::memory_order_relaxed), 2, 2 * (kMaxSpectrumBins - 1));
    snapshot.sampleRate = rate > 0.0 ? rate : 44100.0;

    for (int k = 0; k < snapshot.numBins(); ++k)
        snapshot.magnitudes[static_cast<size_t> (k)] = magnitudes[static_cast<size_t> (k)].load (std::memory_order_relaxed);

    return true;
}
