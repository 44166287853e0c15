// SPDX-License-Identifier: GPL-3.0-or-later

#include "EditorFixture.h"

#include "gui/theme/BandColours.h"
#include "gui/editor/BypassVeil.h"
#include "gui/theme/Theme.h"

namespace
{
// The editor marks a knob's state through its rotary fill colour, so the tests read that colour
// rather than pixels wherever a colour check is enough.
juce::Colour fillOf (const juce::Component& knob)
{
    return knob.findColour (juce::Slider::rotarySliderFillColourId);
}

/** The point on a knob's track halfway along its value arc, in the knob's own coordinates. */
juce::Point<int> midArcPoint (juce::Slider& knob)
{
    // The track is taken to run at half the smaller side of the slider bounds shrunk by 9 pixels
    // on every side, so the probe lands on the drawn arc and not on the knob body.
    const auto layout = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds.toFloat().reduced (9.0f);
    const auto trackRadius = juce::jmin (layout.getWidth(), layout.getHeight()) * 0.5f;
    const auto params = knob.getRotaryParameters();
    const auto angleOf = [&] (double value) {
        return params.startAngleRadians
               + (float) knob.valueToProportionOfLength (value) * (params.endAngleRadians - params.startAngleRadians);
    };
    // Averaging the angles of value 0 and of the current value puts the probe in the middle of the
    // lit stretch between them; JUCE measures rotary angles clockwise from twelve o'clock, hence
    // sine for x and minus cosine for y.
    const auto angle = 0.5f * (angleOf (0.0) + angleOf (knob.getValue()));
    return layout.getCentre()
        .translated (trackRadius * std::sin (angle), -trackRadius * std::cos (angle))
        .roundToInt();
}

juce::Colour pixelOf (const juce::Image& image, const juce::Component& child, juce::Point<int> local)
{
    // Mapping into the parent only gives image coordinates while the canvas sits at the editor's
    // origin at scale 1, since the snapshot is taken of the whole editor at scale 1.
    const auto p = child.getParentComponent()->getLocalPoint (&child, local);
    return image.getPixelAt (p.x, p.y);
}

// The area must lie inside the image; with an empty area the count is 0.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

bool isAccentLike (juce::Colour c)
{
    // Strongly red-leaning colours count: red above 150 and more than 80 over blue, so (200, 90,
    // 110) passes and (140, 40, 40) does not.
    return c.getRed() > 150 && c.getRed() > c.getBlue() + 80;
}
} // namespace

class Editor : public EditorFixture
{
protected:
    // Each test starts with an open editor over the fixture's fresh processor; the unique_ptr
    // destroys it afterwards.
    void SetUp() override { openEditor(); }
};

TEST_F (Editor, HoldsOnlyTheCanvasAndTheCornerWithContentInStackingOrder)
{
    // Index 0 must be the canvas and index 1 the resize corner; later tests fetch the corner as
    // child 1.
    ASSERT_EQ (editor->getNumChildComponents(), 2);
    EXPECT_NE (dynamic_cast<ZoomCanvas*> (editor->getChildComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (1)), nullptr);

    // Equal counts let the Content enumerators serve directly as child indices.
    ASSERT_EQ (canvas().getNumChildComponents(), (int) contentCount);
    EXPECT_NE (dynamic_cast<SpectrumDisplay*> (&content (display)), nullptr);
    for (const auto knob : { shiftKnob1, shiftKnob2, gainKnob })
        EXPECT_NE (dynamic_cast<juce::Slider*> (&content (knob)), nullptr) << knob;
    EXPECT_NE (dynamic_cast<juce::Label*> (&content (gainLabel)), nullptr);
    EXPECT_NE (dynamic_cast<BypassVeil*> (&content (veil)), nullptr);

    const std::pair<Content, const char*> buttons[] = {
        { band1Button, "BAND 1" }, { band2Button, "BAND 2" }, { bypassButton, "BYPASS" }, { hiResButton, "HI-RES" }
    };
    for (const auto& [which, text] : buttons)
        EXPECT_EQ (contentAs<juce::TextButton> (which).getButtonText(), text);

    // On opening, every child except the veil is visible.
    for (int i = 0; i < contentCount; ++i)
        EXPECT_EQ (content ((Content) i).isVisible(), i != veil) << i;
}

