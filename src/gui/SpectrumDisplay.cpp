#include "gui/SpectrumDisplay.h"

#include "gui/BandColours.h"
#include "gui/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kLog10Of20Hz = 1.30103f;
constexpr float kAxisWarp = 1.4f;
constexpr float kLevelSpan = 66.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kGlowStep = 0.073f;
constexpr int kFrameIntervalMs = 33;

constexpr float kEdgeReach = 11.0f;
constexpr float kLowestEdgeHz = 20.0f;
constexpr float kHighestEdgeHz = 15000.0f;

/** Edges in hit-test order; dragMode is the index plus one. Bands 1 and 2 own two edges each. */
constexpr std::array<const char*, 4> kEdgeIds { ParamIds::lowFreq, ParamIds::highFreq,
                                                ParamIds::lowFreq2, ParamIds::highFreq2 };

int bandOfEdge (int edgeIndex) noexcept { return edgeIndex < 2 ? 1 : 2; }
} // namespace

//==============================================================================
namespace SpectrumScale
{
float frequencyToX (float hz, float width) noexcept
{
    if (hz < 20.0f)
        return 0.0f;

    const float decades = (std::log10 (std::min (hz, 20000.0f)) - kLog10Of20Hz) / 3.0f;
    return width * std::pow (std::max (decades, 0.0f), kAxisWarp);
}

float xToFrequency (float x, float width) noexcept
{
    // A display without width has no axis; its left end stands for all of it.
    const float t = width > 0.0f ? juce::jlimit (0.0f, 1.0f, x / width) : 0.0f;
    return std::pow (10.0f, 3.0f * std::pow (t, 1.0f / kAxisWarp) + kLog10Of20Hz);
}

float levelToY (float level, float height) noexcept
{
    const float v = juce::jlimit (0.0f, 1.0f, (level + kLevelSpan) / kLevelSpan);
    return height * (1.0f - v);
}

float displayLevel (float magnitude, int fftSize, float binHz) noexcept
{
    const float m = magnitude / static_cast<float> (fftSize);
    // The ceiling lies far above the top edge; it only keeps an infinite magnitude (an Inf burst in
    // the input) from staying in the smoothed levels for good.
    const float db = m > 0.0f ? juce::jlimit (-100.0f, 100.0f, 20.0f * std::log10 (m)) : -100.0f;
    float level = db + 15.0f;

    // Music falls off towards the top; lifting 4.5 dB per octave above 200 Hz shows it flatter.
    // The lift fades in between -80 and -65 dB so that the noise floor is not tilted upwards.
    if (binHz > 200.0f)
    {
        const float weight = juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 15.0f);
        level += weight * 4.5f * std::log2 (binHz / 200.0f);
    }

    return level;
}

juce::String edgeCaptionText (const char* caption, float hz)
{
    const auto value = hz < 1000.0f ? juce::String (static_cast<int> (hz)) + " Hz"
                                    : juce::String (static_cast<double> (hz) / 1000.0, 1) + " kHz";
    return juce::String (caption) + " " + value;
}

float edgeCaptionLeft (float edgeX, float width) noexcept
{
    return edgeX + 6.0f < width - 72.0f ? edgeX + 6.0f : edgeX - 84.0f;
}

float typedFrequency (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const double factor = t.containsChar ('k') ? 1000.0 : 1.0;
    return static_cast<float> (t.retainCharacters ("0123456789.").getDoubleValue() * factor);
}
} // namespace SpectrumScale

//==============================================================================
SpectrumDisplay::SpectrumDisplay (NUVEL37AudioProcessor& p)
    : processor (p),
      smoothedDb (static_cast<size_t> (kMaxSpectrumBins), -80.0f),
      freqEditor (juce::String())
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    configureFreqEditor();
    addChildComponent (freqEditor);
    startTimer (kFrameIntervalMs);
}

