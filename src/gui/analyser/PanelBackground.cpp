// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/analyser/PanelBackground.h"

#include "gui/theme/Theme.h"

#include <algorithm>

// While drafting, the cached image is left as it is, so ending the drag at a size that was already
// cached can reuse it without rendering again.
void PanelBackground::draw (juce::Graphics& g, int width, int height, float renderScale)
{
    const float w = static_cast<float> (width);
    const float h = static_cast<float> (height);

    if (drafting)
    {
        paintPanel (g, w, h);
        return;
    }

    // For example, a width of 300 at renderScale 1.5 gives a 450-pixel-wide image. Scales below 1
    // still render at one pixel per unit.
    const float scale = std::max (renderScale, 1.0f);
    const int imageWidth = juce::roundToInt (w * scale);
    const int imageHeight = juce::roundToInt (h * scale);

    // Rendered at device resolution once per pixel size, so a zoomed editor keeps a sharp outline.
    if (cache.getWidth() != imageWidth || cache.getHeight() != imageHeight)
    {
        // Cleared first so that a zero or negative size leaves no stale image, and the isValid
        // check below then skips drawing.
        cache = {};

        if (imageWidth > 0 && imageHeight > 0)
        {
            cache = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
            juce::Graphics bg (cache);
            bg.addTransform (juce::AffineTransform::scale (scale));
            paintPanel (bg, w, h);
        }
    }

    if (cache.isValid())
        g.drawImage (cache, juce::Rectangle<float> (0.0f, 0.0f, w, h));
}

void PanelBackground::paintPanel (juce::Graphics& g, float width, float height)
{
    // Inset by half a pixel so the one-pixel outline, centred on the rectangle's edge, stays
    // inside the component; the max keeps sizes under 1 from going negative.
    const juce::Rectangle<float> panel (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff10142e), 0.0f, 0.0f,
                                             juce::Colour (0xff080c1c), 0.0f, height, false));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (Theme::line);
    g.drawRoundedRectangle (panel, 10.0f, 1.0f);
}
