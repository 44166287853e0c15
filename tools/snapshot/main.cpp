// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-snapshot: paints the plug-in's editor into a PNG, headlessly, after the analyser has
// seen real audio (or a computed spectrum). Used for the pictures in docs/, for the golden pictures
// of tests/gui/golden/ and to look at the editor without a host.

#include "EditorSnapshot.h"
#include "SnapshotOptions.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const std::string program = "nuvel37-snapshot";
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        const auto options = parseSnapshotArguments (args);
        if (options.textToPrint)
        {
            std::cout << *options.textToPrint;
            return ExitStatus::success;
        }

        const juce::ScopedJuceInitialiser_GUI gui;
        const auto image = renderSnapshot (options);
        writePng (image, options.output);
        std::cout << options.output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return ExitStatus::success;
    }
    catch (const UsageError& e)
    {
        printError (program, e.what());
        return ExitStatus::usage;
    }
    catch (const std::exception& e)
    {
        printError (program, e.what());
        return ExitStatus::fileProblem;
    }
}
