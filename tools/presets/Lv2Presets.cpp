// SPDX-License-Identifier: GPL-3.0-or-later

#include "Lv2Presets.h"

#include "core/PresetState.h"

#include <stdexcept>
#include <string>

namespace
{
// Full URIs rather than prefixes: the section is appended to a manifest whose prefixes it does
// not control.
constexpr const char* kPresetClass = "<http://lv2plug.in/ns/ext/presets#Preset>";
constexpr const char* kAppliesTo = "<http://lv2plug.in/ns/lv2core#appliesTo>";
constexpr const char* kLabel = "<http://www.w3.org/2000/01/rdf-schema#label>";
constexpr const char* kComment = "<http://www.w3.org/2000/01/rdf-schema#comment>";
constexpr const char* kSeeAlso = "<http://www.w3.org/2000/01/rdf-schema#seeAlso>";
constexpr const char* kState = "<http://lv2plug.in/ns/ext/state#state>";
constexpr const char* kProperty = "<http://www.w3.org/1999/02/22-rdf-syntax-ns#Property>";

constexpr const char* kPresetFolder = "presets";
constexpr const char* kSectionMarker = "# Factory presets, written by nuvel37-presets.";

std::string pluginUri() { return JucePlugin_LV2URI; }

/** The key under which JUCE's LV2 client keeps the plug-in's state block. */
std::string stateKey() { return pluginUri() + ":StateString"; }

std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/** Beside the plug-in's URI, so it never meets the URIs JUCE gives its programs. */
std::string lv2PresetUri (const FactoryPreset& preset)
{
    return pluginUri() + "/presets/" + preset.slug;
}

std::string presetHeader (const FactoryPreset& preset)
{
    return "<" + lv2PresetUri (preset) + ">\n"
           "    a " + kPresetClass + " ;\n"
           "    " + kAppliesTo + " <" + pluginUri() + "> ;\n"
           "    " + kLabel + " " + quoted (preset.name) + " ;\n";
}

void writeText (const juce::File& file, const std::string& text)
{
    if (! file.replaceWithText (text, false, false, "\n"))
        throw std::runtime_error ("cannot write '" + file.getFullPathName().toStdString() + "'");
}

/** The bundle-relative file that describes the preset in full. */
std::string lv2PresetFileName (const FactoryPreset& preset)
{
    return std::string (kPresetFolder) + "/" + preset.slug + ".ttl";
}

/** Label, comment and the state block in the form JUCE's LV2 client stores and retrieves it: a
    string property holding the block in JUCE's own base-64 form. */
std::string lv2PresetTurtle (const FactoryPreset& preset, const juce::MemoryBlock& processorState)
{
    // Validators want every property described; JUCE's client declares its state key nowhere.
    const auto stateKeyDescription = "<" + stateKey() + ">\n"
                                     "    a " + kProperty + " ;\n"
                                     "    " + kLabel + " \"NUVEL37 state\" ;\n"
                                     "    " + kComment + " \"The plug-in's whole state block, as JUCE's LV2 client stores it.\" .\n\n";
    return stateKeyDescription + presetHeader (preset)
           + "    " + kComment + " " + quoted (preset.description) + " ;\n"
           + "    " + kState + " [\n"
           + "        <" + stateKey() + "> " + quoted (processorState.toBase64Encoding().toStdString()) + "\n"
           + "    ] .\n";
}

std::string lv2ManifestSection()
{
    std::string section = std::string (kSectionMarker) + "\n";
    for (const auto& preset : kFactoryPresets)
        section += "\n" + presetHeader (preset) + "    " + kSeeAlso + " <" + lv2PresetFileName (preset) + "> .\n";
    return section;
}

/** The manifest with any earlier preset section replaced by the current one. */
std::string withPresetSection (const std::string& manifest)
{
    auto kept = manifest.substr (0, manifest.find (kSectionMarker));
    while (! kept.empty() && (kept.back() == '\n' || kept.back() == ' '))
        kept.pop_back();
    return kept + "\n\n" + lv2ManifestSection();
}
} // namespace

void installLv2Presets (const juce::File& bundle)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
        throw std::runtime_error ("no manifest.ttl in '" + bundle.getFullPathName().toStdString() + "'");

    // The folder holds nothing but these files: a preset dropped from the table leaves no file behind.
    const auto folder = bundle.getChildFile (kPresetFolder);
    if (! folder.deleteRecursively() || ! folder.createDirectory())
        throw std::runtime_error ("cannot create '" + folder.getFullPathName().toStdString() + "'");

    for (const auto& preset : kFactoryPresets)
        writeText (bundle.getChildFile (lv2PresetFileName (preset)), lv2PresetTurtle (preset, factoryPresetState (preset)));

    writeText (manifestFile, withPresetSection (manifestFile.loadFileAsString().toStdString()));
}
