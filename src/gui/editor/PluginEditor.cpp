// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/editor/PluginEditor.h"

#include "core/Parameters.h"
#include "gui/editor/EditorGrain.h"
#include "gui/theme/BandColours.h"
#include "gui/theme/Theme.h"

#include <cmath>

namespace
{
constexpr int kTimerPeriodMs = 33;
constexpr int kHeaderHeight = 28;

// The analyser's panel is opaque from this far inside its bounds, its rounded corners aside.
constexpr int kPanelCornerClearance = 12;

// A drag of the window's size: sizes less than kQuickResizeMs apart, kResizesMakingADrag of them
// in a row; it has rested once kResizeRestMs pass without another.
constexpr juce::uint32 kQuickResizeMs = 100;
constexpr int kResizesMakingADrag = 3;
constexpr juce::uint32 kResizeRestMs = 150;
const juce::Identifier kUiScaleProperty { "uiScale" };

bool isInside (const juce::Component& control, const juce::Component& component)
{
    return &control == &component || control.isParentOf (&component);
}

bool hasSize (const juce::Image& image, juce::Point<int> pixels) noexcept
{
    return image.getWidth() == pixels.x && image.getHeight() == pixels.y;
}
} // namespace

NUVEL37AudioProcessorEditor::NUVEL37AudioProcessorEditor (NUVEL37AudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      spectrumDisplay (p),
      shiftAttachment1 (p.apvts, ParamIds::shiftSemitones, shiftKnob1),
      band1Attachment (p.apvts, ParamIds::band1On, band1Button),
      shiftAttachment2 (p.apvts, ParamIds::shiftSemitones2, shiftKnob2),
      band2Attachment (p.apvts, ParamIds::band2On, band2Button),
      gainAttachment (p.apvts, ParamIds::outputGain, gainKnob),
      bypassAttachment (p.apvts, ParamIds::bypass, bypassButton),
      hiResAttachment (p.apvts, ParamIds::highRes, hiResButton),
      bypassValue (p.apvts, ParamIds::bypass),
      band1OnValue (p.apvts, ParamIds::band1On),
      band2OnValue (p.apvts, ParamIds::band2On)
{
    addAndMakeVisible (spectrumDisplay);

    styleKnob (shiftKnob1, kBand1Colour);
    addAndMakeVisible (shiftKnob1);
    styleBandButton (band1Button, kBand1Colour);
    addAndMakeVisible (band1Button);
    styleKnob (shiftKnob2, kBand2Colour);
    addAndMakeVisible (shiftKnob2);
    styleBandButton (band2Button, kBand2Colour);
    addAndMakeVisible (band2Button);

    styleKnob (gainKnob, juce::Colours::white);
    gainKnob.setTextValueSuffix (" dB");
    // 0 dB, two thirds of the way through -24 ... +12 dB, then points straight up.
    gainKnob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi,
                                  2.375f * juce::MathConstants<float>::pi, true);
    addAndMakeVisible (gainKnob);
    styleGainLabel();
    addAndMakeVisible (gainLabel);

    styleHeaderButton (bypassButton);
    bypassButton.getProperties().set (GlowStyle::matteFill, true);
    bypassButton.getProperties().set (GlowStyle::glowPad, 10);
    addAndMakeVisible (bypassButton);

    styleHeaderButton (hiResButton);
    hiResButton.getProperties().set (GlowStyle::lamp, true);
    hiResButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
    addAndMakeVisible (hiResButton);

    addChildComponent (bypassVeil);

    zoomCanvas.painter = [this] (juce::Graphics& g) { paintBackground (g); };
    addAndMakeVisible (zoomCanvas);
    moveContentIntoCanvas();

    // The analyser paints the background behind itself into its cached panel, so that each of
    // its frames repaints itself alone instead of the whole background beneath it too. The editor
    // covers its whole area itself (paper, then the opaque canvas background), so nothing a host
    // puts behind it needs painting either.
    spectrumDisplay.setBackdrop ([this] (juce::Graphics& g) { paintBehindDisplay (g); });
    setOpaque (true);

    setUpScaling();
    startTimer (kTimerPeriodMs);
}

NUVEL37AudioProcessorEditor::~NUVEL37AudioProcessorEditor()
{
    // An audition only lasts as long as the window that started it.
    processorRef.soloBand1.store (false);
    processorRef.soloBand2.store (false);
    stopTimer();

    // The look-and-feel is destroyed before the controls that use it.
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner->setLookAndFeel (nullptr);

    for (auto* control : std::initializer_list<juce::Component*> { &shiftKnob1, &shiftKnob2, &gainKnob, &band1Button,
                                                                    &band2Button, &bypassButton, &hiResButton })
        control->setLookAndFeel (nullptr);
}

