// SPDX-License-Identifier: GPL-3.0-only
//
// Derived from JUCE 7.0.5, juce_graphics/geometry/juce_EdgeTable.cpp and juce_EdgeTable.h:
// juce::EdgeTable's path sampling, rounding, clamping, winding-to-level conversion and table
// intersection, ported step for step; storage and the ordering of each row's points are ours.
// JUCE is Copyright (c) 2022 Raw Material Software Limited; this file uses it under the GPL v3
// option of JUCE's licence (https://www.gnu.org/licenses/gpl-3.0.html).
// kestrova's changes are GPL-3.0-or-later; the file as a whole is GPL-3.0 only.

#pragma once

#include "gui/raster/JuceVersionCheck.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

/**
    The coverage of a shape on a pixel grid, row by row: juce::EdgeTable's algorithm and data,
    computed the same way to the last bit, so that a shape filled through it gives exactly the
    pixels that juce::Graphics gives. It differs in what costs time: the table keeps its memory
    from one use to the next, and each row's edge points are put in order by merging the ordered
    runs in which a path delivers them instead of by a general sort. The analyser's curve strokes
    are the case this is for: hundreds of crossings per row, arriving in a few long runs.

    Rows hold, as in juce::EdgeTable, the number of points followed by pairs (x, level): x in
    1/256 pixel, level 0 ... 255 from that x to the next point.
*/
class CoverageTable
{
public:
    CoverageTable() = default;
    CoverageTable (const CoverageTable& other) { *this = other; }

    /** Copies the other table's rows; only the points in use are copied, and this table's memory
        is kept when it is large enough. */
    CoverageTable& operator= (const CoverageTable& other);

    /** The path, transformed, within the given device rectangle; as
        juce::EdgeTable (area, path, transform). */
    void setPath (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& transform);

    /** A whole-pixel rectangle, as juce::EdgeTable (rectangle). */
    void setRectangle (juce::Rectangle<int> rectangle);

    void clipToRectangle (juce::Rectangle<int> r);
    void excludeRectangle (juce::Rectangle<int> r);
    void clipToTable (const CoverageTable& other);

    /** Moves the table by whole and fractional pixels, as juce::EdgeTable::translate. */
    void translate (float dx, int dy) noexcept;

    bool isEmpty() noexcept;
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }

    /** Calls the renderer for every row, run and pixel the table covers, exactly as
        juce::EdgeTable::iterate does. */
    template <class Callback>
    void iterate (Callback& callback) const noexcept
    {
        iterate (callback, bounds.getY(), bounds.getBottom());
    }

    /** The same for the rows from firstRow up to endRow only. */
    template <class Callback>
    void iterate (Callback& callback, int firstRow, int endRow) const noexcept
    {
        iterateRows (callback, firstRow, endRow, 0, [] (const int*, int) { return 0; });
    }

    /** Passes on the calls that fall within the given column spans (in order, apart), cut to
        them. Calls arrive left to right within a row, so the spans are walked once per row. */
    template <class Callback>
    struct SpanClip
    {
        Callback& callback;
        const juce::Range<int>* spans;
        int numSpans;
        int current = 0;

        void setEdgeTableYPos (int y) noexcept
        {
            callback.setEdgeTableYPos (y);
            current = 0;
        }
        void handleEdgeTablePixel (int x, int level) noexcept
        {
            if (contains (x))
                callback.handleEdgeTablePixel (x, level);
        }
        void handleEdgeTablePixelFull (int x) noexcept
        {
            if (contains (x))
                callback.handleEdgeTablePixelFull (x);
        }
        void handleEdgeTableLine (int x, int width, int level) noexcept
        {
            forEachPart (x, width, [&] (int start, int length) { callback.handleEdgeTableLine (start, length, level); });
        }
        void handleEdgeTableLineFull (int x, int width) noexcept
        {
            forEachPart (x, width, [&] (int start, int length) { callback.handleEdgeTableLineFull (start, length); });
        }

    private:
        void skipSpansBefore (int x) noexcept
        {
            while (current < numSpans && spans[current].getEnd() <= x)
                ++current;
        }
        bool contains (int x) noexcept
        {
            skipSpansBefore (x);
            return current < numSpans && spans[current].getStart() <= x;
        }
        template <class Part>
        void forEachPart (int x, int width, Part&& part) noexcept
        {
            skipSpansBefore (x);
            const int end = x + width;
            for (int i = current; i < numSpans && spans[i].getStart() < end; ++i)
            {
                const int start = std::max (x, spans[i].getStart()), stop = std::min (end, spans[i].getEnd());
                if (start < stop)
                    part (start, stop - start);
            }
        }
    };

    /** The same for the given rows, and in them for the pixels within the given column spans
        only (in order, apart): the calls that iterate makes there, cut at the spans' sides. Each
        row is entered at its last point left of the first span, so that the cost follows the
        points within the spans' reach rather than the row's width. */
    template <class Callback>
    void iterate (Callback& callback, int firstRow, int endRow, const std::vector<juce::Range<int>>& spans) const noexcept
    {
        if (spans.empty())
            return;

        SpanClip<Callback> clipped { callback, spans.data(), static_cast<int> (spans.size()) };
        const int left = scale * spans.front().getStart();
        iterateRows (clipped, firstRow, endRow, scale * spans.back().getEnd(),
                     [left] (const int* line, int numPoints) { return lastPointBefore (line, numPoints, left); });
    }

    /** The same for the pixels within the given rectangle only. */
    template <class Callback>
    void iterate (Callback& callback, juce::Rectangle<int> within) const noexcept
    {
        const juce::Range<int> columns (within.getX(), within.getRight());
        SpanClip<Callback> clipped { callback, &columns, 1 };
        const int left = scale * within.getX();
        iterateRows (clipped, within.getY(), within.getBottom(), scale * within.getRight(),
                     [left] (const int* line, int numPoints) { return lastPointBefore (line, numPoints, left); });
    }

