/*
 * Shows the analyser panel and handles editing on it. A 33 ms timer polls the processor: each new
 * spectrum frame is smoothed into smoothedDb, the glow phase moves on and a repaint follows;
 * without frames a repaint happens only when the band settings differ from those recorded at the
 * last paint. Painting builds an AnalyserScene and lets the compositor write pixels directly,
 * falling back to the backdrop and AnalyserPainting when it declines. Dragging an edge wraps its
 * parameter changes in a host gesture that opens in mouseDown and closes in finishDrag. A click
 * toggles a band's solo, and a double click on an edge opens a text field whose typed frequency is
 * committed on Return or on focus loss.
 */
#include "gui/SpectrumDisplay.h"

#include "gui/SpectrumScale.h"

#include "gui/BandColours.h"
#include "gui/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;
// 2 pi / 0.073 is about 86 frames per full glow cycle.
constexpr float kGlowStep = 0.073f;
// About 30 polls a second.
constexpr int kFrameIntervalMs = 33;

constexpr float kEdgeReach = 11.0f;
// Dragged and typed edge frequencies are both clamped to 20 ... 15000 Hz.
constexpr float kLowestEdgeHz = 20.0f;
constexpr float kHighestEdgeHz = 15000.0f;
} // namespace


//==============================================================================
SpectrumDisplay::SpectrumDisplay (NUVEL37AudioProcessor& p)
    : processor (p),
      controls (p),
      smoothedDb (static_cast<size_t> (kMaxSpectrumBins), -80.0f),
      freqEditor (juce::String())
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // Starting from the current state, so an idle first tick does not repaint.
    shownOverlays = readOverlays();
    configureFreqEditor();
    // Added hidden; only openFreqEditor shows it.
    addChildComponent (freqEditor);
    startTimer (kFrameIntervalMs);
}

SpectrumDisplay::~SpectrumDisplay()
{
    // Stopped first, so no poll runs while the display is being torn down.
    stopTimer();
    // Closing the window in the middle of a drag must not leave the host waiting for the gesture's end.
    finishDrag();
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
    // Up to 7 characters of digits, a point and k, so entries such as "2.5k" can be typed.
    freqEditor.setInputRestrictions (7, "0123456789.kK");
    freqEditor.onReturnKey = [this] { commitFreqEdit(); };
    freqEditor.onEscapeKey = [this] { cancelFreqEdit(); };
    // Losing focus commits as well, so clicking elsewhere keeps the typed value.
    freqEditor.onFocusLost = [this] { commitFreqEdit(); };
}

//==============================================================================
float SpectrumDisplay::freqToX (float hz) const noexcept
{
    return SpectrumScale::frequencyToX (hz, static_cast<float> (getWidth()));
}

float SpectrumDisplay::xToFreq (float x) const noexcept
{
    return SpectrumScale::xToFrequency (x, static_cast<float> (getWidth()));
}

float SpectrumDisplay::levelToY (float level) const noexcept
{
    return SpectrumScale::levelToY (level, static_cast<float> (getHeight()));
}

float SpectrumDisplay::smoothedLevel (int bin) const noexcept
{
    jassert (bin >= 0 && bin < kMaxSpectrumBins);
    return smoothedDb[static_cast<size_t> (bin)];
}

float SpectrumDisplay::sampleRateOrDefault() const noexcept
{
    const double sampleRate = processor.getSampleRate();
    // A processor with no positive rate yet falls back to 44100 Hz, so bin frequencies stay
    // finite.
    return sampleRate > 0.0 ? static_cast<float> (sampleRate) : 44100.0f;
}

//==============================================================================
void SpectrumDisplay::timerCallback()
{
    // Without new analysis frames the curve and the glow stand still; the bands are redrawn as
    // soon as anything they show changes, by the user, the host or a restored state, whether audio
    // is running or not.
    SpectrumSnapshot frame;
    // takeSpectrum reports whether a new frame was available and fills frame when one was.
    if (processor.takeSpectrum (frame))
        showFrame (frame);
    else if (! (readOverlays() == shownOverlays))
        repaint();
}

SpectrumDisplay::Overlays SpectrumDisplay::readOverlays() const noexcept
{
    const auto scene = makeScene();
    return { scene.bands, scene.fftSize, scene.sampleRate };
}

