// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

/** Pure mappings and text rules of the analyser, shared by its painting and its mouse handling. */
namespace SpectrumScale
{
/** Warped log axis: 20 Hz sits on x = 0, 20 kHz on x = width. Below 20 Hz gives 0. */
float frequencyToX (float hz, float width) noexcept;

/** Inverse of frequencyToX over [0, width]; positions outside give 20 Hz or 20 kHz. */
float xToFrequency (float x, float width) noexcept;

/** Display level 0 dB sits on the top edge, -66 dB and below on the bottom edge. */
float levelToY (float level, float height) noexcept;

/** Display level (dB, with the +15 dB offset and the high-frequency tilt) of one bin's raw
    magnitude from a frame of fftSize samples, the bin lying at binHz. */
float displayLevel (float magnitude, int fftSize, float binHz) noexcept;

/** "L1 300 Hz", "H2 6.0 kHz": the caption drawn beside an edge marker. */
juce::String edgeCaptionText (const char* caption, float hz);

/** Left of an edge caption: right of the line, or left of it when it would hit the right border. */
float edgeCaptionLeft (float edgeX, float width) noexcept;

/** The frequency typed into the entry field, in Hz: "2.5k" is 2500; unreadable text gives 0. */
float typedFrequency (const juce::String& text);
} // namespace SpectrumScale
