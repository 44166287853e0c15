// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/RowCompositing.h"

#include <algorithm>
#include <cstring>

void blendLayer (const juce::Image& layer, juce::Point<int> origin, const PixelSpans::Target& target,
                 juce::Rectangle<int> region)
{
    if (! layer.isValid())
        return;

    // The layer's own rectangle, placed at origin, cut to the region; for example, a caption at
    // (100, 20) with a region starting at x 120 is read from column 20 of its row y - 20.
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
void RowCompositor::paint (const PixelSpans::Target& target, const juce::RectangleList<int>& region,
                           juce::Rectangle<int> visible, juce::Point<int> origin, const CachedLayers& layers,
                           const MovingParts& parts, bool opaque)
{
    // Each slab is painted 16 rows at a time, every layer before the next band; for example, a
    // 40-row slab is done as 16, 16 and 8 rows.
    constexpr int bandRows = 16;

    // Every distinct top and bottom of the visible rectangles. Between two neighbouring edges,
    // each rectangle covers either all rows or none, so the columns are the same throughout; for
    // example, rows 0–10 and 5–20 give edges 0, 5, 10, 20 and the slabs 0–5, 5–10 and 10–20.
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
            // Because every rectangle's edges are slab edges, a rectangle that reaches into the
            // slab covers it whole, so this test is enough.
            if (r.getY() <= top && r.getBottom() >= bottom && ! r.isEmpty())
                spans.push_back ({ r.getX(), r.getRight() });
        }

        if (spans.empty())
            continue;

        // mergeTouching needs ranges sorted by start. Merging makes overlapping rectangles paint
        // their shared columns once instead of blending twice.
        std::sort (spans.begin(), spans.end(), [] (auto a, auto b) { return a.getStart() < b.getStart(); });
        mergeTouching (spans);

        for (int y = top; y < bottom; y += bandRows)
            paintRows (target, y, std::min (y + bandRows, bottom), layers, parts, opaque);
    }
}

//==============================================================================
void RowCompositor::paintRows (const PixelSpans::Target& target, int y0, int y1, const CachedLayers& layers,
                               const MovingParts& parts, bool opaque)
{
    // The panel with what lies behind it.
    {
        // The layer underneath is read at the same row and column as the target, so it has to span
        // every row and column painted.
        const juce::Image::BitmapData source (layers.underneath, juce::Image::BitmapData::readOnly);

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
    for (const auto& f : parts.fills)
    {
        // Each fill walks its coverage once over all of the slab's spans, not once per rectangle.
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
        paintUpperLayers (target, { span.getStart(), y0, span.getLength(), y1 - y0 }, layers, parts);
}

void RowCompositor::paintUpperLayers (const PixelSpans::Target& target, juce::Rectangle<int> rows,
                                      const CachedLayers& layers, const MovingParts& parts)
{
    // Columns that no glow reaches take the upper layers all at once; the others one by one, with
    // each edge's glow and caption in AnalyserPainting's order between them.
    int x = rows.getX();

    // The zones are apart and in order, so x only moves forward. The gap before each zone takes
    // the pre-blended upperLayers, and the zone takes the separate layers.
    for (const auto& zone : parts.glowZones)
    {
        const auto inside = zone.getIntersectionWith ({ rows.getX(), rows.getRight() });
        if (inside.isEmpty())
            continue;

        if (inside.getStart() > x)
            blendLayer (layers.upperLayers, {}, target, rows.withLeft (x).withRight (inside.getStart()));

        const auto columns = rows.withLeft (inside.getStart()).withRight (inside.getEnd());
        blendLayer (layers.overlays, {}, target, columns);

        // A glow lies within its own zone: the passes of the others leave these columns alone.
        for (size_t i = 0; i < layers.captions.size(); ++i)
        {
            for (const auto& pass : parts.glows)
                if (pass.marker == static_cast<int> (i) && pass.columns.intersects (inside))
                    paintGlowPass (target, pass, columns);

            blendLayer (layers.captions[i].image, layers.captions[i].origin, target, columns);
        }

        blendLayer (layers.vignette, {}, target, columns);
        x = inside.getEnd();
    }

    // The columns after the last zone take the pre-blended layers as well.
    if (x < rows.getRight())
        blendLayer (layers.upperLayers, {}, target, rows.withLeft (x));
}

void RowCompositor::paintGlowPass (const PixelSpans::Target& target, const MovingParts::GlowPass& pass,
                                   juce::Rectangle<int> within)
{
    PixelSpans::SolidFiller filler (target, pass.colour);

    // The ends near the rounded corners are full coverages, clipped here to the rectangle.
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
    // A single column range to cut with. The calls are recorded at the first repeated row, and the
    // y position is reset for each row below.
    CoverageTable::SpanClip<RowRecorder> cut { recorder, &columns, 1 };
    cut.setEdgeTableYPos (repeated.getStart());

    for (const auto& call : pass.calls)
        replay (cut, call);

    // Each row replays the already clipped calls, so the clipping work is not repeated row by row.
    for (int y = repeated.getStart(); y < repeated.getEnd(); ++y)
    {
        filler.setEdgeTableYPos (y);

        for (const auto& call : clippedCalls)
            replay (filler, call);
    }
}
