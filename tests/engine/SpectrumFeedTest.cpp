// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace testing_support;

namespace
{
/** A record of its own, with a sample rate the test sets, bound to the feed under test. */
struct Feed
{
    // The feed is declared after every member it is given, so those members already exist when it
    // is built from them.
    SpectrumMagnitudes magnitudes {};
    std::atomic<float> level1 { 0.0f }, level2 { 0.0f };
    std::atomic<bool> ready { false };
    std::atomic<int> fftSize { 1024 };
    // The feed's lambda calls this member each time it wants a rate, so a test may replace it
    // after construction and the new function is the one used.
    std::function<double()> sampleRate = [] { return 48000.0; };
    SpectrumFeed feed { magnitudes, ready, level1, level2, fftSize, [this] { return sampleRate(); } };

    void publish (const std::vector<RadixTwoFft::Complex>& spectrum, const BandGeometry& b1, const BandGeometry& b2)
    {
        feed.publish (spectrum.data(), b1, b2);
    }
};

// Only lo and hi are set; every other BandGeometry field keeps its default.
BandGeometry bins (int lo, int hi)
{
    BandGeometry g;
    g.lo = lo;
    g.hi = hi;
    return g;
}

// Only channel 0 carries the sine, at exactly bin cycles per 1024 samples (bin 100 gives a period
// of 10.24 samples), so a 1024-point frame holds a whole number of cycles.
Signal sineAtBinCentre (int bin, int length, int channels = 1)
{
    const double w = 2.0 * M_PI * bin / 1024.0;
    return makeSignal (channels, length, [w] (int c, int i) { return c == 0 ? static_cast<float> (std::sin (w * i)) : 0.0f; });
}
} // namespace

TEST (SpectrumFeed, BandLevelsClimbAndDecayByQuarters)
{
    Feed feed;
    std::vector<RadixTwoFft::Complex> loud (1024, RadixTwoFft::Complex (1000.0f, 0.0f));
    std::vector<RadixTwoFft::Complex> silence (1024);

    // Each loud frame moves a level a quarter of the way from where it is toward 1: 0 to 0.25,
    // then 0.25 + 0.75 × 0.25 = 0.4375, then 0.4375 + 0.5625 × 0.25 = 0.578125. Both bands are
    // expected to follow the same steps.
    const float climb[] = { 0.25f, 0.4375f, 0.578125f };
    for (float expected : climb)
    {
        feed.publish (loud, bins (10, 20), bins (400, 512));
        EXPECT_EQ (feed.level1.load(), expected);
        EXPECT_EQ (feed.level2.load(), expected);
    }

    // In silence a level keeps three quarters of its previous value each frame, and every
    // published magnitude from bin 0 through 512 is exactly zero.
    for (int frame = 0; frame < 3; ++frame)
    {
        const float before = feed.level1.load();
        feed.publish (silence, bins (10, 20), bins (400, 512));
        EXPECT_EQ (feed.level1.load(), before * 0.75f);
        for (int k = 0; k <= 512; ++k)
            ASSERT_EQ (feed.magnitudes[static_cast<size_t> (k)].load(), 0.0f);
    }
}

TEST (SpectrumFeed, ReaderSeesEachFrameOnce)
{
    Feed feed;
    // The test expects a rate of zero to be published as 44100.
    feed.sampleRate = [] { return 0.0; };
    SpectrumSnapshot snapshot;
    EXPECT_FALSE (feed.feed.take (snapshot));

    // Each bin has magnitude sqrt(3² + 4²) = 5. A 1024-point frame gives 1024 / 2 + 1 = 513 bins,
    // so bin 512 is the last one.
    std::vector<RadixTwoFft::Complex> spectrum (1024, RadixTwoFft::Complex (3.0f, 4.0f));
    feed.publish (spectrum, bins (1, 2), bins (3, 4));
    ASSERT_TRUE (feed.feed.take (snapshot));
    EXPECT_EQ (snapshot.numBins(), 513);
    EXPECT_EQ (snapshot.sampleRate, 44100.0);
    EXPECT_EQ (snapshot.magnitudes[512], 5.0f);
    // A second take with no new publish returns false, so each frame reaches the reader once.
    EXPECT_FALSE (feed.feed.take (snapshot));
}