SpectrumDisplay::~SpectrumDisplay()
{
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
    freqEditor.setInputRestrictions (7, "0123456789.kK");
    freqEditor.onReturnKey = [this] { commitFreqEdit(); };
    freqEditor.onEscapeKey = [this] { cancelFreqEdit(); };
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

float SpectrumDisplay::rawValue (const char* paramId) const noexcept
{
    if (auto* value = processor.apvts.getRawParameterValue (paramId))
        return value->load();

    return 0.0f;
}

float SpectrumDisplay::sampleRateOrDefault() const noexcept
{
    const double sampleRate = processor.getSampleRate();
    return sampleRate > 0.0 ? static_cast<float> (sampleRate) : 44100.0f;
}

SpectrumDisplay::Band SpectrumDisplay::readBand (int band) const noexcept
{
    const bool first = band == 1;
    const float a = rawValue (first ? ParamIds::lowFreq : ParamIds::lowFreq2);
    const float b = rawValue (first ? ParamIds::highFreq : ParamIds::highFreq2);

    return { std::min (a, b),
             std::max (a, b),
             isSwitchOn (rawValue (first ? ParamIds::band1On : ParamIds::band2On)),
             rawValue (first ? ParamIds::shiftSemitones : ParamIds::shiftSemitones2),
             (first ? processor.bandLevel1 : processor.bandLevel2).load (std::memory_order_relaxed),
             (first ? processor.soloBand1 : processor.soloBand2).load(),
             first ? kBand1Colour : kBand2Colour };
}

//==============================================================================
void SpectrumDisplay::timerCallback()
{
    // Without new analysis frames the picture, glow included, stands still and costs nothing.
    SpectrumSnapshot frame;
    if (processor.takeSpectrum (frame))
        showFrame (frame);
}

void SpectrumDisplay::showFrame (const SpectrumSnapshot& frame)
{
    const int fftSize = frame.fftSize;
    const float sampleRate = static_cast<float> (frame.sampleRate);

    for (int bin = 0; bin < frame.numBins(); ++bin)
    {
        const float binHz = static_cast<float> (bin) * sampleRate / static_cast<float> (fftSize);
        const float level = SpectrumScale::displayLevel (frame.magnitudes[static_cast<size_t> (bin)], fftSize, binHz);
        auto& smoothed = smoothedDb[static_cast<size_t> (bin)];
        smoothed = 0.8f * smoothed + 0.2f * level;
    }

    glowPhase += kGlowStep;
    if (glowPhase > kTwoPi)
        glowPhase -= kTwoPi;

    repaint();
}

void SpectrumDisplay::setGlowPhase (float radians) noexcept
{
    glowPhase = std::isfinite (radians) ? juce::jlimit (0.0f, kTwoPi, radians) : 0.0f;
}

void SpectrumDisplay::resized() {}

//==============================================================================
void SpectrumDisplay::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());

    drawBackground (g);

    juce::Path panelShape;
    panelShape.addRoundedRectangle (1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f),
                                    10.0f, 10.0f, true, true, true, true);
    g.reduceClipRegion (panelShape);

    drawLevelGrid (g);

    const Band band1 = readBand (1);
    const Band band2 = readBand (2);

    CurvePaths curve;
    if (buildCurve (curve))
    {
        drawCurve (g, curve);

        if (band1.on)
            drawBandHighlight (g, curve, band1.lo, band1.hi, band1.colour);
        if (band2.on)
            drawBandHighlight (g, curve, band2.lo, band2.hi, band2.colour);

        drawShiftEchoes (g, curve, band1.lo, band1.hi, band1.colour, band1.shift, band1.on);
        drawShiftEchoes (g, curve, band2.lo, band2.hi, band2.colour, band2.shift, band2.on);

        if (band1.solo || band2.solo)
        {
            drawSoloDimming (g, band1, band2);

            if (band1.solo)
                drawSoloLabel (g, band1.lo, band1.hi, band1.colour);
            if (band2.solo)
                drawSoloLabel (g, band2.lo, band2.hi, band2.colour);
        }
    }

    drawLowFrequencyFade (g);
    drawFrequencyGrid (g);

    drawBandStrip (g, band1);
    drawBandStrip (g, band2);

    const auto edgeColour = [] (const Band& b) { return b.on ? b.colour : Theme::faint; };
    const float level1 = band1.on ? band1.level : 0.0f;
    const float level2 = band2.on ? band2.level : 0.0f;
    drawEdgeMarker (g, band1.lo, edgeColour (band1), "L1", level1, true);
    drawEdgeMarker (g, band1.hi, edgeColour (band1), "H1", level1, true);
    drawEdgeMarker (g, band2.lo, edgeColour (band2), "L2", level2, false);
    drawEdgeMarker (g, band2.hi, edgeColour (band2), "H2", level2, false);

    drawVignette (g);
}