TEST_F (Editor, OpensShowingTheParameterDefaults)
{
    EXPECT_EQ (fillOf (content (shiftKnob1)), kBand1Colour);
    EXPECT_EQ (fillOf (content (shiftKnob2)), kBand2Colour);
    EXPECT_EQ (fillOf (content (gainKnob)), juce::Colours::white);
    // 0 dB must be formatted with one decimal place and a unit.
    EXPECT_EQ (contentAs<juce::Slider> (gainKnob).getTextFromValue (0.0), "0.0 dB");
    EXPECT_EQ (contentAs<juce::Label> (gainLabel).getText(), "OUTPUT");

    EXPECT_TRUE (contentAs<juce::TextButton> (band1Button).getToggleState());
    EXPECT_TRUE (contentAs<juce::TextButton> (band2Button).getToggleState());
    EXPECT_FALSE (contentAs<juce::TextButton> (bypassButton).getToggleState());
    EXPECT_FALSE (contentAs<juce::TextButton> (hiResButton).getToggleState());
}

TEST_F (Editor, ControlsWriteTheirParameters)
{
    contentAs<juce::TextButton> (band2Button).triggerClick();
    contentAs<juce::TextButton> (hiResButton).triggerClick();
    // triggerClick delivers the click asynchronously, so the message loop has to run before the
    // parameters change.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("band2On")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("highRes")->load(), 1.0f);

    // Each knob writes its parameter in plain units, and a double-click returns it to 0.
    for (const auto& [knob, id, moved] : { std::tuple { shiftKnob1, "shiftSemitones", 1.5 },
                                           std::tuple { shiftKnob2, "shiftSemitones2", -0.5 },
                                           std::tuple { gainKnob, "outputGain", -6.0 } })
    {
        auto& slider = contentAs<juce::Slider> (knob);
        slider.setValue (moved, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), (float) moved) << id;
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << id;
        slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (id)->load(), 0.0f) << id << " returns to 0";
    }
}

TEST_F (Editor, ShiftKnobDimsWithinATimerTickOfItsBandSwitchingOff)
{
    setParam ("shiftSemitones2", 1.5f);
    auto& knob = contentAs<juce::Slider> (shiftKnob2);
    const auto arcPoint = midArcPoint (knob);
    // The arc is drawn in the fill colour brightened by 0.1, within 3 levels per channel.
    EXPECT_LE (channelDistance (pixelOf (render(), knob, arcPoint), kBand2Colour.brighter (0.1f)), 3);

    setParam ("band2On", 0.0f);
    // The fill follows the band switch only on a timer tick, so the test calls the tick itself
    // instead of waiting.
    editor->timerCallback();
    EXPECT_EQ (fillOf (knob), Theme::faint);
    EXPECT_LE (channelDistance (pixelOf (render(), knob, arcPoint), Theme::faint.brighter (0.1f)), 3);
    // Only the knob of the switched-off band dims; band 1's knob and the gain knob keep their
    // colours.
    EXPECT_EQ (fillOf (content (shiftKnob1)), kBand1Colour);
    EXPECT_EQ (fillOf (content (gainKnob)), juce::Colours::white);

    setParam ("band2On", 1.0f);
    editor->timerCallback();
    EXPECT_EQ (fillOf (knob), kBand2Colour);
}

TEST_F (Editor, PaintsHeaderTitleAndCaptions)
{
    const auto image = render();
    // Rows 3 and 14 lie in the header strip and row 40 below it.
    EXPECT_EQ (image.getPixelAt (100, 14), Theme::panel) << "header strip";
    EXPECT_EQ (image.getPixelAt (450, 3), Theme::panel);
    EXPECT_NE (image.getPixelAt (100, 40), Theme::panel) << "below the header";

    // More than 30 accent pixels in x 290 ... 389, and none in x 40 ... 239, place the title in
    // the middle.
    EXPECT_GT (countPixels (image, { 290, 4, 100, 22 }, isAccentLike), 30) << "title in the middle of the header";
    EXPECT_EQ (countPixels (image, { 40, 2, 200, 24 }, isAccentLike), 0) << "and nowhere else on the left";
    // Maker caption bottom left, version caption bottom right in a bluish tone.
    EXPECT_GT (countPixels (image, { 8, 420, 100, 16 }, isAccentLike), 20) << "maker caption";
    EXPECT_GT (countPixels (image, { 608, 420, 64, 16 }, [] (juce::Colour c) {
        return c.getBlue() > 70 && c.getBlue() > c.getRed() + 15;
    }), 10) << "version caption";
}

