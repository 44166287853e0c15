// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/BandShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Complex = RadixTwoFft::Complex;

// A fixed-seed Mersenne Twister fills both parts of all n bins with values uniform in [-3, 3), so
// calls with the same seed give the same spectrum.
std::vector<Complex> randomSpectrum (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-3.0f, 3.0f);
    std::vector<Complex> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = { d (rng), d (rng) };
    return x;
}

/** A smooth, distinct envelope for bins 0 ... half so that interpolation results are easy to predict. */
std::vector<float> rampEnvelope (int half)
{
    // Bin k holds 1 + 0.01 * (k*k mod 997), e.g. 2.0 at k = 10, so every value is at least 1 and
    // neighbouring bins differ, which exposes interpolation from the wrong source bin.
    std::vector<float> e (static_cast<size_t> (half + 1));
    for (int k = 0; k <= half; ++k)
        e[static_cast<size_t> (k)] = 1.0f + 0.01f * static_cast<float> (k * k % 997);
    return e;
}

// Taper is an eighth of the width in bins but at least 4, e.g. 10 for 40..120 and 25 for 100..300;
// the band is active only when the ratio is more than 1e-4 away from 1.
BandFrame band (int lo, int hi, float ratio, bool on)
{
    BandFrame b;
    b.geometry.lo = lo;
    b.geometry.hi = hi;
    b.geometry.taper = std::max ((hi - lo) / 8, 4);
    b.geometry.ratio = ratio;
    b.geometry.active = std::abs (ratio - 1.0f) > 1.0e-4f;
    b.on = on;
    return b;
}

const BandFrame kOff = band (0, 0, 1.0f, false);
} // namespace