void SpectrumDisplay::drawBackground (juce::Graphics& g)
{
    const float scale = std::max (renderScale, 1.0f);
    const int imageWidth = juce::roundToInt (static_cast<float> (getWidth()) * scale);
    const int imageHeight = juce::roundToInt (static_cast<float> (getHeight()) * scale);
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());

    // Rendered at device resolution once per pixel size, so a zoomed editor keeps a sharp outline.
    if (backgroundCache.getWidth() != imageWidth || backgroundCache.getHeight() != imageHeight)
    {
        backgroundCache = {};

        if (imageWidth > 0 && imageHeight > 0)
        {
            backgroundCache = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
            juce::Graphics bg (backgroundCache);
            bg.addTransform (juce::AffineTransform::scale (scale));

            const juce::Rectangle<float> panel (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
            bg.setGradientFill (juce::ColourGradient (juce::Colour (0xff10142e), 0.0f, 0.0f,
                                                      juce::Colour (0xff080c1c), 0.0f, h, false));
            bg.fillRoundedRectangle (panel, 10.0f);
            bg.setColour (Theme::line);
            bg.drawRoundedRectangle (panel, 10.0f, 1.0f);
        }
    }

    if (backgroundCache.isValid())
        g.drawImage (backgroundCache, juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

void SpectrumDisplay::drawLevelGrid (juce::Graphics& g) const
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());

    if (w <= 0.0f)
        return;

    // Display levels -60, -48, -36, -24, -12 and 0 dB.
    g.setColour (Theme::ink.withAlpha ((juce::uint8) 0x0D));
    for (int k : { 10, 8, 6, 4, 2 })
        g.drawHorizontalLine (static_cast<int> (h * static_cast<float> (k) / 11.0f), 0.0f, w);
    g.drawHorizontalLine (0, 0.0f, w);
}

bool SpectrumDisplay::buildCurve (CurvePaths& curve) const
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const int fftSize = processor.fftSize.load (std::memory_order_relaxed);

    curve.fill.startNewSubPath (0.0f, h);

    if (fftSize < 2)
        return false;

    const float sampleRate = sampleRateOrDefault();
    const int lastBin = std::min (fftSize / 2, kMaxSpectrumBins - 1);
    bool anyVertex = false;

    // Bin 0 carries no frequency to place on a log axis.
    for (int bin = 1; bin <= lastBin; ++bin)
    {
        const float hz = static_cast<float> (bin) * sampleRate / static_cast<float> (fftSize);
        if (hz < 20.0f || hz > 20000.0f)
            continue;

        const float x = freqToX (hz);
        const float y = levelToY (smoothedDb[static_cast<size_t> (bin)]);

        if (! anyVertex)
        {
            curve.fill.lineTo (x, h);
            curve.fill.lineTo (x, y);
            curve.stroke.startNewSubPath (x, y);
            anyVertex = true;
        }
        else
        {
            curve.fill.lineTo (x, y);
            curve.stroke.lineTo (x, y);
        }
    }

    if (! anyVertex)
        return false;

    curve.fill.lineTo (w, h);
    curve.fill.closeSubPath();
    return true;
}

void SpectrumDisplay::drawCurve (juce::Graphics& g, const CurvePaths& curve) const
{
    const float h = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x77a8b4cc), 0.0f, 0.0f,
                                             juce::Colour (0x05a8b4cc), 0.0f, h, false));
    g.fillPath (curve.fill);

    g.setColour (juce::Colour (0x2eb4c2da));
    g.strokePath (curve.stroke, juce::PathStrokeType (4.0f));
    g.setColour (juce::Colour (0xd4cdd8e8));
    g.strokePath (curve.stroke, juce::PathStrokeType (1.6f));
}

