// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours that mark band 1 and band 2 wherever the editor shows them. */
inline const juce::Colour kBand1Colour { 0xffff8844 }; // orange
inline const juce::Colour kBand2Colour { 0xff44ccff }; // sky blue
