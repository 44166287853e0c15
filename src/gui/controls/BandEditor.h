// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/controls/BandControls.h"

#include <juce_core/juce_core.h>

/**
    Editing the bands in the analyser, apart from the component that shows them: which
    edge a position is on, dragging an edge with a host change gesture around it, setting an edge
    to a typed frequency, and auditioning a band by clicking it. Positions are x in the display's
    own units on an axis of the given width; the display passes its mouse events in and keeps the
    cursor and the entry field.
*/
class BandEditor
{
public:
    static constexpr float edgeReach = 11.0f;
    static constexpr float lowestHz = 20.0f;
    static constexpr float highestHz = 15000.0f;

    explicit BandEditor (BandControls& bandControls) noexcept : controls (bandControls) {}

    /** An open drag gesture is closed, so that a host never waits for its end. */
    ~BandEditor() { endDrag(); }

    /** The first edge in table order within reach of x, or -1. */
    int edgeAt (float x, float width) const noexcept;

    /** Whether x lies inside either band. */
    bool isInsideABand (float x, float width) const noexcept;

    /** A press: on an edge it starts dragging that edge and opens a change gesture. Returns the edge. */
    int press (float x, float width);

    /** The dragged edge follows the pointer, limited to 20 ... 15000 Hz. False when nothing is dragged. */
    bool dragTo (float x, float width);

    /** A release: ends a drag; without a drag and without movement it is a click on the bands.
        Returns true when it was such a click. */
    bool release (float x, float width, bool movedSincePress);

    /** Closes the drag gesture, if one is open. */
    void endDrag();

    /** The edge being dragged, or -1. */
    int draggedEdge() const noexcept { return dragged; }

    /** Sets an edge to a typed frequency ("2.5k" works) with a gesture of its own; text that gives
        no positive number changes nothing. */
    void applyTypedFrequency (int edge, const juce::String& text);

private:
    BandControls& controls;
    int dragged = -1;

    void setEdge (int edge, float hz);
    void click (float x, float width);
};
