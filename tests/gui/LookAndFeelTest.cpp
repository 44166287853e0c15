// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/theme/GlowLookAndFeel.h"
#include "gui/theme/Theme.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using juce::MathConstants;

/** Paints into a fresh opaque image so that every probed pixel has a known backdrop. */
juce::Image render (int width, int height, juce::Colour backdrop, float zoom,
                    const std::function<void (juce::Graphics&)>& draw)
{
    // The image is allocated at the zoomed size and cleared, so an 80 x 20 button at zoom 4 gives
    // a 320 x 80 image, and every pixel the callback leaves alone keeps exactly the backdrop.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * zoom),
                       juce::roundToInt ((float) height * zoom), true);
    juce::Graphics g (image);
    // The backdrop is filled before the scale transform so it covers the whole zoomed image. The
    // transform is added afterwards so the callback draws in unzoomed component units.
    g.fillAll (backdrop);
    g.addTransform (juce::AffineTransform::scale (zoom));
    draw (g);
    return image;
}

// Returns the largest absolute difference among the red, green and blue channels and ignores
// alpha. A tolerance of 1 therefore allows one step of rounding in any single channel.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

// Scans row by row and returns on the first pixel within tolerance. An empty image yields false.
bool containsColour (const juce::Image& image, juce::Colour wanted, int tolerance = 1)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelDistance (image.getPixelAt (x, y), wanted) <= tolerance)
                return true;
    return false;
}

/** Mean x of the pixels close to a colour, in image pixels. */
float meanXOf (const juce::Image& image, juce::Colour wanted, int tolerance)
{
    // Sums the x of every matching pixel. It returns -1 when nothing matches, which is why callers
    // assert a positive result before using it.
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (channelDistance (image.getPixelAt (x, y), wanted) <= tolerance)
            {
                sum += x;
                ++count;
            }
    return count > 0 ? (float) (sum / count) : -1.0f;
}

// Pairs a GlowLookAndFeel with a TextButton. The style flags are stored in the button's
// properties, so the same look and feel draws differently per fixture.
struct ButtonFixture
{
    ButtonFixture (int width, int height, std::initializer_list<std::pair<const char*, juce::var>> flags)
    {
        button.setSize (width, height);
        for (const auto& [name, value] : flags)
            button.getProperties().set (name, value);
    }

    // Sets the toggle state without notification and paints only the background at zoom 1, so
    // probed coordinates equal component coordinates.
    juce::Image background (bool on, bool highlighted, bool down, juce::Colour backdrop = juce::Colours::black)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return render (button.getWidth(), button.getHeight(), backdrop, 1.0f, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        });
    }

    // Paints only the text, at four times size by default, so glyph interiors cover whole pixels
    // of the solid text colour rather than only blended edges.
    juce::Image text (bool on, bool highlighted, float zoom = 4.0f)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return render (button.getWidth(), button.getHeight(), juce::Colours::black, zoom, [&] (juce::Graphics& g) {
            lookAndFeel.drawButtonText (g, button, highlighted, false);
        });
    }

    // Declared before the button, so the look and feel is constructed first and destroyed last.
    GlowLookAndFeel lookAndFeel;
    juce::TextButton button { "HI-RES" };
};

// A vertical gradient sampled at pixel row y of a body spanning top ... bottom.
juce::Colour gradientAt (juce::Colour top, juce::Colour bottom, float bodyTop, float bodyHeight, int y)
{
    // Samples at the pixel centre, relative to the body's top. For example, a body at top 10.5
    // with height 19, sampled at row 20, gives (20.5 - 10.5) / 19 ≈ 0.526 of the way from top to
    // bottom.
    return top.interpolatedWith (bottom, ((float) y + 0.5f - bodyTop) / bodyHeight);
}
} // namespace

