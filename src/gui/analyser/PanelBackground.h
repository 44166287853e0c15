// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rounded panel, rendered once per pixel size. */
class PanelBackground
{
public:
    /** Draws the panel stretched over (0, 0, width, height), rendering it first when the pixel size
        (the size times renderScale, at least 1) is not the cached one. While drafting, the panel
        is painted straight onto g instead: a close likeness that costs no image for every size
        that a drag of the window passes through. */
    void draw (juce::Graphics& g, int width, int height, float renderScale);

    /** Set while the window's size is being dragged; clear it to have the exact picture again. */
    void setDrafting (bool shouldDraft) noexcept { drafting = shouldDraft; }
    bool isDrafting() const noexcept { return drafting; }

    const juce::Image& image() const noexcept { return cache; }

private:
    juce::Image cache;
    bool drafting = false;

    static void paintPanel (juce::Graphics& g, float width, float height);
};
