// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/AnalyserCompositor.h"

#include "gui/analyser/SpectrumScale.h"
#include "gui/raster/DeviceSurface.h"
#include "gui/raster/GraphicsSteps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scale terms must agree within 1e-6 and offsets within 1e-4, and shear terms must be equal, so
// sub-pixel drift of the repaint origin keeps the cached layers.
bool nearlyEqual (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
{
    // Offsets that differ in the last bits (the window's repaint origin moves) give the same pixels.
    const auto close = [] (float x, float y, float tolerance) { return std::abs (x - y) <= tolerance; };
    return close (a.mat00, b.mat00, 1.0e-6f) && close (a.mat11, b.mat11, 1.0e-6f) && a.mat01 == b.mat01
        && a.mat10 == b.mat10 && close (a.mat02, b.mat02, 1.0e-4f) && close (a.mat12, b.mat12, 1.0e-4f);
}
} // namespace

//==============================================================================
bool AnalyserCompositor::BandKey::operator== (const BandKey& o) const noexcept
{
    // Colours are compared as packed ARGB values.
    return lo == o.lo && hi == o.hi && on == o.on && solo == o.solo && colour == o.colour;
}

bool AnalyserCompositor::GeometryKey::matches (const GeometryKey& o) const noexcept
{
    // Any difference here re-renders the geometry layers, and with them the overlay layers.
    return width == o.width && height == o.height && frameWidth == o.frameWidth && frameHeight == o.frameHeight
        && nearlyEqual (transform, o.transform) && onlyTranslated == o.onlyTranslated && renderScale == o.renderScale
        && hasBackdrop == o.hasBackdrop && backdropRevision == o.backdropRevision && panelDrafted == o.panelDrafted;
}

bool AnalyserCompositor::OverlayKey::operator== (const OverlayKey& o) const noexcept
{
    return hiRes == o.hiRes && curveDrawn == o.curveDrawn && bands == o.bands;
}

void AnalyserCompositor::reset()
{
    // Drops the cached images together with the keys that describe them.
    geometryKey = {};
    overlayKey = {};
    layers = {};
}

//==============================================================================
bool AnalyserCompositor::paint (juce::Graphics& g, const AnalyserScene& scene, PanelBackground& background,
                                float renderScale, const Backdrop& backdrop, int backdropRevision)
{
    // Without reachable device pixels, false sends the caller to the plain painting sequence.
    auto surface = DeviceSurface::of (g);
    if (! surface)
        return false;

    // An empty display has nothing to draw, and true keeps the fallback from running.
    if (scene.width <= 0 || scene.height <= 0)
        return true;

    // The display's pixels in the target, as juce::Graphics clips a child to its bounds.
    const auto& t = surface->transform;
    const auto frame = juce::Rectangle<int> (0, 0, scene.width, scene.height).transformedBy (t);

    // Off screen or clipped away: nothing is drawn and the caches stay untouched.
    if (frame.isEmpty() || ! surface->clip.intersects (frame))
        return true;

    const auto vertices = AnalyserPainting::curveVertices (scene);

    GeometryKey geometry;
    geometry.width = scene.width;
    geometry.height = scene.height;
    geometry.frameWidth = frame.getWidth();
    geometry.frameHeight = frame.getHeight();
    // Relative to the frame's corner, so the layers are frame-sized and independent of where the
    // frame sits. Example: a pure translation by (100, 50) with the frame at (100, 50) becomes the
    // identity.
    geometry.transform = t.translated (static_cast<float> (-frame.getX()), static_cast<float> (-frame.getY()));
    geometry.onlyTranslated = surface->onlyTranslated;
    geometry.renderScale = renderScale;
    geometry.hasBackdrop = backdrop != nullptr;
    geometry.backdropRevision = backdropRevision;
    geometry.panelDrafted = background.isDrafting();

    OverlayKey overlays;
    // Only the higher-resolution state above a 1024-point FFT reaches the key, not the exact size.
    overlays.hiRes = scene.fftSize > 1024;
    overlays.curveDrawn = ! vertices.empty();
    for (size_t b = 0; b < 2; ++b)
    {
        const auto& band = scene.bands[b];
        overlays.bands[b] = { band.lo, band.hi, band.on, band.solo, band.colour.getARGB() };
    }

    const juce::Point<int> size (frame.getWidth(), frame.getHeight());
    const bool newGeometry = ! geometry.matches (geometryKey);

    // Geometry goes first because the overlay layers are rendered with grid.transform.
    if (newGeometry)
    {
        geometryKey = geometry;
        grid.transform = geometry.transform;
        grid.strokeAccuracy = GraphicsSteps::strokeAccuracy (t, surface->onlyTranslated);
        grid.width = size.x;
        renderGeometryLayers (scene, background, renderScale, backdrop, size);
    }

    // New geometry also re-renders the overlays, since their images take their size and transform
    // from it.
    if (newGeometry || ! (overlays == overlayKey))
    {
        overlayKey = overlays;
        renderOverlayLayers (scene, overlays.curveDrawn, size);
    }

    // What moves is rasterised once for all the rectangles to be painted, over their bounds.
    const auto visible = frame.getIntersection (surface->image.getBounds());
    const auto clipBounds = surface->clip.getBounds().getIntersection (visible);
    // Set on every paint so the planner sees this compositor's panel clip.
    grid.panel = &panel;
    // Clip bounds go to the planner in frame coordinates.
    const auto& parts = planner.plan (scene, vertices, clipBounds - frame.getPosition(), grid);

    // readWrite maps the target image itself, so the rows are written straight into the
    // destination.
    const juce::Image::BitmapData pixels (surface->image, juce::Image::BitmapData::readWrite);
    const PixelSpans::Target target (pixels, frame.getPosition());

    rows.paint (target, surface->clip, visible, frame.getPosition(), layers, parts, backdrop != nullptr);

    return true;
}

