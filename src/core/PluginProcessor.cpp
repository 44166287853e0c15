// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/PluginProcessor.h"

#include "core/StoredState.h"
#include "engine/OutputStage.h"
#include "gui/PluginEditor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int kNormalFrame = 1024;
constexpr int kHighResFrame = 2048;
constexpr juce::int64 kStallMillis = 201;

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    auto* value = apvts.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

void fillPeriodicHann (std::vector<float>& window, int size, float reciprocalSize)
{
    window.resize (static_cast<size_t> (size));
    for (int n = 0; n < size; ++n)
        window[static_cast<size_t> (n)] = (1.0f - std::cos (static_cast<float> (n) * 6.2831855f * reciprocalSize)) * 0.5f;
}

// Frame entry k belongs to ring position (start + k) mod n. The ring wraps exactly once within a
// frame, so each loop runs over two plain index ranges instead of taking a remainder per sample.

/** Windowed frame from the input ring, oldest sample first. */
void fillFrame (RadixTwoFft::Complex* frame, const float* ring, const float* window, int n, int start) noexcept
{
    const int beforeWrap = n - start;
    for (int k = 0; k < beforeWrap; ++k)
        frame[k] = { ring[start + k] * window[k], 0.0f };
    for (int k = beforeWrap; k < n; ++k)
        frame[k] = { ring[k - beforeWrap] * window[k], 0.0f };
}

/** Adds the windowed real part of the resynthesised frame into the output ring. */
void overlapAdd (float* ring, const RadixTwoFft::Complex* frame, const float* window, int n, int start) noexcept
{
    const int beforeWrap = n - start;
    for (int k = 0; k < beforeWrap; ++k)
        ring[start + k] += frame[k].real() * window[k] / 1.5f;
    for (int k = beforeWrap; k < n; ++k)
        ring[k - beforeWrap] += frame[k].real() * window[k] / 1.5f;
}

template <typename Container>
void zero (Container& c) noexcept
{
    std::fill (c.begin(), c.end(), typename Container::value_type {});
}
} // namespace

NUVEL37AudioProcessor::NUVEL37AudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, kParameterTreeType, createParameterLayout())
{
    using namespace ParamIds;
    params = { rawValue (apvts, lowFreq),    rawValue (apvts, highFreq),  rawValue (apvts, shiftSemitones),
               rawValue (apvts, lowFreq2),   rawValue (apvts, highFreq2), rawValue (apvts, shiftSemitones2),
               rawValue (apvts, outputGain), rawValue (apvts, bypass),    rawValue (apvts, highRes),
               rawValue (apvts, band1On),    rawValue (apvts, band2On) };

    // Report the normal frame from the start: a host that reads the latency when it activates the
    // plug-in, before prepareToPlay, must not see 0 and then get a late change notification.
    setLatencySamples (kNormalFrame);
}

NUVEL37AudioProcessor::~NUVEL37AudioProcessor() = default;

const juce::String NUVEL37AudioProcessor::getName() const { return "NUVEL37"; }

//==============================================================================
void NUVEL37AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Plug-in wrappers record the rate before they prepare; callers that drive the processor
    // directly (tools, tests) rely on this so the band bins follow the rate they asked for.
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    fftSize.store (kNormalFrame);
    hopSize = kNormalFrame / 4;
    highResActive = false;
    lastBlockMillis = 0;

    bypassStep = bypassStepFor (sampleRate);
    bypassMix = isSwitchOn (params.bypass->load()) ? 1.0f : 0.0f;

    if (getLatencySamples() != kNormalFrame)
        setLatencySamples (kNormalFrame);

    for (int c = 0; c < kProcessedChannels; ++c)
    {
        inputFifo[static_cast<size_t> (c)].assign (kMaxFrame, 0.0f);
        outputAccumulator[static_cast<size_t> (c)].assign (kMaxFrame, 0.0f);
    }
    writePos = 0;
    hopCounter = 0;

    fillPeriodicHann (hannWindow1024, kNormalFrame, 0.0009765625f);
    fillPeriodicHann (hannWindow2048, kHighResFrame, 0.00048828125f);

    fftBuffer.assign (kMaxFrame, {});
    cepstrumBuffer.assign (kMaxFrame, {});
    envelope.resize (kMaxSpectrumBins);
    targetEnvelope.resize (kMaxSpectrumBins);
}

void NUVEL37AudioProcessor::releaseResources() {}

void NUVEL37AudioProcessor::reset()
{
    clearHistory();
    lastBlockMillis = 0;
}

void NUVEL37AudioProcessor::clearHistory() noexcept
{
    for (int c = 0; c < kProcessedChannels; ++c)
    {
        zero (inputFifo[static_cast<size_t> (c)]);
        zero (outputAccumulator[static_cast<size_t> (c)]);
    }
    writePos = 0;
    hopCounter = 0;
}

//==============================================================================
void NUVEL37AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processCore (buffer, isSwitchOn (params.bypass->load()));
}

void NUVEL37AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processCore (buffer, true);
}