TEST (SpectrumFeed, LengthAndRateAreReadOnlyAfterTheFlag)
{
    // The writer may switch modes at any moment. Whatever the reader pairs with a frame must be
    // read after the flag that announced it, never before.
    Feed feed;
    int rateReads = 0;
    bool flagStillUp = false;
    // This records how many times the rate is read and whether the ready flag was still raised at
    // that moment.
    feed.sampleRate = [&]
    {
        ++rateReads;
        flagStillUp = feed.ready.load();
        return 96000.0;
    };

    SpectrumSnapshot snapshot;
    EXPECT_FALSE (feed.feed.take (snapshot));
    EXPECT_EQ (rateReads, 0) << "nothing new, nothing read";

    // A switch to Hi-Res between two reads: the frame published after it comes with its own length.
    std::vector<RadixTwoFft::Complex> wide (2048, RadixTwoFft::Complex (0.0f, 2.0f));
    // The size is changed before publishing, so the frame brings its own length of 2048 and 1025
    // bins, with |(0, 2)| = 2 in bin 1024.
    feed.fftSize = 2048;
    feed.publish (wide, bins (1, 2), bins (3, 4));
    ASSERT_TRUE (feed.feed.take (snapshot));
    EXPECT_EQ (rateReads, 1);
    // The rate is expected to be read once, after the flag has been lowered, so it belongs to the
    // frame that was just taken.
    EXPECT_FALSE (flagStillUp);
    EXPECT_EQ (snapshot.fftSize, 2048);
    EXPECT_EQ (snapshot.sampleRate, 96000.0);
    EXPECT_EQ (snapshot.magnitudes[1024], 2.0f);
}

TEST (SpectrumFeed, SnapshotFollowsEveryModeSwitch)
{
    auto p = makePrepared (48000.0);
    // 2048 samples fill one frame in either mode, so every pass is expected to publish.
    const auto input = makeSignal (1, 2048, [] (int, int i) { return noiseSample (6, i); });

    for (const bool highRes : { false, true, false, true })
    {
        SCOPED_TRACE (highRes ? "Hi-Res" : "normal");
        setParam (*p, "highRes", highRes ? 1.0f : 0.0f);
        processInBlocks (*p, input, 512);

        SpectrumSnapshot snapshot;
        ASSERT_TRUE (p->takeSpectrum (snapshot));
        EXPECT_EQ (snapshot.fftSize, highRes ? 2048 : 1024);
        EXPECT_EQ (snapshot.sampleRate, 48000.0);
        // The second-highest bin is checked because its index moves with the mode (1023 or 511).
        // Reading it as above zero shows that the whole length was filled.
        EXPECT_GT (snapshot.magnitudes[static_cast<size_t> (snapshot.numBins() - 2)], 0.0f);
    }
}

TEST (SpectrumFeed, PublishedFrameIsTheRawTransformWhateverTheShiftAndSolo)
{
    // The feed shows what comes in: it is taken before the formant shift and the audition mask.
    struct Case { const char* name; float shift1, shift2; bool solo1, solo2; };
    const Case cases[] = {
        { "band 1 soloed, both shifted", 2.0f, -2.0f, true, false },
        { "band 2 soloed, band 1 shifted", -1.5f, 0.0f, false, true },
        { "both soloed and shifted", 1.0f, 2.0f, true, true },
    };

    // kLength = 1024 + 7 × 256 = 2816 samples, processed as eleven blocks of 256.
    constexpr int kLength = 1024 + 7 * 256;
    const auto input = makeSignal (2, kLength, [] (int c, int i) { return noiseSample (static_cast<unsigned> (11 + c), i); });

    // The last frame: the Hann-windowed newest 1024 samples of channel 0, through the same transform.
    RadixTwoFft fft (1024);
    std::vector<RadixTwoFft::Complex> frame (1024);
    for (int n = 0; n < 1024; ++n)
    {
        // This is a Hann window. The constant 6.2831855 × 0.0009765625 equals 2π / 1024.
        const float w = (1.0f - std::cos (static_cast<float> (n) * 6.2831855f * 0.0009765625f)) * 0.5f;
        frame[static_cast<size_t> (n)] = { input[0][static_cast<size_t> (kLength - 1024 + n)] * w, 0.0f };
    }
    fft.forward (frame.data());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makePrepared();
        setParam (*p, "shiftSemitones", c.shift1);
        setParam (*p, "shiftSemitones2", c.shift2);
        p->soloBand1 = c.solo1;
        p->soloBand2 = c.solo2;
        processInBlocks (*p, input, 256);

        SpectrumSnapshot snapshot;
        ASSERT_TRUE (p->takeSpectrum (snapshot));
        // ASSERT_EQ compares floats exactly, so this reference must come out bit for bit the same
        // as the published frame. Even a change in operation order can make the test fail.
        for (int k = 0; k <= 512; ++k)
            ASSERT_EQ (snapshot.magnitudes[static_cast<size_t> (k)],
                       std::hypot (frame[static_cast<size_t> (k)].real(), frame[static_cast<size_t> (k)].imag())) << "bin " << k;
    }
}

