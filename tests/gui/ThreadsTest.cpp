// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The two threads of a live session: an audio thread processing without pause while, on the
// message thread, editors open and close, their timers poll the spectrum feed and repaint, bands
// are auditioned, parameters move and whole states are saved and restored. Built and run under
// ThreadSanitizer as well, where any unsynchronised access between the two fails the run.
using namespace testing_support;

namespace
{
/** Processes noise blocks until told to stop, as a host's audio callback would. */
class AudioThread
{
public:
    explicit AudioThread (NUVEL37AudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> nonFiniteBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (unsigned n = 0; ! stop.load(); ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, noiseSample (n * 2 + static_cast<unsigned> (c), i));

            processor.processBlock (buffer, midi);

            if (! allFinite (buffer))
                nonFiniteBlocks.fetch_add (1);
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    }

    static bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    NUVEL37AudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::thread thread;
};

juce::MemoryBlock stateOf (NUVEL37AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Two states to swap between: the second runs Hi-Res with both bands shifted and bypass on. */
std::pair<juce::MemoryBlock, juce::MemoryBlock> twoStates()
{
    NUVEL37AudioProcessor source;
    const auto plain = stateOf (source);
    setParam (source, "highRes", 1.0f);
    setParam (source, "bypass", 1.0f);
    setParam (source, "shiftSemitones", 2.0f);
    setParam (source, "shiftSemitones2", -2.0f);
    source.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    return { plain, stateOf (source) };
}
} // namespace

TEST (Threads, AudioRunsWhileEditorsComeAndGoAndStatesAreSwapped)
{
    constexpr int kRounds = 16;
    const auto [plain, shifted] = twoStates();

    NUVEL37AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    {
        AudioThread audio (processor);
        auto* messages = juce::MessageManager::getInstance();

        for (int round = 0; round < kRounds; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);

            for (int tick = 0; tick < 4; ++tick)
            {
                processor.soloBand1.exchange (! processor.soloBand1.load());
                processor.soloBand2.exchange (tick % 2 == 0);
                setParam (processor, "lowFreq", 200.0f + 100.0f * static_cast<float> (tick));
                setParam (processor, "band2On", tick % 2 == 0 ? 0.0f : 1.0f);
                messages->runDispatchLoopUntil (40); // both 33 ms timers fire
                editor->createComponentSnapshot (editor->getLocalBounds()); // paints, reading the band levels
            }

            const auto& next = round % 2 == 0 ? shifted : plain;
            processor.setStateInformation (next.getData(), static_cast<int> (next.getSize()));
            EXPECT_GT (stateOf (processor).getSize(), 8u);

            editor.reset();
            EXPECT_FALSE (processor.soloBand1.load() || processor.soloBand2.load()) << "closing ends the audition";
            messages->runDispatchLoopUntil (5);
        }

        // Make sure the audio thread really ran alongside the editors.
        while (audio.blocks.load() < 4 * kRounds)
            std::this_thread::yield();
        EXPECT_EQ (audio.nonFiniteBlocks.load(), 0);
    }
}