void NUVEL37AudioProcessor::processCore (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    const float gain = outputGainFromDb (params.outputGain->load());

    if (! isPrepared())
    {
        buffer.applyGain (gain);
        return;
    }

    // After the transport stops and restarts, stale audio must not be replayed. An offline render
    // is exempt: slow blocks are normal there, and a reset would cut audio out of the bounce.
    const auto now = clock();
    if (lastBlockMillis > 0 && now - lastBlockMillis >= kStallMillis && ! isNonRealtime())
        reset();
    lastBlockMillis = now;

    switchModeIfNeeded();

    const float target = bypassed ? 1.0f : 0.0f;
    const int numChannels = buffer.getNumChannels();
    const int processed = std::min (numChannels, kProcessedChannels);
    const int frame = fftSize.load (std::memory_order_relaxed);

    std::array<float*, kProcessedChannels> channelData {};
    for (int c = 0; c < processed; ++c)
        channelData[static_cast<size_t> (c)] = buffer.getWritePointer (c);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        bypassMix = advanceBypassMix (bypassMix, target, bypassStep);
        const int p = writePos;

        for (int c = 0; c < processed; ++c)
        {
            auto& fifo = inputFifo[static_cast<size_t> (c)];
            auto& accumulator = outputAccumulator[static_cast<size_t> (c)];
            float* samples = channelData[static_cast<size_t> (c)];

            const float dry = fifo[static_cast<size_t> (p)];
            fifo[static_cast<size_t> (p)] = samples[i];
            const float wet = accumulator[static_cast<size_t> (p)];
            accumulator[static_cast<size_t> (p)] = 0.0f;
            samples[i] = mixBypass (wet, dry, bypassMix);
        }

        const int next = p + 1;
        writePos = next < frame ? next : 0;

        if (++hopCounter >= hopSize)
        {
            processFrame (0);
            if (numChannels >= 2)
                processFrame (1);
            hopCounter = 0;
        }
    }

    buffer.applyGain (gain);
}

void NUVEL37AudioProcessor::switchModeIfNeeded() noexcept
{
    const bool wantHighRes = isSwitchOn (params.highRes->load());
    if (wantHighRes == highResActive)
        return;

    highResActive = wantHighRes;
    const int frame = wantHighRes ? kHighResFrame : kNormalFrame;
    fftSize.store (frame);
    hopSize = frame / 4;
    clearHistory();
    setLatencySamples (frame);
}

const RadixTwoFft& NUVEL37AudioProcessor::currentFft() const noexcept
{
    return fftSize.load (std::memory_order_relaxed) == kHighResFrame ? fft2048 : fft1024;
}

const std::vector<float>& NUVEL37AudioProcessor::currentWindow() const noexcept
{
    return fftSize.load (std::memory_order_relaxed) == kHighResFrame ? hannWindow2048 : hannWindow1024;
}

void NUVEL37AudioProcessor::processFrame (int channel) noexcept
{
    const int n = fftSize.load (std::memory_order_relaxed);
    const int half = n / 2;
    const int p = writePos;
    const auto& window = currentWindow();
    const auto& fft = currentFft();
    auto& fifo = inputFifo[static_cast<size_t> (channel)];
    auto& accumulator = outputAccumulator[static_cast<size_t> (channel)];

    const float binHz = binWidthHz (getSampleRate(), n);
    const auto band1 = makeBandGeometry (params.lowFreq->load(), params.highFreq->load(),
                                         params.shiftSemitones->load(), binHz, half);
    const auto band2 = makeBandGeometry (params.lowFreq2->load(), params.highFreq2->load(),
                                         params.shiftSemitones2->load(), binHz, half);

    fillFrame (fftBuffer.data(), fifo.data(), window.data(), n, p % n);

    fft.forward (fftBuffer.data());

    if (channel == 0)
        feed.publish (fftBuffer.data(), band1, band2);

    shiftFrame (band1, band2);

    for (int k = 1; k < half; ++k)
        fftBuffer[static_cast<size_t> (n - k)] = std::conj (fftBuffer[static_cast<size_t> (k)]);

    fft.inverse (fftBuffer.data());

    overlapAdd (accumulator.data(), fftBuffer.data(), window.data(), n, p % n);
}

void NUVEL37AudioProcessor::shiftFrame (const BandGeometry& band1, const BandGeometry& band2) noexcept
{
    const int half = fftSize.load (std::memory_order_relaxed) / 2;

    estimateEnvelope (fftBuffer.data(), cepstrumBuffer.data(), envelope.data(), currentFft());

    const BandFrame frame1 { band1, isSwitchOn (params.band1On->load()) };
    const BandFrame frame2 { band2, isSwitchOn (params.band2On->load()) };
    buildTargetEnvelope (envelope.data(), targetEnvelope.data(), half, frame1, frame2);

    const bool solo1 = soloBand1.load();
    const bool solo2 = soloBand2.load();
    applyEnvelopeAndMask (fftBuffer.data(), envelope.data(), targetEnvelope.data(), half, band1, band2, solo1, solo2);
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

juce::AudioProcessorParameter* NUVEL37AudioProcessor::getBypassParameter() const
{
    return apvts.getParameter (ParamIds::bypass);
}

juce::AudioProcessorEditor* NUVEL37AudioProcessor::createEditor() { return new NUVEL37AudioProcessorEditor (*this); }
bool NUVEL37AudioProcessor::hasEditor() const { return true; }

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
