// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/theme/GlowLookAndFeel.h"

#include "gui/theme/Theme.h"

#include <array>

namespace
{
// One translucent layer of a glow: how far it reaches beyond the body and how opaque it is.
struct GlowLayer
{
    // Added both to the body's sides and to its corner radius in fillGlow, so each layer's outline
    // stays parallel to the body's.
    float expand;
    juce::uint8 alpha;
};

// Wide and faint first, tight and strong last, so the layers build a soft falloff without any blur.
constexpr std::array<GlowLayer, 8> kMatteGlow { { { 9.6f, 3 }, { 8.0f, 6 }, { 6.4f, 10 }, { 4.8f, 15 },
                                                  { 3.2f, 23 }, { 1.6f, 33 }, { 2.0f, 102 }, { 1.0f, 178 } } };

// Follows the same pattern as kMatteGlow at about twice the reach. Ten faint layers step 1.9 px
// inward from 19 px, then two strong layers at 2.4 and 1.1 px form the bright rim. The 19 px layer
// stays inside the button because chip-fill bodies are inset by 20.5.
constexpr std::array<GlowLayer, 12> kChipGlow { { { 19.0f, 2 }, { 17.1f, 3 }, { 15.2f, 6 }, { 13.3f, 9 },
                                                  { 11.4f, 14 }, { 9.5f, 20 }, { 7.6f, 28 }, { 5.7f, 38 },
                                                  { 3.8f, 51 }, { 1.9f, 66 }, { 2.4f, 115 }, { 1.1f, 191 } } };

// The widest matte glow layer therefore gets a radius of 5 + 9.6 = 14.6.
constexpr float kMatteCorner = 5.0f;
// Leaves room for kChipGlow's 19 px layer. The extra half pixel puts the body's edges on pixel
// centres, where a 1 px outline covers exactly one pixel.
constexpr float kChipFillInset = 20.5f;
// The lamp's halo spans x 5.5 to 15.5, so text starting at 16 clears it.
constexpr float kLampTextInset = 16.0f;
constexpr float kKnobInset = 9.0f;
// drawRotarySlider shrinks the body by this gap and draws the track this far outside it, so the
// track never overlaps the body.
constexpr float kTrackGap = 5.0f;

// An absent property reads as false, so a button with no hints gets the default plain chip.
bool flag (const juce::Component& c, const char* name)
{
    return static_cast<bool> (c.getProperties().getWithDefault (name, false));
}

template <size_t N>
void fillGlow (juce::Graphics& g, juce::Rectangle<float> body, float corner, juce::Colour colour,
               const std::array<GlowLayer, N>& layers)
{
    // Layers are painted in array order, each over the last. Their translucent alphas add up, so
    // the glow is densest next to the body.
    for (const auto& layer : layers)
    {
        g.setColour (colour.withAlpha (layer.alpha));
        g.fillRoundedRectangle (body.expanded (layer.expand), corner + layer.expand);
    }
}

// The gradient runs straight down the body's centre line, so it changes only with height.
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> body, float corner, juce::Colour top,
                           juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, body.getCentreX(), body.getY(),
                                             bottom, body.getCentreX(), body.getBottom(), false));
    g.fillRoundedRectangle (body, corner);
}

// Pressed takes priority over hover. The idle fill is the accent darkened by 25%.
juce::Colour matteFillColour (bool highlighted, bool down)
{
    if (down)
        return Theme::accentDeep;
    return highlighted ? Theme::accent : Theme::accent.darker (0.25f);
}

// A lit filled button gets dark text on its accent fill. A lit unfilled one gets accent text. An
// unlit one gets muted text on hover and otherwise ink at alpha 140.
juce::Colour matteTextColour (const juce::Button& button, bool highlighted)
{
    if (button.getToggleState())
    {
        if (flag (button, GlowStyle::matteFill))
            return Theme::well;
        return highlighted ? Theme::accentBright : Theme::accent;
    }
    return highlighted ? Theme::muted : Theme::ink.withAlpha ((juce::uint8) 140);
}

// Angle 0 points straight up and angles grow clockwise, because y increases downward. This matches
// the rotary angles the slider passes in.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Rounded caps keep the ends of short value arcs soft.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Range<float> angles,
                float width)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, angles.getStart(), angles.getEnd(), true);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

GlowLookAndFeel::~GlowLookAndFeel() = default;

// For example, 100 x 30 bounds with glowPad 4 give a 91 x 21 body at (4.5, 4.5). The half pixel
// keeps 1 px outlines crisp.
juce::Rectangle<float> GlowLookAndFeel::matteBody (juce::Rectangle<float> bounds, int glowPad)
{
    return bounds.reduced ((float) glowPad + 0.5f);
}

