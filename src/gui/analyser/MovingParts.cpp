// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/MovingParts.h"

#include "gui/analyser/AnalyserPainting.h"
#include "gui/raster/GraphicsSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** The vertices [first, last] whose part of the curve reaches from left - reach to right + reach. */
std::pair<size_t, size_t> verticesReaching (const std::vector<juce::Point<float>>& vertices, float left, float right,
                                            float reach)
{
    // vertices must not be empty, and at least one vertex is always returned. Example: with x at
    // 0, 10, 20, 30 and 40, left 25, right 26 and reach 4, first stops at 2 (20 <= 21) and last at
    // 3 (30 >= 30).
    size_t first = 0;
    while (first + 1 < vertices.size() && vertices[first + 1].x <= left - reach)
        ++first;

    size_t last = vertices.size() - 1;
    while (last > first && vertices[last - 1].x >= right + reach)
        --last;

    return { first, last };
}

/** The part [first, last] of the curve's fill and stroke paths, moved by offset. A column that the
    part reaches with room to spare is covered exactly as by the whole moved paths: the fill's
    coverage in a row is set by how much of the shape lies left of each point, and the part's
    straight closing edge stands for all the curve before it; a stroke's outline there is made of
    the same segments and joints. */
AnalyserPainting::CurvePaths partOfCurve (const std::vector<juce::Point<float>>& vertices, size_t first, size_t last,
                                          float width, float height, float offset)
{
    const auto move = juce::AffineTransform::translation (offset, 0.0f);
    // Moves a point by offset and returns it.
    const auto moved = [&move] (float x, float y)
    {
        move.transformPoint (x, y);
        return juce::Point<float> (x, y);
    };

    AnalyserPainting::CurvePaths part;

    // The whole curve's fill starts at (0, H) and ends at (W, H); a part closes straight down.
    if (first == 0)
    {
        part.fill.startNewSubPath (moved (0.0f, height));
        part.fill.lineTo (moved (vertices.front().x, height));
    }
    else
    {
        part.fill.startNewSubPath (moved (vertices[first].x, height));
    }

    for (size_t i = first; i <= last; ++i)
    {
        const auto p = moved (vertices[i].x, vertices[i].y);
        part.fill.lineTo (p);

        if (i == first)
            part.stroke.startNewSubPath (p);
        else
            part.stroke.lineTo (p);
    }

    // A part that ends at the final vertex closes at the bottom-right corner like the whole fill;
    // otherwise it drops straight down.
    part.fill.lineTo (last == vertices.size() - 1 ? moved (width, height) : moved (vertices[last].x, height));
    part.fill.closeSubPath();
    return part;
}
} // namespace

// Expects the ranges sorted by start. A range is merged into its predecessor when it starts at or
// before the predecessor's end, so [0,5) and [5,9) become [0,9). Merging in place lets a grown
// range absorb the ones after it.
void mergeTouching (std::vector<juce::Range<int>>& ranges)
{
    for (size_t i = 1; i < ranges.size();)
    {
        if (ranges[i].getStart() <= ranges[i - 1].getEnd())
        {
            ranges[i - 1] = ranges[i - 1].getUnionWith (ranges[i]);
            ranges.erase (ranges.begin() + static_cast<std::ptrdiff_t> (i));
        }
        else
        {
            ++i;
        }
    }
}

//==============================================================================
const MovingParts& MovingPartsPlanner::plan (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices,
                                             juce::Rectangle<int> bounds, const LayerGrid& layerGrid)
{
    // The work area is where the panel's coverage meets bounds, and every table queued below is
    // clipped to it. tablesUsed returning to 0 lets the pooled tables be reused, so the next call
    // to plan overwrites what this one returns.
    grid = layerGrid;
    area = *grid.panel;
    area.clipToRectangle (bounds);

    tablesUsed = 0;
    parts.fills.clear();
    parts.glows.clear();
    parts.glowZones.clear();

    if (area.isEmpty())
        return parts;

    // Without a curve, only the glows are planned.
    if (! vertices.empty())
        planCurve (scene, vertices);

    planGlows (scene);
    return parts;
}