void SpectrumDisplay::drawLowFrequencyFade (juce::Graphics& g) const
{
    const float h = static_cast<float> (getHeight());

    // In Hi-Res the lowest octave carries real bins, so less of the left edge is covered.
    const float hiResOffset = processor.fftSize.load (std::memory_order_relaxed) > 1024 ? freqToX (40.0f) : 0.0f;
    const float fadeEnd = 220.0f - hiResOffset;
    const juce::Colour cover (0xff0c1025);

    juce::ColourGradient fade (cover, 0.0f, 0.0f, cover.withAlpha ((juce::uint8) 0), fadeEnd, 0.0f, false);
    fade.addColour (juce::jlimit (0.0, 1.0, static_cast<double> (std::max (60.0f - hiResOffset, 4.0f) / fadeEnd)),
                    cover);
    g.setGradientFill (fade);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, fadeEnd, h));
}

void SpectrumDisplay::drawFrequencyGrid (juce::Graphics& g) const
{
    const int h = getHeight();

    g.setFont (Theme::mono (9.0f, false));

    for (int hz : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const int x = static_cast<int> (freqToX (static_cast<float> (hz)));

        g.setColour (Theme::ink.withAlpha ((juce::uint8) 0x0D));
        if (h > 0)
            g.drawVerticalLine (x, 0.0f, static_cast<float> (h));

        g.setColour (Theme::faint);
        const auto label = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        g.drawText (label, juce::Rectangle<int> (x + 3, h - 16, 28, 12), juce::Justification::left, false);
    }
}

void SpectrumDisplay::drawVignette (juce::Graphics& g) const
{
    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w / 2.0f, h / 2.0f,
                                             Theme::overlay.withAlpha ((juce::uint8) 0x4C), 0.0f, 0.0f, true));
    g.fillRect (getLocalBounds());
}

//==============================================================================
void SpectrumDisplay::drawBandHighlight (juce::Graphics& g, const CurvePaths& curve, float lo, float hi,
                                         juce::Colour c) const
{
    const float xLo = freqToX (lo);
    const float xHi = freqToX (hi);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (static_cast<int> (xLo), 0, static_cast<int> (std::ceil (xHi - xLo)), getHeight());

    g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x4C), 0.0f, 0.0f,
                                             c.withAlpha ((juce::uint8) 0x08), 0.0f, static_cast<float> (getHeight()),
                                             false));
    g.fillPath (curve.fill);

    g.setColour (c.withAlpha ((juce::uint8) 0x8C));
    g.strokePath (curve.stroke, juce::PathStrokeType (1.5f));
}

void SpectrumDisplay::drawShiftEchoes (juce::Graphics& g, const CurvePaths& curve, float lo, float hi,
                                       juce::Colour c, float shift, bool on) const
{
    if (! on || std::abs (shift) < 0.02f)
        return;

    struct Layer
    {
        float share;
        juce::uint8 fillAlpha, strokeAlpha;
    };

    // Three fading copies towards the shifted position: 60 px per semitone at the outermost.
    static constexpr std::array<Layer, 3> layers { { { 0.4f, 0x4C, 0x7A },
                                                     { 0.7f, 0x30, 0x4E },
                                                     { 1.0f, 0x1C, 0x2D } } };

    const float xLo = freqToX (lo);
    const float xHi = freqToX (hi);
    const float dx = juce::jlimit (-2.0f, 2.0f, shift) * 60.0f;
    const int width = static_cast<int> (std::ceil (xHi - xLo));
    const float h = static_cast<float> (getHeight());

    for (const auto& layer : layers)
    {
        const float offset = layer.share * dx;
        const auto move = juce::AffineTransform::translation (offset, 0.0f);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (static_cast<int> (std::floor (xLo + offset)), 0, width, getHeight());

        juce::Path fill (curve.fill);
        fill.applyTransform (move);
        g.setGradientFill (juce::ColourGradient (c.withAlpha (layer.fillAlpha), 0.0f, 0.0f,
                                                 c.withAlpha ((juce::uint8) 0x05), 0.0f, h, false));
        g.fillPath (fill);

        juce::Path stroke (curve.stroke);
        stroke.applyTransform (move);
        g.setColour (c.withAlpha (layer.strokeAlpha));
        g.strokePath (stroke, juce::PathStrokeType (1.2f));
    }
}

