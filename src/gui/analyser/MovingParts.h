// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/analyser/AnalyserLook.h"
#include "gui/analyser/AnalyserScene.h"
#include "gui/raster/CoverageTable.h"
#include "gui/raster/PixelSpans.h"
#include "gui/raster/RowCalls.h"

#include <array>
#include <memory>
#include <vector>

/** The pixel grid that the compositor's cached layers were drawn on, and what planning reads of it. */
struct LayerGrid
{
    juce::AffineTransform transform;      // display units to layer pixels
    float strokeAccuracy = 1.0f;          // what juce::Graphics::strokePath would ask for here
    const CoverageTable* panel = nullptr; // the panel's rounded clip
    juce::Range<int> straightRows;        // rows between the panel's rounded corners
    int width = 0;                        // in pixels
};

/** One frame's moving parts rasterised on the layer grid, in the order they are painted: the
    fills of the curve, its band highlights and echoes, and the passes of the edge glows. */
struct MovingParts
{
    /** A coverage, already clipped, painted with a colour or a vertical gradient. */
    struct Fill
    {
        const CoverageTable* table;
        juce::PixelARGB colour;
        std::unique_ptr<PixelSpans::RowGradient> gradient; // null for a solid colour
    };

    /** One of an edge glow's vertical lines: rasterised near the panel's corners, and for one row
        between them whose calls the other rows there repeat. */
    struct GlowPass
    {
        int marker = 0;
        juce::PixelARGB colour;
        juce::Range<int> columns, repeatedRows;
        std::array<const CoverageTable*, 2> ends { nullptr, nullptr };
        std::vector<RowCall> calls;
    };

    std::vector<Fill> fills;
    std::vector<GlowPass> glows;
    std::vector<juce::Range<int>> glowZones; // columns that the edge glows reach, apart and in order
};

/**
    Works out and rasterises what moves in a frame, with JUCE's coverage reproduced exactly, so
    that painting the plan gives the pixels of AnalyserPainting's curve, highlights, echoes and
    glows.

    Work that would repeat is done once: a band highlight fills with the curve's own coverage, the
    three echoes of a band are one coverage moved sideways (a 1/256 pixel rounding apart from
    rasterising each), each is rasterised from the part of the curve that reaches its column, and a
    glow pass, the same in every row between the panel's rounded corners, is rasterised for one of
    those rows. The planner keeps its coverage tables from frame to frame; the plan it returns
    points into them and holds until the next call.
*/
class MovingPartsPlanner
{
public:
    /** The plan for the scene within the given layer pixels. */
    const MovingParts& plan (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices,
                             juce::Rectangle<int> bounds, const LayerGrid& grid);

private:
    MovingParts parts;
    LayerGrid grid;    // of the frame being planned
    CoverageTable area; // the panel within the bounds being planned
    CoverageTable columnClip, modelRow, curveFill, echoFill, echoStroke;
    std::vector<std::unique_ptr<CoverageTable>> tablePool; // kept from frame to frame
    size_t tablesUsed = 0;

    void planCurve (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices);
    void planShiftEchoes (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices, const BandView& band);
    void findGlowZones (const AnalyserScene& scene, const std::array<EdgeMarkerView, 4>& markers);
    void planGlows (const AnalyserScene& scene);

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
};

/** Joins neighbours of a list of ranges sorted by their starts that meet or overlap. */
void mergeTouching (std::vector<juce::Range<int>>& ranges);
