// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/controls/BandEditor.h"

#include "gui/analyser/SpectrumScale.h"

#include <cmath>

int BandEditor::edgeAt (float x, float width) const noexcept
{
    return controls.edgeAt (x, width, edgeReach);
}

bool BandEditor::isInsideABand (float x, float width) const noexcept
{
    return controls.isInside (0, x, width) || controls.isInside (1, x, width);
}

int BandEditor::press (float x, float width)
{
    const int edge = edgeAt (x, width);
    if (edge < 0)
        return -1;

    // A press can only follow a release, but never let a second gesture open over an unclosed one.
    endDrag();

    dragged = edge;
    controls.edge (edge).value.parameter().beginChangeGesture();
    return edge;
}

bool BandEditor::dragTo (float x, float width)
{
    if (dragged < 0)
        return false;

    // The edge follows the pointer directly: no offset from the press, no snapping.
    setEdge (dragged, juce::jlimit (lowestHz, highestHz, SpectrumScale::xToFrequency (x, width)));
    return true;
}

bool BandEditor::release (float x, float width, bool movedSincePress)
{
    if (dragged >= 0)
    {
        endDrag();
        return false;
    }

    if (movedSincePress)
        return false;

    click (x, width);
    return true;
}

void BandEditor::endDrag()
{
    if (dragged < 0)
        return;

    controls.edge (dragged).value.parameter().endChangeGesture();
    dragged = -1;
}

void BandEditor::applyTypedFrequency (int edge, const juce::String& text)
{
    const float hz = SpectrumScale::typedFrequency (text);
    if (! (hz > 0.0f))
        return;

    auto& parameter = controls.edge (edge).value.parameter();
    parameter.beginChangeGesture();
    setEdge (edge, juce::jlimit (lowestHz, highestHz, hz));
    parameter.endChangeGesture();
}

void BandEditor::setEdge (int edge, float hz)
{
    auto& parameter = controls.edge (edge).value.parameter();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (hz));
}

void BandEditor::click (float x, float width)
{
    // Inside one band: toggle its audition. Inside both: the band whose centre is nearer (band 1 on
    // a tie). Outside both: end every audition. Only the message thread writes the flags, so reading
    // first cannot lose an update. Whether a band is switched on plays no part.
    const bool inside[2] { controls.isInside (0, x, width), controls.isInside (1, x, width) };

    if (! inside[0] && ! inside[1])
    {
        controls.solo (0).exchange (false);
        controls.solo (1).exchange (false);
        return;
    }

    int band = inside[0] ? 0 : 1;

    if (inside[0] && inside[1])
    {
        const auto distanceToCentre = [&] (int b)
        {
            const auto view = controls.band (b);
            return std::abs (x - (SpectrumScale::frequencyToX (view.lo, width) + SpectrumScale::frequencyToX (view.hi, width)) / 2.0f);
        };
        band = distanceToCentre (0) <= distanceToCentre (1) ? 0 : 1;
    }

    auto& flag = controls.solo (band);
    flag.exchange (! flag.load());
}
