// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

// Bursts of NaN and infinities from a misbehaving host or upstream plug-in. A bad sample sits in the
// input ring for one frame; the frames that saw it pollute the overlap-add positions of the next
// frame, each of which is read and cleared within that frame. So the output is finite again at most
// 2 x fftSize samples after the last bad input sample, and from then on equals what clean input
// would have given, sample for sample.
using namespace testing_support;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Burst
{
    int start;
    int length;
    float value;

    bool covers (int i) const noexcept { return i >= start && i < start + length; }
    int lastSample() const noexcept { return start + length - 1; }
};

struct Setup
{
    bool highRes;
    bool bypassed;
};

std::unique_ptr<NUVEL37AudioProcessor> makeProcessor (Setup setup)
{
    auto p = std::make_unique<NUVEL37AudioProcessor>();
    p->setNonRealtime (true);
    setParam (*p, "highRes", setup.highRes ? 1.0f : 0.0f);
    setParam (*p, "bypass", setup.bypassed ? 1.0f : 0.0f);
    setParam (*p, "shiftSemitones", 3.0f);
    setParam (*p, "shiftSemitones2", -2.0f);
    p->prepareToPlay (48000.0, 100);
    return p;
}

/** Stereo noise with the burst written into both channels; withBurst false gives the clean twin. */
Signal noiseWithBurst (int length, const Burst& burst, bool withBurst)
{
    return makeSignal (2, length, [&] (int c, int i)
    {
        if (withBurst && burst.covers (i))
            return burst.value;
        return noiseSample (static_cast<unsigned> (c + 11), i);
    });
}

int lastNonFiniteSample (const Signal& s)
{
    int last = -1;
    for (const auto& channel : s)
        for (int i = 0; i < static_cast<int> (channel.size()); ++i)
            if (! std::isfinite (channel[static_cast<size_t> (i)]))
                last = std::max (last, i);
    return last;
}

const char* nameOf (float v)
{
    return std::isnan (v) ? "NaN" : (v > 0.0f ? "+Inf" : "-Inf");
}
} // namespace

TEST (BadAudio, OutputRecoversWithinTwoFramesOfABurstAndThenMatchesCleanInput)
{
    for (const bool highRes : { false, true })
    {
        int longestPollution = 0;
        for (const bool bypassed : { false, true })
            for (const float value : { kNaN, kInf, -kInf })
                for (const int burstLength : { 1, 700 })
                {
                    const int frame = highRes ? 2048 : 1024;
                    const Burst burst { 3 * frame + 37, burstLength, value };
                    const int length = burst.lastSample() + 4 * frame;
                    SCOPED_TRACE (testing::Message() << "frame " << frame << (bypassed ? ", bypassed, " : ", ")
                                                     << burstLength << " x " << nameOf (value));

                    auto hit = makeProcessor ({ highRes, bypassed });
                    auto clean = makeProcessor ({ highRes, bypassed });
                    const auto out = processInBlocks (*hit, noiseWithBurst (length, burst, true), 100);
                    const auto reference = processInBlocks (*clean, noiseWithBurst (length, burst, false), 100);

                    const int lastBad = lastNonFiniteSample (out);
                    EXPECT_GE (lastBad, burst.start) << "the burst never reached the output";
                    EXPECT_LT (lastBad, burst.lastSample() + 2 * frame);
                    longestPollution = std::max (longestPollution, lastBad - burst.lastSample());

                    int differing = 0;
                    for (size_t c = 0; c < out.size(); ++c)
                        for (int i = burst.lastSample() + 2 * frame; i < length; ++i)
                            differing += out[c][static_cast<size_t> (i)] != reference[c][static_cast<size_t> (i)] ? 1 : 0;
                    EXPECT_EQ (differing, 0);
                }

        std::cout << "[ fftSize " << (highRes ? 2048 : 1024) << " ] last non-finite output " << longestPollution
                  << " samples after the last bad input sample\n";
    }
}

