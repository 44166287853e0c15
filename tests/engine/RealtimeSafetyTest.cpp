#include "support/CountingAllocator.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

// This binary counts heap allocations (support/CountingAllocator.cpp) and replaces the mutex entry
// point, so that it can count what the audio path does between prepareToPlay and the end of processing.
namespace
{
std::atomic<int> locks { 0 };
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto next = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (allocation_counter::counting.load (std::memory_order_relaxed))
        locks.fetch_add (1, std::memory_order_relaxed);
    return next (mutex);
}

using namespace testing_support;

TEST (RealtimeSafety, AudioPathNeitherAllocatesNorLocks)
{
    for (const bool realtime : { true, false })
    {
        SCOPED_TRACE (realtime ? "real time" : "offline");
        NUVEL37AudioProcessor p;
        p.setNonRealtime (! realtime);
        p.prepareToPlay (48000.0, 4096);

        const int sizes[] = { 1, 7, 64, 256, 511, 512, 1000, 2048, 4096, 0, 333 };
        juce::AudioBuffer<float> stereo (2, 4096), mono (1, 4096), three (3, 4096);
        juce::MidiBuffer midi;
        int block = 0;

        // Every path: bands on and shifted, solos, Hi-Res both ways, bypass both ways, host bypass.
        for (int round = 0; round < 24; ++round)
        {
            setParam (p, "shiftSemitones", static_cast<float> (round % 5) - 2.0f);
            setParam (p, "shiftSemitones2", 2.0f - static_cast<float> (round % 3));
            setParam (p, "highRes", (round / 4) % 2 == 0 ? 0.0f : 1.0f);
            setParam (p, "bypass", (round / 3) % 2 == 0 ? 0.0f : 1.0f);
            setParam (p, "band2On", round % 7 == 0 ? 0.0f : 1.0f);
            setParam (p, "outputGain", round % 2 == 0 ? -24.0f : 12.0f);
            p.soloBand1 = round % 4 == 1;
            p.soloBand2 = round % 6 == 2;

            for (const int size : sizes)
            {
                auto& buffer = (block % 3 == 0) ? mono : (block % 3 == 1) ? stereo : three;
                buffer.setSize (buffer.getNumChannels(), size, false, false, true);
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (c, i, noiseSample (static_cast<unsigned> (block), i));

                const allocation_counter::Scope scope;
                if (round % 5 == 4)
                    p.processBlockBypassed (buffer, midi);
                else
                    p.processBlock (buffer, midi);
                ++block;
            }
        }

        EXPECT_EQ (allocation_counter::allocations.exchange (0), 0);
        EXPECT_EQ (locks.exchange (0), 0);
    }
}

TEST (RealtimeSafety, TheCountersWork)
{
    {
        const allocation_counter::Scope scope;
        auto* leak = new std::vector<int> (100);
        delete leak;
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    EXPECT_GE (allocation_counter::allocations.exchange (0), 2);
    EXPECT_GE (locks.exchange (0), 1);
}
