// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"
#include "gui/analyser/AnalyserScene.h"
#include "gui/controls/ParameterValue.h"

#include <array>
#include <atomic>

/** One of the four band edges the analyser draws and edits. */
struct BandEdge
{
    ParameterValue value;
    int band; // 0 or 1
};

/**
    The two bands as the analyser shows and edits them: one table of the four edges, in the fixed
    order of every hit test (lowFreq, highFreq, lowFreq2, highFreq2), each with its parameter and
    its band, and per band its switch, shift, activity and audition flag.
*/
class BandControls
{
public:
    explicit BandControls (NUVEL37AudioProcessor& processor);

    static constexpr int numEdges = 4;
    static constexpr int numBands = 2;

    const BandEdge& edge (int index) const noexcept { return edges[static_cast<size_t> (index)]; }

    /** The band as drawn: edges in order, values readable, the activity within 0 ... 1. */
    BandView band (int index) const noexcept;

    /** The first edge, in table order, within reach of x on an axis of the given width; or -1. */
    int edgeAt (float x, float width, float reach) const noexcept;

    /** Whether x lies between a band's edges on an axis of the given width, both ends included. */
    bool isInside (int band, float x, float width) const noexcept;

    std::atomic<bool>& solo (int band) noexcept;

private:
    struct Band
    {
        ParameterValue on, shift;
        std::atomic<float>& level;
        std::atomic<bool>& solo;
        juce::Colour colour;
    };

    std::array<BandEdge, numEdges> edges;
    std::array<Band, numBands> bands;
};
