// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/AnalyserPainting.h"

#include "gui/analyser/SpectrumScale.h"
#include "gui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace
{
// Strokes with PathStrokeType's default joints, which are mitred; strokeReach in the header relies
// on that when it bounds how far a stroke can colour pixels.
void strokeCurve (juce::Graphics& g, const juce::Path& path, const AnalyserLook::Stroke& stroke)
{
    g.setColour (stroke.colour);
    g.strokePath (path, juce::PathStrokeType (stroke.thickness));
}
} // namespace

namespace AnalyserPainting
{
// Places every bin from 1 up to lastBin whose frequency lies between 20 Hz and 20 kHz: x from the
// frequency axis, y from its smoothed level. The result is empty when there is no spectrum or
// fftSize is below 2, and paintAll then draws no curve.
std::vector<juce::Point<float>> curveVertices (const AnalyserScene& scene)
{
    std::vector<juce::Point<float>> vertices;
    const int fftSize = scene.fftSize;

    if (fftSize < 2 || scene.levels == nullptr)
        return vertices;

    // Includes the bin at half the FFT size, but never reads past bin 1024. Example: fftSize 4096
    // at 48000 Hz would give 2048 bins, but the loop stops at bin 1024, which is 12000 Hz, so the
    // curve ends there.
    const int lastBin = std::min (fftSize / 2, 1024);
    vertices.reserve (static_cast<size_t> (lastBin));

    // Bin 0 carries no frequency to place on a log axis.
    for (int bin = 1; bin <= lastBin; ++bin)
    {
        // Example: at 44100 Hz, bin 1 lies at about 43 Hz with fftSize 1024. With fftSize 4096 it
        // lies at about 10.8 Hz, below 20 Hz, so it is skipped.
        const float hz = static_cast<float> (bin) * scene.sampleRate / static_cast<float> (fftSize);
        if (hz < 20.0f || hz > 20000.0f)
            continue;

        // levels must hold at least lastBin + 1 entries, since it is indexed directly by bin.
        vertices.push_back ({ scene.freqToX (hz), SpectrumScale::levelToY (scene.levels[bin], scene.h()) });
    }

    return vertices;
}

// The fill starts at the bottom-left corner, drops straight down under the first vertex, runs
// through every vertex and closes at the bottom-right corner, so it also covers the strips left
// and right of the drawn bins. The stroke is an open path through the same vertices.
CurvePaths curvePaths (const std::vector<juce::Point<float>>& vertices, float width, float height)
{
    CurvePaths curve;
    // With no vertices the fill keeps only this start point and encloses nothing, and the stroke
    // stays empty.
    curve.fill.startNewSubPath (0.0f, height);

    if (vertices.empty())
        return curve;

    curve.fill.lineTo (vertices.front().x, height);

    for (size_t i = 0; i < vertices.size(); ++i)
    {
        curve.fill.lineTo (vertices[i]);

        if (i == 0)
            curve.stroke.startNewSubPath (vertices[i]);
        else
            curve.stroke.lineTo (vertices[i]);
    }

    curve.fill.lineTo (width, height);
    curve.fill.closeSubPath();
    return curve;
}

// Inset one unit on each side with corners of radius 10. Sizes below 2 are clamped to zero, so a
// tiny display gives an empty clip rather than a negative rectangle.
juce::Path panelClip (const AnalyserScene& scene)
{
    juce::Path panelShape;
    panelShape.addRoundedRectangle (1.0f, 1.0f, std::max (scene.w() - 2.0f, 0.0f), std::max (scene.h() - 2.0f, 0.0f),
                                    10.0f, 10.0f, true, true, true, true);
    return panelShape;
}

// Each line is truncated to a whole row at k/11 of the height, with one more line at the top row.
// Example: a height of 220 puts the lines at rows 200, 160, 120, 80, 40 and 0.
void paintLevelGrid (juce::Graphics& g, const AnalyserScene& scene)
{
    const float w = scene.w();
    const float h = scene.h();

    if (w <= 0.0f)
        return;

    // Display levels -60, -48, -36, -24, -12 and 0 dB.
    g.setColour (Theme::ink.withAlpha ((juce::uint8) 0x0D));
    for (int k : { 10, 8, 6, 4, 2 })
        g.drawHorizontalLine (static_cast<int> (h * static_cast<float> (k) / 11.0f), 0.0f, w);
    g.drawHorizontalLine (0, 0.0f, w);
}

// The fill goes down first, then the wide halo, then the thin line, so the bright line ends up on
// top of both.
void paintCurve (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve)
{
    g.setGradientFill (AnalyserLook::gradientOver (AnalyserLook::curveFill, scene.h()));
    g.fillPath (curve.fill);

    strokeCurve (g, curve.stroke, AnalyserLook::curveHalo);
    strokeCurve (g, curve.stroke, AnalyserLook::curveLine);
}

// Repeats the whole fill and stroke in the band's colour but clipped to its column. The saved
// state restores the clip on return, so later steps are not confined to the column.
void paintBandHighlight (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve, const BandView& band)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (AnalyserLook::bandColumn (scene, band));

