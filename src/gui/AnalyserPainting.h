// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/AnalyserScene.h"
#include "gui/PanelBackground.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

/**
    The analyser's picture, step by step from the panel to the vignette, drawn with juce::Graphics.
    paintAll runs the whole sequence; the steps are also called one by one to render the layers that
    AnalyserCompositor caches, so that both draw with the same code.
*/
namespace AnalyserPainting
{
/** The curve's vertices: one per drawn bin, in the display's units, left to right. */
std::vector<juce::Point<float>> curveVertices (const AnalyserScene& scene);

struct CurvePaths
{
    juce::Path fill, stroke;
};

/** The widest stroke drawn along the curve. */
constexpr float widestCurveStroke = 4.0f;

/** How far from the curve's vertices a stroke of the given thickness along it can colour pixels:
    a mitred joint reaches three thicknesses past its vertex, and antialiasing a pixel more. */
constexpr float strokeReach (float thickness) noexcept { return 4.0f * thickness + 2.0f; }

/** A shifted band draws three fading copies of its part of the curve towards the shifted
    position, each this share of the way there. */
struct EchoLayer
{
    float share;
    juce::uint8 fillAlpha, strokeAlpha;
};

constexpr std::array<EchoLayer, 3> echoLayers { { { 0.4f, 0x4C, 0x7A }, { 0.7f, 0x30, 0x4E }, { 1.0f, 0x1C, 0x2D } } };

/** Bands shifted by less than this (semitones) draw no echoes. */
constexpr float minimumEchoShift = 0.02f;

/** How far sideways the outermost echo lies, in the display's units: 60 per semitone. */
inline float echoDistance (float shift) noexcept { return juce::jlimit (-2.0f, 2.0f, shift) * 60.0f; }

/** The spectrum's fill (closed down to the bottom edge) and its stroke through the vertices. */
CurvePaths curvePaths (const std::vector<juce::Point<float>>& vertices, float width, float height);

/** The rounded clip that every later step stays inside. */
juce::Path panelClip (const AnalyserScene& scene);

void paintLevelGrid (juce::Graphics& g, const AnalyserScene& scene);
void paintCurve (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve);
void paintBandHighlight (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve, const BandView& band);
void paintShiftEchoes (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve, const BandView& band);
void paintSoloDimming (juce::Graphics& g, const AnalyserScene& scene);
void paintSoloLabel (juce::Graphics& g, const AnalyserScene& scene, const BandView& band);
void paintLowFrequencyFade (juce::Graphics& g, const AnalyserScene& scene);
void paintFrequencyGrid (juce::Graphics& g, const AnalyserScene& scene);
void paintBandStrip (juce::Graphics& g, const AnalyserScene& scene, const BandView& band);
void paintEdgeGlow (juce::Graphics& g, const AnalyserScene& scene, const EdgeMarkerView& marker);
void paintEdgeCaption (juce::Graphics& g, const AnalyserScene& scene, const EdgeMarkerView& marker);
void paintVignette (juce::Graphics& g, const AnalyserScene& scene);

/** What lies above the curve and below the edge markers: solo dimming and captions (only over a drawn curve),
    the low-frequency fade, the frequency grid with its labels and both band strips. */
void paintOverlays (juce::Graphics& g, const AnalyserScene& scene, bool curveDrawn);

/** The glow passes of one marker: six vertical lines, widest and faintest first. */
struct GlowPass
{
    float thickness, alpha;
};

/** How brightly a marker glows: breathing with the glow phase, brightened by band activity. */
float glowIntensity (float glowPhase, float level) noexcept;

/** Half the width of a marker's widest glow pass at the given intensity. */
float glowHalfWidth (float intensity) noexcept;

/** The colour and thickness of each of a marker's six passes at the given intensity. */
void forEachGlowPass (juce::Colour colour, float intensity, const std::function<void (juce::Colour, float)>& pass);

/** The whole picture, in order from the panel to the vignette. */
void paintAll (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background, float renderScale);
} // namespace AnalyserPainting
