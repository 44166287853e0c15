// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/VowelProbe.h"

#include "engine/RadixTwoFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vowel_probe
{
namespace
{
// Analysis frame length for the envelope; at kRate each bin spans 44100 / 4096 ≈ 10.77 Hz.
constexpr int kAnalysisSize = 4096;
}

std::vector<float> vowel (const std::vector<Formant>& formants, int period, int length)
{
    std::vector<double> x (static_cast<size_t> (length), 0.0);
    // Unit impulses at 0, period, 2·period and so on; every other sample stays zero.
    for (int i = 0; i < length; i += period)
        x[static_cast<size_t> (i)] = 1.0;

    for (const auto& f : formants)
    {
        // Two-pole resonator per formant: pole radius from the bandwidth, angle from the centre
        // frequency, input scaled by 1 − r; each formant filters the previous one's output, so
        // they act in series.
        const double r = std::exp (-M_PI * f.bandwidth / kRate);
        const double a1 = 2.0 * r * std::cos (2.0 * M_PI * f.hz / kRate), a2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (auto& v : x)
        {
            const double y = (1.0 - r) * v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }

    double peak = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out (x.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (0.5 * x[i] / peak);
    return out;
}

std::vector<double> smoothedEnvelope (const std::vector<float>& signal, int from)
{
    const int n = kAnalysisSize;
    std::vector<double> power (static_cast<size_t> (n / 2 + 1), 0.0);
    RadixTwoFft fft (n);
    std::vector<RadixTwoFft::Complex> frame (static_cast<size_t> (n));

    // Hann-windowed frames hop by half their length and their power spectra add up; a signal
    // shorter than from + 4096 leaves the power at zero.
    for (int start = from; start + n <= static_cast<int> (signal.size()); start += n / 2)
    {
        for (int i = 0; i < n; ++i)
        {
            const float w = 0.5f - 0.5f * std::cos (2.0f * static_cast<float> (M_PI) * static_cast<float> (i) / static_cast<float> (n));
            frame[static_cast<size_t> (i)] = { signal[static_cast<size_t> (start + i)] * w, 0.0f };
        }
        fft.forward (frame.data());
        for (int k = 0; k <= n / 2; ++k)
            power[static_cast<size_t> (k)] += std::norm (std::complex<double> (frame[static_cast<size_t> (k)]));
    }

    std::vector<RadixTwoFft::Complex> cepstrum (static_cast<size_t> (n));
    // Half the log power is the log magnitude; mirroring bins 1 to 2047 into the upper half makes
    // a real, even spectrum for the inverse transform.
    for (int k = 0; k <= n / 2; ++k)
        cepstrum[static_cast<size_t> (k)] = { static_cast<float> (0.5 * std::log (power[static_cast<size_t> (k)] + 1e-30)), 0.0f };
    for (int k = 1; k < n / 2; ++k)
        cepstrum[static_cast<size_t> (n - k)] = cepstrum[static_cast<size_t> (k)];
    fft.inverse (cepstrum.data());
    // Keeps quefrencies below 60 samples (about 1.36 ms) and their mirror images, well under the
    // shortest lag pitchPeriod searches (110 samples).
    const int keep = 60;
    for (int q = keep; q <= n - keep; ++q)
        cepstrum[static_cast<size_t> (q)] = {};
    fft.forward (cepstrum.data());

    std::vector<double> envelope (static_cast<size_t> (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        envelope[static_cast<size_t> (k)] = cepstrum[static_cast<size_t> (k)].real();
    return envelope;
}

double peakBetween (const std::vector<double>& envelope, double loHz, double hiHz)
{
    const double binHz = kRate / kAnalysisSize;
    int best = static_cast<int> (loHz / binHz);
    for (int k = best; k <= static_cast<int> (hiHz / binHz); ++k)
        if (envelope[static_cast<size_t> (k)] > envelope[static_cast<size_t> (best)])
            best = k;
    // Parabola through the best bin and its neighbours: a = 1, b = 3, c = 2 gives best + 0.167
    // bins; best must be neither bin 0 nor the last bin.
    const double a = envelope[static_cast<size_t> (best - 1)], b = envelope[static_cast<size_t> (best)], c = envelope[static_cast<size_t> (best + 1)];
    return (best + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}

int pitchPeriod (const std::vector<float>& signal, int from)
{
    int bestLag = 0;
    double best = -1.0;
    // Lags 110 to 599 samples are 2.5 to 13.6 ms; the sum reads up to from + 16384 + 599 samples.
    for (int lag = 110; lag < 600; ++lag)
    {
        double sum = 0.0;
        for (int i = from; i < from + 16384; ++i)
            sum += static_cast<double> (signal[static_cast<size_t> (i)]) * signal[static_cast<size_t> (i + lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}
} // namespace vowel_probe