//==============================================================================
TEST (GlowLookAndFeel, BodiesLeaveTheirInsetsAndNeverTurnNegative)
{
    using R = juce::Rectangle<float>;
    // The pad of 10 comes off each side and a further half pixel is inset on each edge: 100 - 20 -
    // 1 = 79 wide and 40 - 20 - 1 = 19 high, at origin 10.5.
    EXPECT_EQ (GlowLookAndFeel::matteBody ({ 100.0f, 40.0f }, 10), R (10.5f, 10.5f, 79.0f, 19.0f));
    EXPECT_EQ (GlowLookAndFeel::matteBody ({ 80.0f, 20.0f }, 0), R (0.5f, 0.5f, 79.0f, 19.0f));
    // 15 - 20 - 1 would be negative; the width is expected to stop at exactly zero.
    EXPECT_TRUE (GlowLookAndFeel::matteBody ({ 15.0f, 40.0f }, 10).getWidth() == 0.0f);

    // The chip body is inset 20.5 on every side: 98 - 41 = 57 and 54 - 41 = 13.
    EXPECT_EQ (GlowLookAndFeel::chipFillBody ({ 98.0f, 54.0f }), R (20.5f, 20.5f, 57.0f, 13.0f));
    // Each size has a side of at most 41, which leaves nothing after the 41-unit inset; 41 x 41
    // leaves exactly zero in both directions.
    const std::pair<float, float> tooSmall[] = { { 40.0f, 60.0f }, { 60.0f, 40.0f }, { 41.0f, 41.0f } };
    for (const auto& [w, h] : tooSmall)
        EXPECT_TRUE (GlowLookAndFeel::chipFillBody ({ w, h }).isEmpty()) << w << " x " << h;
}

TEST (GlowLookAndFeel, UnlitMatteBodyStaysInsideItsGlowPad)
{
    // Pad 10 on a 100 x 40 button gives the body (10.5, 10.5, 79, 19). The white backdrop makes
    // any darkening of the pad show.
    ButtonFixture f (100, 40, { { GlowStyle::matte, true }, { GlowStyle::glowPad, 10 } });
    const auto image = f.background (false, false, false, juce::Colours::white);

    // (5, 20) lies in the left pad and (50, 5) in the top pad, both outside the body.
    EXPECT_EQ (image.getPixelAt (5, 20), juce::Colours::white) << "the pad stays clear";
    EXPECT_EQ (image.getPixelAt (50, 5), juce::Colours::white);
    // The unlit body is expected to be black at alpha 36 laid over the backdrop.
    const auto body = juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 36));
    EXPECT_LE (channelDistance (image.getPixelAt (50, 20), body), 1);
}

TEST (GlowLookAndFeel, LitMatteFillFollowsHoverAndPress)
{
    // Pressing outranks hover: both down cases expect accentDeep, whatever the highlight.
    struct Case { bool highlighted, down; juce::Colour fill; };
    const Case cases[] = { { false, false, Theme::accent.darker (0.25f) },
                           { true, false, Theme::accent },
                           { false, true, Theme::accentDeep },
                           { true, true, Theme::accentDeep } };

    ButtonFixture f (100, 40, { { GlowStyle::matte, true }, { GlowStyle::matteFill, true }, { GlowStyle::glowPad, 10 } });
    for (const auto& c : cases)
    {
        const auto image = f.background (true, c.highlighted, c.down);
        // The lit body gradient runs from the fill moved 8% toward white at the top to the fill
        // darkened by 0.15 at the bottom, sampled at row 20 of the body (10.5, 19).
        const auto expected = gradientAt (c.fill.interpolatedWith (juce::Colours::white, 0.08f),
                                          c.fill.darker (0.15f), 10.5f, 19.0f, 20);
        EXPECT_LE (channelDistance (image.getPixelAt (50, 20), expected), 2) << c.highlighted << c.down;

        // x = 4 is 6.5 units left of the body edge but still inside the 10-unit pad, so any colour
        // there comes from the glow.
        const auto glow = image.getPixelAt (4, 20);
        EXPECT_GT (glow.getRed(), 0) << "the glow reaches into the pad";
        EXPECT_GT (glow.getRed(), glow.getBlue());
        // The glow must fade out before the pad's outer corner.
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black) << "but not to the corner";
    }

    // The same fixture, toggled off, must leave the pad pixel pure black.
    EXPECT_EQ (f.background (false, false, false).getPixelAt (4, 20), juce::Colours::black)
        << "an unlit matte button has no glow";
}

TEST (GlowLookAndFeel, LampShowsUnlessTheBodyIsFilled)
{
    // An 80 x 20 header button: the lamp's core covers pixel (10, 9).
    ButtonFixture plain (80, 20, { { GlowStyle::matte, true }, { GlowStyle::lamp, true } });
    // A white on-colour makes the lit lamp core exactly white.
    plain.button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    // The unlit lamp core is expected in Theme::well.
    EXPECT_EQ (plain.background (false, false, false).getPixelAt (10, 9), Theme::well) << "unlit";
    EXPECT_EQ (plain.background (true, false, false).getPixelAt (10, 9), juce::Colours::white) << "lit";
    // (6, 9) is 4 units left of the core pixel, so its brightness shows the halo spreading beyond
    // the core.
    EXPECT_GT (plain.background (true, false, false).getPixelAt (6, 9).getBrightness(), 0.25f) << "halo";

    ButtonFixture filled (80, 20, { { GlowStyle::matte, true }, { GlowStyle::lamp, true }, { GlowStyle::matteFill, true } });
    filled.button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    const auto fill = Theme::accent.darker (0.25f);
    // With no glow pad, the 80 x 20 body is (0.5, 0.5, 79, 19), so row 9 is sampled about halfway
    // down the gradient.
    const auto expected = gradientAt (fill.interpolatedWith (juce::Colours::white, 0.08f), fill.darker (0.15f),
                                      0.5f, 19.0f, 9);
    EXPECT_LE (channelDistance (filled.background (true, false, false).getPixelAt (10, 9), expected), 2)
        << "a filled body hides the lamp";
}

