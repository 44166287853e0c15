// SPDX-License-Identifier: GPL-3.0-or-later

#include "BatchRender.h"

#include "BatchProgress.h"
#include "OfflineRender.h"
#include "OutputPaths.h"
#include "ToolErrors.h"

#include "core/PluginProcessor.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// Plans a batch of renders and runs them on a pool of threads. BatchPlan's constructor opens each
// input once, spools standard input to a file, picks each output's path, format and depth, and
// checks every output before anything is written. render then makes the output folder and starts
// workers that take job indexes from a shared atomic counter. After every thread has joined, it
// reports all results in input order. Each job gets its own processor, built and destroyed under
// one shared mutex, and the first failure stops workers from taking further jobs.
std::string inQuotes (const fs::path& path) { return "'" + path.string() + "'"; }

std::string outputName (const fs::path& output)
{
    return isStandardStream (output) ? std::string ("standard output") : inQuotes (output);
}

SampleDepth chooseDepth (const RenderOptions& options, SoundFormat format, const InputFile& input)
{
    // Without --bits, the depth follows the format's default for the input's depth. With --bits,
    // lossy formats refuse it, and so does a format that cannot hold the asked depth.
    if (! options.depth)
        return defaultDepth (format, input.depth());
    if (isLossy (format))
        throw UsageError ("--bits is for WAV, AIFF and FLAC; " + displayName (format) + " has no sample depth");
    if (! holdsDepth (format, *options.depth))
        throw UsageError ("FLAC holds 8, 16 or 24 bits, not --bits 32 or float");
    return *options.depth;
}

void checkQualityFits (const RenderOptions& options, SoundFormat format)
{
    if (options.quality && ! isLossy (format))
        throw UsageError ("--quality is for Ogg Vorbis, Opus and MP3, not " + displayName (format));
}

/** An -o file's folder must be there already; --out-dir is created when rendering starts. */
void checkOutputFolderExists (const fs::path& output)
{
    // Standard output has no folder to check.
    if (isStandardStream (output))
        return;
    const auto folder = fs::absolute (output).parent_path();
    std::error_code error;
    // A parent whose status cannot be read counts as missing.
    if (! fs::is_directory (folder, error))
        throw ToolError ("output folder " + inQuotes (folder) + " does not exist");
}

/** A processor of one job's own. JUCE's parameter objects are made and dropped one at a time,
    as a host does on its message thread; only the processing runs in parallel. */
class JobProcessor
{
public:
    JobProcessor (std::mutex& lockIn, const ProcessorSetup& setup) : lock (lockIn)
    {
        const std::lock_guard<std::mutex> guard (lock);
        processor = std::make_unique<NUVEL37AudioProcessor>();
        applyProcessorSetup (*processor, setup, Reporter ("nuvel37-render", true)); // warned once already
    }

    ~JobProcessor()
    {
        // Destruction takes the same lock, so the processor must be reset here, inside the guard,
        // and not left to the member's own destructor.
        const std::lock_guard<std::mutex> guard (lock);
        processor.reset();
    }

    NUVEL37AudioProcessor& get() { return *processor; }

private:
    std::mutex& lock;
    std::unique_ptr<NUVEL37AudioProcessor> processor;
};

struct JobResult
{
    // A default result is a success; a job never started because the batch stopped keeps that.
    int status = ExitStatus::success;
    std::string error;
    std::string truncation;
    juce::int64 clipped = 0;
};

struct SharedState
{
    const RenderOptions& options;
    BatchProgress& progress;
    std::mutex processorLock;
    // next hands out job indexes, and stop is set by the first failure so that no new job starts.
    std::atomic<size_t> next { 0 };
    std::atomic<bool> stop { false };
};

void renderJob (const RenderJob& job, SharedState& shared, JobResult& result)
{
    // Declared first, the processor outlives the input and the writer and is destroyed last, under
    // the lock.
    JobProcessor processor (shared.processorLock, shared.options.setup);
    InputFile input (job.source, job.inputName);
    AtomicSoundWriter writer (job.output, job.encoding);

    // rate turns the frame counts that renderOffline reports into seconds for the shared progress
    // line.
    const double rate = input.sampleRate();
    renderOffline (
        processor.get(), input, { shared.options.blockSize, shared.options.keepLatency },
        [&writer] (const juce::AudioBuffer<float>& block, int start, int count) { writer.write (block, start, count); },
        [&shared, rate] (int frames) { shared.progress.addAudio (frames / rate); });
    writer.commit();

    result.clipped = writer.clippedSamples();
    // A short input is not an error: status stays success, and the note is reported later as the
    // truncated-input status, but only when nothing failed.
    if (input.endedEarly())
        result.truncation = inQuotes (job.inputName) + " ends early: its header promises "
                            + std::to_string (*input.promisedFrames()) + " frames, the file holds "
                            + std::to_string (input.framesRead()) + "; rendered those to " + outputName (job.output);
}

