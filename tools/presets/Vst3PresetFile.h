// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The class ID of the plug-in's VST3 component as a preset file spells it: 32 upper-case hex
    digits, the four 32-bit words of the ID in order, each most significant byte first. */
std::string vst3ComponentClassId();

/** The component state exactly as the VST3 plug-in writes it: the processor's state block followed
    by the empty private section that JUCE's VST3 client appends. */
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& processorState);

/** A Steinberg .vstpreset file: header ("VST3", format version 1, class ID, offset of the chunk
    list), the component state ("Comp"), the preset's metadata ("Info") and the chunk list. */
juce::MemoryBlock vst3PresetFile (const std::string& classId, const juce::MemoryBlock& componentState,
                                  const juce::String& metaInfoXml);

/** The "Info" chunk's XML: media type, plug-in name, vendor, category and preset name. */
juce::String vst3PresetMetaInfo (const juce::String& presetName);
