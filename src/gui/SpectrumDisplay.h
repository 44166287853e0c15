#pragma once

#include "core/PluginProcessor.h"
#include "gui/AnalyserCompositor.h"
#include "gui/AnalyserPainting.h"
#include "gui/AnalyserScene.h"
#include "gui/BandControls.h"
#include "gui/SpectrumScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>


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
    const juce::Image& cachedBackground() const noexcept { return panelBackground.image(); }

    /** What the analyser shows now, as the painters take it. */
    AnalyserScene makeScene() const noexcept;

    /** Paints what lies behind the display (the editor's background, in the display's units).
        With it the display paints its whole area itself and is opaque. */
    void setBackdrop (AnalyserCompositor::Backdrop painter);

    /** Tells the display that the backdrop's picture has changed; give a new number each time. */
    void setBackdropRevision (int revision) noexcept { backdropRevision = revision; }
    /** The dragged edge as Part 4.2 numbers it: 1 lowFreq, 2 highFreq, 3 lowFreq2, 4 highFreq2; 0 none. */
    int currentDragMode() const noexcept { return draggedEdge + 1; }
    const char* currentEditingParamId() const noexcept;
    juce::TextEditor& frequencyEditor() noexcept { return freqEditor; }

    /** Pixel density of the cached background; the editor writes its zoom factor here. */
    float renderScale = 1.0f;

private:
    NUVEL37AudioProcessor& processor;
    BandControls controls;
    std::vector<float> smoothedDb;
    float glowPhase = 0.0f;
    AnalyserPainting::PanelBackground panelBackground;
    AnalyserCompositor compositor;
    AnalyserCompositor::Backdrop backdrop;
    int backdropRevision = 0;
    int draggedEdge = -1; // index into the edge table, or -1

public:
    /** Edge parameter under the mouse or being dragged, or null. The editor reports it to the host. */
    const char* activeParamId = nullptr;

private:
    juce::TextEditor freqEditor;
    int editedEdge = -1;  // the edge the entry field edits, or -1

    /** What the bands showed at the last paint, to notice changes without audio. */
    struct Overlays
    {
        std::array<BandView, 2> bands;
        int fftSize = 0;
        float sampleRate = 0.0f;
        bool operator== (const Overlays&) const noexcept;
    };

    Overlays shownOverlays;
    Overlays readOverlays() const noexcept;

    float sampleRateOrDefault() const noexcept;
    int hitEdge (float x) const noexcept;
    bool isInsideBand (int band, float x) const noexcept;
    void handleClick (float x);
    void toggleSolo (std::atomic<bool>& flag) noexcept;
    void finishDrag();
    void openFreqEditor (int edgeIndex);
    void cancelFreqEdit();
    void configureFreqEditor();


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};
