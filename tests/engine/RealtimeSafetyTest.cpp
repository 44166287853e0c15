// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CountingAllocator.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <vector>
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

TEST (RealtimeSafety, EveryKindOfAllocationIsCounted)
{
    // Each pointer goes through a volatile sink: the compiler may otherwise drop an allocation
    // that is freed unused.
    static void* volatile sink = nullptr;
    struct Case { const char* name; std::function<void()> allocate; };
    const Case cases[] = {
        { "new", [] { sink = new int (1); delete static_cast<int*> (sink); } },
        { "new[]", [] { sink = new int[8]; delete[] static_cast<int*> (sink); } },
        { "aligned new", [] { struct alignas (64) Wide { float v[16]; }; sink = new Wide; delete static_cast<Wide*> (sink); } },
        { "std::vector", [] { std::vector<int> v (100); sink = v.data(); } },
        { "malloc", [] { sink = std::malloc (32); std::free (sink); } },
        { "calloc", [] { sink = std::calloc (4, 8); std::free (sink); } },
        { "realloc", [] { sink = std::realloc (nullptr, 32); std::free (sink); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 32) == 0) sink = p; std::free (p); } },
        { "aligned_alloc", [] { sink = std::aligned_alloc (64, 64); std::free (sink); } },
        { "juce::HeapBlock", [] { juce::HeapBlock<float> block (256); sink = block.get(); } },
        { "juce::AudioBuffer", [] { juce::AudioBuffer<float> buffer (2, 512); sink = buffer.getWritePointer (0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        allocation_counter::allocations = 0;
        {
            const allocation_counter::Scope scope;
            c.allocate();
        }
        EXPECT_GE (allocation_counter::allocations.exchange (0), 1);
    }
}

TEST (RealtimeSafety, TheLockCounterWorks)
{
    {
        const allocation_counter::Scope scope;
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    allocation_counter::allocations = 0;
    EXPECT_GE (locks.exchange (0), 1);
}