//==============================================================================
void NUVEL37AudioProcessorEditor::styleKnob (juce::Slider& knob, juce::Colour fill)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 20);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.setColour (juce::Slider::textBoxTextColourId, Theme::ink);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setLookAndFeel (&glowLookAndFeel);
    knob.setRepaintsOnMouseActivity (true);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
}

void NUVEL37AudioProcessorEditor::styleBandButton (juce::TextButton& button, juce::Colour bandColour)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&glowLookAndFeel);
    button.getProperties().set (GlowStyle::chipFill, true);
    button.setColour (juce::TextButton::buttonOnColourId, bandColour);
    button.setColour (juce::TextButton::textColourOffId, Theme::ink.withAlpha ((juce::uint8) 0x73));
    button.setColour (juce::TextButton::textColourOnId, Theme::well);
}

void NUVEL37AudioProcessorEditor::styleHeaderButton (juce::TextButton& button)
{
    button.setClickingTogglesState (true);
    button.getProperties().set (GlowStyle::matte, true);
    button.setLookAndFeel (&glowLookAndFeel);
}

void NUVEL37AudioProcessorEditor::styleGainLabel()
{
    gainLabel.setText ("OUTPUT", juce::dontSendNotification);
    gainLabel.setFont (Theme::sans (11.0f, false).withExtraKerningFactor (0.22f));
    gainLabel.setJustificationType (juce::Justification::centred);
    gainLabel.setColour (juce::Label::textColourId, Theme::muted);
}

// Everything but the canvas moves into it, keeping its stacking order and visibility.
void NUVEL37AudioProcessorEditor::moveContentIntoCanvas()
{
    juce::Array<juce::Component*> content;
    for (auto* child : getChildren())
        if (child != &zoomCanvas)
            content.add (child);

    for (auto* child : content)
        zoomCanvas.addChildComponent (child);
}

// A stored scale is outside text: it is read under the same rule as stored parameter values, so
// "nan", "inf" or an exponent too long for JUCE's reader count as unreadable, like any other text
// that is not a number, and never reach the window size.
float NUVEL37AudioProcessorEditor::readStoredScale() const
{
    const auto& stored = processorRef.apvts.state.getProperty (kUiScaleProperty, 1.0);
    const auto scale = stored.isString() ? readFiniteNumber (stored.toString()) : finiteOrZero ((float) (double) stored);
    return juce::jlimit (kMinScale, kMaxScale, scale);
}

void NUVEL37AudioProcessorEditor::setUpScaling()
{
    // Read before the size limits go in: installing them resizes the editor, and every resize stores
    // the scale it lands on.
    const auto initialScale = readStoredScale();

    setResizable (true, true);
    setResizeLimits (kDesignWidth, kDesignHeight, juce::roundToInt (kDesignWidth * kMaxScale),
                     juce::roundToInt (kDesignHeight * kMaxScale));
    getConstrainer()->setFixedAspectRatio ((double) kDesignWidth / (double) kDesignHeight);

    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner->setLookAndFeel (&glowLookAndFeel);

    setSize (juce::roundToInt ((float) kDesignWidth * initialScale),
             juce::roundToInt ((float) kDesignHeight * initialScale));
}

//==============================================================================
void NUVEL37AudioProcessorEditor::resized()
{
    // Sizes that follow painted ones in quick succession come from a drag.
    const auto now = juce::Time::getMillisecondCounter();
    quickResizes = paintedSinceResize && now - lastResizeMillis < kQuickResizeMs ? quickResizes + 1 : 0;
    lastResizeMillis = now;
    paintedSinceResize = false;
    spectrumDisplay.setDrafting (isBeingResized());

    applyScale();
    layOutContent();
}

void NUVEL37AudioProcessorEditor::applyScale()
{
    currentScale = (float) getWidth() / (float) kDesignWidth;
    zoomCanvas.setTransform (juce::AffineTransform::scale (currentScale));
    zoomCanvas.setBounds (0, 0, kDesignWidth, kDesignHeight);
    spectrumDisplay.renderScale = currentScale;
    processorRef.apvts.state.setProperty (kUiScaleProperty, (double) currentScale, nullptr);
}

