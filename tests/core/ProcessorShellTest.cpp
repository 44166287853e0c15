// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace testing_support;

TEST (ProcessorShell, AnswersTheHostsQuestions)
{
    NUVEL37AudioProcessor p;
    EXPECT_EQ (p.getName(), "NUVEL37");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    // ASSERT rather than EXPECT so getBus (…, 0) below is never called on a missing bus.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorShell, OneNamedProgramThatIgnoresChanges)
{
    NUVEL37AudioProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Neither selecting another program nor renaming the only one may change anything.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // Index 5 is out of range yet still gets the same "Default" name.
    EXPECT_EQ (p.getProgramName (5), "Default");
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* name; Set in; Set out; bool accepted; };
    // Only identical mono or stereo layouts on both sides are accepted; a mismatch, a disabled bus
    // or a surround layout is refused.
    const Case cases[] = {
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), false },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "disabled/stereo", Set::disabled(), Set::stereo(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
        { "stereo/disabled", Set::stereo(), Set::disabled(), false },
    };

    NUVEL37AudioProcessor p;
    for (const auto& c : cases)
    {
        // Each case builds a layout of exactly one input bus and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

namespace
{
/** A processor as the given plug-in client creates it. */
std::unique_ptr<NUVEL37AudioProcessor> makeFor (juce::AudioProcessor::WrapperType wrapper)
{
    // The wrapper type is static state read by the next constructed processor, so it is put back
    // to Undefined at once; otherwise processors made later in the run would inherit this type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto p = std::make_unique<NUVEL37AudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** Records what a plug-in client hears of parameter values, as JUCE's clients listen. */
struct ValueListener : juce::AudioProcessorListener
{
    // Keyed by parameter index, so repeated changes to one parameter keep only the last value, and
    // the map's size counts distinct parameters reported.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
    // Required by the listener interface; non-value changes are not recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::map<int, float> heard;
};
} // namespace

TEST (ProcessorShell, BypassParameterIsTheHostsBypassInEveryFormat)
{
    // The bypass parameter must be handed to the host in every one of these client types.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_VST3,
                                juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_LV2 })
    {
        const auto p = makeFor (wrapper);
        // Compares pointers: the host's bypass must be the very same object as the "bypass"
        // parameter, not a copy.
        EXPECT_EQ (p->getBypassParameter(), p->apvts.getParameter ("bypass")) << wrapper;
    }
}

TEST (ProcessorShell, ARestoreTellsListenersOnlyOfWhatItChanged)
{
    juce::MemoryBlock state;
    {
        // The source is scoped so its state is captured and the processor destroyed before the
        // target is built; only lowFreq and band2On differ from defaults.
        NUVEL37AudioProcessor source;
        setParam (source, "lowFreq", 200.0f);
        setParam (source, "band2On", 0.0f);
        source.getStateInformation (state);
    }

    auto p = makePrepared();
    ValueListener listener;
    p->addListener (&listener);

    // The LV2 UI writes every value it hears to the host's ports: restoring what is already there
    // must not make it write anything.
    juce::MemoryBlock current;
    p->getStateInformation (current);
    // Restoring the state just saved changes no value, so no listener call may follow.
    p->setStateInformation (current.getData(), static_cast<int> (current.getSize()));
    EXPECT_TRUE (listener.heard.empty());

    p->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const int lowFreq = p->apvts.getParameter ("lowFreq")->getParameterIndex();
    const int band2On = p->apvts.getParameter ("band2On")->getParameterIndex();
    // Exactly two parameters should be reported, the two the source moved, and nothing for values
    // that already matched.
    EXPECT_EQ (listener.heard.size(), 2u);
    // Listeners hear normalised values, so the plain 200 Hz is converted before comparing.
    EXPECT_EQ (listener.heard[lowFreq], p->apvts.getParameter ("lowFreq")->convertTo0to1 (200.0f));
    EXPECT_EQ (listener.heard[band2On], 0.0f);

    p->removeListener (&listener);
}

TEST (ProcessorShell, MidiIsLeftAlone)
{
    auto p = makePrepared();
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 20);
    // A copy taken before processing, to compare event by event afterwards.
    const juce::MidiBuffer before (midi);

    p->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    // Walks the processed buffer in step with the copy; the size check above keeps this iterator
    // in range.
    auto a = midi.begin();
    for (const auto& event : before)
    {
        const auto other = *a++;
        EXPECT_EQ (event.samplePosition, other.samplePosition);
        EXPECT_EQ (event.getMessage().getDescription(), other.getMessage().getDescription());
    }
}

TEST (ProcessorShell, HostBypassAndBypassParameterTakeTheSamePath)
{
    // processBlockBypassed must fade to the delayed dry signal exactly like the parameter does.
    const auto input = makeSignal (2, 8192, [] (int c, int i) { return noiseSample (static_cast<unsigned> (c + 1), i); });

    auto viaParameter = makePrepared();
    // Both processors get the same shift so any difference must come from the bypass path.
    setParam (*viaParameter, "shiftSemitones", 2.0f);
    auto viaHost = makePrepared();
    setParam (*viaHost, "shiftSemitones", 2.0f);

    // 2048 silent samples in 512-sample blocks bring both processors to the same state before
    // bypass starts.
    processInBlocks (*viaParameter, makeSignal (2, 2048, [] (int, int) { return 0.0f; }), 512);
    processInBlocks (*viaHost, makeSignal (2, 2048, [] (int, int) { return 0.0f; }), 512);

    // One processor bypasses through the parameter; the other receives the same input through
    // processBlockBypassed below.
    setParam (*viaParameter, "bypass", 1.0f);
    const auto a = processInBlocks (*viaParameter, input, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < 8192; start += 512)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, 512);
        viaHost->processBlockBypassed (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), a[static_cast<size_t> (c)][static_cast<size_t> (start + i)]) << c << " " << start + i;
    }

    // Once faded, the output is the input one frame late.
    for (int i = 4096; i < 8192; ++i)
        ASSERT_NEAR (a[0][static_cast<size_t> (i)], input[0][static_cast<size_t> (i - 1024)], 1.0e-6f) << i;
}
