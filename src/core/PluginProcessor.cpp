// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/PluginProcessor.h"

#include "core/StoredState.h"
#include "engine/OutputStage.h"
#include "gui/editor/PluginEditor.h"

namespace
{
// A gap of at least this many milliseconds between the starts of two realtime blocks counts as a
// stopped and restarted transport, and processCore then clears the engine's history.
constexpr juce::int64 kStallMillis = 201;

// Returns the atomic that the tree keeps current for id; the assert only fires in debug builds, so
// a release build hands back null for an identifier missing from the layout.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}
} // namespace

NUVEL37AudioProcessor::NUVEL37AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, kParameterTreeType, createParameterLayout())
{
    using namespace ParamIds;
    // Filled in host order, matching ParamIds::hostOrder; the audio thread reads these atomics
    // directly rather than going through the tree.
    params = { rawValue (apvts, lowFreq),    rawValue (apvts, highFreq),  rawValue (apvts, shiftSemitones),
               rawValue (apvts, lowFreq2),   rawValue (apvts, highFreq2), rawValue (apvts, shiftSemitones2),
               rawValue (apvts, outputGain), rawValue (apvts, bypass),    rawValue (apvts, highRes),
               rawValue (apvts, band1On),    rawValue (apvts, band2On) };

    // Report the normal frame from the start: a host that reads the latency when it activates the
    // plug-in, before prepareToPlay, must not see 0 and then get a late change notification.
    setLatencySamples (FrameEngine::normalFrame);
}

NUVEL37AudioProcessor::~NUVEL37AudioProcessor() = default;

const juce::String NUVEL37AudioProcessor::getName() const { return "NUVEL37"; }

//==============================================================================
void NUVEL37AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Plug-in wrappers record the rate before they prepare; callers that drive the processor
    // directly (tools, tests) rely on this so the band bins follow the rate they asked for.
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    // Preparing always returns to the normal frame. Zeroing lastBlockMillis makes the first block
    // after preparing skip the stall test.
    fftSize.store (FrameEngine::normalFrame);
    lastBlockMillis = 0;
    engine.prepare (sampleRate, isSwitchOn (params.bypass->load()));

    // switchModeIfNeeded may have left the reported latency at the Hi-Res frame. After preparing,
    // fftSize and the latency both start at the normal frame again.
    if (getLatencySamples() != FrameEngine::normalFrame)
        setLatencySamples (FrameEngine::normalFrame);

    // These buffers are sized for the largest frame, so shiftFrame can serve either mode through
    // data() without resizing on the audio thread.
    cepstrumBuffer.assign (FrameEngine::highResFrame, {});
    envelope.resize (kMaxSpectrumBins);
    targetEnvelope.resize (kMaxSpectrumBins);
}

void NUVEL37AudioProcessor::releaseResources() {}

// Zeroing lastBlockMillis keeps the next block from being measured against a time from before the
// reset.
void NUVEL37AudioProcessor::reset()
{
    engine.clearHistory();
    lastBlockMillis = 0;
}

//==============================================================================
void NUVEL37AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Both entry points share processCore. Here the bypass parameter decides; when the host
    // bypasses, the flag is forced on.
    processCore (buffer, isSwitchOn (params.bypass->load()));
}

void NUVEL37AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processCore (buffer, true);
}

void NUVEL37AudioProcessor::processCore (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    // The gain is read before the prepared check, so an unprepared processor still applies the
    // output gain to the untouched input.
    const float gain = outputGainFromDb (params.outputGain->load());

    if (! engine.isPrepared())
    {
        buffer.applyGain (gain);
        return;
    }

    // After the transport stops and restarts, stale audio must not be replayed. An offline render
    // is exempt: slow blocks are normal there, and a reset would cut audio out of the bounce.
    const auto now = clock();
    // Example: blocks start at 1000 ms and 1250 ms. The gap of 250 is at least 201, so history is
    // cleared. reset() zeroes lastBlockMillis, and the next line sets it to the current time
    // again.
    if (lastBlockMillis > 0 && now - lastBlockMillis >= kStallMillis && ! isNonRealtime())
        reset();
    lastBlockMillis = now;

    // Mode changes happen only here, before the engine runs, so a whole block is processed with
    // one frame length.
    switchModeIfNeeded();
    engine.process (buffer, bypassed, *this);

    buffer.applyGain (gain);
}

