// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/AnalyserCompositor.h"

#include "gui/analyser/SpectrumScale.h"
#include "gui/raster/GraphicsSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** The vertices [first, last] whose part of the curve reaches from left - reach to right + reach. */
std::pair<size_t, size_t> verticesReaching (const std::vector<juce::Point<float>>& vertices, float left, float right,
                                            float reach)
{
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

    part.fill.lineTo (last == vertices.size() - 1 ? moved (width, height) : moved (vertices[last].x, height));
    part.fill.closeSubPath();
    return part;
}

/** Joins neighbours of a list of ranges sorted by their starts that meet or overlap. */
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

bool nearlyEqual (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
{
    // Offsets that differ in the last bits (the window's repaint origin moves) give the same pixels.
    const auto close = [] (float x, float y, float tolerance) { return std::abs (x - y) <= tolerance; };
    return close (a.mat00, b.mat00, 1.0e-6f) && close (a.mat11, b.mat11, 1.0e-6f) && a.mat01 == b.mat01
        && a.mat10 == b.mat10 && close (a.mat02, b.mat02, 1.0e-4f) && close (a.mat12, b.mat12, 1.0e-4f);
}
} // namespace

//==============================================================================
bool AnalyserCompositor::BandKey::operator== (const BandKey& o) const noexcept
{
    return lo == o.lo && hi == o.hi && on == o.on && solo == o.solo && colour == o.colour;
}

bool AnalyserCompositor::GeometryKey::matches (const GeometryKey& o) const noexcept
{
    return width == o.width && height == o.height && frameWidth == o.frameWidth && frameHeight == o.frameHeight
        && nearlyEqual (transform, o.transform) && onlyTranslated == o.onlyTranslated && renderScale == o.renderScale
        && hasBackdrop == o.hasBackdrop && backdropRevision == o.backdropRevision && panelDrafted == o.panelDrafted;
}

bool AnalyserCompositor::OverlayKey::operator== (const OverlayKey& o) const noexcept
{
    return hiRes == o.hiRes && curveDrawn == o.curveDrawn && bands == o.bands;
}

void AnalyserCompositor::reset()
{
    geometryKey = {};
    overlayKey = {};
    under = over = vignette = above = {};
    captions = {};
}

//==============================================================================
bool AnalyserCompositor::paint (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background,
                                float renderScale, const Backdrop& backdrop, int backdropRevision)
{
    auto surface = DeviceSurface::of (g);
    if (! surface)
        return false;

    if (scene.width <= 0 || scene.height <= 0)
        return true;

    // The display's pixels in the target, as juce::Graphics clips a child to its bounds.
    const auto& t = surface->transform;
    const auto frame = juce::Rectangle<int> (0, 0, scene.width, scene.height).transformedBy (t);

    if (frame.isEmpty() || ! surface->clip.intersects (frame))
        return true;

    const auto vertices = AnalyserPainting::curveVertices (scene);

    GeometryKey geometry;
    geometry.width = scene.width;
    geometry.height = scene.height;
    geometry.frameWidth = frame.getWidth();
    geometry.frameHeight = frame.getHeight();
    geometry.transform = t.translated (static_cast<float> (-frame.getX()), static_cast<float> (-frame.getY()));
    geometry.onlyTranslated = surface->onlyTranslated;
    geometry.renderScale = renderScale;
    geometry.hasBackdrop = backdrop != nullptr;
    geometry.backdropRevision = backdropRevision;
    geometry.panelDrafted = background.isDrafting();

    OverlayKey overlays;
    overlays.hiRes = scene.fftSize > 1024;
    overlays.curveDrawn = ! vertices.empty();
    for (size_t b = 0; b < 2; ++b)
    {
        const auto& band = scene.bands[b];
        overlays.bands[b] = { band.lo, band.hi, band.on, band.solo, band.colour.getARGB() };
    }

    const juce::Point<int> size (frame.getWidth(), frame.getHeight());
    const bool newGeometry = ! geometry.matches (geometryKey);

    if (newGeometry)
    {
        geometryKey = geometry;
        layerTransform = geometry.transform;
        strokeAccuracy = GraphicsSteps::strokeAccuracy (t, surface->onlyTranslated);
        renderGeometryLayers (scene, background, renderScale, backdrop, size);
    }

    if (newGeometry || ! (overlays == overlayKey))
    {
        overlayKey = overlays;
        renderOverlayLayers (scene, overlays.curveDrawn, size);
    }

    opaque = backdrop != nullptr;

    // What moves is rasterised once for all the rectangles to be painted, over their bounds.
    const auto visible = frame.getIntersection (surface->image.getBounds());
    auto clipBounds = surface->clip.getBounds().getIntersection (visible);
    plan (scene, vertices, clipBounds - frame.getPosition());

    const juce::Image::BitmapData pixels (surface->image, juce::Image::BitmapData::readWrite);
    const PixelSpans::Target target (pixels, frame.getPosition());

    paintClip (target, surface->clip, visible, frame.getPosition());

    return true;
}

