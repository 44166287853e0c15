// SPDX-License-Identifier: GPL-3.0-or-later

// The preset files the build writes: .vstpreset files laid out as Steinberg's reader expects them,
// carrying the table's state blocks (nuvel37-presets), and the LV2 bundle's Turtle, presets
// included (nuvel37-lv2-bundle; what it says is read back by the lilv host suite).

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

ToolRun runTool (const char* program, juce::StringArray arguments)
{
    arguments.insert (0, program);
    juce::ChildProcess process;
    if (! process.start (arguments))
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
    const auto run = runTool (NUVEL37_PRESETS_PATH, { "vst3", folder.getFile().getFullPathName() });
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

TEST (Lv2BundleTool, WritesTheSameTurtleEveryRunAndNothingOfAnEarlierLayout)
{
    const juce::TemporaryFile bundle;
    ASSERT_TRUE (bundle.getFile().createDirectory());
    const auto stale = { bundle.getFile().getChildFile ("dsp.ttl"), bundle.getFile().getChildFile ("presets/dropped-preset.ttl") };
    for (const auto& file : stale)
        ASSERT_TRUE (file.create());

    const auto first = runTool (NUVEL37_LV2_BUNDLE_PATH, { bundle.getFile().getFullPathName() });
    ASSERT_EQ (first.exitCode, 0) << first.output;
    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFileName();

    juce::StringArray written;
    for (const auto& file : bundle.getFile().findChildFiles (juce::File::findFiles, true, "*.ttl"))
        written.add (file.getRelativePathFrom (bundle.getFile()) + "\n" + fileText (file));
    written.sort (false);
    EXPECT_EQ (written.size(), 2 + static_cast<int> (kFactoryPresets.size())) << written.joinIntoString ("\n");

    ASSERT_EQ (runTool (NUVEL37_LV2_BUNDLE_PATH, { bundle.getFile().getFullPathName() }).exitCode, 0);
    juce::StringArray again;
    for (const auto& file : bundle.getFile().findChildFiles (juce::File::findFiles, true, "*.ttl"))
        again.add (file.getRelativePathFrom (bundle.getFile()) + "\n" + fileText (file));
    again.sort (false);
    EXPECT_EQ (again, written);
}

TEST (PresetTools, RefuseAMissingFolderAndUnknownFormats)
{
    const juce::TemporaryFile missing;
    const auto noBundle = runTool (NUVEL37_LV2_BUNDLE_PATH, { missing.getFile().getFullPathName() });
    EXPECT_EQ (noBundle.exitCode, 1);
    EXPECT_TRUE (noBundle.output.contains ("no bundle folder")) << noBundle.output;
    EXPECT_FALSE (missing.getFile().exists());

    EXPECT_EQ (runTool (NUVEL37_PRESETS_PATH, { "vst2", missing.getFile().getFullPathName() }).exitCode, 2);
    EXPECT_EQ (runTool (NUVEL37_PRESETS_PATH, { "lv2", missing.getFile().getFullPathName() }).exitCode, 2);
}
