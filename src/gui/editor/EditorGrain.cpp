// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/editor/EditorGrain.h"

#include <array>

namespace
{
constexpr juce::int64 kGrainSeed = 42;
constexpr float kLightGrainAlpha = 0.04f;
constexpr float kDarkGrainAlpha = 0.06f;
} // namespace

juce::Image makeGrain (int width, int height)
{
    juce::Image grain (juce::Image::ARGB, width, height, true);
    if (! grain.isValid())
        return grain;

    // Every pixel is white or black with one of a few alphas: the premultiplied pixel for each
    // alpha byte is worked out once, exactly as Colour::withAlpha and setPixelColour would.
    std::array<std::array<juce::PixelARGB, 256>, 2> pixelFor;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int light = 0; light < 2; ++light)
            pixelFor[(size_t) light][(size_t) alpha] = (light != 0 ? juce::Colours::white : juce::Colours::black)
                                                           .withAlpha ((juce::uint8) alpha)
                                                           .getPixelARGB();

    const juce::Image::BitmapData pixels (grain, juce::Image::BitmapData::writeOnly);
    juce::Random random (kGrainSeed);

    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < width; ++x)
        {
            const bool light = random.nextBool();
            const float alpha = random.nextFloat() * (light ? kLightGrainAlpha : kDarkGrainAlpha);
            // Colour::withAlpha (float): the nearest byte.
            const auto alphaByte = alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f));
            row[x] = pixelFor[light ? 1u : 0u][(size_t) alphaByte];
        }
    }
    return grain;
}
