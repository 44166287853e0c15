// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor background's grain: every pixel white or black at a faint random alpha. Seeded, so
    that the same size always gets the same texture. */
juce::Image makeGrain (int width, int height);