TEST (BandGeometry, EdgesBecomeTruncatedClampedBins)
{
    struct Case { const char* name; float a, b; double rate; int n; int lo, hi, t; };
    // Edges are divided by the bin width and truncated: at 44.1 kHz and n 1024 a bin is about
    // 43.07 Hz, so 1000 Hz gives 23, 3000 Hz gives 69 and the taper is (69 - 23) / 8 = 5; 15 kHz
    // at 22.05 kHz would be bin 696 and clamps to 512.
    const Case cases[] = {
        { "1-3 kHz at 44.1 kHz", 1000, 3000, 44100, 1024, 23, 69, 5 },
        { "crossed edges", 3000, 1000, 44100, 1024, 23, 69, 5 },
        { "narrow band has taper 4", 1000, 1450, 44100, 1024, 23, 33, 4 },
        { "20 Hz to 15 kHz in Hi-Res", 20, 15000, 44100, 2048, 0, 696, 87 },
        { "edge above Nyquist clamps", 3000, 15000, 22050, 1024, 139, 512, 46 },
        { "band above Nyquist collapses", 12000, 15000, 22050, 1024, 512, 512, 4 },
        { "zero rate counts as 44.1 kHz", 1000, 3000, 0, 1024, 23, 69, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto g = makeBandGeometry (c.a, c.b, 0.0f, binWidthHz (c.rate, c.n), c.n / 2);
        EXPECT_EQ (g.lo, c.lo);
        EXPECT_EQ (g.hi, c.hi);
        EXPECT_EQ (g.taper, c.t);
    }

    // hi - lo = 40 gives 5, hi - lo = 20 gives the minimum 4.
    EXPECT_EQ (makeBandGeometry (0, 40 * 43.06640625f + 1.0f, 0, 43.06640625f, 512).taper, 5);
    EXPECT_EQ (makeBandGeometry (0, 20 * 43.06640625f + 1.0f, 0, 43.06640625f, 512).taper, 4);
}

TEST (BandGeometry, ShiftRatioAndActivity)
{
    // A shift of 0 semitones is inactive, while 0.01 and even NaN give an active band.
    EXPECT_FALSE (makeBandGeometry (100, 200, 0.0f, 43.0f, 512).active);
    EXPECT_TRUE (makeBandGeometry (100, 200, 0.01f, 43.0f, 512).active);
    EXPECT_TRUE (makeBandGeometry (100, 200, NAN, 43.0f, 512).active);
    // The ratio is 2^(semitones / 12), compared exactly against std::pow.
    EXPECT_EQ (makeBandGeometry (100, 200, 2.0f, 43.0f, 512).ratio, std::pow (2.0f, 2.0f / 12.0f));
}

TEST (BandWeight, PlateauTapersAndPrecedence)
{
    // lo 23, hi 69, t 5: tapers 18..28 and 64..74.
    struct Case { int bin; float weight; };
    // Bin 23 is the midpoint of the rising taper with weight 0.5, bin 28 reaches the plateau of 1
    // and bin 69 is the falling midpoint.
    const Case cases[] = { { 17, 0.0f }, { 18, 0.0f }, { 23, 0.5f }, { 28, 1.0f }, { 45, 1.0f }, { 64, 1.0f }, { 69, 0.5f }, { 74, 0.0f }, { 90, 0.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (bandWeight (c.bin, 23, 69, 5), c.weight) << c.bin;

    // Bin 20 is 2 of 10 steps into the rising taper, so its weight is the raised cosine (1 -
    // cos(0.2 pi)) / 2, about 0.095.
    EXPECT_EQ (bandWeight (20, 23, 69, 5), (1.0f - std::cos (0.2f * 3.1415927f)) * 0.5f);
    EXPECT_GT (bandWeight (24, 23, 69, 5), 0.5f);

    // A band with lo = hi rises from lo - t to just below lo + t, and is 0 from lo + t on.
    EXPECT_GT (bandWeight (13, 10, 10, 4), 0.9f);
    EXPECT_EQ (bandWeight (14, 10, 10, 4), 0.0f);
    EXPECT_EQ (bandWeight (6, 10, 10, 4), 0.0f);
}

TEST (EnvelopeEstimation, SmoothsTheLogSpectrum)
{
    // A spectrum whose magnitude is a smooth envelope times a fast ripple: the lifter keeps the envelope.
    const int n = 1024;
    RadixTwoFft fft (n);
    std::vector<Complex> spectrum (static_cast<size_t> (n));
    for (int k = 0; k <= n / 2; ++k)
    {
        const float smooth = std::exp (std::sin (static_cast<float> (k) * 0.02f));
        // Alternating 1.3 and 0.7 between neighbouring bins is the fastest ripple a spectrum can
        // carry; only bins 0 to n/2 are set.
        const float ripple = k % 2 == 0 ? 1.3f : 0.7f;
        spectrum[static_cast<size_t> (k)] = { smooth * ripple, 0.0f };
    }
    std::vector<Complex> cepstrum (static_cast<size_t> (n));
    std::vector<float> envelope (513);
    estimateEnvelope (spectrum.data(), cepstrum.data(), envelope.data(), fft);

    // Smoothing the log spectrum turns the ripple into its geometric mean, sqrt(0.91) or about
    // 0.954, which scales the expected envelope.
    const float rippleMean = std::sqrt (1.3f * 0.7f);
    for (int k = 40; k < 470; k += 17)
        EXPECT_NEAR (envelope[static_cast<size_t> (k)], std::exp (std::sin (static_cast<float> (k) * 0.02f)) * rippleMean, 0.05f) << k;

    // Silence stays finite: the floor keeps the logarithm defined.
    std::fill (spectrum.begin(), spectrum.end(), Complex {});
    estimateEnvelope (spectrum.data(), cepstrum.data(), envelope.data(), fft);
    for (float e : envelope)
        ASSERT_TRUE (std::isfinite (e) && e > 0.0f);
}

TEST (TargetEnvelope, BandsOffOrUnshiftedLeaveEveryBinUnchanged)
{
    const int n = 1024, half = 512;
    RadixTwoFft fft (n);
    auto spectrum = randomSpectrum (n, 3);
    const auto original = spectrum;
    std::vector<Complex> cepstrum (static_cast<size_t> (n));
    std::vector<float> envelope (513), target (513);
    estimateEnvelope (spectrum.data(), cepstrum.data(), envelope.data(), fft);

    // Both bands off, then both on but with ratio 1 and so inactive: in each case the target must
    // equal the envelope exactly.
    for (const auto& [b1, b2] : { std::pair { kOff, kOff }, std::pair { band (30, 200, 1.0f, true), band (100, 400, 1.0f, true) } })
    {
        buildTargetEnvelope (envelope.data(), target.data(), half, b1, b2);
        ASSERT_EQ (target, envelope);

        spectrum = original;
        // With the target equal to the envelope and nothing soloed, bins 0 to half must come back
        // bit for bit unchanged.
        applyEnvelopeAndMask (spectrum.data(), envelope.data(), target.data(), half, b1.geometry, b2.geometry, false, false);
        for (int k = 0; k <= half; ++k)
            ASSERT_EQ (spectrum[static_cast<size_t> (k)], original[static_cast<size_t> (k)]) << k;
    }
}

TEST (TargetEnvelope, ReadsTheEnvelopeAtTheShiftedFrequency)
{
    const int half = 512;
    const auto envelope = rampEnvelope (half);
    std::vector<float> target (513);

    const float up = std::pow (2.0f, 2.0f / 12.0f);
    buildTargetEnvelope (envelope.data(), target.data(), half, band (100, 400, up, true), kOff);

    // Bin 200 lies on the plateau of band 100..400, whose taper is 37, so its target reads the
    // envelope at 200 / ratio = 178.18, interpolated between bins 178 and 179 with weight 1.
    const float src = 200.0f / up;
    ASSERT_NEAR (src, 178.18f, 0.01f);
    const float f = src - 178.0f;
    EXPECT_EQ (target[200], envelope[200] + 1.0f * ((1.0f - f) * envelope[178] + f * envelope[179] - envelope[200]));
    EXPECT_EQ (target[50], envelope[50]) << "outside the band";

    // Downwards with the band reaching Nyquist: bins whose source lies beyond half keep their envelope.
    const float down = std::pow (2.0f, -2.0f / 12.0f);
    // Shifting 300..512 down by 2 semitones, bin l reads source l / 0.891, which passes 512 from l
    // = 457 on, while bin 456 reads about 511.85.
    buildTargetEnvelope (envelope.data(), target.data(), half, band (300, 512, down, true), kOff);
    for (int l = 457; l <= 512; ++l)
        ASSERT_EQ (target[static_cast<size_t> (l)], envelope[static_cast<size_t> (l)]) << l;
    EXPECT_NE (target[456], envelope[456]);
}

TEST (TargetEnvelope, OverlappingBandsAdd)
{
    const int half = 512;
    const auto envelope = rampEnvelope (half);
    std::vector<float> single (513), both (513);
    const auto b = band (100, 300, std::pow (2.0f, 1.0f / 12.0f), true);

    buildTargetEnvelope (envelope.data(), single.data(), half, b, kOff);
    // The same band given twice must double the deviation from the envelope at every bin, so
    // overlapping bands add their contributions.
    buildTargetEnvelope (envelope.data(), both.data(), half, b, b);
    for (int l = 0; l <= half; ++l)
    {
        const float d = single[static_cast<size_t> (l)] - envelope[static_cast<size_t> (l)];
        ASSERT_NEAR (both[static_cast<size_t> (l)], envelope[static_cast<size_t> (l)] + 2.0f * d, 1.0e-4f) << l;
    }
}

TEST (AuditionMask, PassesOnlyTheSoloedTaperedRanges)
{
    const int half = 512;
    const std::vector<float> envelope (513, 1.0f);
    // Both bands are unshifted and off, so only the solo mask can change a bin; their overlap at
    // bins 100 to 120 tests how soloed weights combine.
    const auto b1 = band (40, 120, 1.0f, false);
    const auto b2 = band (100, 300, 1.0f, false);
    const std::vector<Complex> ones (513, Complex (1.0f, -1.0f));

    struct Case { const char* name; bool solo1, solo2; };
    for (const auto& c : { Case { "band 1", true, false }, Case { "band 2", false, true }, Case { "both", true, true } })
    {
        SCOPED_TRACE (c.name);
        auto spectrum = ones;
        applyEnvelopeAndMask (spectrum.data(), envelope.data(), envelope.data(), half, b1.geometry, b2.geometry, c.solo1, c.solo2);
        for (int k = 0; k <= half; ++k)
        {
            // Soloed band weights add and are capped at 1, an unsoloed band adds 0, and both parts
            // of each bin are scaled by that same weight.
            const float w = std::min ((c.solo1 ? bandWeight (k, 40, 120, 10) : 0.0f) + (c.solo2 ? bandWeight (k, 100, 300, 25) : 0.0f), 1.0f);
            ASSERT_EQ (spectrum[static_cast<size_t> (k)], Complex (w, -w)) << k;
        }
    }
}
