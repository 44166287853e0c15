// SPDX-License-Identifier: GPL-3.0-or-later

#include "VoiceSignal.h"

#include <array>
#include <cmath>

namespace
{
// Centre frequency and Q feed a band-pass resonator, and gain weights that resonator's output in
// the sum.
struct Formant
{
    double frequency, q;
    float gain;
};

// An open "ah": strong first formant, weaker second and third.
constexpr std::array<Formant, 3> kFormants { { { 750.0, 6.0, 1.0f }, { 1200.0, 9.0, 0.5f }, { 2600.0, 14.0, 0.25f } } };

constexpr double kPitchHz = 130.0;
constexpr double kVibratoHz = 5.0;
constexpr double kVibratoDepth = 0.012;
constexpr float kBreathLevel = 0.01f;
constexpr float kPeakLevel = 0.5f;

// Scales the buffer so that its largest absolute sample equals peak. A silent buffer is left
// alone, which avoids dividing by zero.
void normalise (juce::AudioBuffer<float>& buffer, float peak)
{
    const auto magnitude = buffer.getMagnitude (0, 0, buffer.getNumSamples());
    if (magnitude > 0.0f)
        buffer.applyGain (peak / magnitude);
}
} // namespace

juce::AudioBuffer<float> makeVoiceSignal (double sampleRate, double seconds)
{
    // Always at least one sample: 48000 Hz × 0.5 s gives 24000, while 0 s gives 1.
    const auto length = juce::jmax (1, (int) std::lround (sampleRate * seconds));
    juce::AudioBuffer<float> voice (1, length);

    // One filter per formant, each keeping its own state from sample to sample. All of them filter
    // the same source in parallel, and their outputs are summed.
    std::array<juce::IIRFilter, kFormants.size()> resonators;
    for (size_t i = 0; i < kFormants.size(); ++i)
        resonators[i].setCoefficients (juce::IIRCoefficients::makeBandPass (sampleRate, kFormants[i].frequency,
                                                                            kFormants[i].q));

    // A fixed seed makes the breath noise, and so the whole signal, the same on every run.
    juce::Random breath (7);
    double phase = 0.0;
    float* out = voice.getWritePointer (0);

    for (int n = 0; n < length; ++n)
    {
        const auto t = n / sampleRate;
        // The vibrato swings ±1.2% around 130 Hz, about 128.4 to 131.6 Hz, five times a second.
        const auto pitch = kPitchHz * (1.0 + kVibratoDepth * std::sin (juce::MathConstants<double>::twoPi * kVibratoHz * t));
        // Phase is counted in cycles and wrapped into [0, 1), so 1 − 2·phase falls from 1 to −1
        // once per period.
        phase += pitch / sampleRate;
        phase -= std::floor (phase);

        // A falling ramp: harmonics at every multiple of the pitch, rolling off like a glottal source.
        const auto source = (float) (1.0 - 2.0 * phase) + kBreathLevel * (breath.nextFloat() * 2.0f - 1.0f);

        float sample = 0.0f;
        for (size_t i = 0; i < kFormants.size(); ++i)
            sample += kFormants[i].gain * resonators[i].processSingleSampleRaw (source);
        out[n] = sample;
    }

    normalise (voice, kPeakLevel);
    return voice;
}
