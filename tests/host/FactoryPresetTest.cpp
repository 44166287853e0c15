// SPDX-License-Identifier: GPL-3.0-or-later

// The factory presets as a host meets them: LV2 presets listed by the bundle appear as programs,
// VST3 .vstpreset files load through the host's preset reader, and either way the plug-in ends up
// holding the preset's values.

#include "HostedPlugin.h"

#include "core/FactoryPresets.h"
#include "support/VstPresetFile.h"

#include <gtest/gtest.h>

namespace
{
/** Both hosts show a parameter's plain value as text: ours (VST3) or the value itself (LV2). The
    text carries at least a hundredth of a semitone, a tenth of a decibel and whole hertz. */
juce::String mismatches (HostedPlugin& plugin, const FactoryPreset& preset)
{
    juce::String found;
    for (const auto& [id, value] : settingsOf (preset))
    {
        auto* parameter = plugin.parameter (id);
        if (parameter == nullptr)
        {
            found << id << " missing; ";
            continue;
        }
        const auto text = parameter->getCurrentValueAsText();
        const bool isSwitch = text == "On" || text == "Off";
        const float shown = isSwitch ? (text == "On" ? 1.0f : 0.0f) : text.getFloatValue();
        if (std::abs (shown - value) > 0.001f)
            found << id << " is " << text << ", not " << value << "; ";
    }
    return found;
}

/** The wrappers pass restored values on to the host's parameters through their own channels
    (LV2: messages written while processing; VST3: the host's message loop), so give them blocks
    and time until the values arrive. */
juce::String mismatchesOnceSettled (HostedPlugin& plugin, const FactoryPreset& preset)
{
    runMessageLoopUntil ([&] {
        processSilence (*plugin, 1, 512);
        return mismatches (plugin, preset).isEmpty();
    });
    return mismatches (plugin, preset);
}

/** The component state in the preset file that JUCE's host writes from the plug-in as it is now. */
juce::MemoryBlock componentStateSavedByHost (juce::AudioPluginInstance& plugin)
{
    struct PresetSaver : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
        juce::MemoryBlock preset;
    } saver;
    plugin.getExtensions (saver);

    const testing_support::VstPresetFile saved (saver.preset);
    const auto* component = saved.chunk ("Comp");
    return component != nullptr ? component->data : juce::MemoryBlock();
}
} // namespace

TEST (FactoryPresets, Lv2PresetsAreProgramsThatLoadTheirValues)
{
    HostedPlugin plugin (lv2Format());
    ASSERT_TRUE (plugin) << plugin.error;
    prepareOffline (*plugin, 48000.0, 512);

    std::map<juce::String, int> programs;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        programs[plugin->getProgramName (i)] = i;

    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto program = programs.find (preset.name);
        ASSERT_NE (program, programs.end()) << "not among the host's programs";
        plugin->setCurrentProgram (program->second);
        EXPECT_EQ (plugin->getCurrentProgram(), program->second);
        EXPECT_EQ (mismatchesOnceSettled (plugin, preset), "");
    }
}

TEST (FactoryPresets, Vst3PresetFilesLoadThroughTheHostsPresetReader)
{
    HostedPlugin plugin (vst3Format());
    ASSERT_TRUE (plugin) << plugin.error;
    prepareOffline (*plugin, 48000.0, 512);

    // In table order, so every load changes what the previous one set.
    for (const auto& preset : kFactoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto file = juce::File (NUVEL37_VST3_PRESET_DIR).getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        // JUCE 7 marks this call deprecated in favour of the extensions visitor's setPreset, which
        // runs the same code; hosts built on older JUCE versions still load presets through it.
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        ASSERT_TRUE (juce::VST3PluginFormat::setStateFromVSTPresetFile (&*plugin, data));
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        EXPECT_EQ (mismatchesOnceSettled (plugin, preset), "");

        // The file holds exactly what the plug-in saves once the preset is loaded, so a host that
        // compares the two sees no change, and any change to how the plug-in saves shows here.
        const testing_support::VstPresetFile presetFile (data);
        const auto* component = presetFile.chunk ("Comp");
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (componentStateSavedByHost (*plugin), component->data);
    }
}