//==============================================================================
juce::Image AnalyserCompositor::renderLayer (const AnalyserScene& scene, juce::Point<int> size,
                                             const std::function<void (juce::Graphics&)>& steps) const
{
    juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (layerTransform);
    g.reduceClipRegion (AnalyserPainting::panelClip (scene));
    steps (g);
    return image;
}

AnalyserCompositor::Sprite AnalyserCompositor::renderCaption (const AnalyserScene& scene, const EdgeMarkerView& marker,
                                                              juce::Point<int> size) const
{
    // The caption's box, with room for glyphs that reach beyond it.
    const float x = scene.freqToX (marker.hz);
    const float left = std::trunc (SpectrumScale::edgeCaptionLeft (x, scene.w()));
    const float top = marker.atBottom ? scene.h() - 22.0f : 6.0f;
    const auto box = juce::Rectangle<float> (left, top, 84.0f, 16.0f).expanded (12.0f, 6.0f).transformedBy (layerTransform);
    const auto bounds = box.getSmallestIntegerContainer().getIntersection ({ 0, 0, size.x, size.y });

    Sprite sprite;
    sprite.origin = bounds.getPosition();

    if (bounds.isEmpty())
        return sprite;

    sprite.image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (sprite.image);
    g.addTransform (layerTransform.translated (static_cast<float> (-bounds.getX()), static_cast<float> (-bounds.getY())));
    g.reduceClipRegion (AnalyserPainting::panelClip (scene));
    AnalyserPainting::paintEdgeCaption (g, scene, marker);
    return sprite;
}

void AnalyserCompositor::renderGeometryLayers (const AnalyserScene& scene, PanelBackground& background,
                                               float renderScale, const Backdrop& backdrop, juce::Point<int> size)
{
    // Underneath: what lies behind the display, the panel and the level grid.
    under = juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    {
        juce::Graphics g (under);
        g.addTransform (layerTransform);

        if (backdrop != nullptr)
        {
            juce::Graphics::ScopedSaveState saved (g);
            backdrop (g);
        }

        background.draw (g, scene.width, scene.height, renderScale);
        g.reduceClipRegion (AnalyserPainting::panelClip (scene));
        AnalyserPainting::paintLevelGrid (g, scene);
    }

    // On top of everything.
    vignette = renderLayer (scene, size, [&] (juce::Graphics& g) { AnalyserPainting::paintVignette (g, scene); });

    // Rows between the panel's rounded corners: the clip, and a glow, are the same in each.
    const float top = 12.0f, bottom = scene.h() - 12.0f;
    const auto straight = juce::Rectangle<float> (0.0f, top, 1.0f, std::max (bottom - top, 0.0f)).transformedBy (layerTransform);
    straightRows = juce::Range<int> (static_cast<int> (std::ceil (straight.getY())) + 1,
                                     static_cast<int> (std::floor (straight.getBottom())) - 1);
    if (straightRows.getLength() < 1)
        straightRows = {};

    // The rounded clip that every drawing inside the panel stays within, as juce::Graphics keeps it.
    const juce::Rectangle<int> whole (0, 0, size.x, size.y);
    panel.setRectangle (whole);
    shape.setPath (whole, AnalyserPainting::panelClip (scene), layerTransform);
    panel.clipToTable (shape);
}

