// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-render: runs the plug-in's processor over audio files, offline and without a display.

#include "BatchRender.h"
#include "CommandLine.h"
#include "OutputFile.h"
#include "ProcessorSetup.h"
#include "ToolErrors.h"

#include "core/PluginProcessor.h"

#include <csignal>
#include <iostream>

namespace
{
const std::string kProgram = "nuvel37-render";

void checkStateOutputIsSafe (const std::filesystem::path& stateOut, const std::vector<RenderJob>& jobs)
{
    for (const auto& job : jobs)
        for (const auto& audio : { job.input, job.output })
            if (! isStandardStream (audio) && isSameFile (stateOut, audio))
                throw ToolError ("--save-state '" + stateOut.string() + "' would overwrite the audio file '"
                                 + audio.string() + "'");
}

int run (const RenderOptions& options)
{
    const Reporter reporter (kProgram, options.quiet);

    // Set up once here, so that a bad setting is reported once and before any file is touched;
    // every file then gets a processor of its own set up the same way.
    NUVEL37AudioProcessor processor;
    applyProcessorSetup (processor, options.setup, reporter);

    if (options.listParams)
    {
        std::cout << describeParameters (processor);
        return ExitStatus::success;
    }

    const BatchPlan plan (options);
    if (options.stateOut)
    {
        checkStateOutputIsSafe (*options.stateOut, plan.jobs());
        writeFileAtomically (*options.stateOut, saveStateBlock (processor));
    }
    return plan.render (options, reporter);
}
} // namespace

int main (int argc, char** argv)
{
    // A reader that goes away closes the pipe: that is a failed write, reported like any other.
    std::signal (SIGPIPE, SIG_IGN);
    try
    {
        const auto options = parseCommandLine ({ argv + 1, argv + argc });
        if (options.textToPrint)
        {
            std::cout << *options.textToPrint;
            return ExitStatus::success;
        }
        if (options.listPresets)
        {
            std::cout << describePresets();
            return ExitStatus::success;
        }
        return run (options);
    }
    catch (const UsageError& error)
    {
        printError (kProgram, error.what());
        return ExitStatus::usage;
    }
    catch (const std::exception& error)
    {
        printError (kProgram, error.what());
        return ExitStatus::fileProblem;
    }
}
