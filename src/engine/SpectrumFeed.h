#pragma once

#include "engine/BandShifter.h"

#include <array>
#include <atomic>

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

/** Audio thread: publishes |X[k]| for k = 0 ... fftSize/2, updates both band levels, then raises
    the ready flag with release ordering. Never waits for the reader. */
void publishSpectrum (const RadixTwoFft::Complex* spectrum, int fftSize,
                      const BandGeometry& band1, const BandGeometry& band2,
                      SpectrumMagnitudes& magnitudes,
                      std::atomic<float>& bandLevel1, std::atomic<float>& bandLevel2,
                      std::atomic<bool>& ready) noexcept;

/** Message thread: when a frame has arrived since the last call, clears the flag and copies the
    valid bins into the snapshot. Returns false, leaving the snapshot alone, when nothing is new. */
bool takeSpectrum (std::atomic<bool>& ready, const SpectrumMagnitudes& magnitudes,
                   int fftSize, double sampleRate, SpectrumSnapshot& snapshot) noexcept;