TEST (GlowLookAndFeel, MatteTextColourFollowsStateNotPress)
{
    struct Case { const char* name; bool fill, on, highlighted; juce::Colour text, absent; };
    // Ink at alpha 140 over black is the off, unhovered text colour.
    const auto dimInk = juce::Colours::black.overlaidWith (Theme::ink.withAlpha ((juce::uint8) 140));
    // Each case lists the colour that must appear and one that must not. The absent colour is the
    // other hover state's colour, so a hover change that did nothing would fail.
    const Case cases[] = {
        { "filled, on", true, true, false, Theme::well, Theme::accent },
        { "on", false, true, false, Theme::accent, Theme::accentBright },
        { "on, hovered", false, true, true, Theme::accentBright, Theme::accent },
        { "off", false, false, false, dimInk, Theme::muted },
        { "off, hovered", false, false, true, Theme::muted, dimInk },
    };

    for (const auto& c : cases)
    {
        ButtonFixture f (80, 20, { { GlowStyle::matte, true }, { GlowStyle::matteFill, c.fill } });
        // Text is drawn over a plain backdrop here; the well-coloured text shows against white.
        f.button.setToggleState (c.on, juce::dontSendNotification);
        // Well-coloured text is only told apart on a white backdrop; every other case uses black.
        const auto backdrop = c.text == Theme::well ? juce::Colours::white : juce::Colours::black;
        const auto image = render (80, 20, backdrop, 4.0f, [&] (juce::Graphics& g) {
            // Every case passes down = true, yet the expected colours depend only on toggle, fill
            // and hover, showing that press leaves the text colour alone.
            f.lookAndFeel.drawButtonText (g, f.button, c.highlighted, true);
        });
        EXPECT_TRUE (containsColour (image, c.text)) << c.name;
        EXPECT_FALSE (containsColour (image, c.absent)) << c.name;
    }
}

TEST (GlowLookAndFeel, LampMovesTheTextRightEvenWhenHidden)
{
    ButtonFixture plain (80, 20, { { GlowStyle::matte, true } });
    ButtonFixture lamp (80, 20, { { GlowStyle::matte, true }, { GlowStyle::lamp, true }, { GlowStyle::matteFill, true } });

    const float zoom = 4.0f;
    // Plain on-and-hovered text is accentBright, while the filled lamp button's text is well.
    // Dividing the mean x by the zoom returns component units.
    const auto plainCentre = meanXOf (plain.text (true, true, zoom), Theme::accentBright, 1) / zoom;
    const auto lampCentre = meanXOf (lamp.text (true, true, zoom), Theme::well, 1) / zoom;
    ASSERT_GT (plainCentre, 0.0f);
    ASSERT_GT (lampCentre, 0.0f);
    // The lamp shifts the text about 8 units right even though the filled body hides the lamp
    // itself.
    EXPECT_NEAR (lampCentre - plainCentre, 8.0f, 1.0f);
}

TEST (GlowLookAndFeel, LitChipGlowsInItsOwnColour)
{
    const juce::Colour orange { 0xffff8844 };
    ButtonFixture f (98, 54, { { GlowStyle::chipFill, true } });
    f.button.setColour (juce::TextButton::buttonOnColourId, orange);

    for (const bool highlighted : { false, true })
    {
        // Hover brightens the on-colour by 0.18 before the body gradient is built from it.
        const auto lit = highlighted ? orange.brighter (0.18f) : orange;
        const auto image = f.background (true, highlighted, false);
        // The chip gradient moves 18% toward white at the top and darkens by 0.05 at the bottom,
        // over the body (20.5, 20.5, 57, 13) sampled at row 27.
        const auto expected = gradientAt (lit.interpolatedWith (juce::Colours::white, 0.18f), lit.darker (0.05f),
                                          20.5f, 13.0f, 27);
        EXPECT_LE (channelDistance (image.getPixelAt (49, 27), expected), 2) << highlighted;

        // x = 8 is left of the body edge at 20.5, so this pixel is glow only, and its channels
        // must keep red above green above blue.
        const auto glow = image.getPixelAt (8, 27);
        EXPECT_GT (glow.getRed(), glow.getGreen());
        EXPECT_GT (glow.getGreen(), glow.getBlue());
        EXPECT_GT (glow.getRed(), 0);
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    }

    const auto unlit = f.background (false, false, false);
    EXPECT_EQ (unlit.getPixelAt (8, 27), juce::Colours::black) << "no glow while off";
    // The unlit chip body is ink at alpha 5 over black, with no glow around it.
    EXPECT_LE (channelDistance (unlit.getPixelAt (49, 27),
                                juce::Colours::black.overlaidWith (Theme::ink.withAlpha ((juce::uint8) 5))), 1);
}