//==============================================================================
juce::Image AnalyserCompositor::renderLayer (const AnalyserScene& scene, juce::Point<int> size,
                                             const std::function<void (juce::Graphics&)>& steps) const
{
    // A cleared transparent software image, drawn in frame pixels through grid.transform and
    // limited to the rounded panel.
    juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (grid.transform);
    g.reduceClipRegion (AnalyserPainting::panelClip (scene));
    steps (g);
    return image;
}

CachedLayers::Sprite AnalyserCompositor::renderCaption (const AnalyserScene& scene, const EdgeMarkerView& marker,
                                                        juce::Point<int> size) const
{
    // The caption's box, with room for glyphs that reach beyond it.
    const float x = scene.freqToX (marker.hz);
    const float left = std::trunc (SpectrumScale::edgeCaptionLeft (x, scene.w()));
    const float top = marker.atBottom ? scene.h() - 22.0f : 6.0f;
    // The 84 x 16 caption box grows by 12 and 6 on each side to 108 x 28 in display units, then
    // moves into frame pixels.
    const auto box = juce::Rectangle<float> (left, top, 84.0f, 16.0f).expanded (12.0f, 6.0f).transformedBy (grid.transform);
    // Clipped to the layer; an empty result leaves a sprite with an origin but no image.
    const auto bounds = box.getSmallestIntegerContainer().getIntersection ({ 0, 0, size.x, size.y });

    CachedLayers::Sprite sprite;
    sprite.origin = bounds.getPosition();

    if (bounds.isEmpty())
        return sprite;

    sprite.image = juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (sprite.image);
    // Shifted so the sprite's top-left pixel is the bounds' corner.
    g.addTransform (grid.transform.translated (static_cast<float> (-bounds.getX()), static_cast<float> (-bounds.getY())));
    g.reduceClipRegion (AnalyserPainting::panelClip (scene));
    AnalyserPainting::paintEdgeCaption (g, scene, marker);
    return sprite;
}

void AnalyserCompositor::renderGeometryLayers (const AnalyserScene& scene, PanelBackground& background,
                                               float renderScale, const Backdrop& backdrop, juce::Point<int> size)
{
    // Underneath: what lies behind the display, the panel and the level grid.
    layers.underneath = juce::Image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    {
        juce::Graphics g (layers.underneath);
        g.addTransform (grid.transform);

        if (backdrop != nullptr)
        {
            juce::Graphics::ScopedSaveState saved (g);
            backdrop (g);
        }

        // Drawn over the backdrop before the clip narrows to the panel, where the level grid goes.
        background.draw (g, scene.width, scene.height, renderScale);
        g.reduceClipRegion (AnalyserPainting::panelClip (scene));
        AnalyserPainting::paintLevelGrid (g, scene);
    }

    // On top of everything.
    layers.vignette = renderLayer (scene, size, [&] (juce::Graphics& g) { AnalyserPainting::paintVignette (g, scene); });

    // Rows between the panel's rounded corners: the clip, and a glow, are the same in each.
    const float top = 12.0f, bottom = scene.h() - 12.0f;
    const auto straight = juce::Rectangle<float> (0.0f, top, 1.0f, std::max (bottom - top, 0.0f)).transformedBy (grid.transform);
    // Device rows inside 12 units from the top and bottom, trimmed by one row at each end.
    // Example: scale 1, height 200 gives ceil(12) + 1 = 13 to floor(188) - 1 = 187.
    grid.straightRows = juce::Range<int> (static_cast<int> (std::ceil (straight.getY())) + 1,
                                          static_cast<int> (std::floor (straight.getBottom())) - 1);
    // A panel too short for straight rows gets an empty range.
    if (grid.straightRows.getLength() < 1)
        grid.straightRows = {};

    // The rounded clip that every drawing inside the panel stays within, as juce::Graphics keeps it.
    const juce::Rectangle<int> whole (0, 0, size.x, size.y);
    panel.setRectangle (whole);
    panelShape.setPath (whole, AnalyserPainting::panelClip (scene), grid.transform);
    // The panel clip starts as the whole frame and is then narrowed to the rounded shape's table.
    panel.clipToTable (panelShape);
}

void AnalyserCompositor::renderOverlayLayers (const AnalyserScene& scene, bool curveDrawn, juce::Point<int> size)
{
    // Above the curve and below the edge markers, and each edge's caption.
    const auto markers = scene.edgeMarkers();
    layers.overlays = renderLayer (scene, size, [&] (juce::Graphics& g) { AnalyserPainting::paintOverlays (g, scene, curveDrawn); });

    for (size_t i = 0; i < markers.size(); ++i)
        layers.captions[i] = renderCaption (scene, markers[i], size);

    // Where no glow reaches, the three in one.
    layers.upperLayers = layers.overlays.createCopy();
    const juce::Image::BitmapData pixels (layers.upperLayers, juce::Image::BitmapData::readWrite);
    const PixelSpans::Target target (pixels, {});
    const juce::Rectangle<int> whole (0, 0, size.x, size.y);

    for (const auto& caption : layers.captions)
        blendLayer (caption.image, caption.origin, target, whole);

    blendLayer (layers.vignette, {}, target, whole);
}
