// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/SpectrumDisplay.h"

#include "gui/theme/Theme.h"

namespace
{
// Polled about 30 times a second.
constexpr int kFrameIntervalMs = 33;
} // namespace

//==============================================================================
SpectrumDisplay::SpectrumDisplay (NUVEL37AudioProcessor& p)
    : processor (p),
      controls (p),
      editing (controls),
      freqEditor (juce::String())
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // Seeded before the timer starts, so the first tick compares against real values and does not
    // repaint just because nothing has been shown yet.
    shownOverlays = readOverlays();
    configureFreqEditor();
    // Added hidden; it appears only when a double-click on an edge opens it.
    addChildComponent (freqEditor);
    startTimer (kFrameIntervalMs);
}

SpectrumDisplay::~SpectrumDisplay()
{
    // The timer is stopped first, so no frame is taken while the component is being torn down.
    stopTimer();
    // Closing the window in the middle of a drag must not leave the host waiting for the gesture's end.
    editing.endDrag();
}

void SpectrumDisplay::configureFreqEditor()
{
    freqEditor.setFont (Theme::mono (9.0f, true));
    freqEditor.setJustification (juce::Justification::centredLeft);
    freqEditor.setColour (juce::TextEditor::backgroundColourId, Theme::well);
    freqEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    freqEditor.setColour (juce::TextEditor::outlineColourId, Theme::line);
    freqEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent.withAlpha ((juce::uint8) 0x80));
    freqEditor.setColour (juce::TextEditor::highlightColourId, Theme::accent.withAlpha ((juce::uint8) 0x59));
    // At most 7 characters, limited to digits, a decimal point and k or K.
    freqEditor.setInputRestrictions (7, "0123456789.kK");
    freqEditor.onReturnKey = [this] { commitFreqEdit(); };
    freqEditor.onEscapeKey = [this] { closeFreqEditor(); };
    // Leaving the field commits it the same way Return does; commitFreqEdit ignores the focus loss
    // that hiding the field causes.
    freqEditor.onFocusLost = [this] { commitFreqEdit(); };
}

//==============================================================================
float SpectrumDisplay::freqToX (float hz) const noexcept
{
    return SpectrumScale::frequencyToX (hz, width());
}

float SpectrumDisplay::xToFreq (float x) const noexcept
{
    return SpectrumScale::xToFrequency (x, width());
}

float SpectrumDisplay::levelToY (float level) const noexcept
{
    return SpectrumScale::levelToY (level, static_cast<float> (getHeight()));
}

float SpectrumDisplay::smoothedLevel (int bin) const noexcept
{
    // The bin range is only checked in debug builds.
    jassert (bin >= 0 && bin < kMaxSpectrumBins);
    return smoother.level (bin);
}

float SpectrumDisplay::sampleRateOrDefault() const noexcept
{
    const double sampleRate = processor.getSampleRate();
    // A rate of zero or below, as reported before playback is prepared, falls back to 44100 Hz, so
    // the scale never divides by a zero rate.
    return sampleRate > 0.0 ? static_cast<float> (sampleRate) : 44100.0f;
}

//==============================================================================
void SpectrumDisplay::timerCallback()
{
    // Without new analysis frames the curve and the glow stand still; the bands are redrawn as
    // soon as anything they show changes, by the user, the host or a restored state, whether audio
    // is running or not.
    SpectrumSnapshot frame;
    // A new frame always repaints. Otherwise a repaint happens only when the band settings, FFT
    // size or sample rate differ from what the last paint used.
    if (processor.takeSpectrum (frame))
        showFrame (frame);
    else if (! (readOverlays() == shownOverlays))
        repaint();
}

void SpectrumDisplay::showFrame (const SpectrumSnapshot& frame)
{
    smoother.take (frame);
    repaint();
}

void SpectrumDisplay::setGlowPhase (float radians) noexcept
{
    smoother.setGlowPhase (radians);
}

SpectrumDisplay::Overlays SpectrumDisplay::readOverlays() const noexcept
{
    return { { controls.band (0), controls.band (1) }, processor.fftSize.load (std::memory_order_relaxed), sampleRateOrDefault() };
}

bool SpectrumDisplay::Overlays::operator== (const Overlays& other) const noexcept
{
    const auto same = [] (const BandView& a, const BandView& b)
    {
        // Floats are compared exactly, so any change, however small, counts and triggers a
        // repaint.
        return a.lo == b.lo && a.hi == b.hi && a.on == b.on && a.shift == b.shift && a.level == b.level && a.solo == b.solo;
    };
    return same (bands[0], other.bands[0]) && same (bands[1], other.bands[1]) && fftSize == other.fftSize
        && sampleRate == other.sampleRate;
}

void SpectrumDisplay::resized() {}

