// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"
#include "gui/analyser/AnalyserCompositor.h"
#include "gui/analyser/AnalyserPainting.h"
#include "gui/analyser/AnalyserScene.h"
#include "gui/controls/BandControls.h"
#include "gui/controls/BandEditor.h"
#include "gui/analyser/FeedSmoother.h"
#include "gui/analyser/SpectrumScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The analyser panel: a smoothed, tilted spectrum of the input with both formant
    bands drawn over it. Band edges are dragged or typed here, and clicking a band auditions it.

    The component ties the parts together: its timer takes frames from the feed into the
    FeedSmoother and repaints when a frame or what the bands show has changed; paint describes the
    moment as an AnalyserScene for the AnalyserCompositor (or, on renderers it does not serve, the
    plain AnalyserPainting sequence); the mouse goes to BandEditor, which changes the parameters
    through the BandControls table; the entry field for typed frequencies is its child.
*/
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

    /** What the analyser shows now, as the painters take it. */
    AnalyserScene makeScene() const noexcept;

    /** Paints what lies behind the display (the editor's background, in the display's units).
        With it the display paints its whole area itself and is opaque. */
    void setBackdrop (AnalyserCompositor::Backdrop painter);

    /** While the window's size is being dragged, the panel is drawn as a close likeness instead of
        being rendered exactly for every size on the way; clearing it repaints the exact picture. */
    void setDrafting (bool shouldDraft);

    /** Tells the display that the backdrop's picture has changed; give a new number each time. */
    void setBackdropRevision (int revision) noexcept { backdropRevision = revision; }

    // Read-only views of the display's state, for the editor's tools and the tests.
    float smoothedLevel (int bin) const noexcept;
    float currentGlowPhase() const noexcept { return smoother.glowPhase(); }
    const juce::Image& cachedBackground() const noexcept { return panelBackground.image(); }
    bool isDrafting() const noexcept { return panelBackground.isDrafting(); }

    /** The dragged edge, numbered as hosts and tests see it: 1 lowFreq, 2 highFreq, 3 lowFreq2, 4 highFreq2; 0 none. */
    int currentDragMode() const noexcept { return editing.draggedEdge() + 1; }
    const char* currentEditingParamId() const noexcept;
    juce::TextEditor& frequencyEditor() noexcept { return freqEditor; }

    /** Pixel density of the cached panel; the editor writes its zoom factor here. */
    float renderScale = 1.0f;

    /** Edge parameter under the mouse or being dragged, or null. The editor reports it to the host. */
    const char* activeParamId = nullptr;

private:
    /** What the bands show, to notice a change without audio. */
    struct Overlays
    {
        std::array<BandView, 2> bands;
        int fftSize = 0;
        float sampleRate = 0.0f;
        bool operator== (const Overlays&) const noexcept;
    };

    NUVEL37AudioProcessor& processor;
    BandControls controls;
    BandEditor editing;
    FeedSmoother smoother;
    PanelBackground panelBackground;
    AnalyserCompositor compositor;
    AnalyserCompositor::Backdrop backdrop;
    int backdropRevision = 0;
    Overlays shownOverlays;
    juce::TextEditor freqEditor;
    int editedEdge = -1; // the edge the entry field edits, or -1

    float width() const noexcept { return static_cast<float> (getWidth()); }
    float sampleRateOrDefault() const noexcept;
    Overlays readOverlays() const noexcept;
    void configureFreqEditor();
    void openFreqEditor (int edge);
    void closeFreqEditor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumDisplay)
};