void SpectrumDisplay::drawSoloDimming (juce::Graphics& g, const Band& band1, const Band& band2) const
{
    juce::Graphics::ScopedSaveState saved (g);

    for (const auto* band : { &band1, &band2 })
    {
        if (! band->solo)
            continue;

        const float xLo = freqToX (band->lo);
        const float xHi = freqToX (band->hi);
        g.excludeClipRegion ({ static_cast<int> (xLo), 0, static_cast<int> (std::ceil (xHi - xLo)), getHeight() });
    }

    g.setColour (Theme::overlay.withAlpha ((juce::uint8) 0x8C));
    g.fillRect (getLocalBounds());
}

void SpectrumDisplay::drawSoloLabel (juce::Graphics& g, float lo, float hi, juce::Colour c) const
{
    const float xLo = freqToX (lo);
    const float bandWidth = freqToX (hi) - xLo;

    if (bandWidth < 46.0f)
        return;

    g.setColour (c.withAlpha ((juce::uint8) 0xD9));
    g.setFont (Theme::mono (11.0f, true).withExtraKerningFactor (0.12f));
    g.drawText ("SOLO",
                juce::Rectangle<int> (static_cast<int> (xLo), (getHeight() - 15) / 2, static_cast<int> (bandWidth), 15),
                juce::Justification::centred, false);
}

void SpectrumDisplay::drawBandStrip (juce::Graphics& g, const Band& band) const
{
    const float xLo = freqToX (band.lo);
    const float xHi = freqToX (band.hi);
    const auto colour = band.on ? band.colour : Theme::faint;

    g.setColour (colour.withAlpha (band.on ? (juce::uint8) 0x17 : (juce::uint8) 0x0F));
    g.fillRect (juce::Rectangle<float> (xLo, 0.0f, xHi - xLo, static_cast<float> (getHeight())));
}

void SpectrumDisplay::drawEdgeMarker (juce::Graphics& g, float hz, juce::Colour c, const char* caption,
                                      float level, bool atBottom) const
{
    struct GlowPass
    {
        float thickness, alpha;
    };

    // Widest and faintest first, so the bright core lies on top of its own halo.
    static constexpr std::array<GlowPass, 6> passes { { { 32.0f, 0.03f }, { 22.0f, 0.07f }, { 14.0f, 0.14f },
                                                        { 8.0f, 0.28f }, { 4.0f, 0.55f }, { 1.5f, 0.95f } } };

    const float w = static_cast<float> (getWidth());
    const float h = static_cast<float> (getHeight());
    const float x = freqToX (hz);

    // Breathes between 0.6 and 1.0 on its own; band activity brightens and widens it.
    const float intensity = juce::jlimit (0.6f, 2.4f, 0.6f + 0.4f * (0.5f + 0.5f * std::sin (glowPhase)) + 3.0f * level);
    const float spread = std::sqrt (intensity);

    for (const auto& pass : passes)
    {
        g.setColour (c.withAlpha (juce::jlimit (0.0f, 1.0f, pass.alpha * intensity)));
        g.drawLine (juce::Line<float> (x, 0.0f, x, h), pass.thickness * spread);
    }

    g.setColour (juce::Colours::white);
    g.setFont (Theme::mono (11.0f, true));
    const float left = std::trunc (SpectrumScale::edgeCaptionLeft (x, w));
    const float top = atBottom ? h - 22.0f : 6.0f;
    g.drawText (SpectrumScale::edgeCaptionText (caption, hz), juce::Rectangle<float> (left, top, 84.0f, 16.0f),
                juce::Justification::left, false);
}

//==============================================================================
int SpectrumDisplay::hitEdge (float x) const noexcept
{
    // First in the fixed order wins, so touching edges always resolve the same way.
    for (size_t i = 0; i < kEdgeIds.size(); ++i)
        if (std::abs (x - freqToX (rawValue (kEdgeIds[i]))) <= kEdgeReach)
            return static_cast<int> (i);

    return -1;
}

bool SpectrumDisplay::isInsideBand (int band, float x) const noexcept
{
    const Band b = readBand (band);
    return freqToX (b.lo) <= x && x <= freqToX (b.hi);
}