    g.setGradientFill (AnalyserLook::gradientOver (AnalyserLook::highlightFill (band.colour), scene.h()));
    g.fillPath (curve.fill);

    strokeCurve (g, curve.stroke, AnalyserLook::highlightLine (band.colour));
}

// Each echo layer moves copies of the full fill and stroke sideways by its share of echoDistance
// and clips them to the band's column moved the same way. Example: a shift of one semitone gives
// dx 60, so the copies lie 24, 42 and 60 units over.
void paintShiftEchoes (juce::Graphics& g, const AnalyserScene& scene, const CurvePaths& curve, const BandView& band)
{
    if (! AnalyserLook::hasEchoes (band))
        return;

    const float dx = AnalyserLook::echoDistance (band.shift);

    for (const auto& layer : AnalyserLook::echoLayers)
    {
        const float offset = layer.share * dx;
        const auto move = juce::AffineTransform::translation (offset, 0.0f);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (AnalyserLook::echoColumn (scene, band, offset));

        // Copies are taken because curve is shared and must stay unmoved for the next layer.
        juce::Path fill (curve.fill);
        fill.applyTransform (move);
        g.setGradientFill (AnalyserLook::gradientOver (AnalyserLook::echoFill (band.colour, layer), scene.h()));
        g.fillPath (fill);

        juce::Path stroke (curve.stroke);
        stroke.applyTransform (move);
        strokeCurve (g, stroke, AnalyserLook::echoLine (band.colour, layer));
    }
}

// Cuts every soloed band's column out of the clip and then covers the whole display, so only the
// region outside the soloed columns is darkened.
void paintSoloDimming (juce::Graphics& g, const AnalyserScene& scene)
{
    juce::Graphics::ScopedSaveState saved (g);

    for (const auto& band : scene.bands)
        if (band.solo)
            g.excludeClipRegion (AnalyserLook::bandColumn (scene, band));

    g.setColour (Theme::overlay.withAlpha ((juce::uint8) 0x8C));
    g.fillRect (juce::Rectangle<int> (0, 0, scene.width, scene.height));
}

void paintSoloLabel (juce::Graphics& g, const AnalyserScene& scene, const BandView& band)
{
    const float xLo = scene.freqToX (band.lo);
    const float bandWidth = scene.freqToX (band.hi) - xLo;

    // Bands narrower than 46 units get no label. Otherwise the label sits in a 15-unit-high box
    // centred vertically across the band's span.
    if (bandWidth < 46.0f)
        return;

    g.setColour (band.colour.withAlpha ((juce::uint8) 0xD9));
    g.setFont (Theme::mono (11.0f, true).withExtraKerningFactor (0.12f));
    g.drawText ("SOLO",
                juce::Rectangle<int> (static_cast<int> (xLo), (scene.height - 15) / 2, static_cast<int> (bandWidth), 15),
                juce::Justification::centred, false);
}

// Fills from the left edge to fadeEnd with the cover colour. It stays opaque up to a stop and then
// fades to transparent at fadeEnd. Hi-Res is taken to mean fftSize above 1024.
void paintLowFrequencyFade (juce::Graphics& g, const AnalyserScene& scene)
{
    const float h = scene.h();

    // In Hi-Res the lowest octave carries real bins, so less of the left edge is covered.
    const float hiResOffset = scene.fftSize > 1024 ? scene.freqToX (40.0f) : 0.0f;
    const float fadeEnd = 220.0f - hiResOffset;
    const juce::Colour cover (0xff0c1025);

    juce::ColourGradient fade (cover, 0.0f, 0.0f, cover.withAlpha ((juce::uint8) 0), fadeEnd, 0.0f, false);
    // The opaque stop lies at max(60 - offset, 4) units, expressed as a share of fadeEnd and
    // limited to 0..1. Example: without Hi-Res it is 60 / 220, about 0.27.
    fade.addColour (juce::jlimit (0.0, 1.0, static_cast<double> (std::max (60.0f - hiResOffset, 4.0f) / fadeEnd)),
                    cover);
    g.setGradientFill (fade);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, fadeEnd, h));
}

void paintFrequencyGrid (juce::Graphics& g, const AnalyserScene& scene)
{
    const int h = scene.height;

    g.setFont (Theme::mono (9.0f, false));

    // Each frequency gets a line at its truncated x and a label 3 units to the right, 16 units
    // above the bottom. Values from 1000 up are written in whole thousands, so 2000 becomes "2k".
    for (int hz : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const int x = static_cast<int> (scene.freqToX (static_cast<float> (hz)));

        g.setColour (Theme::ink.withAlpha ((juce::uint8) 0x0D));
        if (h > 0)
            g.drawVerticalLine (x, 0.0f, static_cast<float> (h));

        g.setColour (Theme::faint);
        const auto label = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        g.drawText (label, juce::Rectangle<int> (x + 3, h - 16, 28, 12), juce::Justification::left, false);
    }
}

