// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-presets: writes the factory presets as VST3 .vstpreset files, from the table that the
// renderer's --preset and the LV2 bundle's presets are made from too.

#include "Vst3PresetFile.h"

#include "core/PresetState.h"

#include <iostream>
#include <stdexcept>

namespace
{
// Writes one VST3 preset file for each entry of kFactoryPresets into the folder named on the
// command line. main checks the arguments and the format word. writeVst3Presets then builds each
// file from the component class id, the preset's component state and its meta info, and writes it
// out. The exit status is 0 on success, 1 when the folder or a file cannot be made, and 2 for a
// wrong command line.
constexpr const char* kUsage = "Usage: nuvel37-presets vst3 OUTPUT_DIR   write one .vstpreset file per preset\n";

void writeVst3Presets (const juce::File& folder)
{
    if (! folder.createDirectory())
        throw std::runtime_error ("cannot create '" + folder.getFullPathName().toStdString() + "'");

    const auto classId = vst3ComponentClassId();
    for (const auto& preset : kFactoryPresets)
    {
        // Each file is named after its preset, and replaceWithData writes the whole file in one
        // call.
        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        const auto data = vst3PresetFile (classId, vst3ComponentState (factoryPresetState (preset)),
                                          vst3PresetMetaInfo (preset.name));
        if (! file.replaceWithData (data.getData(), data.getSize()))
            throw std::runtime_error ("cannot write '" + file.getFullPathName().toStdString() + "'");
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << kUsage;
        return 2;
    }

    const juce::String format (argv[1]);
    // argv[2] is decoded as UTF-8, and a relative OUTPUT_DIR is taken against the working folder.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[2])));
    try
    {
        if (format == "vst3")
            writeVst3Presets (folder);
        else
        {
            std::cerr << kUsage;
            return 2;
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "nuvel37-presets: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
