// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
// Puts 1 at `position` in every channel and 0 elsewhere. The lambda ignores the channel index.
Signal impulseAt (int channels, int length, int position)
{
    return makeSignal (channels, length, [position] (int, int i) { return i == position ? 1.0f : 0.0f; });
}

// Channel c uses seed + c, so the channels differ from each other but repeat exactly for a given
// seed.
Signal noise (int channels, int length, unsigned seed = 1)
{
    return makeSignal (channels, length, [seed] (int c, int i) { return noiseSample (seed + static_cast<unsigned> (c), i); });
}

// With both bands off, the impulse test expects the engine to pass its input delayed by exactly
// one frame and otherwise unchanged.
void switchBandsOff (NUVEL37AudioProcessor& p)
{
    setParam (p, "band1On", 0.0f);
    setParam (p, "band2On", 0.0f);
}

// Shared time that fakeClock returns. Tests install fakeClock as the processor's clock and advance
// this value by hand, so a stall between blocks can be simulated without waiting.
juce::int64 fakeNow = 0;
juce::int64 fakeClock() { return fakeNow; }
} // namespace

TEST (FrameEngine, ImpulseLeavesOneFrameLaterAtUnitAmplitude)
{
    struct Case { bool highRes; int position; };
    // Impulse positions cover the very first sample, positions off the 512-sample block grid, and
    // both frame sizes.
    const Case cases[] = { { false, 0 }, { false, 1 }, { false, 777 }, { false, 3000 }, { true, 5 }, { true, 2500 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.highRes ? "Hi-Res" : "normal") + " impulse at " + juce::String (c.position));
        auto p = makePrepared();
        switchBandsOff (*p);
        setParam (*p, "highRes", c.highRes ? 1.0f : 0.0f);
        // Latency equals the frame size: 1024 samples normally and 2048 in Hi-Res.
        const int latency = c.highRes ? 2048 : 1024;

        // The input runs latency + 4096 samples past the impulse, so the delayed copy lands well
        // inside the output. Example: normal mode at 777 gives 5897 samples and an expected peak
        // at 1801.
        const auto out = processInBlocks (*p, impulseAt (2, c.position + latency + 4096, c.position), 512);
        EXPECT_EQ (p->getLatencySamples(), latency);
        // Checks every sample, not just the peak. The 2e-6 tolerance leaves room only for the
        // forward and inverse transform rounding.
        for (int i = 0; i < static_cast<int> (out[0].size()); ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (out[static_cast<size_t> (ch)][static_cast<size_t> (i)], i == c.position + latency ? 1.0f : 0.0f, 2.0e-6f) << "sample " << i;
    }
}

// The first run becomes the reference, and every other block size must reproduce it bit for bit.
// The sizes include 1 and 7, which split frames and hops at arbitrary points.
TEST (FrameEngine, BlockSizeDoesNotChangeASingleSample)
{
    const auto input = noise (2, 12000);
    Signal reference;

    for (const int blockSize : { 4096, 1, 7, 256 })
    {
        SCOPED_TRACE (blockSize);
        auto p = makePrepared();
        // Both shifts are non-zero, so the shifting path is exercised rather than a plain delay.
        setParam (*p, "shiftSemitones", 1.3f);
        setParam (*p, "shiftSemitones2", -2.0f);
        const auto out = processInBlocks (*p, input, blockSize);
        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ (out, reference);
    }
}

TEST (FrameEngine, FirstFrameSeesZerosFollowedByTheFirstHop)
{
    auto p = makePrepared();
    const auto input = noise (1, 256, 5);
    // 255 samples are one short of the 256-sample hop, so no analysis frame may have run yet.
    processInBlocks (*p, makeSignal (1, 255, [&] (int, int i) { return input[0][static_cast<size_t> (i)]; }), 255);
    ASSERT_FALSE (p->spectrumReady.load()) << "no frame before the 256th sample";
    processInBlocks (*p, makeSignal (1, 1, [&] (int, int) { return input[0][255]; }), 1);
    ASSERT_TRUE (p->spectrumReady.load());

    // Expected: the Hann-windowed frame of 768 zeros and the 256 samples, through the same transform.
    RadixTwoFft fft (1024);
    // With 1024-point frames and a 256 hop, the first frame holds 768 leading zeros and then the
    // first 256 inputs. Entries 0..767 stay zero.
    std::vector<RadixTwoFft::Complex> frame (1024);
    for (int n = 768; n < 1024; ++n)
    {
        // Periodic Hann window (1 - cos(2*pi*n/1024)) / 2, written in float with the same
        // constants as the engine so the magnitudes can be compared exactly. Example: n = 768
        // gives cos(3*pi/2) ≈ 0, so w ≈ 0.5.
        const float w = (1.0f - std::cos (static_cast<float> (n) * 6.2831855f * 0.0009765625f)) * 0.5f;
        frame[static_cast<size_t> (n)] = { input[0][static_cast<size_t> (n - 768)] * w, 0.0f };
    }
    fft.forward (frame.data());

    // Bins 0..512 are the non-redundant half of a 1024-point real spectrum. ASSERT_EQ requires the
    // engine's magnitudes to match this arithmetic bit for bit.
    for (int k = 0; k <= 512; ++k)
        ASSERT_EQ (p->spectrumMagnitudes[static_cast<size_t> (k)].load(),
                   std::hypot (frame[static_cast<size_t> (k)].real(), frame[static_cast<size_t> (k)].imag())) << k;
}

