// SPDX-License-Identifier: GPL-3.0-or-later

#include "SnapshotOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** The whole text must be one finite number: "1.5x" or "" are mistakes, not 1.5 or 0. */
float parseNumber (const juce::String& text, const juce::String& what)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const auto value = std::strtof (start, &end);

    if (trimmed.isEmpty() || end == start || *end != '\0' || ! std::isfinite (value))
        throw UsageError ((what + " needs a number, not '" + text + "'").toStdString());
    return value;
}

std::pair<juce::String, float> parseSetting (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');
    if (equals <= 0)
        throw UsageError (("--set needs id=value, not '" + text + "'").toStdString());

    const auto id = text.substring (0, equals).trim();
    return { id, parseNumber (text.substring (equals + 1), "--set " + id) };
}

float parseScale (const juce::String& text)
{
    const auto scale = parseNumber (text, "--scale");
    if (scale < kMinSnapshotScale || scale > kMaxSnapshotScale)
        throw UsageError (("--scale must lie between 1.0 and 1.5, not " + text).toStdString());
    return scale;
}

std::pair<float, float> parseBandLevels (const juce::String& text)
{
    const auto comma = text.indexOfChar (',');
    if (comma <= 0)
        throw UsageError (("--band-levels needs two numbers, a,b, not '" + text + "'").toStdString());

    const auto first = parseNumber (text.substring (0, comma), "--band-levels");
    const auto second = parseNumber (text.substring (comma + 1), "--band-levels");
    if (first < 0.0f || first > 1.0f || second < 0.0f || second > 1.0f)
        throw UsageError (("--band-levels must lie between 0 and 1, not " + text).toStdString());
    return { first, second };
}

void applySolo (SnapshotOptions& options, const juce::String& text)
{
    if (text != "1" && text != "2" && text != "both")
        throw UsageError (("--solo takes 1, 2 or both, not '" + text + "'").toStdString());

    options.soloBand1 = options.soloBand1 || text != "2";
    options.soloBand2 = options.soloBand2 || text != "1";
}

juce::File existingFile (const juce::String& path, const char* option)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        throw UsageError ((juce::String (option) + ": no such file '" + path + "'").toStdString());
    return file;
}
} // namespace

SnapshotOptions parseSnapshotArguments (const juce::StringArray& args)
{
    SnapshotOptions options;
    bool haveOutput = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option == "--help" || option == "-h")
        {
            options.help = true;
            return options;
        }

        if (option == "--fixed-spectrum")
        {
            options.fixedSpectrum = true;
            continue;
        }

        if (i + 1 >= args.size())
            throw UsageError ((option.startsWith ("--") ? option + " needs a value" : "unexpected argument '" + option + "'")
                                  .toStdString());
        const auto& value = args[++i];

        if (option == "--out")
        {
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOutput = true;
        }
        else if (option == "--scale")
            options.scale = parseScale (value);
        else if (option == "--input")
            options.input = existingFile (value, "--input");
        else if (option == "--state")
            options.state = existingFile (value, "--state");
        else if (option == "--set")
            options.settings.push_back (parseSetting (value));
        else if (option == "--solo")
            applySolo (options, value);
        else if (option == "--glow-phase")
            options.glowPhase = parseNumber (value, "--glow-phase");
        else if (option == "--band-levels")
            options.bandLevels = parseBandLevels (value);
        else
            throw UsageError (("unknown option '" + option + "'").toStdString());
    }

    if (! haveOutput)
        throw UsageError ("--out file.png is required");
    if (! options.output.hasFileExtension ("png"))
        throw UsageError (("--out must name a .png file, not '" + options.output.getFullPathName() + "'").toStdString());
    return options;
}

juce::String snapshotUsage()
{
    return "nuvel37-snapshot: renders the plug-in's editor to a PNG, without a window.\n"
           "\n"
           "  --out file.png       where to write the picture (required)\n"
           "  --scale s            editor scale, 1.0 to 1.5 (default: the state's, else 1.0)\n"
           "  --input file.wav     audio the analyser shows (default: a built-in voice-like signal)\n"
           "  --state file         a stored plug-in state to start from\n"
           "  --set id=value       a parameter in plain units, e.g. --set shiftSemitones=-2 (repeatable)\n"
           "  --solo 1|2|both      audition a band, as a click in the analyser would\n"
           "  --fixed-spectrum     show a computed vowel spectrum instead of audio through the engine\n"
           "  --glow-phase r       stop the edge markers' breathing at this phase (radians)\n"
           "  --band-levels a,b    band activity the edge markers show, 0 to 1\n"
           "  --help               this text\n"
           "\n"
           "Run it under xvfb-run where there is no display.\n";
}
