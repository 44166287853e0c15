// SPDX-License-Identifier: GPL-3.0-or-later

#include "FixedSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kFundamentalHz = 150.0;
constexpr double kHighestHarmonicHz = 9000.0;
constexpr double kNoiseFloor = 1.5e-3; // amplitude, about -60 dB per bin

struct Formant
{
    double hz, bandwidth, gain;
};

constexpr Formant kFormants[] { { 650.0, 90.0, 1.0 }, { 1100.0, 110.0, 0.6 }, { 2500.0, 160.0, 0.25 }, { 3500.0, 250.0, 0.12 } };

/** Magnitude response of the vowel's vocal tract: a sum of resonance peaks. */
double envelope (double hz)
{
    double sum = 0.0;
    for (const auto& f : kFormants)
    {
        const double d = (hz - f.hz) / (0.5 * f.bandwidth);
        sum += f.gain / std::sqrt (1.0 + d * d);
    }
    return sum;
}

/** Main lobe and first side lobes of a periodic Hann window's transform, 1 at the centre. */
double hannKernel (double binDistance)
{
    const double d = std::abs (binDistance);
    if (d < 1.0e-9)
        return 1.0;
    if (std::abs (d - 1.0) < 1.0e-9)
        return 0.5;
    return std::abs (std::sin (kPi * d) / (kPi * d * (1.0 - d * d)));
}

/** Jitter in [0, 1) that depends on nothing but the bin. */
double jitter (int bin)
{
    std::uint32_t x = static_cast<std::uint32_t> (bin) * 2654435761u + 0x9e3779b9u;
    x ^= x >> 15;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    return static_cast<double> (x & 0xffffu) / 65536.0;
}
} // namespace

SpectrumSnapshot makeFixedSpectrum (int fftSize, double sampleRate)
{
    SpectrumSnapshot frame;
    frame.fftSize = fftSize;
    frame.sampleRate = sampleRate;

    const double binHz = sampleRate / fftSize;
    const double hannGain = fftSize / 4.0; // |X| of a unit sine on a bin centre

    for (int bin = 0; bin < frame.numBins(); ++bin)
    {
        double power = 0.0;
        for (double harmonic = kFundamentalHz; harmonic <= kHighestHarmonicHz; harmonic += kFundamentalHz)
        {
            const double distance = bin - harmonic / binHz;
            if (std::abs (distance) > 6.0)
                continue;

            // A glottal source falls off by about 12 dB per octave.
            const double amplitude = 0.25 * envelope (harmonic) * (kFundamentalHz / harmonic);
            const double m = amplitude * hannGain * hannKernel (distance);
            power += m * m;
        }

        // Breath noise, falling off towards the top.
        const double hz = bin * binHz;
        const double fall = std::sqrt (1000.0 / std::max (hz, 1000.0));
        const double noise = kNoiseFloor * fall * (0.6 + 0.8 * jitter (bin)) * hannGain;
        frame.magnitudes[static_cast<size_t> (bin)] = static_cast<float> (std::sqrt (power + noise * noise));
    }

    return frame;
}