TEST (GlowLookAndFeel, SmallLitChipGlowsAroundAnEmptyBody)
{
    // At 40 x 60 the chip body is empty. The centre pixel must still be red from the glow, with
    // green at 0 showing that no white-mixed body gradient was drawn.
    ButtonFixture f (40, 60, { { GlowStyle::chipFill, true } });
    f.button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    const auto centre = f.background (true, false, false).getPixelAt (20, 30);

    EXPECT_GT (centre.getRed(), 100) << "the glow layers still draw";
    EXPECT_EQ (centre.getGreen(), 0) << "and no body gradient mixed with white";
}

TEST (GlowLookAndFeel, PlainChipOutlineTracksToggleAndHover)
{
    struct Case { bool on, highlighted; juce::Colour outline; };
    // Lit outlines use the text-on colour at alpha 128, or 178 when hovered; unlit ones use ink at
    // alpha 51, or 89 when hovered.
    const Case cases[] = { { true, false, juce::Colours::red.withAlpha ((juce::uint8) 128) },
                           { true, true, juce::Colours::red.withAlpha ((juce::uint8) 178) },
                           { false, false, Theme::ink.withAlpha ((juce::uint8) 51) },
                           { false, true, Theme::ink.withAlpha ((juce::uint8) 89) } };

    // With no flags, the button draws as a plain outlined pill. The outline takes its lit colour
    // from textColourOnId.
    ButtonFixture f (100, 30, {});
    f.button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    for (const auto& c : cases)
    {
        // Every case is drawn pressed, so the outline must depend only on toggle and hover.
        const auto image = f.background (c.on, c.highlighted, true);
        const auto fill = juce::Colours::black.overlaidWith (Theme::ink.withAlpha ((juce::uint8) 5));
        // The top edge of the pill: a straight run of outline one pixel high.
        EXPECT_LE (channelDistance (image.getPixelAt (50, 0), fill.overlaidWith (c.outline)), 3)
            << c.on << c.highlighted;
        // Row 15 is mid-height, where only the faint fill shows.
        EXPECT_LE (channelDistance (image.getPixelAt (50, 15), fill), 1);
    }
}