TEST (BadAudio, SpectrumFeedStaysReadableAndSettlesAfterABurst)
{
    for (const float value : { kNaN, kInf, -kInf })
    {
        SCOPED_TRACE (nameOf (value));
        const int frame = 1024;
        const Burst burst { 2 * frame + 5, 300, value };
        const int length = burst.lastSample() + 80 * 256;

        auto hit = makeProcessor ({ false, false });
        auto clean = makeProcessor ({ false, false });
        const auto input = noiseWithBurst (length, burst, true);
        const auto cleanInput = noiseWithBurst (length, burst, false);

        // Block by block, as the editor would poll it: the levels never read NaN.
        for (int start = 0; start < length; start += 256)
        {
            const int n = std::min (256, length - start);
            juce::AudioBuffer<float> block (2, n), cleanBlock (2, n);
            for (int c = 0; c < 2; ++c)
            {
                block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, n);
                cleanBlock.copyFrom (c, 0, cleanInput[static_cast<size_t> (c)].data() + start, n);
            }
            juce::MidiBuffer midi;
            hit->processBlock (block, midi);
            clean->processBlock (cleanBlock, midi);

            for (const auto* level : { &hit->bandLevel1, &hit->bandLevel2 })
                ASSERT_TRUE (level->load() >= 0.0f && level->load() <= 1.0f) << "at sample " << start;
        }

        // Some 75 clean frames later the recursive levels are back on the clean processor's.
        EXPECT_NEAR (hit->bandLevel1.load(), clean->bandLevel1.load(), 1.0e-4f);
        EXPECT_NEAR (hit->bandLevel2.load(), clean->bandLevel2.load(), 1.0e-4f);

        SpectrumSnapshot snapshot, cleanSnapshot;
        ASSERT_TRUE (hit->takeSpectrum (snapshot));
        ASSERT_TRUE (clean->takeSpectrum (cleanSnapshot));
        EXPECT_EQ (snapshot.magnitudes, cleanSnapshot.magnitudes);
    }
}

TEST (BadAudio, HostAutomationOfNaNLeavesTheEngineFinite)
{
    // A host may send NaN as a normalised value; the float parameters then hold NaN as it is.
    // Each parameter alone, then all at once, in both frame modes, soloed or not.
    std::vector<const char*> targets (ParamIds::hostOrder.begin(), ParamIds::hostOrder.end());
    targets.push_back (nullptr); // all of them

    const auto input = makeSignal (2, 8192, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c + 21), i); });
    for (const bool highRes : { false, true })
    {
        for (const auto* target : targets)
        {
            SCOPED_TRACE (juce::String (highRes ? "Hi-Res, " : "normal, ") + (target != nullptr ? target : "every parameter") + " NaN");
            auto p = makePrepared();
            setParam (*p, "highRes", highRes ? 1.0f : 0.0f);
            setParam (*p, "shiftSemitones", 2.0f);
            p->soloBand2 = target == nullptr;
            for (auto* id : ParamIds::hostOrder)
                if (target == nullptr || std::strcmp (target, id) == 0)
                    p->apvts.getParameter (id)->setValueNotifyingHost (kNaN);

            const auto out = processInBlocks (*p, input, 512);
            for (const auto& channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                    ASSERT_TRUE (std::isfinite (channel[i])) << "sample " << i;

            EXPECT_TRUE (p->bandLevel1.load() >= 0.0f && p->bandLevel1.load() <= 1.0f);
            EXPECT_TRUE (p->bandLevel2.load() >= 0.0f && p->bandLevel2.load() <= 1.0f);
            SpectrumSnapshot snapshot;
            ASSERT_TRUE (p->takeSpectrum (snapshot));
            for (int k = 0; k < snapshot.numBins(); ++k)
                ASSERT_TRUE (std::isfinite (snapshot.magnitudes[static_cast<size_t> (k)])) << "bin " << k;
        }
    }

    // The case is real: JUCE hands the NaN on to the raw value that the engine reads.
    auto p = makePrepared();
    p->apvts.getParameter ("shiftSemitones")->setValueNotifyingHost (kNaN);
    EXPECT_TRUE (std::isnan (getParam (*p, "shiftSemitones")));
}
