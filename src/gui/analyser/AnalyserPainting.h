// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/AnalyserLook.h"
#include "gui/analyser/AnalyserScene.h"
#include "gui/analyser/PanelBackground.h"

#include <juce_graphics/juce_graphics.h>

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

/** How far from the curve's vertices a stroke of the given thickness along it can colour pixels:
    a mitred joint reaches three thicknesses past its vertex, and antialiasing a pixel more. */
constexpr float strokeReach (float thickness) noexcept { return 4.0f * thickness + 2.0f; }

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

/** The whole picture, in order from the panel to the vignette. */
void paintAll (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background, float renderScale);
} // namespace AnalyserPainting
