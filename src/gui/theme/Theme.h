// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's palette and fonts: every colour and typeface the editor paints with comes from here. */
namespace Theme
{
extern const juce::Colour paper;        // editor background
extern const juce::Colour paperBright;  // lighter background tone
extern const juce::Colour panel;        // panel fill
extern const juce::Colour well;         // recessed fills: knob bodies, unlit lamps, text on lit buttons
extern const juce::Colour overlay;      // darkest tone, for overlays
extern const juce::Colour ink;          // main text and pointers
extern const juce::Colour muted;        // secondary text
extern const juce::Colour faint;        // tertiary marks: tracks, resizer
extern const juce::Colour accent;
extern const juce::Colour accentBright; // accent when hovered
extern const juce::Colour accentDeep;   // accent when pressed
extern const juce::Colour line;         // hairlines and outlines: the accent at alpha 0x29

/** The platform's default monospaced typeface, style "Bold" or "Regular", at the given pixel height. */
juce::Font mono (float size, bool bold);

/** The platform's default sans-serif typeface, bold or plain, at the given pixel height. */
juce::Font sans (float size, bool bold);
} // namespace Theme
