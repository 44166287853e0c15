// SPDX-License-Identifier: GPL-3.0-or-later

// The files nuvel37-presets writes: .vstpreset files laid out as Steinberg's reader expects them,
// and LV2 preset descriptions added to a bundle's manifest, both carrying the table's state blocks.

#include "core/PresetState.h"
#include "support/VstPresetFile.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <string>

namespace
{
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun runPresetTool (const juce::String& format, const juce::File& folder)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { NUVEL37_PRESETS_PATH, format, folder.getFullPathName() }))
        return {};
    const auto output = process.readAllProcessOutput();
    // The pipe closes before the child is reaped; the exit code is only known once it has been.
    if (! process.waitForProcessToFinish (60000))
        return {};
    return { static_cast<int> (process.getExitCode()), output };
}

juce::String fileText (const juce::File& file) { return file.loadFileAsString(); }

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Eight hex digits of a four-character code, its first character first. */
juce::String hexOfCode (const char* code)
{
    return juce::String::toHexString (code, 4, 0).toUpperCase();
}

juce::MemoryBlock concatenated (const juce::MemoryBlock& a, const void* b, size_t bSize)
{
    juce::MemoryBlock joined (a);
    joined.append (b, bSize);
    return joined;
}
} // namespace

TEST (Vst3PresetFiles, OnePerPresetWithTheComponentClassTheStateAndItsName)
{
    const juce::TemporaryFile folder;
    const auto run = runPresetTool ("vst3", folder.getFile());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFiles), static_cast<int> (kFactoryPresets.size()));

    // JUCE's VST3 client: words 0xABCDEF01 and 0x9182FAEB, then the manufacturer and plug-in codes.
    const auto classId = ("ABCDEF019182FAEB" + hexOfCode ("Kstr") + hexOfCode ("Nv37")).toStdString();
    // What JUCE's VST3 client appends to the plug-in's block when the plug-in has a bypass parameter.
    const std::string privateSection = std::string (16, '\0') + "JUCEPrivateData";

    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto file = folder.getFile().getChildFile (juce::String (preset.name) + ".vstpreset");
        ASSERT_TRUE (file.existsAsFile());
        const testing_support::VstPresetFile parsed (fileBytes (file));

        EXPECT_EQ (parsed.magic, "VST3");
        EXPECT_EQ (parsed.version, 1);
        EXPECT_EQ (parsed.classId, classId);
        EXPECT_EQ (parsed.list, "List");
        ASSERT_EQ (parsed.chunks.size(), 2u);

        const auto* component = parsed.chunk ("Comp");
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->data, concatenated (factoryPresetState (preset), privateSection.data(), privateSection.size()));

        const auto* info = parsed.chunk ("Info");
        ASSERT_NE (info, nullptr);
        const auto metaInfo = juce::parseXML (info->data.toString());
        ASSERT_NE (metaInfo, nullptr);
        std::map<juce::String, juce::String> attributes;
        for (const auto* attribute : metaInfo->getChildWithTagNameIterator ("Attr"))
            attributes[attribute->getStringAttribute ("id")] = attribute->getStringAttribute ("value");
        EXPECT_EQ (attributes["MediaType"], "VstPreset");
        EXPECT_EQ (attributes["PlugInName"], "NUVEL37");
        EXPECT_EQ (attributes["Name"], preset.name);
    }
}

TEST (Lv2Presets, AddedToTheBundleOnceHoweverOftenTheStepRunsReplacingOlderOnes)
{
    const juce::TemporaryFile bundle;
    ASSERT_TRUE (bundle.getFile().createDirectory());
    const juce::String manifest = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n\n<urn:plugin> a lv2:Plugin .\n";
    bundle.getFile().getChildFile ("manifest.ttl").replaceWithText (manifest);
    const auto dropped = bundle.getFile().getChildFile ("presets/dropped-preset.ttl");
    ASSERT_TRUE (dropped.create());

    for (int pass = 0; pass < 2; ++pass)
    {
        const auto run = runPresetTool ("lv2", bundle.getFile());
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    EXPECT_FALSE (dropped.exists()) << "a preset no longer in the table leaves no file";
    const auto written = fileText (bundle.getFile().getChildFile ("manifest.ttl"));
    EXPECT_TRUE (written.startsWith (manifest)) << "the plug-in's own description stays as it was";
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const juce::String uri = juce::String ("<") + JucePlugin_LV2URI + "/presets/" + preset.slug + ">";
        EXPECT_EQ (written.indexOf (uri), written.lastIndexOf (uri)) << "listed once";
        EXPECT_TRUE (written.contains (uri + "\n    a <http://lv2plug.in/ns/ext/presets#Preset> ;"));
        EXPECT_TRUE (written.contains (juce::String ("<http://www.w3.org/2000/01/rdf-schema#label> \"") + preset.name + "\""));

        const auto description = fileText (bundle.getFile().getChildFile (juce::String ("presets/") + preset.slug + ".ttl"));
        EXPECT_TRUE (description.contains (uri + "\n    a <http://lv2plug.in/ns/ext/presets#Preset> ;"));
        EXPECT_TRUE (description.contains (juce::String ("<http://lv2plug.in/ns/lv2core#appliesTo> <") + JucePlugin_LV2URI + ">"));

        // JUCE's LV2 client reads its state from this key, as a string in JUCE's base-64 form.
        const auto key = juce::String ("<") + JucePlugin_LV2URI + ":StateString> \"";
        ASSERT_TRUE (description.contains (key));
        const auto encoded = description.fromFirstOccurrenceOf (key, false, false).upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (encoded));
        EXPECT_EQ (state, factoryPresetState (preset));
    }
}

TEST (PresetTool, RefusesABundleWithoutManifestAndUnknownFormats)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    const auto noManifest = runPresetTool ("lv2", folder.getFile());
    EXPECT_EQ (noManifest.exitCode, 1);
    EXPECT_TRUE (noManifest.output.contains ("no manifest.ttl")) << noManifest.output;
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    EXPECT_EQ (runPresetTool ("vst2", folder.getFile()).exitCode, 2);
}
