// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/AnalyserLook.h"
#include "gui/analyser/AnalyserPainting.h"
#include "gui/raster/CoverageTable.h"
#include "gui/raster/DeviceSurface.h"
#include "gui/raster/PixelSpans.h"
#include "gui/raster/RowCalls.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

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

    Work that would repeat is done once: a band highlight fills with the curve's own coverage, the
    three echoes of a band are one coverage moved sideways (a 1/256 pixel rounding apart from
    rasterising each), each is rasterised from the part of the curve that reaches its column, and a
    glow pass, the same in every row between the panel's rounded corners, is rasterised for one of
    those rows and repeated.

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

    struct Sprite
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    GeometryKey geometryKey;
    OverlayKey overlayKey;
    juce::AffineTransform layerTransform; // display units to layer pixels
    float strokeAccuracy = 1.0f;
    bool opaque = false;

    juce::Image under, over, vignette, above;
    std::array<Sprite, 4> captions;
    std::vector<juce::Range<int>> glowZones; // layer columns that the edge glows reach now
    std::vector<int> rowEdges;               // where the clip's rectangles start and end
    std::vector<juce::Range<int>> spans;     // the clip's columns in the rows being painted
    juce::Range<int> straightRows;           // layer rows between the panel's rounded corners

    /** A fill of what moves: a coverage, clipped, with a colour or a gradient. */
    struct Fill
    {
        const CoverageTable* table;
        juce::PixelARGB colour;
        std::unique_ptr<PixelSpans::RowGradient> gradient; // null for a solid colour
    };

    /** One of an edge glow's six passes: rasterised near the corners and in one of the rows between
        them, whose renderer calls the others repeat. */
    struct GlowPass
    {
        int marker = 0;
        juce::PixelARGB colour;
        juce::Range<int> columns, repeatedRows;
        std::array<const CoverageTable*, 2> ends { nullptr, nullptr };
        std::vector<RowCall> calls;
    };

    CoverageTable panel, area, clip, shape, curveFill, echoFill, echoStroke;
    std::vector<std::unique_ptr<CoverageTable>> tablePool; // kept from frame to frame
    size_t tablesUsed = 0;
    std::vector<Fill> fills;
    std::vector<GlowPass> glows;
    std::vector<RowCall> clippedCalls; // a glow pass's row, cut to the columns being painted

    void renderGeometryLayers (const AnalyserScene& scene, PanelBackground& background,
                               float renderScale, const Backdrop& backdrop, juce::Point<int> size);
    void renderOverlayLayers (const AnalyserScene& scene, bool curveDrawn, juce::Point<int> size);
    juce::Image renderLayer (const AnalyserScene& scene, juce::Point<int> size,
                             const std::function<void (juce::Graphics&)>& steps) const;
    Sprite renderCaption (const AnalyserScene& scene, const EdgeMarkerView& marker, juce::Point<int> size) const;

    void plan (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices, juce::Rectangle<int> bounds);
    void paintClip (const PixelSpans::Target& target, const juce::RectangleList<int>& region, juce::Rectangle<int> visible,
                    juce::Point<int> origin);
    void planCurve (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices);
    void planShiftEchoes (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices, const BandView& band);
    void findGlowZones (const AnalyserScene& scene, const std::array<EdgeMarkerView, 4>& markers);
    void planGlows (const AnalyserScene& scene);
    void paintRows (const PixelSpans::Target& target, int y0, int y1);
    void paintUpperLayers (const PixelSpans::Target& target, juce::Rectangle<int> rows);
    void paintGlowPass (const PixelSpans::Target& target, const GlowPass& pass, juce::Rectangle<int> within);

    CoverageTable& nextTable();
    bool rasterise (CoverageTable& table, juce::Rectangle<int> bounds, const juce::Path& path) const;
    CoverageTable* rasteriseIntoPool (juce::Rectangle<int> bounds, const juce::Path& path);
    std::unique_ptr<PixelSpans::RowGradient> rowGradient (const juce::ColourGradient& gradient) const;
    /** Clips a table of the pool in place and paints it, this frame, after the fills before it. */
    void queueFill (CoverageTable& table, const CoverageTable& within, juce::PixelARGB colour,
                    std::unique_ptr<PixelSpans::RowGradient> gradient);
    /** A copy of a coverage that is used again after this, clipped and queued with a gradient. */
    void addFill (const CoverageTable& coverage, const CoverageTable& within, const juce::ColourGradient& gradient);
    void addStroke (const juce::Path& path, const AnalyserLook::Stroke& stroke, const CoverageTable& within);
    static void blendLayer (const juce::Image& layer, juce::Point<int> origin, const PixelSpans::Target& target,
                            juce::Rectangle<int> region);
};
