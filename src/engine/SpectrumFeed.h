// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/BandShifter.h"

#include <array>
#include <atomic>
#include <functional>

/** Bins of the largest frame (2048 / 2 + 1). */
inline constexpr int kMaxSpectrumBins = 1025;

using SpectrumMagnitudes = std::array<std::atomic<float>, kMaxSpectrumBins>;

/** The latest frame as the editor sees it. */
struct SpectrumSnapshot
{
    int fftSize = 1024;
    double sampleRate = 44100.0;
    std::array<float, kMaxSpectrumBins> magnitudes {};

    int numBins() const noexcept { return fftSize / 2 + 1; }
};

/** Both ends of the record through which the audio thread shows the editor what it hears. The
    record itself lives elsewhere (the processor's public members); this binds its fields so that
    the order of the writes and reads stays in one place. Neither side waits for the other. */
class SpectrumFeed
{
public:
    SpectrumFeed (SpectrumMagnitudes& magnitudes, std::atomic<bool>& ready,
                  std::atomic<float>& bandLevel1, std::atomic<float>& bandLevel2,
                  const std::atomic<int>& fftSize, std::function<double()> currentSampleRate);

    /** Audio thread: stores |X[k]| for k = 0 ... fftSize/2 of the current frame length, updates
        both band levels, then raises the ready flag with release ordering. */
    void publish (const RadixTwoFft::Complex* spectrum, const BandGeometry& band1, const BandGeometry& band2) noexcept;

    /** Message thread: when a frame has arrived since the last call, clears the flag, then reads
        the frame length and the sample rate and copies the valid bins. Returns false, leaving the
        snapshot alone, when nothing is new. */
    bool take (SpectrumSnapshot& snapshot) const noexcept;

private:
    SpectrumMagnitudes& magnitudes;
    std::atomic<bool>& ready;
    std::atomic<float>& level1;
    std::atomic<float>& level2;
    const std::atomic<int>& fftSize;
    std::function<double()> sampleRate;
};