void NUVEL37AudioProcessor::switchModeIfNeeded() noexcept
{
    // switchMode reports whether the mode actually changed. Only then do fftSize, which
    // shapeSpectrum reads, and the reported latency follow the engine's new frame length.
    if (! engine.switchMode (isSwitchOn (params.highRes->load())))
        return;

    const int frame = engine.frameLength();
    fftSize.store (frame);
    setLatencySamples (frame);
}

void NUVEL37AudioProcessor::shapeSpectrum (int channel, RadixTwoFft::Complex* spectrum, const RadixTwoFft& fft) noexcept
{
    const int n = fftSize.load (std::memory_order_relaxed);
    const int half = n / 2;

    const float binHz = binWidthHz (getSampleRate(), n);
    const auto band1 = makeBandGeometry (params.lowFreq->load(), params.highFreq->load(),
                                         params.shiftSemitones->load(), binHz, half);
    const auto band2 = makeBandGeometry (params.lowFreq2->load(), params.highFreq2->load(),
                                         params.shiftSemitones2->load(), binHz, half);

    // Only channel 0 feeds the display, and it does so before shiftFrame alters the spectrum, so
    // the feed shows the unshifted input with the current band edges.
    if (channel == 0)
        feed.publish (spectrum, band1, band2);

    shiftFrame (spectrum, fft, band1, band2);
}

void NUVEL37AudioProcessor::shiftFrame (RadixTwoFft::Complex* spectrum, const RadixTwoFft& fft, const BandGeometry& band1,
                                        const BandGeometry& band2) noexcept
{
    const int half = fftSize.load (std::memory_order_relaxed) / 2;

    // The envelope is estimated from the spectrum as it arrives. The target envelope is built from
    // it and both bands' settings, and applyEnvelopeAndMask then uses the pair together. This
    // order is required because the target depends on the measured envelope.
    estimateEnvelope (spectrum, cepstrumBuffer.data(), envelope.data(), fft);

    const BandFrame frame1 { band1, isSwitchOn (params.band1On->load()) };
    const BandFrame frame2 { band2, isSwitchOn (params.band2On->load()) };
    buildTargetEnvelope (envelope.data(), targetEnvelope.data(), half, frame1, frame2);

    const bool solo1 = soloBand1.load();
    const bool solo2 = soloBand2.load();
    applyEnvelopeAndMask (spectrum, envelope.data(), targetEnvelope.data(), half, band1, band2, solo1, solo2);
}

bool NUVEL37AudioProcessor::takeSpectrum (SpectrumSnapshot& snapshot)
{
    return feed.take (snapshot);
}

//==============================================================================
double NUVEL37AudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool NUVEL37AudioProcessor::acceptsMidi() const { return false; }
bool NUVEL37AudioProcessor::producesMidi() const { return false; }
bool NUVEL37AudioProcessor::isMidiEffect() const { return false; }

// Returning the bypass parameter lets hosts tie their own bypass control to it.
juce::AudioProcessorParameter* NUVEL37AudioProcessor::getBypassParameter() const
{
    return apvts.getParameter (ParamIds::bypass);
}

juce::AudioProcessorEditor* NUVEL37AudioProcessor::createEditor() { return new NUVEL37AudioProcessorEditor (*this); }
bool NUVEL37AudioProcessor::hasEditor() const { return true; }

// Only one program exists, so selecting a program or renaming it does nothing.
int NUVEL37AudioProcessor::getNumPrograms() { return 1; }
int NUVEL37AudioProcessor::getCurrentProgram() { return 0; }
void NUVEL37AudioProcessor::setCurrentProgram (int) {}
// Hosts and validators list the one program by name; an empty name fails VST3 program scans.
const juce::String NUVEL37AudioProcessor::getProgramName (int) { return "Default"; }
void NUVEL37AudioProcessor::changeProgramName (int, const juce::String&) {}

void NUVEL37AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    saveParameterState (apvts, destData);
}

void NUVEL37AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreParameterState (apvts, data, sizeInBytes);
}

// Mono or stereo, with the input matching the output. For example, mono in and stereo out is
// refused.
bool NUVEL37AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NUVEL37AudioProcessor();
}
