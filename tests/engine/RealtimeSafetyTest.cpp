// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CountingAllocator.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// This binary counts heap allocations and mutex locks (support/CountingAllocator.cpp) between
// prepareToPlay and the end of processing.
using namespace testing_support;

TEST (RealtimeSafety, AudioPathNeitherAllocatesNorLocks)
{
    for (const bool realtime : { true, false })
    {
        SCOPED_TRACE (realtime ? "real time" : "offline");
        NUVEL37AudioProcessor p;
        // Runs once as real time and once offline, since the two modes take different paths (for
        // example stall clearing).
        p.setNonRealtime (! realtime);
        p.prepareToPlay (48000.0, 4096);

        // Sizes include 1, odd lengths, 0, and 4096, the largest size passed to prepareToPlay.
        const int sizes[] = { 1, 7, 64, 256, 511, 512, 1000, 2048, 4096, 0, 333 };
        juce::AudioBuffer<float> stereo (2, 4096), mono (1, 4096), three (3, 4096);
        juce::MidiBuffer midi;
        int block = 0;

        // Every path: bands on and shifted, solos, Hi-Res both ways, bypass both ways, host bypass.
        for (int round = 0; round < 24; ++round)
        {
            // Across rounds, shift 1 cycles -2..2 and shift 2 cycles 2, 1, 0. Hi-Res flips every 4
            // rounds, bypass every 3, and band 2 is off every 7th round.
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
                // Channel count rotates mono, stereo, three from block to block, independent of
                // the size list.
                auto& buffer = (block % 3 == 0) ? mono : (block % 3 == 1) ? stereo : three;
                // The last argument, avoidReallocating = true, lets the buffer shrink and regrow
                // within its 4096-sample storage.
                buffer.setSize (buffer.getNumChannels(), size, false, false, true);
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (c, i, noiseSample (static_cast<unsigned> (block), i));

                // The scope opens after the buffer is filled. It counts the processing call and
                // the block counter increment.
                const allocation_counter::Scope scope;
                // Every fifth round uses the host's bypass entry point instead of processBlock.
                if (round % 5 == 4)
                    p.processBlockBypassed (buffer, midi);
                else
                    p.processBlock (buffer, midi);
                ++block;
            }
        }

        // exchange(0) reads and resets the counters, so the offline pass starts from zero.
        EXPECT_EQ (allocation_counter::allocations.exchange (0), 0);
        EXPECT_EQ (allocation_counter::locks.exchange (0), 0);
    }
}

TEST (RealtimeSafety, AudioThreadStaysCleanWhileTheEditorPaintsAndStatesAreRestored)
{
    // The message thread does everything a host and a user do at once: moves every parameter,
    // switches Hi-Res, restores states and keeps the editor painting; only the audio thread counts.
    NUVEL37AudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::MemoryBlock defaults, shifted;
    // Two saved states, defaults and shifted with Hi-Res, so each restore changes both the shift
    // and the frame size.
    p.getStateInformation (defaults);
    setParam (p, "shiftSemitones", 1.5f);
    setParam (p, "highRes", 1.0f);
    p.getStateInformation (shifted);

    // Zeroes the counters after setup, which itself allocates.
    allocation_counter::allocations = 0;
    allocation_counter::locks = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // ThreadScope counts only this thread, so the allocations of editor painting and state
        // restoring on the test thread are excluded.
        const allocation_counter::ThreadScope counting;
        for (int block = 0; ! stop.load(); ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, noiseSample (static_cast<unsigned> (block), i));
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (int round = 0; round < 30; ++round)
    {
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (static_cast<float> ((round * 7 + parameter->getParameterIndex() * 3) % 10) / 9.0f);
        const auto& state = round % 2 == 0 ? shifted : defaults;
        // Even rounds restore the shifted state and odd rounds restore the defaults.
        p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
        // Runs the message loop for 10 ms, so queued messages and timers fire while audio runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Waits for at least 50 audio blocks, so the counters reflect real concurrent processing.
    while (blocks.load() < 50)
        juce::Thread::sleep (1);
    stop = true;
    audio.join();

    EXPECT_EQ (allocation_counter::allocations.load(), 0);
    EXPECT_EQ (allocation_counter::locks.load(), 0);
}

TEST (RealtimeSafety, EveryKindOfAllocationIsCounted)
{
    // Each pointer goes through a volatile sink: the compiler may otherwise drop an allocation
    // that is freed unused.
    static void* volatile sink = nullptr;
    struct Case { const char* name; std::function<void()> allocate; };
    // Covers C++ new forms, the C allocators, aligned allocation, and JUCE containers.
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
        // At least one allocation must be counted. A container may allocate more than once.
        EXPECT_GE (allocation_counter::allocations.exchange (0), 1);
    }
}

TEST (RealtimeSafety, AThreadScopeCountsOnlyItsOwnThread)
{
    static void* volatile sink = nullptr;
    std::atomic<bool> go { false };
    std::thread other ([&go] {
        while (! go.load())
            std::this_thread::yield();
        // The other thread waits for go, which is set only after the ThreadScope exists. Its
        // malloc therefore happens while counting is active.
        sink = std::malloc (32);
        std::free (sink);
    });

    allocation_counter::allocations = 0;
    {
        const allocation_counter::ThreadScope counting;
        go = true;
        other.join();
        EXPECT_EQ (allocation_counter::allocations.load(), 0) << "another thread's allocation was counted";
        // The scope's own thread allocates after the join and must be counted.
        sink = std::malloc (32);
        std::free (sink);
    }
    EXPECT_GE (allocation_counter::allocations.exchange (0), 1);
}

TEST (RealtimeSafety, TheLockCounterWorks)
{
    {
        const allocation_counter::Scope scope;
        juce::CriticalSection section;
        // Taking a juce::ScopedLock on a CriticalSection must register in the lock counter.
        const juce::ScopedLock lock (section);
    }
    // Zeroes the allocation counter, so later tests start from zero.
    allocation_counter::allocations = 0;
    EXPECT_GE (allocation_counter::locks.exchange (0), 1);
}
