// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/PresetState.h"

#include "core/PluginProcessor.h"

// Each preset value is given in the parameter's plain units, so it is turned into the 0 to 1 form
// the host sees. The assertion expects every id in the preset to name a parameter of the tree.
void applyFactoryPreset (NUVEL37AudioProcessor& processor, const FactoryPreset& preset)
{
    for (const auto& [id, value] : settingsOf (preset))
    {
        auto* parameter = processor.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    // This is a freshly built processor, so the saved block holds defaults overwritten by the
    // preset's values and nothing else.
    NUVEL37AudioProcessor processor;
    applyFactoryPreset (processor, preset);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