//==============================================================================
AnalyserScene SpectrumDisplay::makeScene() const noexcept
{
    const auto overlays = readOverlays();

    AnalyserScene scene;
    scene.width = getWidth();
    scene.height = getHeight();
    scene.fftSize = overlays.fftSize;
    scene.sampleRate = overlays.sampleRate;
    scene.glowPhase = smoother.glowPhase();
    scene.levels = smoother.allLevels();
    // The overlays are read once here and copied in, so the bands, FFT size and sample rate all
    // come from the same read.
    scene.bands = overlays.bands;
    return scene;
}

void SpectrumDisplay::setBackdrop (AnalyserCompositor::Backdrop painter)
{
    backdrop = std::move (painter);
    // The revision goes to the compositor together with the painter, so it differs whenever a new
    // painter is set, including when it is cleared.
    ++backdropRevision;
    // The component reports itself opaque only while a backdrop paints behind the display.
    setOpaque (backdrop != nullptr);
    repaint();
}

void SpectrumDisplay::setDrafting (bool shouldDraft)
{
    // Repeated calls with the same state neither change anything nor repaint.
    if (panelBackground.isDrafting() == shouldDraft)
        return;

    panelBackground.setDrafting (shouldDraft);
    // Only leaving drafting needs a repaint, to replace the likeness with the exact picture.
    if (! shouldDraft)
        repaint();
}

void SpectrumDisplay::paint (juce::Graphics& g)
{
    const auto scene = makeScene();
    // Recorded from the scene actually painted, so the timer compares against what is on screen.
    shownOverlays = { scene.bands, scene.fftSize, scene.sampleRate };

    // A false result means the compositor could not draw this frame, and the steps below paint it
    // instead.
    if (compositor.paint (g, scene, panelBackground, renderScale, backdrop, backdropRevision))
        return;

    // Another renderer, or a rotated transform: the plain sequence.
    if (backdrop != nullptr)
    {
        // The saved state keeps the backdrop's clip and transform changes away from the painting
        // that follows.
        juce::Graphics::ScopedSaveState saved (g);
        backdrop (g);
    }

    AnalyserPainting::paintAll (g, scene, panelBackground, renderScale);
}

//==============================================================================
void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    const float x = static_cast<float> (e.x);
    // A negative result means no edge lies under the pointer.
    const int edge = editing.edgeAt (x, width());

    if (edge >= 0)
    {
        // Hovering over an edge exposes its parameter id before any press.
        activeParamId = controls.edge (edge).value.id();
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    activeParamId = nullptr;
    setMouseCursor (editing.isInsideABand (x, width()) ? juce::MouseCursor::PointingHandCursor
                                                       : juce::MouseCursor::NormalCursor);
}

void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The press may return an edge to drag, which is then exposed as the active parameter.
    const int edge = editing.press (static_cast<float> (e.x), width());
    if (edge >= 0)
        activeParamId = controls.edge (edge).value.id();
}

void SpectrumDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Repaints only when the drag changed something.
    if (editing.dragTo (static_cast<float> (e.x), width()))
        repaint();
}

void SpectrumDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (editing.release (static_cast<float> (e.x), width(), e.mouseWasDraggedSinceMouseDown()))
        repaint();
}

void SpectrumDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int edge = editing.edgeAt (static_cast<float> (e.x), width());
    if (edge >= 0)
        openFreqEditor (edge);
}

//==============================================================================
const char* SpectrumDisplay::currentEditingParamId() const noexcept
{
    return editedEdge >= 0 ? controls.edge (editedEdge).value.id() : nullptr;
}

void SpectrumDisplay::openFreqEditor (int edge)
{
    // An entry already open is not committed: the field moves to the new edge with the new text.
    editedEdge = edge;

    const float hz = controls.edge (edge).value.get();
    const float x = freqToX (hz);

    // Beside the edge line, in the same row as the edge's caption; left of the line near the border.
    const int left = x + 6.0f < width() - 70.0f ? static_cast<int> (x) + 6 : static_cast<int> (x) - 72;
    // Band 1's edges get the field in the top row at y 4; the others get it 22 pixels above the
    // bottom, which leaves 5 pixels below the 17-pixel field.
    const int top = controls.edge (edge).band == 1 ? 4 : getHeight() - 22;
    freqEditor.setBounds (left, top, 66, 17);

    // Whole hertz, truncated toward zero: 1234.7 Hz shows as "1234".
    freqEditor.setText (juce::String (static_cast<int> (hz)), false);
    freqEditor.setVisible (true);
    freqEditor.grabKeyboardFocus();
    // Selecting everything lets typing replace the old value at once.
    freqEditor.selectAll();
}

void SpectrumDisplay::commitFreqEdit()
{
    // Hiding the field takes its focus away, and that focus loss arrives here too: ignore it.
    if (! freqEditor.isVisible())
        return;

    // The text goes to editing.applyTypedFrequency for the edge being edited.
    if (editedEdge >= 0)
        editing.applyTypedFrequency (editedEdge, freqEditor.getText());

    closeFreqEditor();
}

void SpectrumDisplay::closeFreqEditor()
{
    if (! freqEditor.isVisible())
        return;

    freqEditor.setVisible (false);
    // Resetting to -1 makes currentEditingParamId return null again.
    editedEdge = -1;
}
