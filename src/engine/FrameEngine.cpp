// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FrameEngine.h"

#include "engine/OutputStage.h"

#include <algorithm>
#include <cmath>

namespace
{
// Computes w[n] = (1 - cos(2πn/N)) / 2, with reciprocalSize = 1/N. For N = 1024 the reciprocal is
// 0.0009765625, which gives w[0] = 0 and w[512] = 1.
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
    // For example, n = 1024 and start = 1000 give beforeWrap = 24. Frame entries 0 to 23 then read
    // ring slots 1000 to 1023, and entries 24 to 1023 read slots 0 to 999.
    const int beforeWrap = n - start;
    for (int k = 0; k < beforeWrap; ++k)
        frame[k] = { ring[start + k] * window[k], 0.0f };
    for (int k = beforeWrap; k < n; ++k)
        frame[k] = { ring[k - beforeWrap] * window[k], 0.0f };
}

/** Adds the windowed real part of the resynthesised frame into the output ring. */
void overlapAdd (float* ring, const RadixTwoFft::Complex* frame, const float* window, int n, int start) noexcept
{
    // Dividing by 1.5 undoes the gain of windowing twice at a quarter-frame hop. Four overlapping
    // squared Hann windows sum to 4 × 3/8 = 1.5 at every sample.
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

// Both rings are sized to maxFrame here, so switchMode can change the frame length without
// reallocating. Each prepare starts in normal mode.
void FrameEngine::prepare (double sampleRate, bool bypassed)
{
    frame = normalFrame;
    hopSize = normalFrame / 4;

    bypassStep = bypassStepFor (sampleRate);
    // The mix starts at its target, so preparing while bypassed causes no fade.
    bypassMix = bypassed ? 1.0f : 0.0f;

    for (size_t c = 0; c < processedChannels; ++c)
    {
        inputRing[c].assign (maxFrame, 0.0f);
        outputRing[c].assign (maxFrame, 0.0f);
    }
    writePos = 0;
    hopCounter = 0;

    fillPeriodicHann (hannWindow1024, normalFrame, 0.0009765625f);
    fillPeriodicHann (hannWindow2048, highResFrame, 0.00048828125f);

    spectrum.assign (maxFrame, {});
}

void FrameEngine::clearHistory() noexcept
{
    for (size_t c = 0; c < processedChannels; ++c)
    {
        zero (inputRing[c]);
        zero (outputRing[c]);
    }
    writePos = 0;
    hopCounter = 0;
}

bool FrameEngine::switchMode (bool highRes) noexcept
{
    const int wanted = highRes ? highResFrame : normalFrame;
    if (wanted == frame)
        return false;

    frame = wanted;
    hopSize = frame / 4;
    clearHistory();
    return true;
}

void FrameEngine::process (juce::AudioBuffer<float>& buffer, bool bypassed, SpectrumShaper& shaper) noexcept
{
    // bypassMix moves one bypassStep per sample toward 1 while bypassed and toward 0 otherwise.
    const float target = bypassed ? 1.0f : 0.0f;
    const int numChannels = buffer.getNumChannels();
    // Channels beyond processedChannels pass through unchanged.
    const int processed = std::min (numChannels, processedChannels);

    std::array<float*, processedChannels> channelData {};
    for (int c = 0; c < processed; ++c)
        channelData[static_cast<size_t> (c)] = buffer.getWritePointer (c);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        bypassMix = advanceBypassMix (bypassMix, target, bypassStep);
        const int p = writePos;

        for (int c = 0; c < processed; ++c)
        {
            auto& input = inputRing[static_cast<size_t> (c)];
            auto& output = outputRing[static_cast<size_t> (c)];
            float* samples = channelData[static_cast<size_t> (c)];

            // Slot p is read before it is overwritten, so dry is the input from exactly one frame
            // ago, since writePos wraps at frame. The output slot is cleared after reading so
            // later overlap-adds start from zero there.
            const float dry = input[static_cast<size_t> (p)];
            input[static_cast<size_t> (p)] = samples[i];
            const float wet = output[static_cast<size_t> (p)];
            output[static_cast<size_t> (p)] = 0.0f;
            samples[i] = mixBypass (wet, dry, bypassMix);
        }

        const int next = p + 1;
        writePos = next < frame ? next : 0;

        // Every hopSize samples, which is 256 at a frame of 1024, channel 0 gets a new frame, and
        // channel 1 does too when the buffer has two or more channels.
        if (++hopCounter >= hopSize)
        {
            processFrame (0, shaper);
            if (numChannels >= 2)
                processFrame (1, shaper);
            hopCounter = 0;
        }
    }
}

void FrameEngine::processFrame (int channel, SpectrumShaper& shaper) noexcept
{
    const int n = frame;
    const int half = n / 2;
    // writePos is the slot after the newest sample, so reading from it gives the frame oldest
    // sample first.
    const int p = writePos;
    const auto& window = currentWindow();
    const auto& fft = currentFft();

    fillFrame (spectrum.data(), inputRing[static_cast<size_t> (channel)].data(), window.data(), n, p % n);

    fft.forward (spectrum.data());
    shaper.shapeSpectrum (channel, spectrum.data(), fft);

    // Bins above half are rebuilt as conjugates of bins 1 to half-1 so that the inverse transform
    // is real whatever the shaper wrote there. Bins 0 and half keep what the shaper left.
    for (int k = 1; k < half; ++k)
        spectrum[static_cast<size_t> (n - k)] = std::conj (spectrum[static_cast<size_t> (k)]);

    fft.inverse (spectrum.data());

    // The same start puts each output sample back at the ring slot its input came from.
    overlapAdd (outputRing[static_cast<size_t> (channel)].data(), spectrum.data(), window.data(), n, p % n);
}
