// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

/** Writes every factory preset's description into the bundle's presets/ folder and lists them in
    its manifest.ttl. An earlier run's list is replaced, so running again over the same bundle
    leaves it as one run does. Throws std::runtime_error naming a file that could not be read or
    written. */
void installLv2Presets (const juce::File& bundle);
