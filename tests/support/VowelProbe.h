// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

// An acoustic probe that does not look inside the engine: a synthetic vowel (a pulse train through
// resonators) and the measures that find its formants and its pitch in any recording of it.
namespace vowel_probe
{
inline constexpr double kRate = 44100.0;

struct Formant
{
    double hz, bandwidth;
};

/** Pulses every period samples through the resonators in turn, peak 0.5. */
std::vector<float> vowel (const std::vector<Formant>& formants, int period, int length);

/** Long-term average log spectrum from sample `from` on, cepstrally smoothed well below the pitch
    period (1.4 ms): the envelope, one value per bin of a 4096-point transform. */
std::vector<double> smoothedEnvelope (const std::vector<float>& signal, int from);

/** Frequency of the envelope's highest point between two frequencies, refined between bins. */
double peakBetween (const std::vector<double>& envelope, double loHz, double hiHz);

/** Pitch period in samples: the strongest autocorrelation lag between 2.5 and 13.6 ms (one period,
    not two), over 16384 samples from `from`. */
int pitchPeriod (const std::vector<float>& signal, int from);
} // namespace vowel_probe