TEST (FrameEngine, ChannelsBeyondTwoPassUndelayedWithGainOnly)
{
    auto p = makePrepared();
    // Shift is on, yet channel 2 must still bypass the engine.
    setParam (*p, "outputGain", -6.0f);
    setParam (*p, "shiftSemitones", 2.0f);
    const auto input = noise (3, 5000);
    const auto out = processInBlocks (*p, input, 300);

    // -6 dB gives 10^-0.3 ≈ 0.501. Channel 2 must equal input * gain exactly, with no delay.
    const float gain = std::pow (10.0f, -6.0f * 0.05f);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (out[2][static_cast<size_t> (i)], input[2][static_cast<size_t> (i)] * gain) << i;
}

TEST (FrameEngine, MonoBlocksProcessChannelZeroLikeStereo)
{
    const auto stereo = noise (2, 6000);
    // The mono signal is channel 0 of the stereo signal, so the two processors see identical data
    // on channel 0.
    const auto mono = Signal { stereo[0] };

    auto a = makePrepared();
    auto b = makePrepared();
    setParam (*a, "shiftSemitones", -1.0f);
    setParam (*b, "shiftSemitones", -1.0f);

    EXPECT_EQ (processInBlocks (*a, mono, 512)[0], processInBlocks (*b, stereo, 512)[0]);
}

TEST (FrameEngine, SwitchingHiResSilencesOneNewFrameAndReportsTheNewLatency)
{
    for (const bool toHighRes : { true, false })
    {
        SCOPED_TRACE (toHighRes ? "normal to Hi-Res" : "Hi-Res to normal");
        auto p = makePrepared();
        // Starts in the opposite mode and runs 8192 samples, so the history is full before the
        // switch.
        setParam (*p, "highRes", toHighRes ? 0.0f : 1.0f);
        processInBlocks (*p, noise (2, 8192, 3), 512);
        EXPECT_EQ (p->getLatencySamples(), toHighRes ? 1024 : 2048);

        setParam (*p, "highRes", toHighRes ? 1.0f : 0.0f);
        const int newFrame = toHighRes ? 2048 : 1024;
        // Fresh noise of one new frame plus one block. The switch takes effect at the next block.
        const auto out = processInBlocks (*p, noise (2, newFrame + 512, 4), 512);

        EXPECT_EQ (p->getLatencySamples(), newFrame);
        // fftSize is an atomic that is readable from outside the audio thread, and it must follow
        // the switch as well.
        EXPECT_EQ (p->fftSize.load(), newFrame);
        // Both paths restart from zeros; only transform rounding of the fresh frames remains.
        for (int i = 0; i < newFrame; ++i)
            ASSERT_NEAR (out[0][static_cast<size_t> (i)], 0.0f, 1.0e-6f) << i;
        // Ten samples past the silent frame the signal must be back, so the switch silences
        // exactly one frame and does not mute the output.
        EXPECT_NE (out[0][static_cast<size_t> (newFrame + 10)], 0.0f);
    }
}

TEST (FrameEngine, PreparingWhileHiResIsOnReportsNormalLatencyUntilTheFirstBlock)
{
    NUVEL37AudioProcessor p;
    // Before any prepare the latency already equals the normal frame.
    EXPECT_EQ (p.getLatencySamples(), 1024) << "a host activating before prepare sees the frame already";
    setParam (p, "highRes", 1.0f);
    p.prepareToPlay (48000.0, 256);
    // Preparing with Hi-Res on still reports 1024. The new mode and latency only take effect
    // inside the first processed block.
    EXPECT_EQ (p.getLatencySamples(), 1024);
    processInBlocks (p, noise (2, 16), 16);
    EXPECT_EQ (p.getLatencySamples(), 2048);
}

