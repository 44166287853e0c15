// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/RadixTwoFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** What the frame engine hands each frame's spectrum to, between the forward and inverse
    transforms. Called on the audio thread; must neither allocate nor lock. */
class SpectrumShaper
{
public:
    virtual ~SpectrumShaper() = default;

    /** Changes one channel's newest frame in place. Bins 0 ... n / 2 of the spectrum count: the
        upper half is rebuilt from them afterwards, so that the signal stays real. */
    virtual void shapeSpectrum (int channel, RadixTwoFft::Complex* spectrum, const RadixTwoFft& fft) noexcept = 0;
};

/**
    The short-time Fourier framing around the formant shift, for the first two channels: each
    sample goes into its channel's input ring and the finished output for the same position comes
    out of its output ring, so that the output is exactly one frame late. Every hop (a quarter of a
    frame) the newest frame is windowed out of the input ring (periodic Hann), transformed, handed
    to a SpectrumShaper, transformed back and added into the output ring. The bypass crossfade
    mixes in the dry input from the same ring slot, delayed by the same frame.

    Frames are 1024 samples, or 2048 in Hi-Res; switching clears the history. Nothing allocates or
    locks once prepare() has run.
*/
class FrameEngine
{
public:
    static constexpr int normalFrame = 1024;
    static constexpr int highResFrame = 2048;
    static constexpr int processedChannels = 2;

    /** Sizes the rings and the windows and starts in normal mode with an empty history, the bypass
        crossfade resting at its end (bypassed or not). The only call that allocates. */
    void prepare (double sampleRate, bool bypassed);

    bool isPrepared() const noexcept { return ! inputRing[0].empty(); }

    /** Forgets the audio heard so far. */
    void clearHistory() noexcept;

    /** Switches between normal and Hi-Res frames, clearing the history; false when already there. */
    bool switchMode (bool highRes) noexcept;

    int frameLength() const noexcept { return frame; }

    /** Runs one block in place through the first two channels; channels beyond them are left alone.
        bypassed is where the crossfade heads during this block. */
    void process (juce::AudioBuffer<float>& buffer, bool bypassed, SpectrumShaper& shaper) noexcept;

private:
    static constexpr int maxFrame = highResFrame;

    void processFrame (int channel, SpectrumShaper& shaper) noexcept;
    const RadixTwoFft& currentFft() const noexcept { return frame == highResFrame ? fft2048 : fft1024; }
    const std::vector<float>& currentWindow() const noexcept { return frame == highResFrame ? hannWindow2048 : hannWindow1024; }

    int frame = normalFrame;
    int hopSize = normalFrame / 4;
    std::array<std::vector<float>, processedChannels> inputRing;
    std::array<std::vector<float>, processedChannels> outputRing;
    int writePos = 0;
    int hopCounter = 0;

    std::vector<RadixTwoFft::Complex> spectrum;
    std::vector<float> hannWindow1024;
    std::vector<float> hannWindow2048;
    const RadixTwoFft fft1024 { normalFrame };
    const RadixTwoFft fft2048 { highResFrame };

    float bypassMix = 0.0f;
    float bypassStep = 1.0f;
};
