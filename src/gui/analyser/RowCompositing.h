// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/MovingParts.h"
#include "gui/raster/PixelSpans.h"

#include <array>
#include <vector>

/** The compositor's cached layers, on the device's own pixel grid. */
struct CachedLayers
{
    /** A picture smaller than the layers, and where it lies in them. */
    struct Sprite
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    juce::Image underneath;  // what lies behind the display, the panel and the level grid
    juce::Image overlays;    // above the curve: solo dimming, low-frequency fade, frequency grid, band strips
    juce::Image vignette;    // on top of everything
    juce::Image upperLayers; // overlays, captions and vignette blended into one, for columns no glow reaches
    std::array<Sprite, 4> captions; // one per edge marker
};

/**
    Puts a frame's pixels down: the layer underneath, the moving parts, then the upper layers,
    over the rectangles of a clip region. The region is cut into slabs of rows that it covers
    alike, and each slab is painted a few rows at a time over the columns the region holds there,
    every step before the next, so that the pixels stay in the processor's cache from the bottom
    layer to the top one, and each row of what moves is walked once however many rectangles the
    region has.
*/
class RowCompositor
{
public:
    /** Paints the region's pixels within visible (target pixels) with the display's top left at
        origin. opaque: the layer underneath covers what is there instead of being blended over it. */
    void paint (const PixelSpans::Target& target, const juce::RectangleList<int>& region, juce::Rectangle<int> visible,
                juce::Point<int> origin, const CachedLayers& layers, const MovingParts& parts, bool opaque);

private:
    std::vector<int> rowEdges;           // where the region's rectangles start and end
    std::vector<juce::Range<int>> spans; // the region's columns in the rows being painted
    std::vector<RowCall> clippedCalls;   // a glow pass's row, cut to the columns being painted

    void paintRows (const PixelSpans::Target& target, int y0, int y1, const CachedLayers& layers,
                    const MovingParts& parts, bool opaque);
    void paintUpperLayers (const PixelSpans::Target& target, juce::Rectangle<int> rows, const CachedLayers& layers,
                           const MovingParts& parts);
    void paintGlowPass (const PixelSpans::Target& target, const MovingParts::GlowPass& pass, juce::Rectangle<int> within);
};

/** Blends a layer's pixels (placed at origin) over the target within the region. */
void blendLayer (const juce::Image& layer, juce::Point<int> origin, const PixelSpans::Target& target,
                 juce::Rectangle<int> region);
