// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

/**
    The calls that a coverage table's walk of one row makes on a filler, as juce::EdgeTable::iterate
    makes them, kept as data. Rows that are known to be alike are walked once, recorded, and the
    record is replayed on every other row.
*/
struct RowCall
{
    enum class Kind
    {
        pixel,     // handleEdgeTablePixel (x, level)
        pixelFull, // handleEdgeTablePixelFull (x)
        line,      // handleEdgeTableLine (x, width, level)
        lineFull   // handleEdgeTableLineFull (x, width)
    };

    Kind kind;
    int x, width, level;
};

/** A filler that records the calls it receives, for one row. */
struct RowRecorder
{
    std::vector<RowCall>& calls;

    void setEdgeTableYPos (int) noexcept {}
    void handleEdgeTablePixel (int x, int level) { calls.push_back ({ RowCall::Kind::pixel, x, 1, level }); }
    void handleEdgeTablePixelFull (int x) { calls.push_back ({ RowCall::Kind::pixelFull, x, 1, 255 }); }
    void handleEdgeTableLine (int x, int width, int level) { calls.push_back ({ RowCall::Kind::line, x, width, level }); }
    void handleEdgeTableLineFull (int x, int width) { calls.push_back ({ RowCall::Kind::lineFull, x, width, 255 }); }
};

/** Makes a recorded call on a filler, in the row the filler was last set to. */
template <class Callback>
void replay (Callback& callback, const RowCall& call) noexcept
{
    switch (call.kind)
    {
        case RowCall::Kind::pixel:     callback.handleEdgeTablePixel (call.x, call.level); break;
        case RowCall::Kind::pixelFull: callback.handleEdgeTablePixelFull (call.x); break;
        case RowCall::Kind::line:      callback.handleEdgeTableLine (call.x, call.width, call.level); break;
        case RowCall::Kind::lineFull:  callback.handleEdgeTableLineFull (call.x, call.width); break;
    }
}
