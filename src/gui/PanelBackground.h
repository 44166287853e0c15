#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rounded panel, rendered once per pixel size. */
class PanelBackground
{
public:
    /** Draws the panel stretched over (0, 0, width, height), rendering it first when the pixel size
        (the size times renderScale, at least 1) is not the cached one. */
    void draw (juce::Graphics& g, int width, int height, float renderScale);

    const juce::Image& image() const noexcept { return cache; }

private:
    juce::Image cache;
};
