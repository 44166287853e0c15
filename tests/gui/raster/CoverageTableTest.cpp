// SPDX-License-Identifier: GPL-3.0-or-later

// CoverageTable must give exactly what juce::EdgeTable gives: the analyser's pictures are compared
// pixel for pixel with what juce::Graphics draws.

#include "gui/raster/CoverageTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Writes down every call an edge table makes while it is iterated. */
struct Recorder
{
    // A flat log where each callback appends a negative tag from -1 to -5 naming itself, then its
    // arguments; two tables record equal only if they make the same calls in the same order with
    // the same values.
    std::vector<int> calls;

    void setEdgeTableYPos (int y) { calls.insert (calls.end(), { -1, y }); }
    void handleEdgeTablePixel (int x, int alpha) { calls.insert (calls.end(), { -2, x, alpha }); }
    void handleEdgeTablePixelFull (int x) { calls.insert (calls.end(), { -3, x }); }
    void handleEdgeTableLine (int x, int width, int alpha) { calls.insert (calls.end(), { -4, x, width, alpha }); }
    void handleEdgeTableLineFull (int x, int width) { calls.insert (calls.end(), { -5, x, width }); }
};

// Works for both CoverageTable and juce::EdgeTable, since it needs only an iterate that takes a
// callback object.
template <typename Table>
std::vector<int> record (const Table& table)
{
    Recorder r;
    table.iterate (r);
    return r.calls;
}

