// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** One formant band as the analyser draws it. */
struct BandView
{
    float lo = 0.0f, hi = 0.0f; // Hz, lo <= hi whatever order the parameters hold them in
    bool on = false;
    float shift = 0.0f;         // semitones, finite
    float level = 0.0f;         // activity 0 ... 1
    bool solo = false;
    juce::Colour colour;        // the band's own colour

    /** Strips and edge markers: the band colour while the band is on, Theme::faint while off. */
    juce::Colour edgeColour() const;

    /** The activity an edge marker shows: none while the band is off. */
    float markerLevel() const noexcept { return on ? level : 0.0f; }
};

/** One of the four glowing band edges. */
struct EdgeMarkerView
{
    float hz;
    juce::Colour colour;
    const char* caption;
    float level;
    bool atBottom;
};

/**
    Everything the analyser's picture depends on at one moment, in the display's own units: its
    size, the smoothed spectrum, the frame it came from, the glow animation and both bands. The
    painters take a scene and nothing else, so that they can be run, cached and compared without a
    component, a processor or a timer.
*/
struct AnalyserScene
{
    int width = 0, height = 0;
    int fftSize = 1024;
    float sampleRate = 44100.0f;
    float glowPhase = 0.0f;

    /** Smoothed display level of every bin (kMaxSpectrumBins of them), indexed by bin. */
    const float* levels = nullptr;

    std::array<BandView, 2> bands;

    float w() const noexcept { return static_cast<float> (width); }
    float h() const noexcept { return static_cast<float> (height); }

    float freqToX (float hz) const noexcept;

    /** L1, H1 (band 1, captions at the bottom), L2, H2 (band 2, captions at the top). */
    std::array<EdgeMarkerView, 4> edgeMarkers() const;

    bool anySolo() const noexcept { return bands[0].solo || bands[1].solo; }
};
