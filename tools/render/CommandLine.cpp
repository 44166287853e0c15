// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include "RenderErrors.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

namespace
{
/** Walks the argument list; long options also accept the `--name=value` form. */
class ArgumentCursor
{
public:
    explicit ArgumentCursor (const std::vector<std::string>& argsIn) : args (argsIn) {}

    bool atEnd() const { return index >= args.size(); }

    /** The next option name, with any inline `=value` split off and kept for value(). */
    std::string nextName()
    {
        std::string arg = args[index++];
        inlineValue.reset();
        if (arg.rfind ("--", 0) == 0)
        {
            if (const auto eq = arg.find ('='); eq != std::string::npos)
            {
                inlineValue = arg.substr (eq + 1);
                arg.erase (eq);
            }
        }
        return arg;
    }

    std::string value (const std::string& option)
    {
        if (inlineValue)
            return *std::exchange (inlineValue, std::nullopt);
        if (atEnd())
            throw UsageError ("missing value after " + option);
        return args[index++];
    }

    /** A switch must not carry a value: `--quiet=yes` is a mistake worth naming. */
    void expectNoValue (const std::string& option) const
    {
        if (inlineValue)
            throw UsageError (option + " takes no value");
    }

    std::vector<std::string> rest()
    {
        std::vector<std::string> remaining (args.begin() + static_cast<std::ptrdiff_t> (index), args.end());
        index = args.size();
        return remaining;
    }

private:
    const std::vector<std::string>& args;
    size_t index = 0;
    std::optional<std::string> inlineValue;
};

int parseBlockSize (const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol (text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        throw UsageError ("--block needs a whole number of samples, not '" + text + "'");
    if (value < 1 || value > kMaxBlockSize)
        throw UsageError ("--block must be between 1 and " + std::to_string (kMaxBlockSize) + ", not " + text);
    return static_cast<int> (value);
}

SoloChoice parseSolo (const std::string& text)
{
    if (text == "1")
        return SoloChoice::band1;
    if (text == "2")
        return SoloChoice::band2;
    if (text == "both")
        return SoloChoice::both;
    throw UsageError ("--solo takes 1, 2 or both, not '" + text + "'");
}

ParameterAssignment parseAssignment (const std::string& text)
{
    const auto eq = text.find ('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError ("--set needs id=value, not '" + text + "'");
    return { text.substr (0, eq), text.substr (eq + 1) };
}

/** What is needed besides the options themselves: something to do, and a place for the output. */
void checkCompleteness (const RenderOptions& options)
{
    if (options.help || options.listParams || options.listPresets)
        return;

    if (options.inputs.empty())
    {
        if (options.stateOut && ! options.outputFile && ! options.outputDir)
            return; // only saving a state block
        throw UsageError ("missing input file (see --help)");
    }

    if (options.outputFile && options.outputDir)
        throw UsageError ("give either -o or --out-dir, not both");
    if (! options.outputFile && ! options.outputDir)
        throw UsageError ("missing output: give -o OUT.wav or --out-dir DIR");
    if (options.outputFile && options.inputs.size() > 1)
        throw UsageError ("-o takes one input; use --out-dir DIR for several");
}
} // namespace

RenderOptions parseCommandLine (const std::vector<std::string>& args)
{
    RenderOptions options;
    ArgumentCursor cursor (args);

    using Handler = std::function<void (const std::string&)>;
    const auto withValue = [&cursor] (auto apply) {
        return Handler ([&cursor, apply] (const std::string& name) { apply (cursor.value (name)); });
    };
    const auto flag = [&cursor] (bool& target) {
        return Handler ([&cursor, &target] (const std::string& name) {
            cursor.expectNoValue (name);
            target = true;
        });
    };

    const std::map<std::string, Handler> handlers {
        { "-o", withValue ([&] (const std::string& v) { options.outputFile = v; }) },
        { "--output", withValue ([&] (const std::string& v) { options.outputFile = v; }) },
        { "--out-dir", withValue ([&] (const std::string& v) { options.outputDir = v; }) },
        { "--set", withValue ([&] (const std::string& v) { options.assignments.push_back (parseAssignment (v)); }) },
        { "--preset", withValue ([&] (const std::string& v) { options.preset = v; }) },
        { "--state", withValue ([&] (const std::string& v) { options.stateIn = v; }) },
        { "--save-state", withValue ([&] (const std::string& v) { options.stateOut = v; }) },
        { "--solo", withValue ([&] (const std::string& v) { options.solo = parseSolo (v); }) },
        { "--block", withValue ([&] (const std::string& v) { options.blockSize = parseBlockSize (v); }) },
        { "--keep-latency", flag (options.keepLatency) },
        { "--float", flag (options.floatOutput) },
        { "--quiet", flag (options.quiet) },
        { "-q", flag (options.quiet) },
        { "--list-params", flag (options.listParams) },
        { "--list-presets", flag (options.listPresets) },
        { "--help", flag (options.help) },
        { "-h", flag (options.help) },
    };

    while (! cursor.atEnd())
    {
        const std::string name = cursor.nextName();
        if (name == "--")
        {
            for (auto& input : cursor.rest())
                options.inputs.emplace_back (input);
            break;
        }
        if (name.size() > 1 && name[0] == '-')
        {
            const auto handler = handlers.find (name);
            if (handler == handlers.end())
                throw UsageError ("unknown option " + name + " (see --help)");
            handler->second (name);
            continue;
        }
        options.inputs.emplace_back (name);
    }

    for (const auto& path : { options.outputFile, options.outputDir, options.stateIn, options.stateOut })
        if (path && path->empty())
            throw UsageError ("an empty path is not a file name");

    checkCompleteness (options);
    return options;
}

std::string usageText()
{
    return R"(Usage: nuvel37-render [options] INPUT -o OUTPUT.wav
       nuvel37-render [options] INPUT... --out-dir DIR
       nuvel37-render [options] --save-state FILE
       nuvel37-render [options] --list-params
       nuvel37-render --list-presets

Runs the NUVEL37 formant shifter over WAV, AIFF or FLAC files and writes WAV files.
The output lines up with the input and has the same length.

Options:
  -o, --output FILE     output file for a single input (a .wav name)
  --out-dir DIR         output folder for one or more inputs; each output is named
                        after its input with the extension .wav (created if missing)
  --set ID=VALUE        set a parameter in its own units (Hz, semitones, dB) or a
                        switch to on/off (also 1/0, true/false); may be repeated.
                        Values outside a parameter's range are limited to it.
  --preset NAME         start from a factory preset (see --list-presets); the name
                        in any letter case, or its file name such as tiny-voice
  --state FILE          start from a state block saved by the plug-in or --save-state
                        (applied after --preset; --set values are applied after both)
  --save-state FILE     save the resulting parameter state to FILE
  --solo 1|2|both       audition: let only band 1, band 2 or both bands through
  --block N             samples per processing block (default 512)
  --keep-latency        keep the processing delay: the output starts with the plug-in's
                        latency (1024 samples, 2048 with Hi-Res) and is that much longer
  --float               write 32-bit float WAV (default: the input's bit depth)
  -q, --quiet           no progress bar, no warnings
  --list-params         print every parameter with its range, default and current value
  --list-presets        print the factory presets with what each one does
  -h, --help            print this text

Examples:
  nuvel37-render voice.wav -o voice-up.wav --set shiftSemitones=2
  nuvel37-render *.flac --out-dir shifted --set lowFreq=250 --set highFreq=1200 --set shiftSemitones=-1.5
  nuvel37-render --set highRes=on --set shiftSemitones2=1 --save-state bright.state
  nuvel37-render take.aif -o take.wav --state bright.state --float
  nuvel37-render voice.wav -o larger.wav --preset "Larger Voice" --set outputGain=-2
)";
}