TEST (FrameEngine, StallOfMoreThan200MsClearsTheHistoryInRealTimeOnly)
{
    struct Case { const char* name; juce::int64 gap; bool offline; bool cleared; };
    // 200 is the largest gap that keeps history and 201 the smallest that clears it. Offline
    // rendering never clears, even after 10 s.
    const Case cases[] = {
        { "200 ms", 200, false, false },
        { "201 ms", 201, false, true },
        { "10 s while rendering offline", 10000, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NUVEL37AudioProcessor p;
        p.clock = &fakeClock;
        p.setNonRealtime (c.offline);
        p.prepareToPlay (44100.0, 512);

        fakeNow = 1000000;
        const auto ones = makeSignal (2, 512, [] (int, int) { return 1.0f; });
        // Eight blocks of ones fill the history, with the clock stepping 10 per block. After the
        // loop, fakeNow is already 10 past the last block's reading.
        for (int block = 0; block < 8; ++block, fakeNow += 10)
            processInBlocks (p, ones, 512);

        // Subtracting 10 makes the next reading exactly c.gap after the last block. Example: last
        // block at 1000070, fakeNow 1000080, plus 190 gives 1000270, which is 200 later.
        fakeNow += c.gap - 10;
        const auto out = processInBlocks (p, makeSignal (2, 512, [] (int, int) { return 0.0f; }), 512);
        // If the history survived, the delayed ones still reach this silent block. Output that is
        // entirely zero therefore means the history was cleared.
        const bool silent = std::all_of (out[0].begin(), out[0].end(), [] (float v) { return v == 0.0f; });
        EXPECT_EQ (silent, c.cleared);
    }
}

TEST (FrameEngine, ResetClearsHistoryButKeepsModeAndLatency)
{
    auto p = makePrepared();
    setParam (*p, "highRes", 1.0f);
    processInBlocks (*p, noise (2, 4096), 512);
    p->reset();
    // reset keeps the Hi-Res latency of 2048 rather than falling back to 1024.
    EXPECT_EQ (p->getLatencySamples(), 2048);
    const auto out = processInBlocks (*p, makeSignal (2, 2048, [] (int, int) { return 0.0f; }), 512);
    // A full frame of zeros after reset yields zeros, so no earlier noise survives in the buffers.
    EXPECT_TRUE (std::all_of (out[1].begin(), out[1].end(), [] (float v) { return v == 0.0f; }));
}

TEST (FrameEngine, UnpreparedProcessorOnlyAppliesTheGain)
{
    NUVEL37AudioProcessor p;
    setParam (p, "outputGain", 12.0f);
    const auto input = noise (2, 300);
    // Without prepareToPlay the output is undelayed and only scaled. 12 dB gives 10^0.6 ≈ 3.98.
    const auto out = processInBlocks (p, input, 100);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (out[1][static_cast<size_t> (i)], input[1][static_cast<size_t> (i)] * std::pow (10.0f, 12.0f * 0.05f));
}

TEST (FrameEngine, EmptyBlocksAreValid)
{
    // Blocks of no samples, stereo or mono, between real blocks change not one output sample.
    const auto input = noise (2, 4096);
    auto reference = makePrepared();
    setParam (*reference, "shiftSemitones", 1.0f);
    const auto expected = processInBlocks (*reference, input, 512);

    auto p = makePrepared();
    setParam (*p, "shiftSemitones", 1.0f);
    // Empty blocks with two channels and with one channel are interleaved before every real block.
    juce::AudioBuffer<float> emptyStereo (2, 0), emptyMono (1, 0), block (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < 4096; start += 512)
    {
        p->processBlock (emptyStereo, midi);
        p->processBlock (emptyMono, midi);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, 512);
        p->processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (c, i), expected[static_cast<size_t> (c)][static_cast<size_t> (start + i)]) << start + i;
    }

    // A block without channels still counts its samples: frames stay on the hop grid.
    auto q = makePrepared();
    // No channels but 255 samples: the hop counter advances even though there is no audio to read.
    juce::AudioBuffer<float> noChannels (0, 255);
    q->processBlock (noChannels, midi);
    EXPECT_FALSE (q->spectrumReady.load());
    noChannels.setSize (0, 1);
    // The 256th sample completes the first hop, just as in the test with audio.
    q->processBlock (noChannels, midi);
    EXPECT_TRUE (q->spectrumReady.load());
}

TEST (FrameEngine, PrepareRecordsTheRateThatBandBinsFollow)
{
    // A 4 kHz sine lands in band 2 (3-6 kHz) only if the engine places the bins at the prepared 22.05 kHz.
    NUVEL37AudioProcessor p;
    // Offline, so wall-clock gaps between blocks cannot clear the history (see the stall test).
    p.setNonRealtime (true);
    p.prepareToPlay (22050.0, 512);
    EXPECT_EQ (p.getSampleRate(), 22050.0);

    // Phase step per sample for 4 kHz at 22.05 kHz, about 1.14 rad.
    const double w = 2.0 * M_PI * 4000.0 / 22050.0;
    processInBlocks (p, makeSignal (1, 8192, [w] (int, int i) { return static_cast<float> (std::sin (w * i)); }), 512);
    // Band 2 must carry the tone and band 1 stay almost empty. Both levels are atomics published
    // by the engine.
    EXPECT_GT (p.bandLevel2.load(), 0.5f);
    EXPECT_LT (p.bandLevel1.load(), 0.01f);
}
