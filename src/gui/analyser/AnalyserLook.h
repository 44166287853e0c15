// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/AnalyserScene.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <functional>

/**
    How the analyser's moving parts look: the curve, the band highlights, the shift echoes and the
    edge glows. Both painters read it, AnalyserPainting through juce::Graphics and
    AnalyserCompositor through its own rasteriser, so a colour, an alpha or a width changed here
    changes both pictures alike.
*/
namespace AnalyserLook
{
/** A fill that fades from the display's top edge to its bottom edge. */
struct VerticalGradient
{
    juce::Colour top, bottom;
};

/** The colour and thickness of a line drawn along the curve. */
struct Stroke
{
    juce::Colour colour;
    float thickness;
};

/** The gradient as juce::Graphics takes it, over a display of the given height. */
inline juce::ColourGradient gradientOver (const VerticalGradient& fill, float height)
{
    return juce::ColourGradient (fill.top, 0.0f, 0.0f, fill.bottom, 0.0f, height, false);
}

//==============================================================================
/** The widest line drawn along the curve: it sets how far around the curve a frame can change. */
constexpr float widestCurveStroke = 4.0f;

/** The spectrum: a fill closed down to the bottom edge, a wide soft line and a thin bright one. */
inline const VerticalGradient curveFill { juce::Colour (0x77a8b4cc), juce::Colour (0x05a8b4cc) };
inline const Stroke curveHalo { juce::Colour (0x2eb4c2da), widestCurveStroke };
inline const Stroke curveLine { juce::Colour (0xd4cdd8e8), 1.6f };

//==============================================================================
/** The column of a band: from the whole pixel at its lower edge, as wide as the band rounded up. */
inline juce::Rectangle<int> bandColumn (const AnalyserScene& scene, const BandView& band)
{
    const float xLo = scene.freqToX (band.lo);
    const float xHi = scene.freqToX (band.hi);
    return { static_cast<int> (xLo), 0, static_cast<int> (std::ceil (xHi - xLo)), scene.height };
}

/** A switched-on band draws the curve's fill and a line along it again, in its own colour, within
    its column. */
constexpr float highlightThickness = 1.5f;

inline VerticalGradient highlightFill (juce::Colour band)
{
    return { band.withAlpha ((juce::uint8) 0x4C), band.withAlpha ((juce::uint8) 0x08) };
}

inline Stroke highlightLine (juce::Colour band) { return { band.withAlpha ((juce::uint8) 0x8C), highlightThickness }; }

//==============================================================================
/** A shifted band draws three fading copies of its part of the curve towards the shifted
    position, each this share of the way there. */
struct EchoLayer
{
    float share;
    juce::uint8 fillAlpha, strokeAlpha;
};

constexpr std::array<EchoLayer, 3> echoLayers { { { 0.4f, 0x4C, 0x7A }, { 0.7f, 0x30, 0x4E }, { 1.0f, 0x1C, 0x2D } } };

constexpr float echoThickness = 1.2f;

/** Bands shifted by less than this (semitones) draw no echoes. */
constexpr float minimumEchoShift = 0.02f;

inline bool hasEchoes (const BandView& band) noexcept { return band.on && std::abs (band.shift) >= minimumEchoShift; }

/** How far sideways the outermost echo lies, in the display's units: 60 per semitone. */
inline float echoDistance (float shift) noexcept { return juce::jlimit (-2.0f, 2.0f, shift) * 60.0f; }

/** An echo's column: the band's width rounded up, from the whole pixel at its moved lower edge. */
inline juce::Rectangle<int> echoColumn (const AnalyserScene& scene, const BandView& band, float offset)
{
    const float xLo = scene.freqToX (band.lo);
    const float xHi = scene.freqToX (band.hi);
    return { static_cast<int> (std::floor (xLo + offset)), 0, static_cast<int> (std::ceil (xHi - xLo)), scene.height };
}

inline VerticalGradient echoFill (juce::Colour band, const EchoLayer& layer)
{
    return { band.withAlpha (layer.fillAlpha), band.withAlpha ((juce::uint8) 0x05) };
}

inline Stroke echoLine (juce::Colour band, const EchoLayer& layer)
{
    return { band.withAlpha (layer.strokeAlpha), echoThickness };
}

//==============================================================================
/** One of an edge marker's six vertical glow lines, at intensity 1. */
struct GlowPass
{
    float thickness, alpha;
};

/** Widest and faintest first, so that the bright core lies on top of its own halo. */
constexpr std::array<GlowPass, 6> glowPasses { { { 32.0f, 0.03f }, { 22.0f, 0.07f }, { 14.0f, 0.14f },
                                                  { 8.0f, 0.28f }, { 4.0f, 0.55f }, { 1.5f, 0.95f } } };

/** How brightly an edge marker glows: breathing with the glow phase, brightened by band activity. */
inline float glowIntensity (float glowPhase, float level) noexcept
{
    // Breathes between 0.6 and 1.0 on its own; band activity brightens and widens it.
    return juce::jlimit (0.6f, 2.4f, 0.6f + 0.4f * (0.5f + 0.5f * std::sin (glowPhase)) + 3.0f * level);
}

/** Half the width of a marker's widest glow pass at the given intensity. */
inline float glowHalfWidth (float intensity) noexcept
{
    return 0.5f * glowPasses.front().thickness * std::sqrt (intensity);
}

/** The colour and thickness of each of a marker's glow passes at the given intensity, in order. */
inline void forEachGlowPass (juce::Colour colour, float intensity, const std::function<void (juce::Colour, float)>& pass)
{
    const float spread = std::sqrt (intensity);

    for (const auto& p : glowPasses)
        pass (colour.withAlpha (juce::jlimit (0.0f, 1.0f, p.alpha * intensity)), p.thickness * spread);
}
} // namespace AnalyserLook
