// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-snapshot: paints the plug-in's editor into a PNG, headlessly, after the analyser has
// seen real audio (or a computed spectrum). Used for the pictures in docs/, for the golden pictures
// of tests/gui/golden/ and to look at the editor without a host.

#include "EditorSnapshot.h"
#include "SnapshotOptions.h"

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseSnapshotArguments (args);
        if (options.help)
        {
            std::cout << snapshotUsage();
            return 0;
        }

        const juce::ScopedJuceInitialiser_GUI gui;
        const auto image = renderSnapshot (options);
        writePng (image, options.output);
        std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return 0;
    }
    catch (const UsageError& e)
    {
        std::cerr << "nuvel37-snapshot: " << e.what() << "\n(--help lists the options)\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "nuvel37-snapshot: " << e.what() << "\n";
        return 1;
    }
}
