// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/Parameters.h"
#include "engine/BandShifter.h"
#include "engine/FrameEngine.h"
#include "engine/SpectrumFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** The plug-in: two-band spectral formant shifter. The frame engine does the short-time Fourier
    framing; the processor shapes each frame's spectrum (the formant shift and the feed to the
    editor) and is the shell that hosts, stored states and the editor talk to. */
class NUVEL37AudioProcessor : public juce::AudioProcessor,
                              private SpectrumShaper
{
public:
    NUVEL37AudioProcessor();
    ~NUVEL37AudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Runs the whole engine in place on one block. */
    void processCore (juce::AudioBuffer<float>& buffer, bool bypassed);

    /** Editor side of the spectrum feed: copies the newest frame if one arrived since the last call. */
    bool takeSpectrum (SpectrumSnapshot& snapshot);

    /** Wall clock in whole milliseconds, read once per block. Tests replace it to drive the stall check. */
    using MillisClock = juce::int64 (*)();
    MillisClock clock = &juce::Time::currentTimeMillis;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    // Spectrum feed shared with the editor, and the audition flags it sets.
    SpectrumMagnitudes spectrumMagnitudes {};
    std::atomic<bool> spectrumReady { false };
    std::atomic<float> bandLevel1 { 0.0f };
    std::atomic<float> bandLevel2 { 0.0f };
    std::atomic<bool> soloBand1 { false };
    std::atomic<bool> soloBand2 { false };

    /** Current frame length: 1024, or 2048 while Hi-Res runs. Written on the audio thread. */
    std::atomic<int> fftSize { 1024 };

private:
    SpectrumFeed feed { spectrumMagnitudes, spectrumReady, bandLevel1, bandLevel2, fftSize,
                        [this] { return getSampleRate(); } };

    struct ParameterValues
    {
        std::atomic<float>* lowFreq;
        std::atomic<float>* highFreq;
        std::atomic<float>* shiftSemitones;
        std::atomic<float>* lowFreq2;
        std::atomic<float>* highFreq2;
        std::atomic<float>* shiftSemitones2;
        std::atomic<float>* outputGain;
        std::atomic<float>* bypass;
        std::atomic<float>* highRes;
        std::atomic<float>* band1On;
        std::atomic<float>* band2On;
    };

    void switchModeIfNeeded() noexcept;
    void shapeSpectrum (int channel, RadixTwoFft::Complex* spectrum, const RadixTwoFft& fft) noexcept override;
    void shiftFrame (RadixTwoFft::Complex* spectrum, const RadixTwoFft& fft, const BandGeometry& band1,
                     const BandGeometry& band2) noexcept;

    ParameterValues params;
    FrameEngine engine;
    juce::int64 lastBlockMillis = 0;

    // The formant shift's working buffers.
    std::vector<RadixTwoFft::Complex> cepstrumBuffer;
    std::vector<float> envelope;
    std::vector<float> targetEnvelope;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NUVEL37AudioProcessor)
};