private:
    static constexpr int scale = 256;

    /** The index of the row's last point whose x lies left of the given x (1/256 pixel), or 0. */
    static int lastPointBefore (const int* line, int numPoints, int x) noexcept
    {
        int low = 0, high = numPoints - 1; // the answer lies in [low, high]
        while (low < high)
        {
            const int middle = (low + high + 1) / 2;
            if (line[1 + 2 * middle] < x)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    /** juce::EdgeTable::iterate over the given rows, each entered at the point firstPoint names
        and left at the first point at or beyond stopX (1/256 pixel; 0 for none). A pixel left of
        the entry point's pixel may come out wrong; callers entering late pass only the later ones on. */
    template <class Callback, class FirstPoint>
    void iterateRows (Callback& callback, int firstRow, int endRow, int stopX, FirstPoint&& firstPoint) const noexcept
    {
        const int first = std::max (firstRow - bounds.getY(), 0);
        const int end = std::min (endRow - bounds.getY(), bounds.getHeight());
        const int* lineStart = table.data() + lineStride * first;

        for (int y = first; y < end; ++y)
        {
            const int* line = lineStart;
            lineStart += lineStride;
            int numPoints = line[0];

            if (numPoints < 2)
                continue;

            const int entry = firstPoint (line, numPoints);
            line += 2 * entry;
            numPoints -= entry;

            if (--numPoints > 0)
            {
                int x = *++line;
                int levelAccumulator = 0;
                callback.setEdgeTableYPos (bounds.getY() + y);

                while (--numPoints >= 0)
                {
                    if (stopX > 0 && x >= stopX)
                        break;

                    const int level = *++line;
                    const int endX = *++line;
                    const int endOfRun = endX / scale;

                    if (endOfRun == x / scale)
                    {
                        levelAccumulator += (endX - x) * level;
                    }
                    else
                    {
                        levelAccumulator += (0x100 - (x & 0xff)) * level;
                        levelAccumulator /= scale;
                        x /= scale;

                        if (levelAccumulator > 0)
                        {
                            if (levelAccumulator >= 255)
                                callback.handleEdgeTablePixelFull (x);
                            else
                                callback.handleEdgeTablePixel (x, levelAccumulator);
                        }

                        if (level > 0)
                        {
                            const int numPix = endOfRun - ++x;
                            if (numPix > 0)
                                callback.handleEdgeTableLine (x, numPix, level);
                        }

                        levelAccumulator = (endX & 0xff) * level;
                    }

                    x = endX;
                }

                levelAccumulator /= scale;

                if (levelAccumulator > 0)
                {
                    x /= scale;
                    if (levelAccumulator >= 255)
                        callback.handleEdgeTablePixelFull (x);
                    else
                        callback.handleEdgeTablePixel (x, levelAccumulator);
                }
            }
        }
    }

    struct LineItem
    {
        int x, level;
    };

    struct Segment
    {
        float x1, y1, x2, y2;
    };

    std::vector<int> table;
    std::vector<Segment> segments;
    std::vector<LineItem> scratch;
    juce::Rectangle<int> bounds;
    int maxEdgesPerLine = 0, lineStride = 1;
    bool needToCheckEmptiness = true;

    void allocate (int edgesPerLine, int height);
    /** Keeps the rows of the table that the clipped area (its bounds within the table's) covers
        and empties those above it; answers them, in the table's own rows, empty for none. */
    juce::Range<int> keepRowsOf (juce::Rectangle<int> clipped) noexcept;
    int* line (int y) noexcept { return table.data() + lineStride * y; }
    void addEdgePoint (int x, int y, int winding);
    void remapTableForNumEdges (int newNumEdgesPerLine);
    void intersectWithLine (int y, const int* otherLine);
    void clipLineToRange (int* line, int x1, int x2) noexcept;
    void sanitiseLevels (bool useNonZeroWinding) noexcept;
    void sortLine (LineItem* items, int count);
};
