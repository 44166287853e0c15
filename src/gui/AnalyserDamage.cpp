#include "gui/AnalyserDamage.h"

#include "gui/AnalyserPainting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** Strips a sixteenth of a small display wide: narrow enough to follow the curve's course,
    few enough to be painted and handed to the window one by one. */
constexpr int kStripWidth = 16;

/** Lowest and highest y of the curve over columns [left, right], each widened by reach. */
struct Span
{
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();

    bool isEmpty() const noexcept { return top > bottom; }
    void include (float y) noexcept
    {
        top = std::min (top, y);
        bottom = std::max (bottom, y);
    }
};

/** Where the curve runs over x = left ... right: its vertices there and the segments that
    cross into it from either side. Past its last vertex the fill's closing edge falls to the
    panel's bottom corner. */
void includeCurve (Span& span, const std::vector<juce::Point<float>>& vertices, float left, float right, float height)
{
    if (vertices.empty() || right < left)
        return;

    const auto firstInside = std::lower_bound (vertices.begin(), vertices.end(), left,
                                               [] (const juce::Point<float>& p, float x) { return p.x < x; });
    auto from = firstInside == vertices.begin() ? firstInside : firstInside - 1;

    for (auto v = from; v != vertices.end(); ++v)
    {
        span.include (v->y);
        if (v->x > right)
            break;
    }

    if (right >= vertices.back().x)
        span.include (height);
}

juce::Range<float> glowReach (const AnalyserScene& scene, const EdgeMarkerView& marker)
{
    // A unit more either side for the widest pass's soft edge and the pixel it starts in.
    const float x = scene.freqToX (marker.hz);
    const float half = AnalyserPainting::glowHalfWidth (AnalyserPainting::glowIntensity (scene.glowPhase, marker.level)) + 2.0f;
    return { x - half, x + half };
}

/** The echoes that a band draws into a strip: their offsets, with the part of the strip each covers. */
template <typename Visit>
void forEachEcho (const AnalyserScene& scene, float stripLeft, float stripRight, Visit&& visit)
{
    for (const auto& band : scene.bands)
    {
        if (! band.on || std::abs (band.shift) < AnalyserPainting::minimumEchoShift)
            continue;

        const float xLo = scene.freqToX (band.lo);
        const float width = std::ceil (scene.freqToX (band.hi) - xLo);

        for (const auto& layer : AnalyserPainting::echoLayers)
        {
            const float offset = layer.share * AnalyserPainting::echoDistance (band.shift);
            const float columnLeft = std::floor (xLo + offset);
            const float left = std::max (stripLeft, columnLeft), right = std::min (stripRight, columnLeft + width);
            if (left < right)
                visit (left, right, offset);
        }
    }
}
} // namespace

namespace AnalyserDamage
{
Motion motionOf (const AnalyserScene& scene)
{
    Motion motion;
    motion.vertices = AnalyserPainting::curveVertices (scene);

    const auto markers = scene.edgeMarkers();
    for (size_t i = 0; i < markers.size(); ++i)
        motion.glows[i] = glowReach (scene, markers[i]);

    return motion;
}

juce::RectangleList<int> between (const AnalyserScene& scene, const Motion& before, const Motion& after)
{
    juce::RectangleList<int> damage;
    const juce::Rectangle<int> whole (0, 0, scene.width, scene.height);
    const float reach = AnalyserPainting::strokeReach (AnalyserPainting::widestCurveStroke);

    for (int x = 0; x < scene.width; x += kStripWidth)
    {
        const auto left = static_cast<float> (x), right = static_cast<float> (x + kStripWidth);
        Span span;

        for (const auto* motion : { &before, &after })
        {
            includeCurve (span, motion->vertices, left - reach, right + reach, scene.h());
            forEachEcho (scene, left, right, [&] (float from, float to, float offset)
                         { includeCurve (span, motion->vertices, from - offset - reach, to - offset + reach, scene.h()); });
        }

        if (span.isEmpty())
            continue;

        const auto top = static_cast<int> (std::floor (span.top - reach)) - 1;
        const auto bottom = static_cast<int> (std::ceil (span.bottom + reach)) + 1;
        damage.add (juce::Rectangle<int> (x, top, kStripWidth, bottom - top).getIntersection (whole));
    }

    for (const auto* motion : { &before, &after })
        for (const auto& glow : motion->glows)
        {
            const auto left = static_cast<int> (std::floor (glow.getStart())) - 1;
            const auto right = static_cast<int> (std::ceil (glow.getEnd())) + 1;
            damage.add (juce::Rectangle<int> (left, 0, right - left, scene.height).getIntersection (whole));
        }

    return damage;
}
} // namespace AnalyserDamage
