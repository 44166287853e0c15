/*
 * Paints by calling its painter function, or nothing when none is set.
 */
#include "gui/ZoomCanvas.h"

ZoomCanvas::~ZoomCanvas() = default;

void ZoomCanvas::paint (juce::Graphics& g)
{
    if (painter)
        painter (g);
}
