// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/editor/ZoomCanvas.h"

// Delegates painting to the painter callback, and draws nothing while that callback is empty.
ZoomCanvas::~ZoomCanvas() = default;

void ZoomCanvas::paint (juce::Graphics& g)
{
    // Calling an empty std::function throws bad_function_call, so it is checked first.
    if (painter)
        painter (g);
}
