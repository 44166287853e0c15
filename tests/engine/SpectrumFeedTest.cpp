#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace testing_support;

namespace
{
struct Feed
{
    SpectrumMagnitudes magnitudes {};
    std::atomic<float> level1 { 0.0f }, level2 { 0.0f };
    std::atomic<bool> ready { false };

    void publish (const std::vector<RadixTwoFft::Complex>& spectrum, const BandGeometry& b1, const BandGeometry& b2)
    {
        publishSpectrum (spectrum.data(), 1024, b1, b2, magnitudes, level1, level2, ready);
    }
};

BandGeometry bins (int lo, int hi)
{
    BandGeometry g;
    g.lo = lo;
    g.hi = hi;
    return g;
}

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

    const float climb[] = { 0.25f, 0.4375f, 0.578125f };
    for (float expected : climb)
    {
        feed.publish (loud, bins (10, 20), bins (400, 512));
        EXPECT_EQ (feed.level1.load(), expected);
        EXPECT_EQ (feed.level2.load(), expected);
    }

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
    SpectrumSnapshot snapshot;
    EXPECT_FALSE (takeSpectrum (feed.ready, feed.magnitudes, 1024, 48000.0, snapshot));

    std::vector<RadixTwoFft::Complex> spectrum (1024, RadixTwoFft::Complex (3.0f, 4.0f));
    feed.publish (spectrum, bins (1, 2), bins (3, 4));
    ASSERT_TRUE (takeSpectrum (feed.ready, feed.magnitudes, 1024, 0.0, snapshot));
    EXPECT_EQ (snapshot.numBins(), 513);
    EXPECT_EQ (snapshot.sampleRate, 44100.0);
    EXPECT_EQ (snapshot.magnitudes[512], 5.0f);
    EXPECT_FALSE (takeSpectrum (feed.ready, feed.magnitudes, 1024, 48000.0, snapshot));
}

TEST (SpectrumFeed, SineAtBinCentreReadsAQuarterOfTheFrameLength)
{
    auto p = makePrepared (44100.0);
    processInBlocks (*p, sineAtBinCentre (100, 4096, 2), 512);

    SpectrumSnapshot snapshot;
    ASSERT_TRUE (p->takeSpectrum (snapshot));
    EXPECT_NEAR (snapshot.magnitudes[100], 256.0f, 0.5f);
    EXPECT_NEAR (snapshot.magnitudes[99], 128.0f, 0.5f);
    EXPECT_NEAR (snapshot.magnitudes[101], 128.0f, 0.5f);
    EXPECT_LT (snapshot.magnitudes[110], 0.01f);
}

TEST (SpectrumFeed, OnlyChannelZeroIsPublishedEvenWhileBypassed)
{
    auto p = makePrepared();
    setParam (*p, "bypass", 1.0f);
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
    EXPECT_LE (framesRead, 400);
}
