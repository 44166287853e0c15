// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/AnalyserPainting.h"
#include "gui/analyser/MovingParts.h"
#include "gui/analyser/RowCompositing.h"
#include "gui/raster/CoverageTable.h"

#include <array>
#include <functional>

/**
    Paints the analyser cheaply: the picture of AnalyserPainting::paintAll, to within a level or two
    where cached layers are blended, at a fraction of the cost.

    Everything that changes only with the size, the band settings or the solo state is drawn once,
    by AnalyserPainting's own steps, into layers on the device's own pixel grid: the panel with
    what lies behind it and the level grid underneath; the solo dimming, low-frequency fade,
    frequency grid and band strips above the curve; the edge captions; the vignette on top; and,
    for the columns that no edge glow reaches, all the upper layers blended into one. Each repaint
    copies the bottom layer into the window, draws what moves there directly (the curve with its
    band highlights and echoes, the breathing edge glows) with JUCE's coverage and pixel arithmetic
    reproduced exactly, and blends the upper layers over it.

    This class keeps the cached layers and the keys that say when to draw them again; what moves is
    planned by MovingPartsPlanner (MovingParts.h) and the rows are put down by RowCompositor
    (RowCompositing.h).

    It serves contexts of JUCE's software renderer with an unrotated, uniformly scaled transform;
    paint() answers false for any other, and the caller paints with AnalyserPainting instead.
*/
class AnalyserCompositor
{
public:
    /** Paints what lies behind the display, in its own units (the editor's background). */
    using Backdrop = std::function<void (juce::Graphics&)>;

    /** Paints the scene. With a backdrop the picture covers its whole area opaquely; without one
        it is blended over what is there. backdropRevision must change whenever the backdrop's
        picture does. */
    bool paint (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background,
                float renderScale, const Backdrop& backdrop, int backdropRevision);

    /** Forgets every cached layer. */
    void reset();

private:
    struct BandKey
    {
        float lo, hi;
        bool on, solo;
        juce::uint32 colour;
        bool operator== (const BandKey&) const noexcept;
    };

    /** What the layers underneath and the vignette depend on: the display's size and pixel grid,
        what lies behind it, and whether the panel was drafted during a drag of the window's size. */
    struct GeometryKey
    {
        int width = -1, height = -1, frameWidth = -1, frameHeight = -1;
        juce::AffineTransform transform;
        bool onlyTranslated = false;
        float renderScale = 0.0f;
        bool hasBackdrop = false;
        int backdropRevision = 0;
        bool panelDrafted = false;
        bool matches (const GeometryKey&) const noexcept;
    };

    /** What the layers above the curve depend on besides the geometry: the bands and the mode. */
    struct OverlayKey
    {
        bool hiRes = false;
        bool curveDrawn = false;
        std::array<BandKey, 2> bands {};
        bool operator== (const OverlayKey&) const noexcept;
    };

    GeometryKey geometryKey;
    OverlayKey overlayKey;
    LayerGrid grid;
    CachedLayers layers;
    CoverageTable panel, panelShape;
    MovingPartsPlanner planner;
    RowCompositor rows;

    void renderGeometryLayers (const AnalyserScene& scene, PanelBackground& background,
                               float renderScale, const Backdrop& backdrop, juce::Point<int> size);
    void renderOverlayLayers (const AnalyserScene& scene, bool curveDrawn, juce::Point<int> size);
    juce::Image renderLayer (const AnalyserScene& scene, juce::Point<int> size,
                             const std::function<void (juce::Graphics&)>& steps) const;
    CachedLayers::Sprite renderCaption (const AnalyserScene& scene, const EdgeMarkerView& marker, juce::Point<int> size) const;
};