bool SpectrumDisplay::Overlays::operator== (const Overlays& other) const noexcept
{
    const auto same = [] (const BandView& a, const BandView& b)
    {
        // Only these six fields count; a change in any other BandView field alone does not trigger
        // a repaint without audio.
        return a.lo == b.lo && a.hi == b.hi && a.on == b.on && a.shift == b.shift && a.level == b.level && a.solo == b.solo;
    };
    return same (bands[0], other.bands[0]) && same (bands[1], other.bands[1]) && fftSize == other.fftSize
        && sampleRate == other.sampleRate;
}

void SpectrumDisplay::showFrame (const SpectrumSnapshot& frame)
{
    const int fftSize = frame.fftSize;
    const float sampleRate = static_cast<float> (frame.sampleRate);

    for (int bin = 0; bin < frame.numBins(); ++bin)
    {
        // Example: bin 10 at 48000 Hz with fftSize 2048 is 10 * 48000 / 2048 = 234.375 Hz.
        const float binHz = static_cast<float> (bin) * sampleRate / static_cast<float> (fftSize);
        const float level = SpectrumScale::displayLevel (frame.magnitudes[static_cast<size_t> (bin)], fftSize, binHz);
        auto& smoothed = smoothedDb[static_cast<size_t> (bin)];
        // Each frame moves 20% toward the new level: -80 with a level of -40 becomes -72. Bins
        // past frame.numBins() keep their last values.
        smoothed = 0.8f * smoothed + 0.2f * level;
    }

    glowPhase += kGlowStep;
    // A single subtraction is enough because one step is far below 2 pi.
    if (glowPhase > kTwoPi)
        glowPhase -= kTwoPi;

    repaint();
}

void SpectrumDisplay::setGlowPhase (float radians) noexcept
{
    // A non-finite phase becomes 0, and anything else is clamped into 0 ... 2 pi.
    glowPhase = std::isfinite (radians) ? juce::jlimit (0.0f, kTwoPi, radians) : 0.0f;
}

void SpectrumDisplay::resized() {}

//==============================================================================
AnalyserScene SpectrumDisplay::makeScene() const noexcept
{
    AnalyserScene scene;
    scene.width = getWidth();
    scene.height = getHeight();
    scene.fftSize = processor.fftSize.load (std::memory_order_relaxed);
    scene.sampleRate = sampleRateOrDefault();
    scene.glowPhase = glowPhase;
    // The scene borrows the vector's storage, so it must not outlive the display.
    scene.levels = smoothedDb.data();
    scene.bands = { controls.band (0), controls.band (1) };
    return scene;
}

void SpectrumDisplay::setBackdrop (AnalyserCompositor::Backdrop painter)
{
    backdrop = std::move (painter);
    // The compositor's geometry key includes the revision, so a new backdrop rebuilds its cached
    // layers.
    ++backdropRevision;
    // Opaque only with a backdrop, since only then does the display cover its whole area.
    setOpaque (backdrop != nullptr);
    repaint();
}

void SpectrumDisplay::paint (juce::Graphics& g)
{
    const auto scene = makeScene();
    // Recorded here so timerCallback compares against what was actually painted.
    shownOverlays = { scene.bands, scene.fftSize, scene.sampleRate };

    // false means the compositor cannot reach the target's pixels, for example with another
    // renderer.
    if (compositor.paint (g, scene, panelBackground, renderScale, backdrop, backdropRevision))
        return;

    // Another renderer, or a rotated transform: the plain sequence.
    if (backdrop != nullptr)
    {
        // The saved state keeps the backdrop's transform and clip changes away from the painters
        // that follow.
        juce::Graphics::ScopedSaveState saved (g);
        backdrop (g);
    }

    AnalyserPainting::paintAll (g, scene, panelBackground, renderScale);
}

//==============================================================================
int SpectrumDisplay::hitEdge (float x) const noexcept
{
    return controls.edgeAt (x, static_cast<float> (getWidth()), kEdgeReach);
}

bool SpectrumDisplay::isInsideBand (int band, float x) const noexcept
{
    return controls.isInside (band, x, static_cast<float> (getWidth()));
}

void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    const float x = static_cast<float> (e.x);
    const int edge = hitEdge (x);

    if (edge >= 0)
    {
        // Set while hovering an edge, so the editor can report that parameter to the host.
        activeParamId = controls.edge (edge).value.id();
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    activeParamId = nullptr;
    setMouseCursor (isInsideBand (0, x) || isInsideBand (1, x) ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int edge = hitEdge (static_cast<float> (e.x));
    // Presses away from an edge start no gesture; clicks are handled in mouseUp.
    if (edge < 0)
        return;

    // A press can only follow a release, but never let a second gesture open over an unclosed one.
    finishDrag();

    draggedEdge = edge;
    activeParamId = controls.edge (edge).value.id();
    // Paired with the endChangeGesture in finishDrag, which runs on release or in the destructor.
    controls.edge (edge).value.parameter().beginChangeGesture();
}

void SpectrumDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedEdge < 0)
        return;

    // Dragging past the panel's ends yields frequencies outside the range, which are pinned to 20
    // or 15000 Hz.
    const float hz = juce::jlimit (kLowestEdgeHz, kHighestEdgeHz, xToFreq (static_cast<float> (e.x)));
    auto& parameter = controls.edge (draggedEdge).value.parameter();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (hz));
    repaint();
}

void SpectrumDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (draggedEdge >= 0)
    {
        finishDrag();
        return;
    }

    // A drag that started away from an edge is not treated as a click.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    handleClick (static_cast<float> (e.x));
    repaint();
}

void SpectrumDisplay::finishDrag()
{
    if (draggedEdge < 0)
        return;

    controls.edge (draggedEdge).value.parameter().endChangeGesture();
    draggedEdge = -1;
}

void SpectrumDisplay::handleClick (float x)
{
    const bool inBand1 = isInsideBand (0, x);
    const bool inBand2 = isInsideBand (1, x);

    // Where the bands overlap, the band whose centre in pixels is nearer to the click wins, and a
    // tie goes to the first band.
    if (inBand1 && inBand2)
    {
        const auto distanceToCentre = [this, x] (int band)
        {
            const auto b = controls.band (band);
            return std::abs (x - (freqToX (b.lo) + freqToX (b.hi)) / 2.0f);
        };

        toggleSolo (controls.solo (distanceToCentre (0) <= distanceToCentre (1) ? 0 : 1));
    }
    else if (inBand1 || inBand2)
    {
        toggleSolo (controls.solo (inBand1 ? 0 : 1));
    }
    else
    {
        // A click outside both bands clears both solos.
        controls.solo (0).exchange (false);
        controls.solo (1).exchange (false);
    }
}

void SpectrumDisplay::toggleSolo (std::atomic<bool>& flag) noexcept
{
    // Only the message thread writes the flags, so reading first cannot lose an update.
    flag.exchange (! flag.load());
}

void SpectrumDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int edge = hitEdge (static_cast<float> (e.x));
    if (edge >= 0)
        openFreqEditor (edge);
}

//==============================================================================
const char* SpectrumDisplay::currentEditingParamId() const noexcept
{
    return editedEdge >= 0 ? controls.edge (editedEdge).value.id() : nullptr;
}

void SpectrumDisplay::openFreqEditor (int edgeIndex)
{
    editedEdge = edgeIndex;

    const float hz = controls.edge (edgeIndex).value.get();
    const float x = freqToX (hz);
    const float w = static_cast<float> (getWidth());

    // Beside the edge line, in the same row as the edge's caption; left of the line near the border.
    const int left = x + 6.0f < w - 70.0f ? static_cast<int> (x) + 6 : static_cast<int> (x) - 72;
    // The second band's edges get the field at the top, and the first band's edges get it 22 px
    // above the bottom.
    const int top = controls.edge (edgeIndex).band == 1 ? 4 : getHeight() - 22;
    freqEditor.setBounds (left, top, 66, 17);

    // Whole hertz, truncated: 1234.7 Hz shows "1234".
    freqEditor.setText (juce::String (static_cast<int> (hz)), false);
    freqEditor.setVisible (true);
    freqEditor.grabKeyboardFocus();
    // Everything is selected, so typing replaces the old value.
    freqEditor.selectAll();
}

void SpectrumDisplay::commitFreqEdit()
{
    // Hiding the field takes its focus away, and that focus loss arrives here too: ignore it.
    if (! freqEditor.isVisible())
        return;

    if (editedEdge >= 0)
    {
        const float hz = SpectrumScale::typedFrequency (freqEditor.getText());

        // A result that is not positive counts as unreadable text: the field closes and the
        // parameter is left unchanged.
        if (hz > 0.0f)
        {
            auto& parameter = controls.edge (editedEdge).value.parameter();
            // One gesture around the single change, so the host records it as one edit.
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (juce::jlimit (kLowestEdgeHz, kHighestEdgeHz, hz)));
            parameter.endChangeGesture();
        }
    }

    // Hiding triggers onFocusLost, which calls back in here and returns at the visibility check.
    freqEditor.setVisible (false);
    editedEdge = -1;
}

void SpectrumDisplay::cancelFreqEdit()
{
    if (! freqEditor.isVisible())
        return;

    freqEditor.setVisible (false);
    editedEdge = -1;
}
