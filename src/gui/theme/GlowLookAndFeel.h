// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The style hints a button carries in its component properties, by which GlowLookAndFeel draws it:
    the editor sets them on its buttons and the look-and-feel reads them to choose how to draw;
    both use these names, so neither side can misspell one.
*/
namespace GlowStyle
{
inline constexpr const char* matte = "matte";         // bool: rounded rectangle instead of a pill
inline constexpr const char* glowPad = "glowPad";     // int, matte only: room left around the body for the glow
inline constexpr const char* matteFill = "matteFill"; // bool, matte only: accent-filled body, glowing while on
inline constexpr const char* lamp = "lamp";           // bool, matte only: an indicator lamp at the left, text moved right
inline constexpr const char* chipFill = "chipFill";   // bool, pill only: an inset pill in the on colour, glowing while on
} // namespace GlowStyle

/**
    The editor's own look for text buttons, rotary knobs, labels and the resize corner: dark rounded
    bodies, thin accent outlines and soft glows built from stacks of translucent rounded shapes.
    A button's style comes from the GlowStyle hints in its component properties, not from its class.
*/
class GlowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlowLookAndFeel() = default;
    ~GlowLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider& slider) override;
    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // Geometry shared by the drawing code and its tests.

    /** The body of a matte button: its bounds inset by glowPad + 0.5, never negative in size. */
    static juce::Rectangle<float> matteBody (juce::Rectangle<float> bounds, int glowPad);

    /** The body of a chip-filled button: its bounds inset by 20.5, empty on buttons under 41 px. */
    static juce::Rectangle<float> chipFillBody (juce::Rectangle<float> bounds);

    /** The angles a knob's value arc spans, lower first. Bipolar ranges start the arc at the value 0. */
    static juce::Range<float> valueArcAngles (juce::Slider& slider, float sliderPos,
                                              float startAngle, float endAngle);

    /** Whether an arc over this many radians is long enough to be drawn at all. */
    static bool isArcVisible (juce::Range<float> angles) noexcept;

private:
    void drawMatteBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down);
    void drawChipFillBackground (juce::Graphics& g, juce::Button& button, bool highlighted);
    void drawChipBackground (juce::Graphics& g, juce::Button& button, bool highlighted);
    void drawLamp (juce::Graphics& g, juce::Button& button, float centreY);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowLookAndFeel)
};