/** A spiky curve from left to right, like the analyser's spectrum. */
juce::Path spikyCurve (juce::Random& random, float width, float height, int points)
{
    juce::Path p;
    for (int i = 0; i < points; ++i)
    {
        // x grows as the 0.6 power of i/points, so points spread wide at the left and crowd to the
        // right: with 400 points over 668, i = 1 lands near 18.3 and i = 399 near 667, never quite
        // reaching width.
        const float x = width * std::pow ((float) i / (float) points, 0.6f);
        // y stays between 0.2 and 0.9 of the height.
        const float y = height * (0.2f + 0.7f * random.nextFloat());
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

juce::Path randomPolygon (juce::Random& random, float width, float height)
{
    juce::Path p;
    p.startNewSubPath (random.nextFloat() * width, random.nextFloat() * height);
    for (int i = 0; i < 12; ++i)
        p.lineTo (random.nextFloat() * width * 1.2f - width * 0.1f, random.nextFloat() * height * 1.2f - height * 0.1f);
    // Thirteen random vertices usually cross, so the winding rule changes the coverage.
    p.closeSubPath();
    return p;
}

/** Where the analyser lands in a window: scaled, then moved. */
struct Placement
{
    float scale, dx, dy;

    juce::AffineTransform transform() const { return juce::AffineTransform::scale (scale).translated (dx, dy); }

    juce::Rectangle<int> area() const
    {
        // The 668 by 251 base size scaled and rounded; e.g. scale 1.37 gives 915 by 344, placed at
        // 3, 2 after rounding the offsets.
        return { juce::roundToInt (dx), juce::roundToInt (dy), juce::roundToInt (668 * scale), juce::roundToInt (251 * scale) };
    }
};

// The fractional scale and offsets of the last placement put every edge off the pixel grid.
constexpr Placement kPlacements[] { { 1.0f, 0.0f, 0.0f }, { 1.25f, 7.5f, 40.0f }, { 1.5f, 9.0f, 48.0f }, { 1.37f, 3.3f, 1.7f } };
} // namespace

TEST (CoverageTable, PathsGiveTheSameCoverageAsJuce)
{
    // A fixed seed makes each failing shape repeat from run to run.
    juce::Random random (7);

    for (const auto& place : kPlacements)
    {
        const auto transform = place.transform();
        const auto area = place.area();

        for (int i = 0; i < 20; ++i)
        {
            // Even cases are polygons and odd ones curves; i % 4 == 1 strokes every other curve
            // (1, 5, 9, ...), with width 4 for 1, 9 and 17, else 1.6.
            auto shape = i % 2 == 0 ? randomPolygon (random, 668.0f, 251.0f) : spikyCurve (random, 668.0f, 251.0f, 400);
            if (i % 4 == 1)
            {
                juce::Path stroked;
                // The placement's scale is passed as the stroke's accuracy, so flattening follows
                // the size it is drawn at.
                juce::PathStrokeType (i % 8 == 1 ? 4.0f : 1.6f).createStrokedPath (stroked, shape, {}, place.scale);
                shape = stroked;
            }
            // Every third case (i % 3 == 2) uses even-odd filling.
            shape.setUsingNonZeroWinding (i % 3 != 2);

            CoverageTable ours;
            ours.setPath (area, shape, transform);
            const juce::EdgeTable theirs (area, shape, transform);

            ASSERT_EQ (record (ours), record (theirs)) << "scale " << place.scale << ", shape " << i;
        }
    }
}

TEST (CoverageTable, ClippingGivesTheSameCoverageAsJuce)
{
    juce::Random random (11);

    for (const auto& place : kPlacements)
    {
        const auto transform = place.transform();
        const auto area = place.area();

        juce::Path panel;
        // The rounded panel sits one pixel inside the base area.
        panel.addRoundedRectangle (1.0f, 1.0f, 666.0f, 249.0f, 10.0f, 10.0f, true, true, true, true);

        for (int i = 0; i < 12; ++i)
        {
            juce::Path stroked;
            juce::PathStrokeType (1.2f + 0.3f * (float) i).createStrokedPath (stroked, spikyCurve (random, 668.0f, 251.0f, 300),
                                                                             {}, place.scale);

            CoverageTable clipOurs;
            clipOurs.setRectangle (area);
            CoverageTable panelOurs;
            panelOurs.setPath (area, panel, transform);
            // The clip is built the same way on both sides: the whole area, cut down to the
            // panel's coverage.
            clipOurs.clipToTable (panelOurs);

            juce::EdgeTable clipTheirs (area);
            clipTheirs.clipToEdgeTable (juce::EdgeTable (area, panel, transform));

            // The band moves 13 and widens 7 per case; e.g. i = 2 at the first placement spans x
            // 126 to 290.
            const juce::Rectangle<int> band (area.getX() + 100 + 13 * i, area.getY(), 150 + 7 * i, area.getHeight());
            clipOurs.clipToRectangle (band);
            clipTheirs.clipToRectangle (band);
            if (i % 3 == 0)
            {
                // The hole starts at y 0 and is 2000 tall, so it reaches through the full height
                // at every placement.
                const juce::Rectangle<int> hole (band.getX() + 20, 0, 30, 2000);
                clipOurs.excludeRectangle (hole);
                clipTheirs.excludeRectangle (hole);
            }

            CoverageTable ours;
            // Our table is sized to the clip's bounds, as JUCE's is to getMaximumBounds.
            ours.setPath (clipOurs.getBounds(), stroked, transform);
            if (i % 2 == 1)
                ours.translate (13.4f * (float) i - 60.0f, 0);
            ours.clipToTable (clipOurs);

            juce::EdgeTable theirs (clipTheirs.getMaximumBounds(), stroked, transform);
            if (i % 2 == 1)
                theirs.translate (13.4f * (float) i - 60.0f, 0);
            theirs.clipToEdgeTable (clipTheirs);

            // Bounds and emptiness are compared as well as the calls, since equal calls can come
            // from differently sized tables.
            ASSERT_EQ (ours.getBounds(), theirs.getMaximumBounds()) << i;
            ASSERT_EQ (record (ours), record (theirs)) << "scale " << place.scale << ", case " << i;
            ASSERT_EQ (ours.isEmpty(), theirs.isEmpty());
        }
    }
}

TEST (CoverageTable, ReuseGivesTheSameCoverageAsAFreshTable)
{
    juce::Random random (3);
    // One table serves every case while its area grows and shrinks, e.g. 400 by 230 at i = 5;
    // matching a fresh table shows nothing left over from the case before.
    CoverageTable reused;

    for (int i = 0; i < 10; ++i)
    {
        const juce::Rectangle<int> area (0, 0, 300 + 50 * (i % 3), 200 + 30 * (i % 4));
        juce::Path stroked;
        // The point count rises from 50 to 770 as i goes up.
        juce::PathStrokeType (4.0f).createStrokedPath (stroked, spikyCurve (random, (float) area.getWidth(), (float) area.getHeight(), 50 + 80 * i));

        reused.setPath (area, stroked, {});
        CoverageTable fresh;
        fresh.setPath (area, stroked, {});

        ASSERT_EQ (record (reused), record (fresh)) << i;
    }
}