// For example, 120 x 60 bounds give a 79 x 19 body.
juce::Rectangle<float> GlowLookAndFeel::chipFillBody (juce::Rectangle<float> bounds)
{
    return bounds.reduced (kChipFillInset);
}

// sliderPos is the value's proportion of the range, from 0 to 1. For example, with angles -2.5 to
// 2.5 and a range of -12 to 12, the value 6 gives sliderPos 0.75 and an angle of 1.25. Zero lies
// at proportion 0.5, i.e. angle 0, so the arc is [0, 1.25]; the value -6 gives [-1.25, 0].
juce::Range<float> GlowLookAndFeel::valueArcAngles (juce::Slider& slider, float sliderPos,
                                                    float startAngle, float endAngle)
{
    const auto valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    auto fromAngle = startAngle;

    // Only a range that strictly straddles 0 counts as bipolar. A range of 0 to 1 starts its arc
    // at startAngle.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
        fromAngle = startAngle + (float) slider.valueToProportionOfLength (0.0) * (endAngle - startAngle);

    return { juce::jmin (fromAngle, valueAngle), juce::jmax (fromAngle, valueAngle) };
}

// This skips empty or near-empty arcs, such as a bipolar knob resting at 0.
bool GlowLookAndFeel::isArcVisible (juce::Range<float> angles) noexcept
{
    return angles.getLength() > 0.005f;
}

//==============================================================================
void GlowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // When both hints are set, matte wins over chipFill.
    if (flag (button, GlowStyle::matte))
        drawMatteBackground (g, button, highlighted, down);
    else if (flag (button, GlowStyle::chipFill))
        drawChipFillBackground (g, button, highlighted);
    else
        drawChipBackground (g, button, highlighted);
}

void GlowLookAndFeel::drawMatteBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    // With no glowPad property the pad is 0, which leaves a 0.5 inset.
    const int glowPad = button.getProperties().getWithDefault (GlowStyle::glowPad, 0);
    const auto body = matteBody (button.getLocalBounds().toFloat(), glowPad);

    // The lit filled case returns early, so it draws no outline and no lamp.
    if (button.getToggleState() && flag (button, GlowStyle::matteFill))
    {
        const auto fill = matteFillColour (highlighted, down);
        fillGlow (g, body, kMatteCorner, fill, kMatteGlow);
        // Blending the top 8% toward white and darkening the bottom by 15% gives the fill a slight
        // sheen.
        fillVerticalGradient (g, body, kMatteCorner, fill.interpolatedWith (juce::Colours::white, 0.08f),
                              fill.darker (0.15f));
        return;
    }

    // The black wash deepens from alpha 36 (idle) to 51 (hover) to 71 (pressed).
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (down ? 71 : highlighted ? 51 : 36)));
    g.fillRoundedRectangle (body, kMatteCorner);
    g.setColour (Theme::accent.withAlpha ((juce::uint8) (down || highlighted ? 76 : 41)));
    g.drawRoundedRectangle (body, kMatteCorner, 1.0f);

    if (flag (button, GlowStyle::lamp))
        drawLamp (g, button, body.getCentreY());
}

// The lamp sits at fixed button coordinates so that it lines up with the text inset, whatever the pad.
void GlowLookAndFeel::drawLamp (juce::Graphics& g, juce::Button& button, float centreY)
{
    // The 5 x 5 lamp and its 10 x 10 halo both centre on x = 10.5.
    const juce::Rectangle<float> lamp { 8.0f, centreY - 2.5f, 5.0f, 5.0f };

    if (button.getToggleState())
    {
        // The lit colour is the button's own on colour, under a halo of the same colour at alpha
        // 89.
        const auto lit = button.findColour (juce::TextButton::buttonOnColourId);
        g.setColour (lit.withAlpha ((juce::uint8) 89));
        g.fillEllipse (5.5f, centreY - 5.0f, 10.0f, 10.0f);
        g.setColour (lit);
        g.fillEllipse (lamp);
        return;
    }

    g.setColour (Theme::well);
    g.fillEllipse (lamp);
    g.setColour (Theme::ink.withAlpha ((juce::uint8) 46));
    g.drawEllipse (lamp, 1.0f);
}

void GlowLookAndFeel::drawChipFillBackground (juce::Graphics& g, juce::Button& button, bool highlighted)
{
    const auto body = chipFillBody (button.getLocalBounds().toFloat());
    // Half the height makes the ends fully round. An empty body gives radius 0.
    const auto radius = body.getHeight() * 0.5f;

    if (button.getToggleState())
    {
        auto lit = button.findColour (juce::TextButton::buttonOnColourId);
        if (highlighted)
            lit = lit.brighter (0.18f);

        fillGlow (g, body, radius, lit, kChipGlow);
        fillVerticalGradient (g, body, radius, lit.interpolatedWith (juce::Colours::white, 0.18f), lit.darker (0.05f));
        return;
    }

    // Unlit chips get only a near-transparent fill and an outline that strengthens on hover.
    g.setColour (Theme::ink.withAlpha ((juce::uint8) 5));
    g.fillRoundedRectangle (body, radius);
    g.setColour (Theme::ink.withAlpha ((juce::uint8) (highlighted ? 89 : 51)));
    g.drawRoundedRectangle (body, radius, 1.0f);
}