void AnalyserCompositor::renderOverlayLayers (const AnalyserScene& scene, bool curveDrawn, juce::Point<int> size)
{
    // Above the curve and below the edge markers, and each edge's caption.
    const auto markers = scene.edgeMarkers();
    over = renderLayer (scene, size, [&] (juce::Graphics& g) { AnalyserPainting::paintOverlays (g, scene, curveDrawn); });

    for (size_t i = 0; i < markers.size(); ++i)
        captions[i] = renderCaption (scene, markers[i], size);

    // Where no glow reaches, the three in one.
    above = over.createCopy();
    const juce::Image::BitmapData pixels (above, juce::Image::BitmapData::readWrite);
    const PixelSpans::Target target (pixels, {});
    const juce::Rectangle<int> whole (0, 0, size.x, size.y);

    for (const auto& caption : captions)
        blendLayer (caption.image, caption.origin, target, whole);

    blendLayer (vignette, {}, target, whole);
}

//==============================================================================
CoverageTable& AnalyserCompositor::nextTable()
{
    if (tablesUsed == tablePool.size())
        tablePool.push_back (std::make_unique<CoverageTable>());

    return *tablePool[tablesUsed++];
}

bool AnalyserCompositor::rasterise (CoverageTable& table, juce::Rectangle<int> bounds, const juce::Path& path) const
{
    if (! GraphicsSteps::reaches (bounds, path, layerTransform))
        return false;

    table.setPath (bounds, path, layerTransform);
    return true;
}

CoverageTable* AnalyserCompositor::rasteriseIntoPool (juce::Rectangle<int> bounds, const juce::Path& path)
{
    if (! GraphicsSteps::reaches (bounds, path, layerTransform))
        return nullptr;

    auto& table = nextTable();
    table.setPath (bounds, path, layerTransform);
    return &table;
}

std::unique_ptr<PixelSpans::RowGradient> AnalyserCompositor::rowGradient (const juce::ColourGradient& gradient) const
{
    auto rows = std::make_unique<PixelSpans::RowGradient> (gradient, layerTransform);
    jassert (rows->isVertical());
    return rows;
}

void AnalyserCompositor::queueFill (CoverageTable& table, const CoverageTable& within, juce::PixelARGB colour,
                                    std::unique_ptr<PixelSpans::RowGradient> gradient)
{
    table.clipToTable (within);
    fills.push_back ({ &table, colour, std::move (gradient) });
}

void AnalyserCompositor::addFill (const CoverageTable& coverage, const CoverageTable& within, const juce::ColourGradient& gradient)
{
    auto& table = nextTable();
    table = coverage;
    queueFill (table, within, {}, rowGradient (gradient));
}

void AnalyserCompositor::addStroke (const juce::Path& path, const AnalyserLook::Stroke& stroke, const CoverageTable& within)
{
    if (auto* table = rasteriseIntoPool (within.getBounds(), GraphicsSteps::outline (path, stroke.thickness, strokeAccuracy)))
        queueFill (*table, within, stroke.colour.getPixelARGB(), nullptr);
}

void AnalyserCompositor::blendLayer (const juce::Image& layer, juce::Point<int> origin, const PixelSpans::Target& target,
                                     juce::Rectangle<int> region)
{
    if (! layer.isValid())
        return;

    const auto part = juce::Rectangle<int> (origin.x, origin.y, layer.getWidth(), layer.getHeight()).getIntersection (region);
    if (part.isEmpty())
        return;

    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);

    for (int y = part.getY(); y < part.getBottom(); ++y)
    {
        const auto* src = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y - origin.y)) + (part.getX() - origin.x);
        PixelSpans::blendRow (target.row (y) + part.getX(), src, part.getWidth());
    }
}