void MovingPartsPlanner::planCurve (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices)
{
    const auto curve = AnalyserPainting::curvePaths (vertices, scene.w(), scene.h());
    const auto bounds = area.getBounds();
    // The curve's fill is rasterised once here. The highlights reuse this coverage within their
    // columns instead of rasterising it again.
    const bool haveFill = rasterise (curveFill, bounds, curve.fill);

    // The curve's fill, then its wide soft stroke and its thin bright one, as AnalyserPainting draws them.
    if (haveFill)
        addFill (curveFill, area, AnalyserLook::gradientOver (AnalyserLook::curveFill, scene.h()));

    addStroke (curve.stroke, AnalyserLook::curveHalo, area);
    addStroke (curve.stroke, AnalyserLook::curveLine, area);

    // Band highlights: the curve's own fill coverage, within each band's column.
    for (const auto& band : scene.bands)
    {
        if (! band.on)
            continue;

        const auto column = AnalyserLook::bandColumn (scene, band);
        // within refers to columnClip, which the next band overwrites, so the queued tables must
        // be clipped to it before the loop moves on, as queueFill does.
        auto& within = GraphicsSteps::clipToRectangle (columnClip, area, column, grid.transform);

        if (within.isEmpty())
            continue;

        if (haveFill)
            addFill (curveFill, within, AnalyserLook::gradientOver (AnalyserLook::highlightFill (band.colour), scene.h()));

        const auto line = AnalyserLook::highlightLine (band.colour);
        // Only the stretch of curve that can reach the column is outlined. The reach is
        // strokeReach(1.5), which is 8 units.
        const auto [first, last] = verticesReaching (vertices, (float) column.getX(), (float) column.getRight(),
                                                     AnalyserPainting::strokeReach (line.thickness));
        addStroke (partOfCurve (vertices, first, last, scene.w(), scene.h(), 0.0f).stroke, line, within);
    }

    for (const auto& band : scene.bands)
        planShiftEchoes (scene, vertices, band);
}

void MovingPartsPlanner::planShiftEchoes (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices,
                                          const BandView& band)
{
    // A shifted band's echoes: copies of its curve moved sideways by the shift.
    if (! AnalyserLook::hasEchoes (band))
        return;

    const auto c = band.colour;
    const float dx = AnalyserLook::echoDistance (band.shift);

    // The part of the curve that any of the three copies brings into its column, unmoved. Its
    // coverage is built over the whole panel, so that nothing is cut off before it is moved.
    float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
    for (const auto& layer : AnalyserLook::echoLayers)
    {
        const float offset = layer.share * dx;
        const auto column = AnalyserLook::echoColumn (scene, band, offset);
        // left and right are the union of the three columns, each moved back by its own offset.
        // Example: with xLo 100.5 and offsets 24, 42 and 60, the columns start at 124, 142 and
        // 160, and each maps back to 100.
        left = std::min (left, static_cast<float> (column.getX()) - offset);
        right = std::max (right, static_cast<float> (column.getX()) + static_cast<float> (column.getWidth()) - offset);
    }

    const auto [first, last] = verticesReaching (vertices, left, right, AnalyserPainting::strokeReach (AnalyserLook::echoThickness));
    const auto part = partOfCurve (vertices, first, last, scene.w(), scene.h(), 0.0f);
    const auto bounds = grid.panel->getBounds();
    // Fill and stroke are rasterised once, unmoved. Each layer then copies the coverage and shifts
    // it instead of rasterising again.
    const bool haveFill = rasterise (echoFill, bounds, part.fill);
    const bool haveStroke = rasterise (echoStroke, bounds,
                                       GraphicsSteps::outline (part.stroke, AnalyserLook::echoThickness, grid.strokeAccuracy));
    // mat00 serves as the pixels-per-unit scale, because the transform is unrotated and uniformly
    // scaled. Example: an offset of 24 at scale 2 shifts the copy by 48 pixels.
    const float pixelsPerUnit = grid.transform.mat00;

    for (const auto& layer : AnalyserLook::echoLayers)
    {
        const float offset = layer.share * dx;
        auto& within = GraphicsSteps::clipToRectangle (columnClip, area, AnalyserLook::echoColumn (scene, band, offset),
                                                       grid.transform);

        if (within.isEmpty())
            continue;

        if (haveFill)
        {
            // Each layer needs its own table, because queueFill clips the table in place and keeps
            // a pointer to it.
            auto& table = nextTable();
            table = echoFill;
            table.translate (offset * pixelsPerUnit, 0);
            queueFill (table, within, {}, rowGradient (AnalyserLook::gradientOver (AnalyserLook::echoFill (c, layer), scene.h())));
        }

        if (haveStroke)
        {
            auto& table = nextTable();
            table = echoStroke;
            table.translate (offset * pixelsPerUnit, 0);
            // Strokes take one flat colour and no gradient.
            queueFill (table, within, AnalyserLook::echoLine (c, layer).colour.getPixelARGB(), nullptr);
        }
    }
}

