// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include "OutputFile.h"
#include "ToolErrors.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>

namespace
{
// Builds the nuvel37-render command line with CLI11 and turns it into RenderOptions. defineOptions
// binds each option to a field of options, either through a callback or by reference. It maps
// /dev/stdin and /dev/stdout to "-" and parses --format and --bits as they are read. When
// parseArguments returns text to print, the options go back with that text and without further
// checks. Otherwise checkCompleteness enforces the rules across options that CLI11 does not check
// itself. kMaxJobs and kMaxQuality bound --jobs and --quality.
constexpr int kMaxJobs = 256;
constexpr double kMaxQuality = 10.0;

const char* const kDescription =
    "Runs the NUVEL37 formant shifter over audio files: WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 in,\n"
    "any of them out. The output lines up with the input and has the same length.\n";

const char* const kFooter = R"(
Output format: the -o file's extension (.wav .aiff .flac .ogg .opus .mp3) or --format; with --out-dir
or --suffix, --format or else the input's format. Without --bits the output keeps the input's depth
where it can (24-bit from a lossy input, or for float into FLAC).

Exit status:
  0  every file rendered
  1  an input or output failed (cannot be read, written, or would be overwritten)
  2  the command line is wrong
  3  an input ended before its header said it would; what it holds was rendered, never padded

Examples:
  nuvel37-render voice.wav -o voice-up.flac --set shiftSemitones=2
  nuvel37-render *.wav --suffix up2 --set shiftSemitones=2 --jobs 2
  nuvel37-render takes/*.flac --out-dir shifted --format mp3 --quality 7 --preset "Larger Voice"
  sox in.wav -t wav - | nuvel37-render - -o - --format wav --set shiftSemitones=-1 | sox -t wav - out.flac
  nuvel37-render --set highRes=on --set shiftSemitones2=1 --save-state bright.state
)";

std::filesystem::path standardStreamSpelling (const std::string& path, const char* device)
{
    // Only the exact device spelling is mapped: /dev/stdin becomes "-", while /dev/./stdin stays
    // an ordinary path.
    return path == device ? std::filesystem::path ("-") : std::filesystem::path (path);
}

SoundFormat parseFormat (const std::string& name)
{
    // raw is refused by name, with advice, before the general lookup.
    if (name == "raw")
        throw UsageError ("--format raw is not written: a raw stream carries no sample rate or channel count; "
                          "use --format wav");
    if (const auto format = formatNamed (name))
        return *format;
    throw UsageError ("--format takes wav, aiff, flac, ogg, opus or mp3, not '" + name + "'");
}

SampleDepth parseDepth (const std::string& text)
{
    if (const auto depth = depthNamed (text))
        return *depth;
    throw UsageError ("--bits takes 8, 16, 24, 32 or float, not '" + text + "'");
}

void defineOptions (CLI::App& app, RenderOptions& options)
{
    app.add_option_function<std::vector<std::string>> (
           "inputs",
           [&options] (const std::vector<std::string>& inputs) {
               // Inputs are appended in command-line order, which sets the order of the jobs and
               // of their reports.
               for (const auto& input : inputs)
                   options.inputs.push_back (standardStreamSpelling (input, "/dev/stdin"));
           },
           "audio files to render; - reads standard input")
        ->type_name ("INPUT");
    app.add_option_function<std::string> (
           "-o,--output",
           [&options] (const std::string& file) { options.naming.file = standardStreamSpelling (file, "/dev/stdout"); },
           "output file for a single input; - writes standard output (needs --format)")
        ->type_name ("FILE");
    app.add_option_function<std::string> (
           "--out-dir", [&options] (const std::string& folder) { options.naming.folder = folder; },
           "output folder for one or more inputs, created if missing; each output is named after its input")
        ->type_name ("DIR");
    app.add_option_function<std::string> (
           "--suffix", [&options] (const std::string& suffix) { options.naming.suffix = suffix; },
           "write each output beside its input (or into --out-dir) as NAME.TEXT.EXT: take1.wav becomes take1.TEXT.wav")
        ->type_name ("TEXT");
    app.add_option_function<std::string> (
           "--format", [&options] (const std::string& name) { options.naming.format = parseFormat (name); },
           "output format: wav, aiff, flac, ogg (Vorbis), opus or mp3")
        ->type_name ("NAME");
    auto* bits = app.add_option_function<std::string> (
                        "--bits", [&options] (const std::string& text) { options.depth = parseDepth (text); },
                        "sample depth for WAV, AIFF and FLAC: 8, 16, 24, 32 or float (FLAC: up to 24)")
                     ->type_name ("N|float");
    // --float and --bits exclude each other, so at most one of them sets the depth.
    app.add_flag_callback (
           "--float", [&options] { options.depth = SampleDepth::float32; }, "the same as --bits float")
        ->excludes (bits);
    // CLI11 checks the range while parsing, so --quality 11 is refused before any file is opened.
    app.add_option ("--quality", options.quality, "Ogg Vorbis, Opus and MP3 encoding quality, 0 (smallest) to 10 (best)")
        ->type_name ("Q")
        ->check (CLI::Range (0.0, kMaxQuality));
    app.add_flag ("--overwrite", options.overwrite, "replace output files that already exist");
    app.add_option ("-j,--jobs", options.jobs, "files rendered at once, each by its own processor (default: one per core)")
        ->type_name ("N")
        ->check (CLI::Range (1, kMaxJobs));

    addProcessorSetupOptions (app, options.setup);

    app.add_option_function<std::string> (
           "--save-state", [&options] (const std::string& file) { options.stateOut = file; },
           "save the resulting parameter state to FILE")
        ->type_name ("FILE");
    app.add_option ("--block", options.blockSize, "samples per processing block (default 512); the result does not depend on it")
        ->type_name ("N")
        ->check (CLI::Range (1, kMaxBlockSize));
    app.add_flag ("--keep-latency", options.keepLatency,
                  "keep the processing delay: the output starts with the plug-in's latency (1024 samples, "
                  "2048 with Hi-Res) and is that much longer");
    app.add_flag ("-q,--quiet", options.quiet, "no progress line, no warnings");
    app.add_flag ("--list-params", options.listParams, "print every parameter with its range, default and current value");
    app.add_flag ("--list-presets", options.listPresets, "print the factory presets with what each one does");
}

/** What is needed besides the options themselves: something to do, and a place for the output. */
void checkCompleteness (const RenderOptions& options)
{
    // Listing needs neither inputs nor outputs, so no other rule applies.
    if (options.listParams || options.listPresets)
        return;

    const auto& naming = options.naming;
    // beside means each output is named after its input, through --out-dir, --suffix or both.
    const bool beside = naming.folder || naming.suffix;
    if (options.inputs.empty())
    {
        // Running with no input is allowed only when --save-state is given and no output was asked
        // for. --save-state x.state alone passes; adding -o out.wav fails.
        if (options.stateOut && ! naming.file && ! beside)
            return; // only saving a state block
        throw UsageError ("missing input file (see --help)");
    }

    if (naming.file && beside)
        throw UsageError ("give either -o or --out-dir/--suffix, not both");
    if (! naming.file && ! beside)
        throw UsageError ("missing output: give -o OUT, --out-dir DIR or --suffix TEXT");
    if (naming.file && options.inputs.size() > 1)
        throw UsageError ("-o takes one input; use --out-dir DIR or --suffix TEXT for several");
    // std::count compares each path with "-", which standardStreamSpelling has also produced for
    // /dev/stdin.
    if (std::count (options.inputs.begin(), options.inputs.end(), "-") > 0 && ! naming.file)
        throw UsageError ("standard input has no name to name an output after; give -o");

    // Path options that were given as an empty string are refused; options never given are
    // skipped.
    for (const auto& path : { naming.file, naming.folder, options.setup.stateFile, options.stateOut })
        if (path && path->empty())
            throw UsageError ("an empty path is not a file name");
    // The suffix is refused when empty or when it holds a slash: --suffix up2 passes, and --suffix
    // a/b fails.
    if (naming.suffix && (naming.suffix->empty() || naming.suffix->find ('/') != std::string::npos))
        throw UsageError ("--suffix needs some text without a slash");
}

/** CLI11's messages name the option; a few read better said plainly. */
std::string reword (const CLI::ParseError& error)
{
    std::string message = error.what();
    const std::string extras = "The following argument was not expected: ";
    const std::string extrasMany = "The following arguments were not expected: ";
    // rfind from position 0 tests for a prefix. "The following argument was not expected: --foo"
    // becomes "unknown option --foo (see --help)".
    for (const auto& prefix : { extras, extrasMany })
        if (message.rfind (prefix, 0) == 0)
            return "unknown option " + message.substr (prefix.size()) + " (see --help)";
    return message;
}
} // namespace

RenderOptions parseCommandLine (const std::vector<std::string>& args)
{
    RenderOptions options;
    CLI::App app (kDescription, "nuvel37-render");
    app.footer (kFooter);
    app.set_version_flag ("--version", versionText ("nuvel37-render"));
    app.get_formatter()->column_width (28);
    defineOptions (app, options);

    // parseArguments receives reword to turn CLI11's errors into plainer messages.
    if (auto text = parseArguments (app, args, reword))
    {
        options.textToPrint = std::move (*text);
        return options;
    }

    checkCompleteness (options);
    return options;
}