//==============================================================================
void AnalyserCompositor::plan (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices,
                               juce::Rectangle<int> bounds)
{
    area = panel;
    area.clipToRectangle (bounds);

    tablesUsed = 0;
    fills.clear();
    glows.clear();
    glowZones.clear();

    if (area.isEmpty())
        return;

    if (! vertices.empty())
        planCurve (scene, vertices);

    planGlows (scene);
}

void AnalyserCompositor::paintClip (const PixelSpans::Target& target, const juce::RectangleList<int>& region,
                                    juce::Rectangle<int> visible, juce::Point<int> origin)
{
    // The region is cut into slabs of rows that it covers alike; each slab is painted a few rows at a
    // time over the columns the region holds there, every step before the next, so that the pixels
    // stay in the processor's cache from the bottom layer to the top one, and each row of what
    // moves is walked once however many rectangles the region has.
    constexpr int bandRows = 16;

    rowEdges.clear();
    for (const auto& rectangle : region)
    {
        const auto r = rectangle.getIntersection (visible) - origin;
        if (! r.isEmpty())
        {
            rowEdges.push_back (r.getY());
            rowEdges.push_back (r.getBottom());
        }
    }

    std::sort (rowEdges.begin(), rowEdges.end());
    rowEdges.erase (std::unique (rowEdges.begin(), rowEdges.end()), rowEdges.end());

    for (size_t i = 1; i < rowEdges.size(); ++i)
    {
        const int top = rowEdges[i - 1], bottom = rowEdges[i];
        spans.clear();

        for (const auto& rectangle : region)
        {
            const auto r = rectangle.getIntersection (visible) - origin;
            if (r.getY() <= top && r.getBottom() >= bottom && ! r.isEmpty())
                spans.push_back ({ r.getX(), r.getRight() });
        }

        if (spans.empty())
            continue;

        std::sort (spans.begin(), spans.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
        mergeTouching (spans);

        for (int y = top; y < bottom; y += bandRows)
            paintRows (target, y, std::min (y + bandRows, bottom));
    }
}

void AnalyserCompositor::planCurve (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices)
{
    const auto curve = AnalyserPainting::curvePaths (vertices, scene.w(), scene.h());
    const auto bounds = area.getBounds();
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
        auto& within = GraphicsSteps::clipToRectangle (clip, area, column, layerTransform);

        if (within.isEmpty())
            continue;

        if (haveFill)
            addFill (curveFill, within, AnalyserLook::gradientOver (AnalyserLook::highlightFill (band.colour), scene.h()));

        const auto line = AnalyserLook::highlightLine (band.colour);
        const auto [first, last] = verticesReaching (vertices, (float) column.getX(), (float) column.getRight(),
                                                     AnalyserPainting::strokeReach (line.thickness));
        addStroke (partOfCurve (vertices, first, last, scene.w(), scene.h(), 0.0f).stroke, line, within);
    }

    for (const auto& band : scene.bands)
        planShiftEchoes (scene, vertices, band);
}

