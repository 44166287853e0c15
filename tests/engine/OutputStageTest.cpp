// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/OutputStage.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

using namespace testing_support;

namespace
{
/** Audition a band far above the test tone: the processed path is then (almost) silent and the
    output shows the crossfade position directly as the share of the delayed dry tone. */
void silenceTheWetPath (NUVEL37AudioProcessor& p)
{
    setParam (p, "lowFreq", 8000.0f);
    setParam (p, "highFreq", 8000.0f);
    // The solo is a public member set directly, not a host parameter.
    p.soloBand1 = true;
}

/** Samples [from, to) of every channel. */
Signal slice (const Signal& signal, int from, int to)
{
    // Copies the range per channel with no bounds check. Callers need 0 <= from <= to <= length.
    Signal part;
    for (const auto& channel : signal)
        part.emplace_back (channel.begin() + from, channel.begin() + to);
    return part;
}

Signal tone (int length)
{
    // A sine of amplitude 0.25 around 0.75 stays within [0.5, 1]. It is never zero, so tests can
    // divide output by input to read the crossfade position.
    return makeSignal (2, length, [] (int, int i) { return std::sin (static_cast<float> (i) * 0.0142f) * 0.25f + 0.75f; });
}

} // namespace

TEST (OutputStage, GainFollowsDecibels)
{
    struct Case { float db; float gain; };
    // -100 dB is 10^-5, which the 1e-5 tolerance accepts as 0. NaN and both infinities must fall
    // back to unity gain.
    const Case cases[] = { { 0.0f, 1.0f }, { -6.0f, 0.501187f }, { -24.0f, 0.0630957f }, { 12.0f, 3.98107f }, { -100.0f, 0.0f },
                           { NAN, 1.0f }, { INFINITY, 1.0f }, { -INFINITY, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (outputGainFromDb (c.db), c.gain, 1.0e-5f) << c.db;

    // These exact checks pin the float result: 0 dB is exactly 1, and -6 dB equals std::pow(10,
    // -0.3) bit for bit.
    EXPECT_EQ (outputGainFromDb (0.0f), 1.0f);
    EXPECT_EQ (outputGainFromDb (-6.0f), std::pow (10.0f, -0.3f));
}

TEST (OutputStage, GainAppliesToEveryChannelAtTheBlockBoundary)
{
    for (const float db : { 0.0f, -6.0f, -24.0f, 12.0f })
    {
        SCOPED_TRACE (db);
        auto p = makePrepared();
        setParam (*p, "outputGain", db);
        // Three channels. Channels 0 and 1 run through the engine, and channel 2 passes around it.
        const auto input = makeSignal (3, 4096, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c), i); });
        const auto out = processInBlocks (*p, input, 512);
        const float gain = outputGainFromDb (db);
        // From 2048 on, past the start-up frames, channel 0 is the input delayed by 1024 and then
        // scaled. Channel 2 is scaled with no delay and must match exactly.
        for (int i = 2048; i < 4096; ++i)
        {
            ASSERT_NEAR (out[0][static_cast<size_t> (i)], input[0][static_cast<size_t> (i - 1024)] * gain, 1.0e-5f);
            ASSERT_EQ (out[2][static_cast<size_t> (i)], input[2][static_cast<size_t> (i)] * gain);
        }
    }
}

TEST (OutputStage, AGainThatIsNotANumberPassesTheSignalAtUnity)
{
    // A host's automation can hand the parameter NaN; the block must not fall silent or blow up.
    auto p = makePrepared();
    // Writes NaN straight into the raw parameter atomic. This skips the range handling that
    // setParam goes through.
    p->apvts.getRawParameterValue ("outputGain")->store (NAN);
    const auto input = makeSignal (3, 4096, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c), i); });
    const auto out = processInBlocks (*p, input, 512);
    for (int i = 2048; i < 4096; ++i)
    {
        ASSERT_NEAR (out[0][static_cast<size_t> (i)], input[0][static_cast<size_t> (i - 1024)], 1.0e-5f);
        ASSERT_EQ (out[2][static_cast<size_t> (i)], input[2][static_cast<size_t> (i)]);
    }
}