TEST (SpectrumFeed, SineAtBinCentreReadsAQuarterOfTheFrameLength)
{
    auto p = makePrepared (44100.0);
    processInBlocks (*p, sineAtBinCentre (100, 4096, 2), 512);

    SpectrumSnapshot snapshot;
    ASSERT_TRUE (p->takeSpectrum (snapshot));
    // With a Hann window, a unit sine at a bin centre gives N / 4 = 256 in that bin and N / 8 =
    // 128 in each neighbour. Ten bins away the leakage is expected below 0.01.
    EXPECT_NEAR (snapshot.magnitudes[100], 256.0f, 0.5f);
    EXPECT_NEAR (snapshot.magnitudes[99], 128.0f, 0.5f);
    EXPECT_NEAR (snapshot.magnitudes[101], 128.0f, 0.5f);
    EXPECT_LT (snapshot.magnitudes[110], 0.01f);
}

TEST (SpectrumFeed, OnlyChannelZeroIsPublishedEvenWhileBypassed)
{
    auto p = makePrepared();
    setParam (*p, "bypass", 1.0f);
    // Channel 0 is silent and channel 1 carries noise, so any nonzero bin would mean channel 1, or
    // the bypassed path, had reached the feed.
    const auto channelOneOnly = makeSignal (2, 4096, [] (int c, int i) { return c == 1 ? noiseSample (1, i) : 0.0f; });
    processInBlocks (*p, channelOneOnly, 512);

    SpectrumSnapshot snapshot;
    ASSERT_TRUE (p->takeSpectrum (snapshot));
    for (int k = 0; k < snapshot.numBins(); ++k)
        ASSERT_EQ (snapshot.magnitudes[static_cast<size_t> (k)], 0.0f) << k;
}

TEST (SpectrumFeed, HiResFramesFillAll1025Bins)
{
    auto p = makePrepared();
    setParam (*p, "highRes", 1.0f);
    processInBlocks (*p, makeSignal (1, 2048, [] (int, int i) { return noiseSample (4, i); }), 512);

    SpectrumSnapshot snapshot;
    ASSERT_TRUE (p->takeSpectrum (snapshot));
    EXPECT_EQ (snapshot.fftSize, 2048);
    EXPECT_EQ (snapshot.numBins(), 1025);
    EXPECT_GT (snapshot.magnitudes[1024], 0.0f);
    EXPECT_GT (snapshot.magnitudes[800], 0.0f);
}

TEST (SpectrumFeed, ConcurrentReaderAlwaysSeesWholeFloats)
{
    // Writer and reader on two threads, as audio and message threads run them (run under TSan too).
    auto p = makePrepared();
    std::atomic<bool> done { false };
    int framesRead = 0;

    // The reader takes frames, checks levels, and flips soloBand2 on every pass, all while the
    // writer publishes. If an ASSERT fails, only this lambda returns.
    std::thread reader ([&]
    {
        SpectrumSnapshot snapshot;
        while (! done.load())
        {
            if (p->takeSpectrum (snapshot))
            {
                ++framesRead;
                for (int k = 0; k < snapshot.numBins(); ++k)
                    ASSERT_TRUE (std::isfinite (snapshot.magnitudes[static_cast<size_t> (k)]) && snapshot.magnitudes[static_cast<size_t> (k)] >= 0.0f);
            }
            const float level = p->bandLevel1.load();
            ASSERT_TRUE (level >= 0.0f && level <= 1.0f);
            p->soloBand2.store (! p->soloBand2.load());
        }
    });

    const auto input = makeSignal (2, 256 * 400, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c + 2), i); });
    processInBlocks (*p, input, 256);
    done = true;
    reader.join();

    EXPECT_GT (framesRead, 0);
    // At most one frame per processed block is expected to reach the reader, which bounds the
    // count at the 400 blocks.
    EXPECT_LE (framesRead, 400);
}
