#pragma once

#include "core/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Pure mappings and text rules of the analyser, shared by its painting and its mouse handling. */
namespace SpectrumScale
{
/** Warped log axis: 20 Hz sits on x = 0, 20 kHz on x = width. Below 20 Hz gives 0. */
float frequencyToX (float hz, float width) noexcept;

/** Inverse of frequencyToX over [0, width]; positions outside give 20 Hz or 20 kHz. */
float xToFrequency (float x, float width) noexcept;

/** Display level 0 dB sits on the top edge, -66 dB and below on the bottom edge. */
float levelToY (float level, float height) noexcept;

/** Display level (dB, with the +15 dB offset and the high-frequency tilt) of one bin's raw
    magnitude from a frame of fftSize samples, the bin lying at binHz. */
float displayLevel (float magnitude, int fftSize, float binHz) noexcept;

/** "L1 300 Hz", "H2 6.0 kHz": the caption drawn beside an edge marker. */
juce::String edgeCaptionText (const char* caption, float hz);

/** Left of an edge caption: right of the line, or left of it when it would hit the right border. */
float edgeCaptionLeft (float edgeX, float width) noexcept;

/** The frequency typed into the entry field, in Hz: "2.5k" is 2500; unreadable text gives 0. */
float typedFrequency (const juce::String& text);
} // namespace SpectrumScale

/** The analyser panel: a smoothed, tilted spectrum of the input with both formant bands drawn
    over it. Band edges are dragged or typed here, and clicking a band auditions it. */
class SpectrumDisplay : public juce::Component,
                        public juce::Timer
{
public:
    explicit SpectrumDisplay (NUVEL37AudioProcessor& processor);
    ~SpectrumDisplay() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    float freqToX (float hz) const noexcept;
    float xToFreq (float x) const noexcept;
    float levelToY (float level) const noexcept;

    /** Takes one analysis frame in, as the timer does when the feed has a new one: smooths the
        levels, advances the glow and repaints. Tools use it to show a fixed spectrum. */
    void showFrame (const SpectrumSnapshot& frame);

    /** Sets the glow animation's phase (radians, limited to 0 ... 2 pi), for reproducible pictures. */
    void setGlowPhase (float radians) noexcept;

    /** Applies the typed frequency to the edge being edited and closes the entry field. */
    void commitFreqEdit();

    // Read-only views of the display's state, for the editor's tools and the tests.
    float smoothedLevel (int bin) const noexcept;
    float currentGlowPhase() const noexcept { return glowPhase; }
    const juce::Image& cachedBackground() const noexcept { return backgroundCache; }
    int currentDragMode() const noexcept { return dragMode; }
    const char* currentEditingParamId() const noexcept { return editingParamId; }
    juce::TextEditor& frequencyEditor() noexcept { return freqEditor; }

    /** Pixel density of the cached background; the editor writes its zoom factor here. */
    float renderScale = 1.0f;

private:
    NUVEL37AudioProcessor& processor;
    std::vector<float> smoothedDb;
    float glowPhase = 0.0f;
    juce::Image backgroundCache;
    int dragMode = 0;

public:
    /** Edge parameter under the mouse or being dragged, or null. The editor reports it to the host. */
    const char* activeParamId = nullptr;

private:
    juce::TextEditor freqEditor;
    const char* editingParamId = nullptr;

    struct Band
    {
        float lo, hi;
        bool on;
        float shift;
        float level;
        bool solo;
        juce::Colour colour;
    };

    struct CurvePaths
    {
        juce::Path fill, stroke;
    };

    float rawValue (const char* paramId) const noexcept;
    Band readBand (int band) const noexcept;
    float sampleRateOrDefault() const noexcept;
    int hitEdge (float x) const noexcept;
    bool isInsideBand (int band, float x) const noexcept;
    void handleClick (float x);
    void toggleSolo (std::atomic<bool>& flag) noexcept;
    void finishDrag();
    void openFreqEditor (int edgeIndex);
    void cancelFreqEdit();
    void configureFreqEditor();

    void drawBackground (juce::Graphics& g);
    void drawLevelGrid (juce::Graphics& g) const;
    bool buildCurve (CurvePaths& curve) const;
    void drawCurve (juce::Graphics& g, const CurvePaths& curve) const;
    void drawLowFrequencyFade (juce::Graphics& g) const;
    void drawFrequencyGrid (juce::Graphics& g) const;
    void drawVignette (juce::Graphics& g) const;

    void drawBandHighlight (juce::Graphics& g, const CurvePaths& curve, float lo, float hi, juce::Colour c) const;
    void drawShiftEchoes (juce::Graphics& g, const CurvePaths& curve, float lo, float hi, juce::Colour c,
                          float shift, bool on) const;
    void drawSoloDimming (juce::Graphics& g, const Band& band1, const Band& band2) const;
    void drawSoloLabel (juce::Graphics& g, float lo, float hi, juce::Colour c) const;
    void drawBandStrip (juce::Graphics& g, const Band& band) const;
    void drawEdgeMarker (juce::Graphics& g, float hz, juce::Colour c, const char* caption, float level,
                         bool atBottom) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};
