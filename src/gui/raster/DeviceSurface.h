// SPDX-License-Identifier: GPL-3.0-or-later
//
// Reads the internals of JUCE 7.0.5's software renderer, declared in
// juce_graphics/native/juce_RenderingHelpers.h (StackBasedLowLevelGraphicsContext,
// SoftwareRendererSavedState, ClipRegions::RectangleListRegion); it copies no JUCE code.
// JUCE is Copyright (c) 2022 Raw Material Software Limited, used under the GPL v3 option of its
// licence.

#pragma once

#include "gui/raster/JuceVersionCheck.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

/**
    The pixels behind a juce::Graphics drawn by JUCE's software renderer (what JUCE paints windows
    and images with on Linux): its target image, the transform from the caller's units to that
    image's pixels, and the region the caller may change. It lets a component that keeps its own
    finished picture copy it into place row by row, where going through juce::Graphics would blend
    every pixel once more.

    JUCE has no public way to ask a context for these; DeviceSurface reads the renderer's current
    state. It answers nothing (an empty optional) for any other context, for rotated or sheared
    transforms, and for clip regions that are not plain rectangles, and the caller then draws
    through juce::Graphics as usual.
*/
struct DeviceSurface
{
    juce::Image image;
    juce::AffineTransform transform;  // caller's units to pixels of image
    bool onlyTranslated = true;       // the renderer keeps the transform as a whole-pixel offset
    juce::RectangleList<int> clip;    // pixels of image that may be changed

    static std::optional<DeviceSurface> of (juce::Graphics& g);
};