void AnalyserCompositor::planShiftEchoes (const AnalyserScene& scene, const std::vector<juce::Point<float>>& vertices,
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
        left = std::min (left, static_cast<float> (column.getX()) - offset);
        right = std::max (right, static_cast<float> (column.getX()) + static_cast<float> (column.getWidth()) - offset);
    }

    const auto [first, last] = verticesReaching (vertices, left, right, AnalyserPainting::strokeReach (AnalyserLook::echoThickness));
    const auto part = partOfCurve (vertices, first, last, scene.w(), scene.h(), 0.0f);
    const auto bounds = panel.getBounds();
    const bool haveFill = rasterise (echoFill, bounds, part.fill);
    const bool haveStroke = rasterise (echoStroke, bounds, GraphicsSteps::outline (part.stroke, AnalyserLook::echoThickness, strokeAccuracy));
    const float pixelsPerUnit = layerTransform.mat00;

    for (const auto& layer : AnalyserLook::echoLayers)
    {
        const float offset = layer.share * dx;
        auto& within = GraphicsSteps::clipToRectangle (clip, area, AnalyserLook::echoColumn (scene, band, offset),
                                                       layerTransform);

        if (within.isEmpty())
            continue;

        if (haveFill)
        {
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
            queueFill (table, within, AnalyserLook::echoLine (c, layer).colour.getPixelARGB(), nullptr);
        }
    }
}

//==============================================================================
void AnalyserCompositor::findGlowZones (const AnalyserScene& scene, const std::array<EdgeMarkerView, 4>& markers)
{
    // The columns each glow reaches now, widened by a pixel, merged where they meet.
    glowZones.clear();

    for (const auto& marker : markers)
    {
        const float x = scene.freqToX (marker.hz);
        const float half = AnalyserLook::glowHalfWidth (AnalyserLook::glowIntensity (scene.glowPhase, marker.level)) + 1.0f;
        const auto reach = juce::Rectangle<float> (x - half, 0.0f, 2.0f * half, 1.0f).transformedBy (layerTransform);
        const auto zone = juce::Range<int> (static_cast<int> (std::floor (reach.getX())) - 1,
                                            static_cast<int> (std::ceil (reach.getRight())) + 1)
                              .getIntersectionWith ({ 0, under.getWidth() });
        if (! zone.isEmpty())
            glowZones.push_back (zone);
    }

    std::sort (glowZones.begin(), glowZones.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
    mergeTouching (glowZones);
}

void AnalyserCompositor::planGlows (const AnalyserScene& scene)
{
    const auto markers = scene.edgeMarkers();
    findGlowZones (scene, markers);

    const auto bounds = area.getBounds();
    const auto rows = juce::Range<int> (bounds.getY(), bounds.getBottom());
    const auto repeated = straightRows.getIntersectionWith (rows);

    for (size_t i = 0; i < markers.size(); ++i)
    {
        const auto& marker = markers[i];
        const float x = scene.freqToX (marker.hz);
        const juce::Line<float> line (x, 0.0f, x, scene.h());

        AnalyserLook::forEachGlowPass (marker.colour, AnalyserLook::glowIntensity (scene.glowPhase, marker.level),
                                           [&] (juce::Colour c, float thickness)
        {
            juce::Path path;
            path.addLineSegment (line, thickness);

            GlowPass pass;
            pass.marker = static_cast<int> (i);
            pass.colour = c.getPixelARGB();
            pass.repeatedRows = repeated;
            const auto reach = path.getBoundsTransformed (layerTransform).getSmallestIntegerContainer();
            pass.columns = { reach.getX() - 1, reach.getRight() + 1 };

            // Rows near the rounded corners, and the path's own first and last rows, one by one.
            const juce::Range<int> ends[] { { rows.getStart(), repeated.isEmpty() ? rows.getEnd() : repeated.getStart() },
                                            { repeated.isEmpty() ? rows.getEnd() : repeated.getEnd(), rows.getEnd() } };
            for (size_t e = 0; e < 2; ++e)
            {
                if (ends[e].isEmpty())
                    continue;

                if (auto* table = rasteriseIntoPool (bounds.withTop (ends[e].getStart()).withBottom (ends[e].getEnd()), path))
                {
                    table->clipToTable (area);
                    pass.ends[e] = table;
                }
            }

            // The rows between them are all alike: one is rasterised, the others repeat its calls.
            if (! repeated.isEmpty())
            {
                const int model = repeated.getStart() + repeated.getLength() / 2;
                if (rasterise (shape, bounds.withTop (model).withHeight (1), path))
                {
                    shape.clipToTable (area);
                    RowRecorder recorder { pass.calls };
                    shape.iterate (recorder);
                }
            }

            glows.push_back (std::move (pass));
        });
    }
}

//==============================================================================
void AnalyserCompositor::paintRows (const PixelSpans::Target& target, int y0, int y1)
{
    // The panel with what lies behind it.
    {
        const juce::Image::BitmapData source (under, juce::Image::BitmapData::readOnly);

        for (const auto& span : spans)
        {
            for (int y = y0; y < y1; ++y)
            {
                const auto* src = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y)) + span.getStart();
                auto* dst = target.row (y) + span.getStart();

                if (opaque)
                    std::memcpy (dst, src, sizeof (juce::PixelARGB) * static_cast<size_t> (span.getLength()));
                else
                    PixelSpans::blendRow (dst, src, span.getLength());
            }
        }
    }

    // The curve, its highlights and echoes.
    for (const auto& f : fills)
    {
        if (f.gradient != nullptr)
        {
            PixelSpans::GradientFiller filler (target, *f.gradient);
            f.table->iterate (filler, y0, y1, spans);
        }
        else
        {
            PixelSpans::SolidFiller filler (target, f.colour);
            f.table->iterate (filler, y0, y1, spans);
        }
    }

    for (const auto& span : spans)
        paintUpperLayers (target, { span.getStart(), y0, span.getLength(), y1 - y0 });
}

