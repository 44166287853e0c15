// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/SpectrumScale.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kLog10Of20Hz = 1.30103f;
constexpr float kAxisWarp = 1.4f;
constexpr float kLevelSpan = 66.0f;
} // namespace

namespace SpectrumScale
{
float frequencyToX (float hz, float width) noexcept
{
    if (hz < 20.0f)
        return 0.0f;

    const float decades = (std::log10 (std::min (hz, 20000.0f)) - kLog10Of20Hz) / 3.0f;
    return width * std::pow (std::max (decades, 0.0f), kAxisWarp);
}

float xToFrequency (float x, float width) noexcept
{
    // A display without width has no axis; its left end stands for all of it.
    const float t = width > 0.0f ? juce::jlimit (0.0f, 1.0f, x / width) : 0.0f;
    return std::pow (10.0f, 3.0f * std::pow (t, 1.0f / kAxisWarp) + kLog10Of20Hz);
}

float levelToY (float level, float height) noexcept
{
    const float v = juce::jlimit (0.0f, 1.0f, (level + kLevelSpan) / kLevelSpan);
    return height * (1.0f - v);
}

float displayLevel (float magnitude, int fftSize, float binHz) noexcept
{
    const float m = magnitude / static_cast<float> (fftSize);
    // The ceiling lies far above the top edge; it only keeps an infinite magnitude (an Inf burst in
    // the input) from staying in the smoothed levels for good.
    const float db = m > 0.0f ? juce::jlimit (-100.0f, 100.0f, 20.0f * std::log10 (m)) : -100.0f;
    float level = db + 15.0f;

    // Music falls off towards the top; lifting 4.5 dB per octave above 200 Hz shows it flatter.
    // The lift fades in between -80 and -65 dB so that the noise floor is not tilted upwards.
    if (binHz > 200.0f)
    {
        const float weight = juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 15.0f);
        level += weight * 4.5f * std::log2 (binHz / 200.0f);
    }

    return level;
}

juce::String edgeCaptionText (const char* caption, float hz)
{
    const auto value = hz < 1000.0f ? juce::String (static_cast<int> (hz)) + " Hz"
                                    : juce::String (static_cast<double> (hz) / 1000.0, 1) + " kHz";
    return juce::String (caption) + " " + value;
}

float edgeCaptionLeft (float edgeX, float width) noexcept
{
    return edgeX + 6.0f < width - 72.0f ? edgeX + 6.0f : edgeX - 84.0f;
}

float typedFrequency (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const double factor = t.containsChar ('k') ? 1000.0 : 1.0;
    return static_cast<float> (t.retainCharacters ("0123456789.").getDoubleValue() * factor);
}
} // namespace SpectrumScale