void GlowLookAndFeel::drawChipBackground (juce::Graphics& g, juce::Button& button, bool highlighted)
{
    // Plain chips leave no room for a glow: the body is the bounds less half a pixel.
    const auto body = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto radius = body.getHeight() * 0.5f;

    g.setColour (Theme::ink.withAlpha ((juce::uint8) 5));
    g.fillRoundedRectangle (body, radius);

    // On plain chips the outline colour is the only sign of the on state.
    if (button.getToggleState())
        g.setColour (button.findColour (juce::TextButton::textColourOnId)
                         .withAlpha ((juce::uint8) (highlighted ? 178 : 128)));
    else
        g.setColour (Theme::ink.withAlpha ((juce::uint8) (highlighted ? 89 : 51)));

    g.drawRoundedRectangle (body, radius, 1.0f);
}

juce::Font GlowLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Every text button gets 10 px bold monospace with extra letter spacing, whatever its height.
    return Theme::mono (10.0f, true).withExtraKerningFactor (0.08f);
}

void GlowLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // LookAndFeel_V4's text drawing asks the virtual getTextButtonFont, so non-matte buttons still
    // get this class's font.
    if (! flag (button, GlowStyle::matte))
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    // Width is clamped at 0 on buttons narrower than the inset. Text is centred over the full
    // height, not the body.
    const auto inset = flag (button, GlowStyle::lamp) ? kLampTextInset : 0.0f;
    const auto width = juce::jmax (0.0f, (float) button.getWidth() - inset);

    g.setColour (matteTextColour (button, highlighted));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), juce::Rectangle<float> (inset, 0.0f, width, (float) button.getHeight()),
                juce::Justification::centred, false);
}

juce::Font GlowLookAndFeel::getLabelFont (juce::Label& label)
{
    // Keeps the label's own height and switches it to regular monospace.
    return Theme::mono (label.getFont().getHeight(), false);
}

//==============================================================================
void GlowLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (kKnobInset);
    const auto centre = area.getCentre();
    // For example, a 60 x 60 area reduces to 42 x 42, giving a body radius of 21 - 5 = 16 and a
    // track radius of 21.
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - kTrackGap;
    const auto trackRadius = radius + kTrackGap;

    g.setColour (Theme::well);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    g.setColour (Theme::line);
    g.drawEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre), 1.0f);

    g.setColour (Theme::faint.withAlpha ((juce::uint8) 115));
    strokeArc (g, centre, trackRadius, { startAngle, endAngle }, 2.6f);

    // The value arc is stroked twice: an 8 px translucent glow, then a 3.2 px brighter core on
    // top.
    const auto arc = valueArcAngles (slider, sliderPos, startAngle, endAngle);
    if (isArcVisible (arc))
    {
        auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
        if (slider.isMouseOverOrDragging())
            fill = fill.brighter (0.18f);

        g.setColour (fill.withAlpha ((juce::uint8) 97));
        strokeArc (g, centre, trackRadius, arc, 8.0f);
        g.setColour (fill.brighter (0.1f));
        strokeArc (g, centre, trackRadius, arc, 3.2f);
    }

    // The pointer follows the value angle, not the arc, so a bipolar knob still points at its
    // value. It runs from 45% of the radius to 3.5 px inside the body's edge.
    const auto valueAngle = startAngle + sliderPos * (endAngle - startAngle);
    g.setColour (Theme::ink);
    g.drawLine ({ pointOnCircle (centre, radius * 0.45f, valueAngle), pointOnCircle (centre, radius - 3.5f, valueAngle) },
                2.0f);
}

void GlowLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Alpha rises from 115 (idle) to 191 (hover) to 242 (dragging).
    const auto alpha = isMouseDragging ? 242 : isMouseOver ? 191 : 115;
    g.setColour (Theme::faint.withAlpha ((juce::uint8) alpha));

    // The lines are drawn one pixel in from the edges so they stay inside the component. Three
    // diagonals of 4, 8 and 12 px each join the bottom edge to the right edge.
    const auto right = (float) w - 1.0f;
    const auto bottom = (float) h - 1.0f;
    for (const auto length : { 4.0f, 8.0f, 12.0f })
        g.drawLine (right - length, bottom, right, bottom - length, 1.0f);
}
