// SPDX-License-Identifier: GPL-3.0-or-later
//
// Reads the internals of JUCE 7.0.5's software renderer, declared in
// juce_graphics/native/juce_RenderingHelpers.h (StackBasedLowLevelGraphicsContext,
// SoftwareRendererSavedState, ClipRegions::RectangleListRegion); it copies no JUCE code.
// JUCE is Copyright (c) 2022 Raw Material Software Limited, used under the GPL v3 option of its
// licence.

#include "gui/raster/DeviceSurface.h"

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using Context = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SavedState>;
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<SavedState>::RectangleListRegion;

/** Names the renderer's protected state stack as a member pointer; never instantiated. */
struct StackAccess : Context
{
    static auto stackMember() noexcept { return &StackAccess::stack; }
};
} // namespace

std::optional<DeviceSurface> DeviceSurface::of (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return std::nullopt;

    const Context& context = *renderer;
    const auto& state = *(context.*StackAccess::stackMember());

    if (state.transform.isRotated || ! state.image.isValid() || state.image.getFormat() != juce::Image::ARGB
        || state.fillType.getOpacity() < 1.0f)
        return std::nullopt;

    DeviceSurface surface;
    surface.image = state.image;
    surface.onlyTranslated = state.transform.isOnlyTranslated;
    surface.transform = state.transform.getTransform();

    const auto& t = surface.transform;
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 <= 0.0f || t.mat00 != t.mat11)
        return std::nullopt;

    if (state.clip != nullptr)
    {
        auto* rectangles = dynamic_cast<const RectangleListRegion*> (state.clip.get());
        if (rectangles == nullptr)
            return std::nullopt;

        surface.clip = rectangles->clip;
    }

    return surface;
}