TEST_F (Editor, LampsAndChipsLightWithTheirSwitches)
{
    const auto& hiRes = content (hiResButton);
    // Lamp position in the HI-RES button's own coordinates.
    const juce::Point<int> lamp { 10, 9 };
    EXPECT_EQ (pixelOf (render(), hiRes, lamp), Theme::well) << "unlit lamp";
    setParam ("highRes", 1.0f);
    EXPECT_EQ (pixelOf (render(), hiRes, lamp), juce::Colours::white) << "lit lamp";

    // Left of BAND 1's pill, inside its glow.
    const auto& band1 = content (band1Button);
    const juce::Point<int> glow { 17, 27 };
    const auto lit = pixelOf (render(), band1, glow);
    // Red above blue by more than 20 shows the band's glow; while off, the same pixel is bluish
    // background.
    EXPECT_GT (lit.getRed(), lit.getBlue() + 20) << "orange glow while on";

    setParam ("band1On", 0.0f);
    const auto unlit = pixelOf (render(), band1, glow);
    EXPECT_LT (unlit.getRed(), unlit.getBlue()) << "background only while off";
}

TEST_F (Editor, VeilDarkensEverythingBelowTheHeaderWhileBypassed)
{
    const juce::Point<int> probes[] = { { 30, 300 }, { 340, 150 }, { 210, 340 }, { 600, 430 } };
    const juce::Point<int> header[] = { { 100, 14 }, { 340, 14 }, { 560, 2 } };
    const auto before = render();

    setParam ("bypass", 1.0f);
    // The veil follows bypass only on the next timer tick.
    EXPECT_FALSE (content (veil).isVisible()) << "the veil follows on the next tick";
    editor->timerCallback();
    EXPECT_TRUE (content (veil).isVisible());

    const auto after = render();
    // Each probe must look like the earlier pixel seen through the overlay colour at alpha 0x8c,
    // that is about 55 % opacity, within 2 levels.
    const auto veilColour = Theme::overlay.withAlpha ((juce::uint8) 0x8c);
    for (const auto& p : probes)
        EXPECT_LE (channelDistance (after.getPixelAt (p.x, p.y), before.getPixelAt (p.x, p.y).overlaidWith (veilColour)),
                   2) << p.toString();
    // Header pixels stay identical, so the veil starts below the header.
    for (const auto& p : header)
        EXPECT_EQ (after.getPixelAt (p.x, p.y), before.getPixelAt (p.x, p.y)) << "header " << p.toString();
    EXPECT_TRUE (isAccentLike (after.getPixelAt (604, 14))) << "the lit bypass body stays bright";

    setParam ("bypass", 0.0f);
    editor->timerCallback();
    EXPECT_FALSE (content (veil).isVisible());
}

TEST_F (Editor, TellsTheHostWhichParameterAControlStandsFor)
{
    auto& gain = content (gainKnob);
    juce::Component* gainTextBox = nullptr;
    for (auto* child : gain.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            gainTextBox = child;
    ASSERT_NE (gainTextBox, nullptr);

    // The gain knob's text box reports the knob's index 6; the caption label, veil, canvas, editor
    // and corner report -1.
    const std::pair<juce::Component*, int> cases[] = {
        { &content (shiftKnob1), 2 },   { &content (shiftKnob2), 5 },  { &gain, 6 },
        { gainTextBox, 6 },             { &content (band1Button), 9 }, { &content (band2Button), 10 },
        { &content (bypassButton), 7 }, { &content (hiResButton), 8 }, { &content (gainLabel), -1 },
        { &content (veil), -1 },        { &canvas(), -1 },             { editor.get(), -1 },
        { editor->getChildComponent (1), -1 },
    };
    for (const auto& [component, index] : cases)
        EXPECT_EQ (editor->getControlParameterIndex (*component), index) << component->getName();
}

TEST_F (Editor, ReportsTheBandEdgeUnderTheMouseInTheDisplay)
{
    auto& spectrum = contentAs<SpectrumDisplay> (display);
    // A null or unknown edge id yields -1; the four edges map to indices 0, 1, 3 and 4.
    const std::pair<const char*, int> cases[] = {
        { nullptr, -1 }, { "lowFreq", 0 }, { "highFreq", 1 }, { "lowFreq2", 3 }, { "highFreq2", 4 }, { "noSuchId", -1 },
    };

    for (const auto& [activeId, index] : cases)
    {
        spectrum.activeParamId = activeId;
        EXPECT_EQ (editor->getControlParameterIndex (spectrum), index) << (activeId != nullptr ? activeId : "null");
    }
    // The display is left with no active edge after the test.
    spectrum.activeParamId = nullptr;
}

TEST_F (Editor, ClosingEndsAnyAudition)
{
    processor.soloBand1 = true;
    processor.soloBand2 = true;
    // Destroying the editor clears both solo flags on the processor.
    closeEditor();
    EXPECT_FALSE (processor.soloBand1.load());
    EXPECT_FALSE (processor.soloBand2.load());
}
