#pragma once

#include "gui/AnalyserScene.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/**
    Where the analyser's picture changes from one frame to the next. When only the spectrum, the
    glow's breathing and the bands' activity move, a pixel can change only near the curve or one
    of its echoes, or within an edge's glow: the curve's fill covers everything below the curve
    wholly and nothing above it, and every other layer stands still. The display repaints the
    strips found here and leaves the rest of the window as it is.
*/
namespace AnalyserDamage
{
/** What of a scene moves from frame to frame. */
struct Motion
{
    std::vector<juce::Point<float>> vertices; // the curve's, as AnalyserPainting draws it
    std::array<juce::Range<float>, 4> glows;  // the columns each edge's glow reaches
};

Motion motionOf (const AnalyserScene& scene);

/** Rectangles, in the display's units, holding every pixel whose colour can differ between the
    pictures of two scenes that move as given and agree in everything else (size, bands, mode). */
juce::RectangleList<int> between (const AnalyserScene& scene, const Motion& before, const Motion& after);
} // namespace AnalyserDamage
