// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CountingAllocator.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <iterator>
#include <random>

// A seeded host that does everything a host may do, in any order: prepares at odd rates, sends
// blocks larger than it announced, empty blocks, mono and three-channel blocks, automates every
// parameter to both ends of its range, toggles Hi-Res and bypass, resets, saves and restores (and
// hands back damaged blocks). After every block the output must be finite, the reported latency
// must be the current frame length, and the audio path must not have allocated.
//
// The binary counts heap allocations (support/CountingAllocator.cpp) to check what processBlock does.

using namespace testing_support;
using allocation_counter::allocations;
using allocation_counter::counting;

namespace
{
constexpr double kSampleRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 0.0 };
constexpr int kAnnouncedBlockSizes[] = { 1, 32, 64, 256, 512, 1024 };
constexpr int kEdgeBlockSizes[] = { 0, 1, 2, 255, 256, 257, 1023, 1024, 2047, 2048, 4096, 8191, 8192 };
constexpr int kMaxBlock = 8192;
constexpr float kInputLevels[] = { 0.0f, 1.0e-38f, 0.5f, 1.0f, 8.0f };

class StressHost
{
public:
    explicit StressHost (unsigned seed) : rng (seed) {}

    /** One random host action, weighted towards processing. */
    void step()
    {
        const int action = pick (100);
        if (action < 55)        processOneBlock();
        else if (action < 75)   automate();
        else if (action < 80)   prepare();
        else if (action < 84)   processor.reset();
        else if (action < 86)   processor.releaseResources();
        else if (action < 93)   saveOrRestore();
        else if (action < 97)   audition();
        else                    processor.setNonRealtime (pick (2) == 0);
    }

    void prepare()
    {
        const double rate = kSampleRates[pick (std::size (kSampleRates))];
        const int announced = kAnnouncedBlockSizes[pick (std::size (kAnnouncedBlockSizes))];
        processor.setRateAndBufferSizeDetails (rate, announced);
        processor.prepareToPlay (rate, announced);
        ++prepares;
        EXPECT_EQ (processor.getLatencySamples(), processor.fftSize.load()) << "after preparing at " << rate;
    }

    int blocks = 0;
    int prepares = 0;
    int restores = 0;

private:
    int pick (size_t n) { return static_cast<int> (rng() % n); }
    float uniform() { return std::uniform_real_distribution<float> (0.0f, 1.0f) (rng); }

    int blockSize()
    {
        return pick (3) == 0 ? kEdgeBlockSizes[pick (std::size (kEdgeBlockSizes))] : pick (kMaxBlock + 1);
    }

    juce::AudioBuffer<float>& bufferWithChannels (int channels)
    {
        return channels == 1 ? mono : channels == 2 ? stereo : three;
    }

    void processOneBlock()
    {
        auto& buffer = bufferWithChannels (1 + pick (3));
        const int n = blockSize();
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);

        const float level = kInputLevels[pick (std::size (kInputLevels))];
        const auto seed = static_cast<unsigned> (rng());
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, level * 2.0f * noiseSample (seed + static_cast<unsigned> (c), i));

        const bool hostBypass = pick (8) == 0;
        allocations = 0;
        counting = true;
        if (hostBypass)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        counting = false;
        ++blocks;

        EXPECT_EQ (allocations.load(), 0) << "block " << blocks << " of " << n << " samples";
        EXPECT_EQ (processor.getLatencySamples(), processor.fftSize.load()) << "block " << blocks;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                {
                    ADD_FAILURE() << "non-finite output in block " << blocks << ", channel " << c << ", sample " << i;
                    return;
                }
    }

    /** One to eleven parameters, each to a random value or to one end of its range. */
    void automate()
    {
        for (int count = 1 + pick (ParamIds::hostOrder.size()); --count >= 0;)
        {
            auto* parameter = processor.apvts.getParameter (ParamIds::hostOrder[static_cast<size_t> (pick (ParamIds::hostOrder.size()))]);
            const int end = pick (4);
            parameter->setValueNotifyingHost (end == 0 ? 0.0f : end == 1 ? 1.0f : uniform());
        }
    }

    void saveOrRestore()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        if (pick (2) == 0 || saved.isEmpty())
        {
            saved = block;
            return;
        }

        // Hand back an older state, now and then with a byte flipped as a damaged project would.
        juce::MemoryBlock restored (saved);
        if (pick (4) == 0)
            static_cast<unsigned char*> (restored.getData())[pick (restored.getSize())] ^= static_cast<unsigned char> (1u << pick (8));
        processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
        ++restores;
    }

    void audition()
    {
        processor.soloBand1 = pick (2) == 0;
        processor.soloBand2 = pick (2) == 0;
    }

    std::mt19937 rng;
    NUVEL37AudioProcessor processor;
    juce::AudioBuffer<float> mono { 1, kMaxBlock }, stereo { 2, kMaxBlock }, three { 3, kMaxBlock };
    juce::MidiBuffer midi;
    juce::MemoryBlock saved;
};
} // namespace

TEST (HostStress, RandomHostActionsKeepOutputFiniteLatencyTrueAndTheAudioPathAllocationFree)
{
    constexpr unsigned kSeeds[] = { 1, 7, 42, 1337, 20240601, 3141592653u };
    constexpr int kActionsPerSeed = 1500;

    for (const unsigned seed : kSeeds)
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        StressHost host (seed);
        host.prepare();
        for (int action = 0; action < kActionsPerSeed && ! HasFailure(); ++action)
            host.step();

        std::cout << "[ seed " << seed << " ] " << kActionsPerSeed << " actions: " << host.blocks << " blocks, "
                  << host.prepares << " prepares, " << host.restores << " restores\n";
    }
}

TEST (HostStress, TheAllocationCounterSeesAllocations)
{
    counting = true;
    allocations = 0;
    // Direct calls: the optimiser may elide a new-expression whose result goes unused.
    void* single = ::operator new (16);
    void* array = ::operator new[] (32);
    ::operator delete (single);
    ::operator delete[] (array);
    counting = false;
    EXPECT_EQ (allocations.load(), 2);
}