// Spans the band's exact, unrounded range over the full height. The strip is somewhat stronger
// while the band is on.
void paintBandStrip (juce::Graphics& g, const AnalyserScene& scene, const BandView& band)
{
    const float xLo = scene.freqToX (band.lo);
    const float xHi = scene.freqToX (band.hi);

    g.setColour (band.edgeColour().withAlpha (band.on ? (juce::uint8) 0x17 : (juce::uint8) 0x0F));
    g.fillRect (juce::Rectangle<float> (xLo, 0.0f, xHi - xLo, scene.h()));
}

void paintEdgeGlow (juce::Graphics& g, const AnalyserScene& scene, const EdgeMarkerView& marker)
{
    const float x = scene.freqToX (marker.hz);
    const juce::Line<float> line (x, 0.0f, x, scene.h());

    // Example: at phase 0 with level 0 the intensity is 0.6 + 0.4 * 0.5 = 0.8. A level of 0.5 adds
    // 1.5, giving 2.3, and the sum is capped at 2.4.
    const float intensity = AnalyserLook::glowIntensity (scene.glowPhase, marker.level);

    AnalyserLook::forEachGlowPass (marker.colour, intensity, [&] (juce::Colour c, float thickness)
    {
        g.setColour (c);
        g.drawLine (line, thickness);
    });
}

void paintEdgeCaption (juce::Graphics& g, const AnalyserScene& scene, const EdgeMarkerView& marker)
{
    const float x = scene.freqToX (marker.hz);

    g.setColour (juce::Colours::white);
    g.setFont (Theme::mono (11.0f, true));
    // The left edge is truncated to a whole unit. Top captions sit 6 units down and bottom ones 22
    // units above the bottom edge.
    const float left = std::trunc (SpectrumScale::edgeCaptionLeft (x, scene.w()));
    const float top = marker.atBottom ? scene.h() - 22.0f : 6.0f;
    g.drawText (SpectrumScale::edgeCaptionText (marker.caption, marker.hz), juce::Rectangle<float> (left, top, 84.0f, 16.0f),
                juce::Justification::left, false);
}

void paintVignette (juce::Graphics& g, const AnalyserScene& scene)
{
    const float w = scene.w();
    const float h = scene.h();

    // A radial gradient whose radius runs from the centre to the top-left corner, so the tint
    // reaches full strength only at the corners and is clear in the middle.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w / 2.0f, h / 2.0f,
                                             Theme::overlay.withAlpha ((juce::uint8) 0x4C), 0.0f, 0.0f, true));
    g.fillRect (juce::Rectangle<int> (0, 0, scene.width, scene.height));
}

void paintOverlays (juce::Graphics& g, const AnalyserScene& scene, bool curveDrawn)
{
    // Dimming and SOLO labels appear only over a drawn curve. The fade, grid and strips are drawn
    // whether or not there is a curve.
    if (curveDrawn && scene.anySolo())
    {
        paintSoloDimming (g, scene);

        for (const auto& band : scene.bands)
            if (band.solo)
                paintSoloLabel (g, scene, band);
    }

    paintLowFrequencyFade (g, scene);
    paintFrequencyGrid (g, scene);

    for (const auto& band : scene.bands)
        paintBandStrip (g, scene, band);
}

void paintAll (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background, float renderScale)
{
    background.draw (g, scene.width, scene.height, renderScale);
    // The background alone covers the full rectangle; every step after this stays inside the
    // rounded panel.
    g.reduceClipRegion (panelClip (scene));
    paintLevelGrid (g, scene);

    // Computed once and shared by the fill, the strokes, the highlights and the echoes.
    const auto vertices = curveVertices (scene);
    const bool curveDrawn = ! vertices.empty();

    if (curveDrawn)
    {
        const auto curve = curvePaths (vertices, scene.w(), scene.h());
        paintCurve (g, scene, curve);

        for (const auto& band : scene.bands)
            if (band.on)
                paintBandHighlight (g, scene, curve, band);

        for (const auto& band : scene.bands)
            paintShiftEchoes (g, scene, curve, band);
    }

    paintOverlays (g, scene, curveDrawn);

    // Each glow is followed at once by its caption, so a later marker's glow is drawn over earlier
    // captions.
    for (const auto& marker : scene.edgeMarkers())
    {
        paintEdgeGlow (g, scene, marker);
        paintEdgeCaption (g, scene, marker);
    }

    paintVignette (g, scene);
}
} // namespace AnalyserPainting
