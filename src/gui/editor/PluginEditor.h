// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"
#include "gui/editor/BypassVeil.h"
#include "gui/theme/GlowLookAndFeel.h"
#include "gui/analyser/SpectrumDisplay.h"
#include "gui/editor/ZoomCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The plug-in's editor window. All content lives in zoomCanvas, laid out once in a fixed 680 x 440
    design space; resizing only changes the canvas's scale, so the window grows as one picture.
*/
class NUVEL37AudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit NUVEL37AudioProcessorEditor (NUVEL37AudioProcessor& processor);
    ~NUVEL37AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex (juce::Component& component) override;

    /** Shows the bypass veil and dims the shift knobs of switched-off bands. */
    void timerCallback() override;

    /** The analyser, for tools that feed it frames without waiting for its timer. */
    SpectrumDisplay& getSpectrumDisplay() noexcept { return spectrumDisplay; }

    /** The cached background grain, for tests and tools that check it is reused. */
    const juce::Image& grainTexture() const noexcept { return noiseTexture; }

    static constexpr int kDesignWidth = 680;
    static constexpr int kDesignHeight = 440;
    static constexpr float kMinScale = 1.0f;
    static constexpr float kMaxScale = 1.5f;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Declaration order is construction order: each attachment follows the controls it binds so that
    // it goes first on destruction, and the look-and-feel follows every control that uses it.
    ZoomCanvas zoomCanvas;
    float currentScale = 1.0f;
    NUVEL37AudioProcessor& processorRef;
    SpectrumDisplay spectrumDisplay;

    juce::Slider shiftKnob1;
    juce::TextButton band1Button { "BAND 1" };
    SliderAttachment shiftAttachment1;
    ButtonAttachment band1Attachment;

    juce::Slider shiftKnob2;
    juce::TextButton band2Button { "BAND 2" };
    SliderAttachment shiftAttachment2;
    ButtonAttachment band2Attachment;

    juce::Slider gainKnob;
    juce::Label gainLabel;
    SliderAttachment gainAttachment;

    juce::TextButton bypassButton { "BYPASS" };
    ButtonAttachment bypassAttachment;
    juce::TextButton hiResButton { "HI-RES" };
    ButtonAttachment hiResAttachment;

    GlowLookAndFeel glowLookAndFeel;
    juce::Image noiseTexture;
    BypassVeil bypassVeil;

    // The switches the timer follows, read without a look-up by name.
    ParameterValue bypassValue, band1OnValue, band2OnValue;

    juce::Image backgroundImage;   // the whole background at the window's resolution
    int grainRevision = 0;
    juce::uint32 lastResizeMillis = 0;
    bool paintedSinceResize = true;
    int quickResizes = 0;

    void styleKnob (juce::Slider& knob, juce::Colour fill);
    void styleBandButton (juce::TextButton& button, juce::Colour bandColour);
    void styleHeaderButton (juce::TextButton& button);
    void styleGainLabel();
    void moveContentIntoCanvas();
    float readStoredScale() const;
    void setUpScaling();
    void applyScale();
    void layOutContent();

    void paintBackground (juce::Graphics& g);
    void renderBackground (juce::Point<int> pixels, float scale);
    bool isBeingResized() const noexcept;
    juce::Point<int> backgroundPixels() const noexcept;
    bool isBackgroundStale() const noexcept;
    void paintBackgroundSteps (juce::Graphics& g);
    void paintBehindDisplay (juce::Graphics& g);
    void paintGrain (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void paintCaptions (juce::Graphics& g);

    void updateKnobFill (juce::Slider& knob, const ParameterValue& bandOn, juce::Colour bandColour);
    int parameterIndex (const char* paramId) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NUVEL37AudioProcessorEditor)
};