TEST (GlowLookAndFeel, FontsAreMonospaced)
{
    GlowLookAndFeel lookAndFeel;
    juce::TextButton button;
    // The button height of 60 is passed, but the font is expected at 10, so the button font does
    // not follow the button height.
    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 60);
    EXPECT_EQ (buttonFont.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (buttonFont.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (buttonFont.getExtraKerningFactor(), 0.08f);

    juce::Label label;
    // The label asks for a bold sans font at 13. The look and feel is expected to return a
    // monospaced regular font but keep the height of 13.
    label.setFont (Theme::sans (13.0f, true));
    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (labelFont.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 13.0f);
}

//==============================================================================
TEST (GlowLookAndFeel, ValueArcStartsAtZeroOnBipolarRanges)
{
    // The rotary sweep runs from 1.2 pi to 2.8 pi, with straight up at 2 pi, which is proportion
    // 0.5.
    constexpr float start = 1.2f * MathConstants<float>::pi;
    constexpr float end = 2.8f * MathConstants<float>::pi;
    const auto angleOf = [] (float proportion) { return start + proportion * (end - start); };

    struct Case { double min, max, value; float from, to; bool visible; };
    // Bipolar ranges start the arc at zero's proportion: 0.5 for -2..2, and 24/36 = 2/3 for
    // -24..12. Ranges that do not straddle zero start at the sweep start. A zero-length arc must
    // report invisible.
    const Case cases[] = {
        { -2.0, 2.0, 0.0, angleOf (0.5f), angleOf (0.5f), false },
        { -2.0, 2.0, 1.0, angleOf (0.5f), angleOf (0.75f), true },
        { -2.0, 2.0, -1.0, angleOf (0.25f), angleOf (0.5f), true },
        { -24.0, 12.0, 0.0, angleOf (2.0f / 3.0f), angleOf (2.0f / 3.0f), false },
        { 0.0, 10.0, 5.0, start, angleOf (0.5f), true },
        { 0.0, 10.0, 0.0, start, start, false },
        { 2.0, 10.0, 6.0, start, angleOf (0.5f), true },
        { -10.0, 0.0, -5.0, start, angleOf (0.5f), true },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (c.min, c.max);
        slider.setValue (c.value, juce::dontSendNotification);
        // The proportion comes from the slider's own mapping, as drawRotarySlider receives it.
        const auto pos = (float) slider.valueToProportionOfLength (c.value);
        const auto arc = GlowLookAndFeel::valueArcAngles (slider, pos, start, end);
        EXPECT_NEAR (arc.getStart(), c.from, 1.0e-4f) << c.min << ".." << c.max << " @ " << c.value;
        EXPECT_NEAR (arc.getEnd(), c.to, 1.0e-4f) << c.min << ".." << c.max << " @ " << c.value;
        EXPECT_EQ (GlowLookAndFeel::isArcVisible (arc), c.visible) << c.min << ".." << c.max << " @ " << c.value;
    }
}

TEST (GlowLookAndFeel, KnobDrawsItsArcOnlyWhereTheValueReaches)
{
    constexpr float start = 1.2f * MathConstants<float>::pi;
    constexpr float end = 2.8f * MathConstants<float>::pi;
    // A 100 x 100 knob: centre (50, 50), body radius 36, track radius 41.
    const auto isLitAt = [] (const juce::Image& image, float angle) {
        // Angles run clockwise from straight up, so x uses sin and y uses minus cos, at the track
        // radius of 41.
        const auto p = juce::Point<float> (50.0f + 41.0f * std::sin (angle), 50.0f - 41.0f * std::cos (angle));
        // Red above 150 counts as lit, because the fill colour is pure red on black.
        return image.getPixelAt ((int) p.x, (int) p.y).getRed() > 150;
    };

    struct Case { double value; bool rightOfTop, leftOfTop; };
    const Case cases[] = { { 0.0, false, false }, { 1.0, true, false }, { -1.0, false, true } };

    GlowLookAndFeel lookAndFeel;
    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (-2.0, 2.0);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        const auto pos = (float) slider.valueToProportionOfLength (c.value);
        const auto image = render (100, 100, juce::Colours::black, 1.0f, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, 100, 100, pos, start, end, slider);
        });

        // 2.2 pi is 0.2 pi clockwise of the top, where zero sits for -2..2; 1.8 pi is the same
        // distance anticlockwise.
        EXPECT_EQ (isLitAt (image, 2.2f * MathConstants<float>::pi), c.rightOfTop) << c.value;
        EXPECT_EQ (isLitAt (image, 1.8f * MathConstants<float>::pi), c.leftOfTop) << c.value;
        EXPECT_FALSE (isLitAt (image, start + 0.1f)) << c.value;
        // (70, 50) is 20 units from the centre, inside the body radius of 36.
        EXPECT_EQ (image.getPixelAt (70, 50), Theme::well) << "the body";
        const auto angle = start + pos * (end - start);
        // The pointer is probed at radius 25 along the value's angle.
        const auto tip = juce::Point<float> (50.0f + 25.0f * std::sin (angle), 50.0f - 25.0f * std::cos (angle));
        EXPECT_GT (image.getPixelAt ((int) tip.x, (int) tip.y).getBrightness(), 0.6f) << "the pointer";
    }
}

TEST (GlowLookAndFeel, ResizerBrightensWhenHoveredAndDragged)
{
    GlowLookAndFeel lookAndFeel;
    const auto lineBrightness = [&] (bool over, bool dragging) {
        const auto image = render (18, 18, juce::Colours::black, 1.0f, [&] (juce::Graphics& g) {
            lookAndFeel.drawCornerResizer (g, 18, 18, over, dragging);
        });
        // (14, 15) sits on the shortest line, x + y = 30 through pixel centres; (1, 1) is far from all three.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::black);
        // (14, 15) has its centre at 14.5 + 15.5 = 30, on the shortest line.
        return image.getPixelAt (14, 15).getBrightness();
    };

    const auto idle = lineBrightness (false, false);
    const auto over = lineBrightness (true, false);
    const auto dragging = lineBrightness (true, true);
    EXPECT_GT (idle, 0.0f);
    EXPECT_GT (over, idle);
    EXPECT_GT (dragging, over);
}
