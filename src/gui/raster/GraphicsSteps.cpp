// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/raster/GraphicsSteps.h"

#include <cmath>

namespace GraphicsSteps
{
bool reaches (juce::Rectangle<int> clipBounds, const juce::Path& path, const juce::AffineTransform& transform)
{
    // An empty clip reaches nothing; otherwise the transformed bounds are widened to whole pixels
    // before the test.
    return ! clipBounds.isEmpty() && path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clipBounds);
}

float strokeAccuracy (const juce::AffineTransform& transform, bool onlyTranslated)
{
    // For a uniform scale s the determinant is s², so its root gives s: scale 2 gives accuracy 2.
    return onlyTranslated ? 1.0f : std::sqrt (std::abs (transform.getDeterminant()));
}

juce::Path outline (const juce::Path& path, float thickness, float accuracy)
{
    juce::Path result;
    // The empty braces pass the identity transform, so the outline stays in the caller's units.
    juce::PathStrokeType (thickness).createStrokedPath (result, path, {}, accuracy);
    return result;
}

CoverageTable& clipToRectangle (CoverageTable& result, const CoverageTable& clip, juce::Rectangle<int> rectangle,
                                const juce::AffineTransform& transform)
{
    // Copying first leaves the given clip untouched and reuses result's memory when large enough.
    result = clip;
    result.clipToRectangle (rectangle.transformedBy (transform));
    return result;
}
} // namespace GraphicsSteps
