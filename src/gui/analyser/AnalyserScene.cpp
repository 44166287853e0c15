// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/AnalyserScene.h"

#include "gui/analyser/SpectrumScale.h"
#include "gui/theme/Theme.h"

// While a band is off, its strips and markers use the faint theme colour instead of its own
// colour.
juce::Colour BandView::edgeColour() const
{
    return on ? colour : Theme::faint;
}

float AnalyserScene::freqToX (float hz) const noexcept
{
    return SpectrumScale::frequencyToX (hz, w());
}

// Band 1's captions sit at the bottom and band 2's at the top. A band that is off shows level 0 on
// both of its markers.
std::array<EdgeMarkerView, 4> AnalyserScene::edgeMarkers() const
{
    const auto& b1 = bands[0];
    const auto& b2 = bands[1];
    return { { { b1.lo, b1.edgeColour(), "L1", b1.markerLevel(), true },
               { b1.hi, b1.edgeColour(), "H1", b1.markerLevel(), true },
               { b2.lo, b2.edgeColour(), "L2", b2.markerLevel(), false },
               { b2.hi, b2.edgeColour(), "H2", b2.markerLevel(), false } } };
}
