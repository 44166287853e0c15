// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/raster/CoverageTable.h"

#include <juce_graphics/juce_graphics.h>

/**
    What juce::Graphics does between a drawing call and the edge table it fills, for code that
    builds its coverage tables itself and must get the very same ones: the test that skips a fill
    lying wholly outside the clip, a stroke's outline at the device's pixel scale, and the clip to a
    whole-unit rectangle. Transforms take the caller's units to device pixels.
*/
namespace GraphicsSteps
{
/** As SoftwareRendererSavedState::fillPath: false when the path's transformed bounds miss the
    clip's bounds, and juce::Graphics then makes no edge table at all. */
bool reaches (juce::Rectangle<int> clipBounds, const juce::Path& path, const juce::AffineTransform& transform);

/** The accuracy juce::Graphics::strokePath hands PathStrokeType: the renderer's physical pixel
    scale (TranslationOrTransform::getPhysicalPixelScaleFactor), 1 while the renderer keeps its
    transform as a whole-pixel offset. */
float strokeAccuracy (const juce::AffineTransform& transform, bool onlyTranslated);

/** As juce::Graphics::strokePath: the stroke's outline in the caller's units, to be filled. */
juce::Path outline (const juce::Path& path, float thickness, float accuracy);

/** As juce::Graphics::reduceClipRegion with a whole-unit rectangle under an unrotated transform:
    the clip that the rectangle leaves of the given one. */
CoverageTable& clipToRectangle (CoverageTable& result, const CoverageTable& clip, juce::Rectangle<int> rectangle,
                                const juce::AffineTransform& transform);
} // namespace GraphicsSteps
