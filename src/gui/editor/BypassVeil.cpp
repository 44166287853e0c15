// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/editor/BypassVeil.h"

#include "gui/theme/Theme.h"

BypassVeil::BypassVeil()
{
    // Neither the veil nor its children take clicks, so the mouse reaches the controls beneath.
    setInterceptsMouseClicks (false, false);
}

BypassVeil::~BypassVeil() = default;

void BypassVeil::paint (juce::Graphics& g)
{
    // An alpha byte of 0x8c is 140 of 255, so the overlay colour covers at about 55 percent.
    g.fillAll (Theme::overlay.withAlpha ((juce::uint8) 0x8c));
}