void AnalyserCompositor::paintUpperLayers (const PixelSpans::Target& target, juce::Rectangle<int> rows)
{
    // Columns that no glow reaches take the upper layers all at once; the others one by one, with
    // each edge's glow and caption in AnalyserPainting's order between them.
    int x = rows.getX();

    for (const auto& zone : glowZones)
    {
        const auto inside = zone.getIntersectionWith ({ rows.getX(), rows.getRight() });
        if (inside.isEmpty())
            continue;

        if (inside.getStart() > x)
            blendLayer (above, {}, target, rows.withLeft (x).withRight (inside.getStart()));

        const auto columns = rows.withLeft (inside.getStart()).withRight (inside.getEnd());
        blendLayer (over, {}, target, columns);

        // A glow lies within its own zone: the passes of the others leave these columns alone.
        for (size_t i = 0; i < captions.size(); ++i)
        {
            for (const auto& pass : glows)
                if (pass.marker == static_cast<int> (i) && pass.columns.intersects (inside))
                    paintGlowPass (target, pass, columns);

            blendLayer (captions[i].image, captions[i].origin, target, columns);
        }

        blendLayer (vignette, {}, target, columns);
        x = inside.getEnd();
    }

    if (x < rows.getRight())
        blendLayer (above, {}, target, rows.withLeft (x));
}

void AnalyserCompositor::paintGlowPass (const PixelSpans::Target& target, const GlowPass& pass, juce::Rectangle<int> within)
{
    PixelSpans::SolidFiller filler (target, pass.colour);

    for (const auto* end : pass.ends)
        if (end != nullptr)
            end->iterate (filler, within);

    const auto repeated = pass.repeatedRows.getIntersectionWith ({ within.getY(), within.getBottom() });
    if (repeated.isEmpty())
        return;

    // The calls are the same in every row: cut to the columns once, they are replayed as they are.
    clippedCalls.clear();
    RowRecorder recorder { clippedCalls };
    const juce::Range<int> columns (within.getX(), within.getRight());
    CoverageTable::SpanClip<RowRecorder> cut { recorder, &columns, 1 };
    cut.setEdgeTableYPos (repeated.getStart());

    for (const auto& call : pass.calls)
        replay (cut, call);

    for (int y = repeated.getStart(); y < repeated.getEnd(); ++y)
    {
        filler.setEdgeTableYPos (y);

        for (const auto& call : clippedCalls)
            replay (filler, call);
    }
}
