// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/FactoryPresets.h"

#include <juce_core/juce_core.h>

class NUVEL37AudioProcessor;

/** Sets every parameter to the preset's value, notifying the host, as a host's preset load does. */
void applyFactoryPreset (NUVEL37AudioProcessor& processor, const FactoryPreset& preset);

/** The state block that a fresh processor saves after loading the preset: what the LV2 and VST3
    preset files carry. No editor has been opened, so it holds no editor scale. */
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);
