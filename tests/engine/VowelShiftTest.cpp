#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

// Acoustic check that does not look inside the engine: a synthetic vowel goes in, and the formant
// peaks of what comes out must have moved by the shift ratio while the pitch stays put.
namespace
{
constexpr double kRate = 44100.0;
constexpr int kPeriod = 400; // f0 = 110.25 Hz
constexpr int kLength = 3 * 44100;
constexpr int kAnalysisSize = 4096;

struct Formant { double hz, bandwidth; };
// Broad resonances: the envelope the engine moves is smooth on the scale of a few hundred hertz.
const Formant kFormants[] = { { 700.0, 220.0 }, { 1800.0, 260.0 }, { 3000.0, 320.0 } };

std::vector<float> vowel()
{
    std::vector<double> x (kLength, 0.0);
    for (int i = 0; i < kLength; i += kPeriod)
        x[static_cast<size_t> (i)] = 1.0;

    for (const auto& f : kFormants)
    {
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
    std::vector<float> out (kLength);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float> (0.5 * x[i] / peak);
    return out;
}

/** Long-term average log spectrum, cepstrally smoothed well below the pitch period (1.4 ms): the envelope. */
std::vector<double> smoothedEnvelope (const std::vector<float>& signal, int from)
{
    const int n = kAnalysisSize;
    std::vector<double> power (static_cast<size_t> (n / 2 + 1), 0.0);
    RadixTwoFft fft (n);
    std::vector<RadixTwoFft::Complex> frame (static_cast<size_t> (n));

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
    for (int k = 0; k <= n / 2; ++k)
        cepstrum[static_cast<size_t> (k)] = { static_cast<float> (0.5 * std::log (power[static_cast<size_t> (k)] + 1e-30)), 0.0f };
    for (int k = 1; k < n / 2; ++k)
        cepstrum[static_cast<size_t> (n - k)] = cepstrum[static_cast<size_t> (k)];
    fft.inverse (cepstrum.data());
    const int keep = 60;
    for (int q = keep; q <= n - keep; ++q)
        cepstrum[static_cast<size_t> (q)] = {};
    fft.forward (cepstrum.data());

    std::vector<double> envelope (static_cast<size_t> (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        envelope[static_cast<size_t> (k)] = cepstrum[static_cast<size_t> (k)].real();
    return envelope;
}

/** Frequency of the envelope's highest point between two frequencies, refined between bins. */
double peakBetween (const std::vector<double>& envelope, double loHz, double hiHz)
{
    const double binHz = kRate / kAnalysisSize;
    int best = static_cast<int> (loHz / binHz);
    for (int k = best; k <= static_cast<int> (hiHz / binHz); ++k)
        if (envelope[static_cast<size_t> (k)] > envelope[static_cast<size_t> (best)])
            best = k;
    const double a = envelope[static_cast<size_t> (best - 1)], b = envelope[static_cast<size_t> (best)], c = envelope[static_cast<size_t> (best + 1)];
    return (best + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}

/** Pitch period in samples: the strongest autocorrelation lag between 2.5 and 13.6 ms (one period, not two). */
int pitchPeriod (const std::vector<float>& signal, int from)
{
    int bestLag = 0;
    double best = -1.0;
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

std::vector<float> shifted (const std::vector<float>& input, float semitones)
{
    auto p = makePrepared (kRate);
    setParam (*p, "lowFreq", 100.0f);
    setParam (*p, "highFreq", 8000.0f);
    setParam (*p, "band2On", 0.0f);
    setParam (*p, "shiftSemitones", semitones);
    return processInBlocks (*p, Signal { input }, 512)[0];
}
} // namespace

TEST (VowelShift, FormantsMoveByTheRatioWhilePitchStays)
{
    const auto input = vowel();
    const int skip = 8192;
    const auto inputEnvelope = smoothedEnvelope (input, skip);
    const double f1 = peakBetween (inputEnvelope, 500.0, 950.0);
    const double f2 = peakBetween (inputEnvelope, 1400.0, 2300.0);
    EXPECT_NEAR (f1, 700.0, 70.0);
    EXPECT_NEAR (f2, 1800.0, 150.0);

    for (const float semitones : { 2.0f, -2.0f })
    {
        SCOPED_TRACE (semitones);
        const auto output = shifted (input, semitones);
        const auto envelope = smoothedEnvelope (output, skip + 1024);
        const double ratio = std::pow (2.0, semitones / 12.0);

        const double g1 = peakBetween (envelope, 500.0, 950.0);
        const double g2 = peakBetween (envelope, 1400.0, 2300.0);
        std::printf ("shift %+.0f st: F1 %.1f -> %.1f Hz (x%.4f), F2 %.1f -> %.1f Hz (x%.4f), expected x%.4f\n",
                     semitones, f1, g1, g1 / f1, f2, g2, g2 / f2, ratio);
        EXPECT_NEAR (g1 / f1, ratio, 0.03);
        EXPECT_NEAR (g2 / f2, ratio, 0.03);

        EXPECT_EQ (pitchPeriod (output, skip + 1024), kPeriod);
    }
    EXPECT_EQ (pitchPeriod (input, skip), kPeriod);
}
