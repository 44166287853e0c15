#pragma once

#include "core/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <string>

/** The preset's URI: beside the plug-in's, so it never meets the URIs JUCE gives its programs. */
std::string lv2PresetUri (const FactoryPreset& preset);

/** The bundle-relative file that describes the preset in full. */
std::string lv2PresetFileName (const FactoryPreset& preset);

/** The preset's description: label, comment and the state block in the form JUCE's LV2 client
    stores and retrieves it (a string property holding the block in JUCE's base-64 form). */
std::string lv2PresetTurtle (const FactoryPreset& preset, const juce::MemoryBlock& processorState);

/** The manifest's entries for every preset, behind a marker line. */
std::string lv2ManifestSection();

/** The manifest with any earlier preset section replaced by the current one, so that running the
    step twice over the same bundle leaves it as running it once. */
std::string withPresetSection (const std::string& manifest);

/** Writes every preset's file into the bundle and lists them in its manifest.ttl. Throws
    std::runtime_error naming the file that could not be read or written. */
void installLv2Presets (const juce::File& bundle);
