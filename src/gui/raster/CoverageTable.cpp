// SPDX-License-Identifier: GPL-3.0-only
//
// Derived from JUCE 7.0.5, juce_graphics/geometry/juce_EdgeTable.cpp and juce_EdgeTable.h:
// juce::EdgeTable's path sampling, rounding, clamping, winding-to-level conversion and table
// intersection, ported step for step; storage and the ordering of each row's points are ours.
// JUCE is Copyright (c) 2022 Raw Material Software Limited; this file uses it under the GPL v3
// option of JUCE's licence (https://www.gnu.org/licenses/gpl-3.0.html).
// kestrova's changes are GPL-3.0-or-later; the file as a whole is GPL-3.0 only.

#include "gui/raster/CoverageTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Everything that decides a pixel follows juce::EdgeTable (JUCE 7.0.5) step for step: the sampling of
// each path segment, the rounding, the clamping to the area, the conversion of windings to levels
// and the intersection of two tables. Only storage and the ordering of each row's points differ.

void CoverageTable::allocate (int edgesPerLine, int height)
{
    maxEdgesPerLine = edgesPerLine;
    lineStride = maxEdgesPerLine * 2 + 1;
    const auto needed = static_cast<size_t> (lineStride) * static_cast<size_t> (std::max (0, height) + 1);

    if (table.size() < needed)
        table.resize (needed);
}

CoverageTable& CoverageTable::operator= (const CoverageTable& other)
{
    if (this == &other)
        return *this;

    bounds = other.bounds;
    needToCheckEmptiness = other.needToCheckEmptiness;
    allocate (std::max (maxEdgesPerLine, other.maxEdgesPerLine), bounds.getHeight());

    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        const int* src = other.table.data() + other.lineStride * y;
        std::memcpy (line (y), src, static_cast<size_t> (src[0] * 2 + 1) * sizeof (int));
    }

    return *this;
}

void CoverageTable::setPath (juce::Rectangle<int> area, const juce::Path& path, const juce::AffineTransform& transform)
{
    bounds = area;
    needToCheckEmptiness = true;

    // Keep the widest rows of earlier uses: a table that is reused never has to grow again.
    allocate (std::max (maxEdgesPerLine, 32), bounds.getHeight());

    for (int y = 0; y < bounds.getHeight(); ++y)
        line (y)[0] = 0;

    const int leftLimit = scale * bounds.getX();
    const int topLimit = scale * bounds.getY();
    const int rightLimit = scale * bounds.getRight();
    const int heightLimit = scale * bounds.getHeight();

    // The segments go in by the left end of each, not in the path's order: a row's points then
    // arrive nearly sorted, whatever way the path winds. Each segment's points are the same in any
    // order, and so is every row once sorted.
    segments.clear();
    juce::PathFlatteningIterator iter (path, transform);

    while (iter.next())
        segments.push_back ({ iter.x1, iter.y1, iter.x2, iter.y2 });

    std::stable_sort (segments.begin(), segments.end(),
                      [] (const Segment& a, const Segment& b) { return std::min (a.x1, a.x2) < std::min (b.x1, b.x2); });

    for (const auto& segment : segments)
    {
        auto y1 = juce::roundToInt (segment.y1 * 256.0f);
        auto y2 = juce::roundToInt (segment.y2 * 256.0f);

        if (y1 == y2)
            continue;

        y1 -= topLimit;
        y2 -= topLimit;

        const auto startY = y1;
        int direction = -1;

        if (y1 > y2)
        {
            std::swap (y1, y2);
            direction = 1;
        }

        if (y1 < 0)
            y1 = 0;

        if (y2 > heightLimit)
            y2 = heightLimit;

        if (y1 >= y2)
            continue;

        const double startX = 256.0f * segment.x1;
        const double multiplier = (segment.x2 - segment.x1) / (segment.y2 - segment.y1);
        const auto stepSize = juce::jlimit (1, 256, 256 / (1 + static_cast<int> (std::abs (multiplier))));

        do
        {
            const auto step = std::min ({ stepSize, y2 - y1, 256 - (y1 & 255) });
            auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));

            if (x < leftLimit)
                x = leftLimit;
            else if (x >= rightLimit)
                x = rightLimit - 1;

            addEdgePoint (x, y1 / scale, direction * step);
            y1 += step;
        } while (y1 < y2);
    }

    sanitiseLevels (path.isUsingNonZeroWinding());
}

void CoverageTable::setRectangle (juce::Rectangle<int> rectangle)
{
    bounds = rectangle;
    needToCheckEmptiness = true;
    allocate (std::max (maxEdgesPerLine, 32), bounds.getHeight());

    const int x1 = scale * rectangle.getX();
    const int x2 = scale * rectangle.getRight();

    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        auto* t = line (y);
        t[0] = 2;
        t[1] = x1;
        t[2] = 255;
        t[3] = x2;
        t[4] = 0;
    }
}

