// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/theme/BandColours.h"
#include "gui/theme/Theme.h"

#include <gtest/gtest.h>

// Each case below compares the theme's colour, read through getARGB, with a packed ARGB literal,
// so a change to alpha fails just as a change to any colour channel does.
TEST (Theme, PaletteHoldsItsColours)
{
    // Each entry pairs a label, the colour the theme exposes and the value it must equal; the
    // label is streamed into the failure message so a mismatch names the colour.
    const std::pair<const char*, std::pair<juce::Colour, juce::uint32>> palette[] = {
        { "paper", { Theme::paper, 0xff0a0e24 } },         { "paperBright", { Theme::paperBright, 0xff121a3a } },
        { "panel", { Theme::panel, 0xff0e142e } },         { "well", { Theme::well, 0xff060a18 } },
        { "overlay", { Theme::overlay, 0xff040814 } },     { "ink", { Theme::ink, 0xffe6e6f0 } },
        { "muted", { Theme::muted, 0xffaaaac0 } },         { "faint", { Theme::faint, 0xff50506e } },
        { "accent", { Theme::accent, 0xffe0883b } },       { "accentBright", { Theme::accentBright, 0xfff2a75c } },
        { "accentDeep", { Theme::accentDeep, 0xffb5661f } }, { "line", { Theme::line, 0x29e0883b } },
        { "band 1", { kBand1Colour, 0xffff8844 } },        { "band 2", { kBand2Colour, 0xff44ccff } },
    };

    for (const auto& [name, colours] : palette)
        EXPECT_EQ (colours.first.getARGB(), colours.second) << name;
}

TEST (Theme, LineIsTheAccentAtLowAlpha)
{
    // Ties line to accent itself rather than to a literal: the two must keep the same colour
    // channels with only alpha replaced.
    EXPECT_EQ (Theme::line, Theme::accent.withAlpha ((juce::uint8) 0x29));
}

TEST (Theme, MonoFontCarriesTypefaceStyleAndHeight)
{
    // mono takes a height and a bold flag; here bold shows in the typeface style name, whereas
    // sans reports it through isBold.
    const auto bold = Theme::mono (10.0f, true);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (bold.getHeight(), 10.0f);

    const auto regular = Theme::mono (12.0f, false);
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (regular.getHeight(), 12.0f);

    // Both styles must come back with no extra kerning, no horizontal stretch and no underline, so
    // callers get the plain face at the asked height.
    for (const auto& font : { bold, regular })
    {
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_FALSE (font.isUnderlined());
    }
}

TEST (Theme, SansFontIsTheDefaultSansSerifWithBoldAsAFlag)
{
    const auto bold = Theme::sans (16.0f, true);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    EXPECT_FLOAT_EQ (bold.getHeight(), 16.0f);

    const auto plain = Theme::sans (11.0f, false);
    EXPECT_FALSE (plain.isBold());
    EXPECT_FLOAT_EQ (plain.getHeight(), 11.0f);
}

TEST (Theme, FontHeightsAreLimitedToTheUsableRange)
{
    // Pairs of requested and expected height: zero and below rise to 0.1, 0.1 passes unchanged,
    // and anything over 10000 drops to it, e.g. 25000 gives 10000.
    const std::pair<float, float> cases[] = { { 0.0f, 0.1f }, { -5.0f, 0.1f }, { 0.1f, 0.1f },
                                              { 10000.0f, 10000.0f }, { 25000.0f, 10000.0f } };

    for (const auto& [requested, expected] : cases)
    {
        EXPECT_FLOAT_EQ (Theme::mono (requested, false).getHeight(), expected) << requested;
        // The two fonts are asked with opposite bold flags, so the limits hold in either style.
        EXPECT_FLOAT_EQ (Theme::sans (requested, true).getHeight(), expected) << requested;
    }
}