// Design units; the canvas transform does all the scaling.
void NUVEL37AudioProcessorEditor::layOutContent()
{
    spectrumDisplay.setBounds (6, 32, 668, 251);
    shiftKnob1.setBounds (165, 297, 90, 112);
    band1Button.setBounds (161, 394, 98, 54);
    shiftKnob2.setBounds (295, 297, 90, 112);
    band2Button.setBounds (291, 394, 98, 54);
    gainKnob.setBounds (425, 297, 90, 112);
    gainLabel.setBounds (425, 413, 90, 16);
    hiResButton.setBounds (512, 4, 80, 20);
    // The bounds leave the glow pad of 10 around the body, which then lines up with HI-RES.
    bypassButton.setBounds (588, -6, 92, 40);
    bypassVeil.setBounds (0, kHeaderHeight, kDesignWidth, kDesignHeight - kHeaderHeight);
}

//==============================================================================
void NUVEL37AudioProcessorEditor::timerCallback()
{
    // Once a drag has rested, the exact pictures for the final size.
    if (! isBeingResized())
    {
        if (isBackgroundStale() && backgroundImage.isValid())
            zoomCanvas.repaint();

        spectrumDisplay.setDrafting (false);
    }

    bypassVeil.setVisible (bypassValue.isOn());
    updateKnobFill (shiftKnob1, band1OnValue, kBand1Colour);
    updateKnobFill (shiftKnob2, band2OnValue, kBand2Colour);
}

void NUVEL37AudioProcessorEditor::updateKnobFill (juce::Slider& knob, const ParameterValue& bandOn, juce::Colour bandColour)
{
    const auto fill = bandOn.isOn() ? bandColour : Theme::faint;
    if (knob.findColour (juce::Slider::rotarySliderFillColourId) == fill)
        return;

    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.repaint();
}

int NUVEL37AudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    const std::pair<const juce::Component*, const char*> controls[] {
        { &shiftKnob1, ParamIds::shiftSemitones }, { &shiftKnob2, ParamIds::shiftSemitones2 },
        { &gainKnob, ParamIds::outputGain },       { &band1Button, ParamIds::band1On },
        { &band2Button, ParamIds::band2On },       { &bypassButton, ParamIds::bypass },
        { &hiResButton, ParamIds::highRes },       { &spectrumDisplay, spectrumDisplay.activeParamId },
    };

    for (const auto& [control, paramId] : controls)
        if (isInside (*control, component))
            return parameterIndex (paramId);

    return -1;
}

int NUVEL37AudioProcessorEditor::parameterIndex (const char* paramId) const
{
    if (paramId == nullptr)
        return -1;

    auto* parameter = processorRef.apvts.getParameter (paramId);
    return parameter != nullptr ? parameter->getParameterIndex() : -1;
}

//==============================================================================
void NUVEL37AudioProcessorEditor::paint (juce::Graphics& g)
{
    // Shows only where the scaled canvas falls short of the window, a sliver at most: the pixels
    // that the canvas covers whole it paints opaquely itself.
    const auto canvasArea = zoomCanvas.getBounds().toFloat().transformedBy (zoomCanvas.getTransform());
    g.excludeClipRegion ({ static_cast<int> (std::ceil (canvasArea.getX())), static_cast<int> (std::ceil (canvasArea.getY())),
                           static_cast<int> (std::floor (canvasArea.getRight()) - std::ceil (canvasArea.getX())),
                           static_cast<int> (std::floor (canvasArea.getBottom()) - std::ceil (canvasArea.getY())) });
    g.fillAll (Theme::paper);
}

void NUVEL37AudioProcessorEditor::paintBehindDisplay (juce::Graphics& g)
{
    // What the window shows beneath the analyser: the editor's paper, then the canvas background,
    // in the analyser's own units and on its pixel grid. The analyser's opaque panel hides all of
    // it but the rounded corners and the outline, so only those are painted.
    const auto w = spectrumDisplay.getWidth();
    const auto h = spectrumDisplay.getHeight();
    g.excludeClipRegion ({ 2, kPanelCornerClearance, w - 4, h - 2 * kPanelCornerClearance });
    g.excludeClipRegion ({ kPanelCornerClearance, 2, w - 2 * kPanelCornerClearance, h - 4 });
    g.fillAll (Theme::paper);
    g.addTransform (juce::AffineTransform::translation (static_cast<float> (-spectrumDisplay.getX()),
                                                        static_cast<float> (-spectrumDisplay.getY())));
    paintBackgroundSteps (g);
}