void CoverageTable::addEdgePoint (int x, int y, int winding)
{
    auto* l = line (y);
    const auto numPoints = l[0];

    if (numPoints >= maxEdgesPerLine)
    {
        remapTableForNumEdges (numPoints * 2);
        l = line (y);
    }

    l[0] = numPoints + 1;
    l += numPoints * 2;
    l[1] = x;
    l[2] = winding;
}

void CoverageTable::remapTableForNumEdges (int newNumEdgesPerLine)
{
    if (newNumEdgesPerLine == maxEdgesPerLine)
        return;

    const auto oldStride = lineStride;
    std::vector<int> old;
    old.swap (table);

    allocate (newNumEdgesPerLine, bounds.getHeight());

    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        const int* src = old.data() + oldStride * y;
        std::memcpy (line (y), src, static_cast<size_t> (src[0] * 2 + 1) * sizeof (int));
    }
}

void CoverageTable::sortLine (LineItem* items, int count)
{
    // A path's points reach a row in the order of its segments, so that most of them are already
    // near their place: along one side of a stroke's outline x grows, back along the other it
    // falls. Descending runs are reversed, then an insertion sort moves each point the short way
    // it still has to go; should that turn out long, a general sort takes over. Points of equal x
    // may end in any order, as with std::sort: their windings are summed.
    int start = 0;

    while (start < count)
    {
        int end = start + 1;

        while (end < count && items[end].x < items[end - 1].x)
            ++end;

        if (end - start > 2)
            std::reverse (items + start, items + end);

        start = end;
    }

    long long budget = 8LL * count + 64;

    for (int i = 1; i < count; ++i)
    {
        const auto item = items[i];
        int j = i;

        while (j > 0 && items[j - 1].x > item.x)
        {
            items[j] = items[j - 1];
            --j;
        }

        items[j] = item;
        budget -= i - j;

        if (budget < 0)
        {
            std::sort (items, items + count, [] (const LineItem& a, const LineItem& b) { return a.x < b.x; });
            return;
        }
    }
}

void CoverageTable::sanitiseLevels (bool useNonZeroWinding) noexcept
{
    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        auto* lineStart = line (y);
        const auto num = lineStart[0];

        if (num <= 0)
            continue;

        auto* items = reinterpret_cast<LineItem*> (lineStart + 1);
        auto* itemsEnd = items + num;

        sortLine (items, num);

        auto* src = items;
        auto correctedNum = num;
        int level = 0;

        while (src < itemsEnd)
        {
            level += src->level;
            const auto x = src->x;
            ++src;

            while (src < itemsEnd && src->x == x)
            {
                level += src->level;
                ++src;
                --correctedNum;
            }

            auto corrected = std::abs (level);

            if (corrected / scale)
            {
                if (useNonZeroWinding)
                {
                    corrected = 255;
                }
                else
                {
                    corrected &= 511;

                    if (corrected / scale)
                        corrected = 511 - corrected;
                }
            }

            items->x = x;
            items->level = corrected;
            ++items;
        }

        lineStart[0] = correctedNum;
        (items - 1)->level = 0;
    }
}

void CoverageTable::translate (float dx, int dy) noexcept
{
    bounds.translate (static_cast<int> (std::floor (dx)), dy);
    const auto intDx = static_cast<int> (dx * 256.0f);

    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        auto* l = line (y);
        auto num = *l++;

        while (--num >= 0)
        {
            *l += intDx;
            l += 2;
        }
    }
}

void CoverageTable::intersectWithLine (int y, const int* otherLine)
{
    auto* srcLine = line (y);
    auto srcNum1 = *srcLine;

    if (srcNum1 == 0)
        return;

    auto srcNum2 = *otherLine;

    if (srcNum2 == 0)
    {
        *srcLine = 0;
        return;
    }

    const auto right = bounds.getRight() * scale;

    if (srcNum2 == 2 && otherLine[2] >= 255)
    {
        clipLineToRange (srcLine, otherLine[1], std::min (right, otherLine[3]));
        return;
    }

    // The result is written over this line as it is read: read from a copy instead.
    // The merge reads one x past the last pair, as on a table line with room to spare: pad it.
    static thread_local std::vector<int> source;
    source.assign (srcLine + 1, srcLine + 1 + srcNum1 * 2);
    source.push_back (0);

    const int* src1 = source.data();
    auto x1 = *src1++;

    const int* src2 = otherLine + 1;
    auto x2 = *src2++;

    int destIndex = 0, destTotal = 0;
    int level1 = 0, level2 = 0;
    int lastX = std::numeric_limits<int>::min(), lastLevel = 0;

    while (srcNum1 > 0 && srcNum2 > 0)
    {
        int nextX;

        if (x1 <= x2)
        {
            if (x1 == x2)
            {
                level2 = *src2++;
                x2 = *src2++;
                --srcNum2;
            }

            nextX = x1;
            level1 = *src1++;
            x1 = *src1++;
            --srcNum1;
        }
        else
        {
            nextX = x2;
            level2 = *src2++;
            x2 = *src2++;
            --srcNum2;
        }

        if (nextX > lastX)
        {
            if (nextX >= right)
                break;

            lastX = nextX;
            const auto nextLevel = (level1 * (level2 + 1)) / scale;

            if (nextLevel != lastLevel)
            {
                if (destTotal >= maxEdgesPerLine)
                {
                    srcLine[0] = destTotal;
                    remapTableForNumEdges (std::max (256, destTotal * 2));
                    srcLine = line (y);
                }

                ++destTotal;
                lastLevel = nextLevel;
                srcLine[++destIndex] = nextX;
                srcLine[++destIndex] = nextLevel;
            }
        }
    }

    if (lastLevel > 0)
    {
        if (destTotal >= maxEdgesPerLine)
        {
            srcLine[0] = destTotal;
            remapTableForNumEdges (std::max (256, destTotal * 2));
            srcLine = line (y);
        }

        ++destTotal;
        srcLine[++destIndex] = right;
        srcLine[++destIndex] = 0;
    }

    srcLine[0] = destTotal;
}

