// SPDX-License-Identifier: GPL-3.0-or-later

// The analyser's smoothing of the feed, without a component, a processor or a timer.

#include "gui/analyser/FeedSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
SpectrumSnapshot frameOf (int fftSize, double sampleRate, const std::function<float (int)>& magnitude)
{
    // Only the first numBins() bins get a magnitude from the callback; any bins beyond keep their
    // default value.
    SpectrumSnapshot frame;
    frame.fftSize = fftSize;
    frame.sampleRate = sampleRate;
    for (int bin = 0; bin < frame.numBins(); ++bin)
        frame.magnitudes[static_cast<size_t> (bin)] = magnitude (bin);
    return frame;
}
} // namespace

TEST (FeedSmoother, StartsAtMinusEightyWithTheGlowAtRest)
{
    // A new smoother reports -80 in every bin and a glow phase of 0.
    const FeedSmoother smoother;
    EXPECT_FLOAT_EQ (smoother.level (0), -80.0f);
    EXPECT_FLOAT_EQ (smoother.level (kMaxSpectrumBins - 1), -80.0f);
    EXPECT_FLOAT_EQ (smoother.glowPhase(), 0.0f);
}

TEST (FeedSmoother, SilenceSettlesAtMinusEightyFiveInEveryBinOfTheFrame)
{
    for (int fftSize : { 1024, 2048 })
    {
        FeedSmoother smoother;
        const auto silence = frameOf (fftSize, 48000.0, [] (int) { return 0.0f; });
        // 120 frames leave 0.8^120 of the gap, about 1e-11 dB, well inside the tolerance.
        for (int i = 0; i < 120; ++i)
            smoother.take (silence);

        for (int bin = 0; bin <= fftSize / 2; ++bin)
            ASSERT_NEAR (smoother.level (bin), -85.0f, 1.0e-3f) << fftSize << ", bin " << bin;
        // Bins beyond fftSize / 2 are never updated and stay at the starting -80.
        for (int bin = fftSize / 2 + 1; bin < kMaxSpectrumBins; ++bin)
            ASSERT_FLOAT_EQ (smoother.level (bin), -80.0f) << "beyond the frame, bin " << bin;
    }
}

TEST (FeedSmoother, FollowsAStepByAFifthOfTheDistancePerFrame)
{
    // Bin 2 at 44.1 kHz (86 Hz) gets no tilt: an analyser level of -40 dB is a display level of -25.
    const auto step = frameOf (1024, 44100.0, [] (int bin) { return bin == 2 ? 1024.0f * 0.01f : 0.0f; });
    FeedSmoother smoother;

    smoother.take (step);
    // The first frame covers a fifth of the 55 dB gap: -80 + 11 = -69.
    EXPECT_NEAR (smoother.level (2), -80.0f + 55.0f * 0.2f, 1.0e-3f);

    for (int i = 1; i < 10; ++i)
        smoother.take (step);
    // After 10 frames, 0.8^10 ≈ 0.107 of the gap is left: about -30.9.
    EXPECT_NEAR (smoother.level (2), -80.0f + 55.0f * (1.0f - std::pow (0.8f, 10.0f)), 1.0e-3f);
}

TEST (FeedSmoother, TiltsLoudBinsAboveTwoHundredHertz)
{
    // Bin 100 of 1024 at 44.1 kHz lies at 4306.6 Hz; a full-scale bin is lifted above the top.
    const auto peak = frameOf (1024, 44100.0, [] (int bin) { return bin == 100 ? 1024.0f : 0.0f; });
    FeedSmoother smoother;
    for (int i = 0; i < 120; ++i)
        smoother.take (peak);

    // log2 (4306.6 / 200) ≈ 4.43, so the level is 15 + 4.5 × 4.43 ≈ 34.9.
    EXPECT_NEAR (smoother.level (100), 15.0f + 4.5f * std::log2 (100.0f * 44100.0f / 1024.0f / 200.0f), 1.0e-3f);
}

TEST (FeedSmoother, GlowStepsWithEachFrameAndWrapsBySubtraction)
{
    const auto silence = frameOf (1024, 48000.0, [] (int) { return 0.0f; });
    FeedSmoother smoother;

    smoother.take (silence);
    // Each frame advances the glow phase by 0.073 radians.
    EXPECT_FLOAT_EQ (smoother.glowPhase(), 0.073f);

    for (int frame = 2; frame <= 87; ++frame)
    {
        smoother.take (silence);
        ASSERT_GE (smoother.glowPhase(), 0.0f) << frame;
        ASSERT_LE (smoother.glowPhase(), FeedSmoother::twoPi) << frame;
    }

    // After 86 frames the phase is 6.278, just below 2π; frame 87 reaches 6.351 and wraps to about
    // 0.068.
    EXPECT_NEAR (smoother.glowPhase(), 87 * 0.073f - FeedSmoother::twoPi, 1.0e-3f);
}

TEST (FeedSmoother, SetGlowPhaseKeepsItWithinATurn)
{
    FeedSmoother smoother;
    // Values are clamped into [0, twoPi], and NaN becomes 0.
    smoother.setGlowPhase (1.5f);
    EXPECT_FLOAT_EQ (smoother.glowPhase(), 1.5f);
    smoother.setGlowPhase (-1.0f);
    EXPECT_FLOAT_EQ (smoother.glowPhase(), 0.0f);
    smoother.setGlowPhase (100.0f);
    EXPECT_FLOAT_EQ (smoother.glowPhase(), FeedSmoother::twoPi);
    smoother.setGlowPhase (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (smoother.glowPhase(), 0.0f);
}

TEST (FeedSmoother, RecoversFromMagnitudesThatAreNotNumbers)
{
    FeedSmoother smoother;
    // Even bins carry infinity and odd bins NaN; every level must stay finite after just one
    // frame.
    smoother.take (frameOf (1024, 48000.0, [] (int bin) { return bin % 2 == 0 ? std::numeric_limits<float>::infinity()
                                                                              : std::numeric_limits<float>::quiet_NaN(); }));
    for (int bin = 0; bin <= 512; ++bin)
        ASSERT_TRUE (std::isfinite (smoother.level (bin))) << bin;
}