TEST (OutputStage, BypassRampArithmetic)
{
    // The step is 1 / (rate * 0.015), a 15 ms ramp: 44100 * 0.015 = 661.5 and 48000 * 0.015 = 720.
    EXPECT_EQ (bypassStepFor (44100.0), 1.0f / 661.5f);
    EXPECT_EQ (bypassStepFor (48000.0), 1.0f / 720.0f);
    // Zero, negative, NaN, or rates whose ramp would be shorter than one sample (66 Hz gives 0.99)
    // all get a step of 1, which switches in a single sample.
    for (const double rate : { 0.0, 50.0, 66.0, -44100.0, static_cast<double> (NAN) })
        EXPECT_EQ (bypassStepFor (rate), 1.0f) << rate;

    // At 44.1 kHz the 662nd step reaches 1 exactly through the clamp, and a reversal goes back at the same rate.
    const float step = bypassStepFor (44100.0);
    float mix = 0.0f;
    // 661 steps reach 661/661.5, just under 1. The next step would give 662/661.5, so it must
    // clamp to exactly 1.
    for (int i = 0; i < 661; ++i)
        mix = advanceBypassMix (mix, 1.0f, step);
    EXPECT_LT (mix, 1.0f);
    EXPECT_EQ (advanceBypassMix (mix, 1.0f, step), 1.0f);

    // Reversing from a partial mix moves back by one step rather than jumping.
    const float back = advanceBypassMix (mix, 0.0f, step);
    EXPECT_NEAR (back, mix - step, 1.0e-7f);
    EXPECT_EQ (advanceBypassMix (0.0f, 0.0f, step), 0.0f);
}

TEST (OutputStage, BypassFadesToTheDelayedDrySignalAndBack)
{
    auto p = makePrepared (44100.0);
    silenceTheWetPath (*p);
    // One long block fills the delay line, so the fade is measured against real delayed input.
    processInBlocks (*p, tone (4096 + 2048), 4096 + 2048);

    setParam (*p, "bypass", 1.0f);
    const auto fadeIn = processInBlocks (*p, tone (2048), 2048);
    // The same tone as one continuous signal, so index 6144 + i - 1024 is the dry sample the
    // 1024-sample delay releases at position i of the fade block.
    const auto joined = tone (4096 + 2048 + 2048);

    // The delayed dry input for this block is the tone 1024 samples earlier in one continuous signal.
    std::vector<float> positions;
    for (int i = 0; i < 700; ++i)
        positions.push_back (fadeIn[0][static_cast<size_t> (i)] / joined[0][static_cast<size_t> (4096 + 2048 + i - 1024)]);

    // The mix advances before the first sample is written, so sample 0 already carries 1/661.5.
    // Sample 330 carries 331/661.5.
    EXPECT_NEAR (positions[0], 1.0f / 661.5f, 1.0e-4f);
    EXPECT_NEAR (positions[330], 331.0f / 661.5f, 1.0e-4f);
    EXPECT_LT (positions[660], 0.9999f);
    EXPECT_NEAR (positions[661], 1.0f, 1.0e-5f);
    EXPECT_NEAR (positions[699], 1.0f, 1.0e-5f);
}

TEST (OutputStage, BypassReversesFromWhereItStands)
{
    auto p = makePrepared (44100.0);
    silenceTheWetPath (*p);
    const auto in = tone (8192);
    processInBlocks (*p, slice (in, 0, 4096), 4096);

    setParam (*p, "bypass", 1.0f);
    // 200 samples of fading in, stopping at 200/661.5.
    const auto first = processInBlocks (*p, slice (in, 4096, 4296), 200);
    setParam (*p, "bypass", 0.0f);
    const auto second = processInBlocks (*p, slice (in, 4296, 4496), 200);

    const float peak = first[0][199] / in[0][4096 + 199 - 1024];
    EXPECT_NEAR (peak, 200.0f / 661.5f, 1.0e-4f);
    // The reversal starts from 200 steps and counts down: after 100 samples it stands at
    // 100/661.5, and at sample 199 it reaches 0.
    EXPECT_NEAR (second[0][99] / in[0][4296 + 99 - 1024], 100.0f / 661.5f, 1.0e-4f);
    EXPECT_NEAR (second[0][199], 0.0f, 1.0e-4f);
}

