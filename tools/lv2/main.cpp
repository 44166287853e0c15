// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-lv2-bundle: writes the Turtle of the LV2 bundle (manifest, plug-in and UI, factory
// presets) from the processor's own parameters and the preset table. Run by the build after the
// LV2 library is linked.

#include "BundleTurtle.h"

#include <iostream>
#include <stdexcept>

namespace
{
/** Leaves the bundle with exactly the files of this run: no Turtle of an earlier layout stays. */
void removeEarlierTurtle (const juce::File& bundle)
{
    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        file.deleteFile();
    bundle.getChildFile ("presets").deleteRecursively();
}

void writeBundleTurtle (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        throw std::runtime_error ("no bundle folder '" + bundle.getFullPathName().toStdString() + "'");

    removeEarlierTurtle (bundle);
    const auto files = lv2BundleTurtle();
    for (const auto& name : files.getAllKeys())
    {
        const auto file = bundle.getChildFile (name);
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (files[name], false, false, "\n"))
            throw std::runtime_error ("cannot write '" + file.getFullPathName().toStdString() + "'");
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: nuvel37-lv2-bundle BUNDLE_DIR\n";
        return 2;
    }

    try
    {
        writeBundleTurtle (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[1]))));
    }
    catch (const std::exception& error)
    {
        std::cerr << "nuvel37-lv2-bundle: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
