// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/controls/BandControls.h"

#include "gui/theme/BandColours.h"
#include "gui/analyser/SpectrumScale.h"

#include <cmath>

//==============================================================================
BandControls::BandControls (NUVEL37AudioProcessor& p)
    : edges { { { { p.apvts, ParamIds::lowFreq }, 0 },
                { { p.apvts, ParamIds::highFreq }, 0 },
                { { p.apvts, ParamIds::lowFreq2 }, 1 },
                { { p.apvts, ParamIds::highFreq2 }, 1 } } },
      bands { { { { p.apvts, ParamIds::band1On }, { p.apvts, ParamIds::shiftSemitones }, p.bandLevel1, p.soloBand1, kBand1Colour },
                { { p.apvts, ParamIds::band2On }, { p.apvts, ParamIds::shiftSemitones2 }, p.bandLevel2, p.soloBand2, kBand2Colour } } }
{
}

// The band's two edges sit at table slots 2 * index and 2 * index + 1, so index must be 0 or 1.
// They are ordered by min and max, so edges dragged past each other still draw as one band:
// lowFreq 5000 and highFreq 300 give lo 300 and hi 5000.
BandView BandControls::band (int index) const noexcept
{
    const auto& b = bands[static_cast<size_t> (index)];
    const float a = edges[static_cast<size_t> (2 * index)].value.get();
    const float c = edges[static_cast<size_t> (2 * index + 1)].value.get();
    const float level = b.level.load (std::memory_order_relaxed);

    BandView view;
    view.lo = std::min (a, c);
    view.hi = std::max (a, c);
    view.on = b.on.isOn();
    view.shift = b.shift.get();
    // A non-finite activity reads as 0, and any other value is clamped to 0 ... 1.
    view.level = std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : 0.0f;
    view.solo = b.solo.load();
    view.colour = b.colour;
    return view;
}

// Each edge's x is worked out from its current parameter value on every call, so no position is
// cached.
int BandControls::edgeAt (float x, float width, float reach) const noexcept
{
    // First in the fixed order wins, so touching edges always resolve the same way.
    for (int i = 0; i < numEdges; ++i)
        if (std::abs (x - SpectrumScale::frequencyToX (edge (i).value.get(), width)) <= reach)
            return i;

    return -1;
}

// Uses the ordered lo and hi from band(), so the test holds even when the edges are swapped.
bool BandControls::isInside (int index, float x, float width) const noexcept
{
    const auto b = band (index);
    return SpectrumScale::frequencyToX (b.lo, width) <= x && x <= SpectrumScale::frequencyToX (b.hi, width);
}

// Returns the processor's own flag by reference, so a write here reaches the processor directly.
std::atomic<bool>& BandControls::solo (int index) noexcept
{
    return bands[static_cast<size_t> (index)].solo;
}