void SpectrumDisplay::mouseMove (const juce::MouseEvent& e)
{
    const float x = static_cast<float> (e.x);
    const int edge = hitEdge (x);

    if (edge >= 0)
    {
        activeParamId = kEdgeIds[static_cast<size_t> (edge)];
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    activeParamId = nullptr;
    setMouseCursor (isInsideBand (1, x) || isInsideBand (2, x) ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void SpectrumDisplay::mouseDown (const juce::MouseEvent& e)
{
    const int edge = hitEdge (static_cast<float> (e.x));
    if (edge < 0)
        return;

    // A press can only follow a release, but never let a second gesture open over an unclosed one.
    finishDrag();

    dragMode = edge + 1;
    activeParamId = kEdgeIds[static_cast<size_t> (edge)];

    if (auto* param = processor.apvts.getParameter (activeParamId))
        param->beginChangeGesture();
}

void SpectrumDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode < 1 || dragMode > 4)
        return;

    const float hz = juce::jlimit (kLowestEdgeHz, kHighestEdgeHz, xToFreq (static_cast<float> (e.x)));

    if (auto* param = processor.apvts.getParameter (kEdgeIds[static_cast<size_t> (dragMode - 1)]))
        param->setValueNotifyingHost (param->convertTo0to1 (hz));

    repaint();
}

void SpectrumDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (dragMode != 0)
    {
        finishDrag();
        return;
    }

    if (e.mouseWasDraggedSinceMouseDown())
        return;

    handleClick (static_cast<float> (e.x));
    repaint();
}

void SpectrumDisplay::finishDrag()
{
    if (dragMode < 1 || dragMode > 4)
        return;

    if (auto* param = processor.apvts.getParameter (kEdgeIds[static_cast<size_t> (dragMode - 1)]))
        param->endChangeGesture();

    dragMode = 0;
}

void SpectrumDisplay::handleClick (float x)
{
    const bool inBand1 = isInsideBand (1, x);
    const bool inBand2 = isInsideBand (2, x);

    if (inBand1 && inBand2)
    {
        const auto distanceToCentre = [this, x] (int band)
        {
            const Band b = readBand (band);
            return std::abs (x - (freqToX (b.lo) + freqToX (b.hi)) / 2.0f);
        };

        toggleSolo (distanceToCentre (1) <= distanceToCentre (2) ? processor.soloBand1 : processor.soloBand2);
    }
    else if (inBand1)
    {
        toggleSolo (processor.soloBand1);
    }
    else if (inBand2)
    {
        toggleSolo (processor.soloBand2);
    }
    else
    {
        processor.soloBand1.exchange (false);
        processor.soloBand2.exchange (false);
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
void SpectrumDisplay::openFreqEditor (int edgeIndex)
{
    editingParamId = kEdgeIds[static_cast<size_t> (edgeIndex)];

    const float hz = rawValue (editingParamId);
    const float x = freqToX (hz);
    const float w = static_cast<float> (getWidth());

    // Beside the edge line, in the same row as the edge's caption; left of the line near the border.
    const int left = x + 6.0f < w - 70.0f ? static_cast<int> (x) + 6 : static_cast<int> (x) - 72;
    const int top = bandOfEdge (edgeIndex) == 2 ? 4 : getHeight() - 22;
    freqEditor.setBounds (left, top, 66, 17);

    freqEditor.setText (juce::String (static_cast<int> (hz)), false);
    freqEditor.setVisible (true);
    freqEditor.grabKeyboardFocus();
    freqEditor.selectAll();
}

void SpectrumDisplay::commitFreqEdit()
{
    // Hiding the field takes its focus away, and that focus loss arrives here too: ignore it.
    if (! freqEditor.isVisible())
        return;

    if (editingParamId != nullptr)
    {
        const float hz = SpectrumScale::typedFrequency (freqEditor.getText());
        auto* param = processor.apvts.getParameter (editingParamId);

        if (hz > 0.0f && param != nullptr)
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 (juce::jlimit (kLowestEdgeHz, kHighestEdgeHz, hz)));
            param->endChangeGesture();
        }
    }

    freqEditor.setVisible (false);
    editingParamId = nullptr;
}

void SpectrumDisplay::cancelFreqEdit()
{
    if (! freqEditor.isVisible())
        return;

    freqEditor.setVisible (false);
    editingParamId = nullptr;
}