// The editor's background, drawn once per pixel size into an image at the window's resolution and
// copied from there. While the user drags the window's size, one size after another, the last
// image is stretched over the new size instead; the exact one follows once the size has rested.
void NUVEL37AudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    paintedSinceResize = true;
    const auto pixels = backgroundPixels();

    if (! hasSize (backgroundImage, pixels))
    {
        if (! (isBeingResized() && backgroundImage.isValid()))
            renderBackground (pixels, juce::jmax (1.0f, currentScale));
    }

    if (! backgroundImage.isValid())
        return;

    // Stretched while the size is changing, and then fast rather than smooth.
    juce::Graphics::ScopedSaveState saved (g);
    if (! hasSize (backgroundImage, pixels))
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (backgroundImage, juce::Rectangle<float> (0.0f, 0.0f, (float) kDesignWidth, (float) kDesignHeight));
}

void NUVEL37AudioProcessorEditor::renderBackground (juce::Point<int> pixels, float scale)
{
    backgroundImage = juce::Image (juce::Image::ARGB, pixels.x, pixels.y, true);
    juce::Graphics g (backgroundImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintBackgroundSteps (g);
}

// The user drags the corner, or a host sends size after size: a drag in progress.
bool NUVEL37AudioProcessorEditor::isBeingResized() const noexcept
{
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            if (corner->isMouseButtonDown())
                return true;

    return quickResizes >= kResizesMakingADrag && juce::Time::getMillisecondCounter() - lastResizeMillis < kResizeRestMs;
}

// One background pixel per window pixel, and never fewer than design units.
juce::Point<int> NUVEL37AudioProcessorEditor::backgroundPixels() const noexcept
{
    const auto scale = juce::jmax (1.0f, currentScale);
    return { juce::roundToInt ((float) kDesignWidth * scale), juce::roundToInt ((float) kDesignHeight * scale) };
}

bool NUVEL37AudioProcessorEditor::isBackgroundStale() const noexcept
{
    const auto pixels = backgroundPixels();
    return ! hasSize (backgroundImage, pixels) || ! hasSize (noiseTexture, pixels);
}

void NUVEL37AudioProcessorEditor::paintBackgroundSteps (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (Theme::paperBright, 0.0f, 0.0f, Theme::paper, 0.0f, (float) kDesignHeight,
                                             false));
    g.fillAll();

    g.setGradientFill (juce::ColourGradient (Theme::accent.withAlpha ((juce::uint8) 0x0f), 340.0f, -44.0f,
                                             juce::Colours::transparentBlack, 340.0f, 272.8f, true));
    g.fillRect (0, 0, kDesignWidth, kDesignHeight);

    paintGrain (g);
    paintHeader (g);
    paintCaptions (g);
}

// One texture pixel per window pixel keeps the grain the same size on screen at every scale.
void NUVEL37AudioProcessorEditor::paintGrain (juce::Graphics& g)
{
    const auto pixels = backgroundPixels();
    if (! hasSize (noiseTexture, pixels) && ! (isBeingResized() && noiseTexture.isValid()))
    {
        noiseTexture = makeGrain (pixels.x, pixels.y);

        // The analyser's cached panel shows the grain in its corners.
        spectrumDisplay.setBackdropRevision (++grainRevision);
    }

    if (! noiseTexture.isValid())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    if (! hasSize (noiseTexture, pixels))
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // a stale one, while resizing
    g.drawImage (noiseTexture, juce::Rectangle<float> (0.0f, 0.0f, (float) kDesignWidth, (float) kDesignHeight));
}

void NUVEL37AudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    g.setColour (Theme::panel);
    g.fillRect (0, 0, kDesignWidth, kHeaderHeight);
    g.setColour (Theme::line);
    g.fillRect (juce::Rectangle<float> (0.0f, (float) kHeaderHeight, (float) kDesignWidth, 1.0f));

    juce::ColourGradient title (Theme::accentBright, 0.0f, 5.0f, Theme::accentDeep, 0.0f, 25.0f, false);
    title.addColour (0.52, Theme::accent);
    g.setGradientFill (title);
    g.setFont (Theme::sans (16.0f, true).withExtraKerningFactor (0.18f));
    g.drawText ("NUVEL", juce::Rectangle<int> (0, 0, kDesignWidth, kHeaderHeight), juce::Justification::centred, true);
}

void NUVEL37AudioProcessorEditor::paintCaptions (juce::Graphics& g)
{
    g.setColour (Theme::accent);
    g.setFont (Theme::mono (13.0f, false));
    g.drawText (JucePlugin_Manufacturer, juce::Rectangle<int> (8, 420, 100, 16), juce::Justification::left, false);

    g.setColour (Theme::faint);
    g.setFont (Theme::mono (10.0f, false));
    g.drawText (juce::String ("ver") + JucePlugin_VersionString, juce::Rectangle<int> (608, 420, 64, 16),
                juce::Justification::right, false);
}
