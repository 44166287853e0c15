// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"
#include "support/VowelProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

// Acoustic check that does not look inside the engine: a synthetic vowel goes in, and the formant
// peaks of what comes out must have moved by the shift ratio while the pitch stays put.
namespace
{
using namespace vowel_probe;

constexpr int kPeriod = 400; // f0 = 110.25 Hz
constexpr int kLength = 3 * 44100;

// Broad resonances: the envelope the engine moves is smooth on the scale of a few hundred hertz.
std::vector<float> vowel()
{
    return vowel_probe::vowel ({ { 700.0, 220.0 }, { 1800.0, 260.0 }, { 3000.0, 320.0 } }, kPeriod, kLength);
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