void CoverageTable::clipLineToRange (int* dest, int x1, int x2) noexcept
{
    int* lastItem = dest + (dest[0] * 2 - 1);

    if (x2 < lastItem[0])
    {
        if (x2 <= dest[1])
        {
            dest[0] = 0;
            return;
        }

        while (x2 < lastItem[-2])
        {
            --(dest[0]);
            lastItem -= 2;
        }

        lastItem[0] = x2;
        lastItem[1] = 0;
    }

    if (x1 > dest[1])
    {
        while (lastItem[0] > x1)
            lastItem -= 2;

        const auto itemsRemoved = static_cast<int> (lastItem - (dest + 1)) / 2;

        if (itemsRemoved > 0)
        {
            dest[0] -= itemsRemoved;
            std::memmove (dest + 1, lastItem, static_cast<size_t> (dest[0]) * (sizeof (int) * 2));
        }

        dest[1] = x1;
    }
}

juce::Range<int> CoverageTable::keepRowsOf (juce::Rectangle<int> clipped) noexcept
{
    if (clipped.isEmpty())
    {
        needToCheckEmptiness = false;
        bounds.setHeight (0);
        return {};
    }

    const auto top = clipped.getY() - bounds.getY();
    const auto bottom = clipped.getBottom() - bounds.getY();

    if (bottom < bounds.getHeight())
        bounds.setHeight (bottom);

    for (int i = 0; i < top; ++i)
        line (i)[0] = 0;

    return { top, bottom };
}

void CoverageTable::clipToRectangle (juce::Rectangle<int> r)
{
    const auto clipped = r.getIntersection (bounds);
    const auto rows = keepRowsOf (clipped);
    const auto top = rows.getStart(), bottom = rows.getEnd();

    if (rows.isEmpty())
        return;

    if (clipped.getX() > bounds.getX() || clipped.getRight() < bounds.getRight())
    {
        const auto x1 = scale * clipped.getX();
        const auto x2 = scale * std::min (bounds.getRight(), clipped.getRight());

        for (int i = top; i < bottom; ++i)
            if (line (i)[0] != 0)
                clipLineToRange (line (i), x1, x2);
    }

    needToCheckEmptiness = true;
}

void CoverageTable::excludeRectangle (juce::Rectangle<int> r)
{
    const auto clipped = r.getIntersection (bounds);

    if (clipped.isEmpty())
        return;

    const auto top = clipped.getY() - bounds.getY();
    const auto bottom = clipped.getBottom() - bounds.getY();

    const int rectLine[] = { 4, std::numeric_limits<int>::min(), 255, scale * clipped.getX(), 0,
                             scale * clipped.getRight(), 255, std::numeric_limits<int>::max(), 0 };

    for (int i = top; i < bottom; ++i)
        intersectWithLine (i, rectLine);

    needToCheckEmptiness = true;
}

void CoverageTable::clipToTable (const CoverageTable& other)
{
    const auto clipped = other.bounds.getIntersection (bounds);
    const auto rows = keepRowsOf (clipped);
    const auto top = rows.getStart(), bottom = rows.getEnd();

    if (rows.isEmpty())
        return;

    if (clipped.getRight() < bounds.getRight())
        bounds.setRight (clipped.getRight());

    const int* otherLine = other.table.data() + other.lineStride * (clipped.getY() - other.bounds.getY());

    for (int i = top; i < bottom; ++i)
    {
        intersectWithLine (i, otherLine);
        otherLine += other.lineStride;
    }

    needToCheckEmptiness = true;
}

bool CoverageTable::isEmpty() noexcept
{
    if (needToCheckEmptiness)
    {
        needToCheckEmptiness = false;

        for (int y = 0; y < bounds.getHeight(); ++y)
            if (line (y)[0] > 1)
                return false;

        bounds.setHeight (0);
    }

    return bounds.getHeight() == 0;
}
