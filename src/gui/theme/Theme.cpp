// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/theme/Theme.h"

namespace Theme
{
// Defined in one translation unit so that line is always built after accent.
const juce::Colour paper        { 0xff0a0e24 };
const juce::Colour paperBright  { 0xff121a3a };
const juce::Colour panel        { 0xff0e142e };
const juce::Colour well         { 0xff060a18 };
const juce::Colour overlay      { 0xff040814 };
const juce::Colour ink          { 0xffe6e6f0 };
const juce::Colour muted        { 0xffaaaac0 };
const juce::Colour faint        { 0xff50506e };
const juce::Colour accent       { 0xffe0883b };
const juce::Colour accentBright { 0xfff2a75c };
const juce::Colour accentDeep   { 0xffb5661f };
const juce::Colour line         = accent.withAlpha ((juce::uint8) 0x29);

namespace
{
// The font heights a font can take; anything outside is pulled to the nearest end.
float limitHeight (float size) noexcept
{
    return juce::jlimit (0.1f, 10000.0f, size);
}
} // namespace

// These two helpers are the only place that knows which JUCE font API builds a font.
juce::Font mono (float size, bool bold)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(),
                       bold ? "Bold" : "Regular",
                       limitHeight (size));
}

juce::Font sans (float size, bool bold)
{
    return juce::Font (limitHeight (size), bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace Theme
