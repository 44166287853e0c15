// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-render: runs the plug-in's processor over audio files, offline and without a display.

#include "AudioFiles.h"
#include "CommandLine.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "ProgressBar.h"
#include "RenderErrors.h"
#include "Reporter.h"

#include "core/PluginProcessor.h"

#include <iostream>

namespace fs = std::filesystem;

namespace
{
struct RenderJob
{
    fs::path input;
    fs::path output;
};

void configureProcessor (NUVEL37AudioProcessor& processor, const RenderOptions& options, const Reporter& reporter)
{
    // From the broadest to the most specific: a preset is a starting point, a stored state (which
    // may hold only some parameters) adjusts it, and each --set has the last word.
    if (options.preset)
        applyPresetByName (processor, *options.preset);
    if (options.stateIn)
        loadStateFile (processor, *options.stateIn);
    applyAssignments (processor, options.assignments, reporter);
    applySolo (processor, options.solo);
}

/** An --out-dir folder is created when needed; the folder of an -o file must already be there. */
void checkFolderExists (const fs::path& outputFile)
{
    const auto folder = fs::absolute (outputFile).parent_path();
    std::error_code error;
    if (! fs::is_directory (folder, error))
        throw RenderError ("output folder '" + folder.string() + "' does not exist");
}

/** Checks every input and output before anything is written, so a bad argument late in the list
    cannot leave half of a batch rendered. */
std::vector<RenderJob> planJobs (const RenderOptions& options, juce::AudioFormatManager& formats)
{
    for (const auto& input : options.inputs)
        openInput (formats, input);

    const auto outputs = planOutputs (options.inputs, options.outputFile, options.outputDir);
    checkOutputsAreSafe (options.inputs, outputs);
    if (options.outputFile)
        checkFolderExists (*options.outputFile);

    std::vector<RenderJob> jobs;
    for (size_t i = 0; i < outputs.size(); ++i)
        jobs.push_back ({ options.inputs[i], outputs[i] });
    return jobs;
}

void checkStateOutputIsSafe (const fs::path& stateOut, const std::vector<RenderJob>& jobs)
{
    for (const auto& job : jobs)
        for (const auto& audio : { job.input, job.output })
            if (isSameFile (stateOut, audio))
                throw RenderError ("--save-state '" + stateOut.string() + "' would overwrite the audio file '"
                                   + audio.string() + "'");
}

void createOutputFolder (const fs::path& folder)
{
    std::error_code error;
    fs::create_directories (folder, error);
    if (error)
        throw RenderError ("cannot create output folder '" + folder.string() + "': " + error.message());
}

void renderJob (NUVEL37AudioProcessor& processor, const RenderJob& job, juce::AudioFormatManager& formats,
                const RenderOptions& options, const Reporter& reporter)
{
    const auto reader = openInput (formats, job.input);
    const int numChannels = static_cast<int> (reader->numChannels);
    AtomicWavWriter writer (job.output, reader->sampleRate, numChannels, outputBitDepth (*reader, options.floatOutput));

    const double seconds = static_cast<double> (reader->lengthInSamples) / reader->sampleRate;
    ProgressBar bar (ProgressBar::wanted (options.quiet, seconds), job.input.filename().string());

    renderOffline (
        processor, *reader, { options.blockSize, options.keepLatency },
        [&writer] (const juce::AudioBuffer<float>& block, int start, int count) { writer.write (block, start, count); },
        [&bar] (double fraction) { bar.update (fraction); });
    writer.commit();

    if (writer.clippedSamples() > 0)
        reporter.warn (std::to_string (writer.clippedSamples()) + " samples of '" + job.output.string()
                       + "' clipped at full scale; lower outputGain or use --float");
}

int run (const RenderOptions& options)
{
    const Reporter reporter (options.quiet);
    NUVEL37AudioProcessor processor;
    configureProcessor (processor, options, reporter);

    if (options.listParams)
    {
        std::cout << describeParameters (processor);
        return 0;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto jobs = planJobs (options, formats);

    if (options.stateOut)
    {
        checkStateOutputIsSafe (*options.stateOut, jobs);
        writeFileAtomically (*options.stateOut, saveStateBlock (processor));
    }

    if (options.outputDir && ! jobs.empty())
        createOutputFolder (*options.outputDir);

    for (const auto& job : jobs)
        renderJob (processor, job, formats, options, reporter);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const auto options = parseCommandLine ({ argv + 1, argv + argc });
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }
        if (options.listPresets)
        {
            std::cout << describePresets();
            return 0;
        }
        return run (options);
    }
    catch (const UsageError& error)
    {
        printError (error.what());
        return 2;
    }
    catch (const std::exception& error)
    {
        printError (error.what());
        return 1;
    }
}