//==============================================================================
void MovingPartsPlanner::findGlowZones (const AnalyserScene& scene, const std::array<EdgeMarkerView, 4>& markers)
{
    // The columns each glow reaches now, widened by a pixel, merged where they meet.
    auto& glowZones = parts.glowZones;
    glowZones.clear();

    for (const auto& marker : markers)
    {
        const float x = scene.freqToX (marker.hz);
        // Example: intensity 0.8 gives a half width of 16 * √0.8, about 14.3, plus 1, which is
        // 15.3 units.
        const float half = AnalyserLook::glowHalfWidth (AnalyserLook::glowIntensity (scene.glowPhase, marker.level)) + 1.0f;
        const auto reach = juce::Rectangle<float> (x - half, 0.0f, 2.0f * half, 1.0f).transformedBy (grid.transform);
        // The edges are floored and ceiled in pixels, widened by one more pixel on each side and
        // limited to 0..grid.width.
        const auto zone = juce::Range<int> (static_cast<int> (std::floor (reach.getX())) - 1,
                                            static_cast<int> (std::ceil (reach.getRight())) + 1)
                              .getIntersectionWith ({ 0, grid.width });
        if (! zone.isEmpty())
            glowZones.push_back (zone);
    }

    // mergeTouching needs the zones in order of their start.
    std::sort (glowZones.begin(), glowZones.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    mergeTouching (glowZones);
}

void MovingPartsPlanner::planGlows (const AnalyserScene& scene)
{
    const auto markers = scene.edgeMarkers();
    findGlowZones (scene, markers);

    const auto bounds = area.getBounds();
    const auto rows = juce::Range<int> (bounds.getY(), bounds.getBottom());
    // Rows the grid treats as alike, within the area's rows.
    const auto repeated = grid.straightRows.getIntersectionWith (rows);

    for (size_t i = 0; i < markers.size(); ++i)
    {
        const auto& marker = markers[i];
        const float x = scene.freqToX (marker.hz);
        const juce::Line<float> line (x, 0.0f, x, scene.h());

        // Each marker adds one entry per glow pass, so a plan holds 24 glow passes: four markers
        // with six passes each.
        AnalyserLook::forEachGlowPass (marker.colour, AnalyserLook::glowIntensity (scene.glowPhase, marker.level),
                                       [&] (juce::Colour c, float thickness)
        {
            juce::Path path;
            path.addLineSegment (line, thickness);

            MovingParts::GlowPass pass;
            pass.marker = static_cast<int> (i);
            pass.colour = c.getPixelARGB();
            pass.repeatedRows = repeated;
            const auto reach = path.getBoundsTransformed (grid.transform).getSmallestIntegerContainer();
            // The pass's columns are its pixel reach, widened by one pixel on each side.
            pass.columns = { reach.getX() - 1, reach.getRight() + 1 };

            // Rows near the rounded corners, and the path's own first and last rows, one by one.
            const juce::Range<int> ends[] { { rows.getStart(), repeated.isEmpty() ? rows.getEnd() : repeated.getStart() },
                                            { repeated.isEmpty() ? rows.getEnd() : repeated.getEnd(), rows.getEnd() } };
            for (size_t e = 0; e < 2; ++e)
            {
                if (ends[e].isEmpty())
                    continue;

                // Nothing is kept for rows the path misses; otherwise the table is clipped to the
                // area.
                if (auto* table = rasteriseIntoPool (bounds.withTop (ends[e].getStart()).withBottom (ends[e].getEnd()), path))
                {
                    table->clipToTable (area);
                    pass.ends[e] = table;
                }
            }

            // The rows between them are all alike: one is rasterised, the others repeat its calls.
            if (! repeated.isEmpty())
            {
                // The middle row of the repeated range serves as the model.
                const int model = repeated.getStart() + repeated.getLength() / 2;
                if (rasterise (modelRow, bounds.withTop (model).withHeight (1), path))
                {
                    modelRow.clipToTable (area);
                    // modelRow is reused by every pass, so its calls are copied into pass.calls
                    // before the next pass overwrites it.
                    RowRecorder recorder { pass.calls };
                    modelRow.iterate (recorder);
                }
            }

            parts.glows.push_back (std::move (pass));
        });
    }
}

//==============================================================================
CoverageTable& MovingPartsPlanner::nextTable()
{
    // The pool grows only once every table in it is in use. Tables live behind unique_ptr, so
    // queued pointers survive the vector growing.
    if (tablesUsed == tablePool.size())
        tablePool.push_back (std::make_unique<CoverageTable>());

    return *tablePool[tablesUsed++];
}

// When the path misses bounds, the table keeps its old contents, so callers must check the result
// before using the table.
bool MovingPartsPlanner::rasterise (CoverageTable& table, juce::Rectangle<int> bounds, const juce::Path& path) const
{
    if (! GraphicsSteps::reaches (bounds, path, grid.transform))
        return false;

    table.setPath (bounds, path, grid.transform);
    return true;
}

CoverageTable* MovingPartsPlanner::rasteriseIntoPool (juce::Rectangle<int> bounds, const juce::Path& path)
{
    if (! GraphicsSteps::reaches (bounds, path, grid.transform))
        return nullptr;

    auto& table = nextTable();
    table.setPath (bounds, path, grid.transform);
    return &table;
}

std::unique_ptr<PixelSpans::RowGradient> MovingPartsPlanner::rowGradient (const juce::ColourGradient& gradient) const
{
    auto rows = std::make_unique<PixelSpans::RowGradient> (gradient, grid.transform);
    // Every gradient here comes from gradientOver and runs top to bottom. It stays vertical only
    // under the unrotated transforms this planner serves.
    jassert (rows->isVertical());
    return rows;
}

// Clips the table in place and queues a pointer to it. Fills pass a default colour with a
// gradient; strokes pass a colour with no gradient.
void MovingPartsPlanner::queueFill (CoverageTable& table, const CoverageTable& within, juce::PixelARGB colour,
                                    std::unique_ptr<PixelSpans::RowGradient> gradient)
{
    table.clipToTable (within);
    parts.fills.push_back ({ &table, colour, std::move (gradient) });
}

void MovingPartsPlanner::addFill (const CoverageTable& coverage, const CoverageTable& within, const juce::ColourGradient& gradient)
{
    auto& table = nextTable();
    // Copied so that the shared curve coverage stays whole for the band highlights that follow.
    table = coverage;
    queueFill (table, within, {}, rowGradient (gradient));
}

void MovingPartsPlanner::addStroke (const juce::Path& path, const AnalyserLook::Stroke& stroke, const CoverageTable& within)
{
    // The stroke's outline, made at grid.strokeAccuracy, is rasterised over within's bounds.
    // Nothing is queued when it misses them.
    if (auto* table = rasteriseIntoPool (within.getBounds(), GraphicsSteps::outline (path, stroke.thickness, grid.strokeAccuracy)))
        queueFill (*table, within, stroke.colour.getPixelARGB(), nullptr);
}
