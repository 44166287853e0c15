// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

// The raster layer reproduces stages of JUCE's software renderer to the last bit and reads its
// internal state (README.md in this folder lists which). Both were checked against JUCE 7.0.5; a
// different JUCE may draw other pixels or lay its state out differently without any compile error.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0,
               "src/gui/raster follows JUCE 7.0.5: re-verify the raster layer against the new JUCE "
               "(src/gui/raster/README.md says what to read and which suites to run), then update this check");