void work (const std::vector<RenderJob>& jobs, std::vector<JobResult>& results, SharedState& shared)
{
    // Each thread, the caller's included, takes the next unclaimed index until the list runs out
    // or stop is set. A job already running on another thread still finishes.
    for (auto index = shared.next++; index < jobs.size() && ! shared.stop; index = shared.next++)
    {
        auto& result = results[index];
        try
        {
            renderJob (jobs[index], shared, result);
        }
        catch (const UsageError& error)
        {
            // A UsageError keeps the usage status, so the batch exits as it would for a wrong
            // command line.
            result = { ExitStatus::usage, error.what(), {}, 0 };
            shared.stop = true;
        }
        catch (const std::exception& error)
        {
            result = { ExitStatus::fileProblem, error.what(), {}, 0 };
            shared.stop = true;
        }
        // fileDone runs for failed jobs too, so the file count includes every job taken.
        shared.progress.fileDone();
    }
}

int numWorkers (const RenderOptions& options, size_t numJobs)
{
    // A jobs value of 0 or less means one per core, and the floor of 1 covers hardware_concurrency
    // reporting 0. With 8 cores and 3 files this gives 3 workers, counting the calling thread as
    // one.
    const auto wanted = options.jobs > 0 ? static_cast<size_t> (options.jobs)
                                         : std::max<size_t> (1, std::thread::hardware_concurrency());
    return static_cast<int> (std::min (wanted, numJobs));
}

/** One line per problem, in the order of the inputs; the first failure decides the status,
    and an input that ended early has a status of its own when nothing failed. */
int report (const std::vector<RenderJob>& jobs, const std::vector<JobResult>& results, const Reporter& reporter)
{
    int status = ExitStatus::success;
    bool truncated = false;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const auto& result = results[i];
        // Clipping only warns and never changes the status.
        if (result.clipped > 0)
            reporter.warn (std::to_string (result.clipped) + " samples of " + outputName (jobs[i].output)
                           + " clipped at full scale; lower outputGain"
                           + (isLossy (jobs[i].encoding.format) ? std::string() : " or use --bits float"));
        if (! result.truncation.empty())
        {
            printError ("nuvel37-render", result.truncation);
            truncated = true;
        }
        // Once a status is set, later errors are not printed.
        if (! result.error.empty() && status == ExitStatus::success)
        {
            printError ("nuvel37-render", result.error);
            status = result.status;
        }
    }
    return status != ExitStatus::success ? status : truncated ? ExitStatus::truncatedInput : ExitStatus::success;
}
} // namespace

BatchPlan::BatchPlan (const RenderOptions& options)
{
    for (const auto& inputPath : options.inputs)
    {
        RenderJob job;
        job.input = inputPath;
        job.source = inputPath;
        job.inputName = inputPath.string();
        // Standard input is spooled to a file so it can be opened here for planning and again for
        // rendering. One SpooledInput is enough, since "-" needs -o and -o takes a single input.
        if (isStandardStream (inputPath))
        {
            standardInput = std::make_unique<SpooledInput>();
            job.source = standardInput->path();
            job.inputName = "standard input";
        }

        // Opening every input now catches unreadable files before any output is written.
        const InputFile input (job.source, job.inputName);
        const auto output = planOutput (inputPath, input.format(), options.naming);
        checkQualityFits (options, output.format);
        job.output = output.path;
        job.encoding = { output.format, chooseDepth (options, output.format, input), input.numChannels(),
                     static_cast<int> (input.sampleRate()), options.quality, input.metadata() };
        if (const auto problem = describeUnwritable (job.encoding); ! problem.empty())
            throw ToolError ("cannot write " + outputName (job.output) + ": " + problem);
        // expectedFrames over the rate gives the seconds the progress line expects: 96000 frames
        // at 48000 Hz is 2 seconds.
        job.seconds = static_cast<double> (input.expectedFrames()) / input.sampleRate();
        planned.push_back (std::move (job));
    }

    std::vector<fs::path> inputs, outputs;
    for (const auto& job : planned)
    {
        inputs.push_back (job.input);
        outputs.push_back (job.output);
    }
    // All outputs are checked together, so a collision anywhere in the batch stops it before the
    // first file is written.
    checkOutputsAreSafe (inputs, outputs, options.overwrite);
    // With --out-dir, render creates the folder later, so only outputs from -o or a bare --suffix
    // need a folder that exists already.
    if (! options.naming.folder)
        for (const auto& output : outputs)
            checkOutputFolderExists (output);
}

int BatchPlan::render (const RenderOptions& options, const Reporter& reporter) const
{
    // An empty plan, as when only a state is saved, renders nothing.
    if (planned.empty())
        return ExitStatus::success;

    if (options.naming.folder)
    {
        std::error_code error;
        fs::create_directories (*options.naming.folder, error);
        if (error)
            throw ToolError ("cannot create output folder " + inQuotes (*options.naming.folder) + ": " + error.message());
    }

    double totalSeconds = 0.0;
    for (const auto& job : planned)
        totalSeconds += job.seconds;

    // Each result slot is written only by the thread that took its index, so results need no lock.
    std::vector<JobResult> results (planned.size());
    {
        // The progress line ends before any report is printed below it.
        BatchProgress progress (BatchProgress::wanted (options.quiet, totalSeconds), static_cast<int> (planned.size()),
                                totalSeconds);
        SharedState shared { options, progress };
        std::vector<std::thread> workers;
        // numWorkers counts the calling thread, so i starts at 1: 3 workers means 2 extra threads.
        for (int i = 1; i < numWorkers (options, planned.size()); ++i)
            workers.emplace_back ([&] { work (planned, results, shared); });
        work (planned, results, shared);
        for (auto& worker : workers)
            worker.join();
    }

    return report (planned, results, reporter);
}