TEST (OutputStage, PrepareInBypassStartsFullyDry)
{
    NUVEL37AudioProcessor p;
    p.setNonRealtime (true);
    setParam (p, "bypass", 1.0f);
    setParam (p, "shiftSemitones", 2.0f);
    // Bypass is set before prepare, so the mix must start at fully dry with no ramp.
    p.prepareToPlay (44100.0, 512);

    const auto in = makeSignal (2, 4096, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c + 9), i); });
    const auto out = processInBlocks (p, in, 512);
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (out[0][static_cast<size_t> (i)], i < 1024 ? 0.0f : in[0][static_cast<size_t> (i - 1024)], 1.0e-6f) << i;
}

TEST (OutputStage, ZeroSampleRateSwitchesBypassWithinOneSample)
{
    // A rate of 0 makes the step 1, so the first bypassed sample is already fully dry.
    auto p = makePrepared (0.0);
    silenceTheWetPath (*p);
    const auto in = tone (8192);
    processInBlocks (*p, slice (in, 0, 4096), 512);

    setParam (*p, "bypass", 1.0f);
    const auto out = processInBlocks (*p, slice (in, 4096, 8192), 512);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (out[0][static_cast<size_t> (i)], in[0][static_cast<size_t> (4096 + i - 1024)], 1.0e-6f) << i;
}

#if defined(__SSE__)
namespace
{
// Flush-to-zero and denormals-are-zero bits of the SSE control register.
constexpr unsigned kFlushToZero = 0x8000;
constexpr unsigned kDenormalsAreZero = 0x0040;
// These flags are masked out of every comparison, because processing may set them legitimately.
constexpr unsigned kExceptionFlags = 0x003f; // sticky status bits that any arithmetic may raise
unsigned modeSeenInsideTheBlock = 0;

/** The engine reads its clock once per block, inside the block: the place to look at the mode. */
juce::int64 clockThatRecordsTheMode()
{
    // Samples the control register from inside processBlock. Returning 0 serves as a valid clock
    // value.
    modeSeenInsideTheBlock = _mm_getcsr();
    return 0;
}
} // namespace

TEST (OutputStage, DenormalsAreFlushedDuringTheBlockAndTheModeRestoredAfterIt)
{
    // Start with flushing off, as a host's audio thread may run.
    const auto hostMode = _mm_getcsr();
    // Clears FTZ and DAZ, so the test can tell the engine's in-block setting apart from the
    // host's.
    _mm_setcsr (hostMode & ~(kFlushToZero | kDenormalsAreZero));
    const auto before = _mm_getcsr() & ~kExceptionFlags;

    // Both the unprepared and prepared passes must restore the mode afterwards. Only the prepared
    // pass asserts the mode seen inside the block.
    for (const bool prepared : { false, true })
    {
        SCOPED_TRACE (prepared ? "prepared" : "unprepared");
        NUVEL37AudioProcessor p;
        p.clock = &clockThatRecordsTheMode;
        modeSeenInsideTheBlock = 0;
        if (prepared)
            p.prepareToPlay (44100.0, 64);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (_mm_getcsr() & ~kExceptionFlags, before);
        if (prepared)
        {
            EXPECT_EQ (modeSeenInsideTheBlock & (kFlushToZero | kDenormalsAreZero), kFlushToZero | kDenormalsAreZero);
        }
    }

    // Restores the mode captured at the start, so later tests run as before.
    _mm_setcsr (hostMode);
}
#endif
