// SPDX-License-Identifier: GPL-3.0-or-later

#include "SnapshotOptions.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace
{
// Parses strictly, then accepts only the inclusive range kMinSnapshotScale to kMaxSnapshotScale:
// "1.25" gives 1.25f, while "1.6" or "0.9" throws.
float parseScale (const std::string& text)
{
    const auto scale = parseStrictNumber (text, "--scale");
    if (scale < kMinSnapshotScale || scale > kMaxSnapshotScale)
        throw UsageError ("--scale must lie between 1.0 and 1.5, not " + text);
    return static_cast<float> (scale);
}

// Splits at the first comma, so "0.3,0.8" gives {0.3, 0.8}. A missing comma or one at the very
// start is rejected before parsing, and each half must then lie in 0 to 1 inclusive.
std::pair<float, float> parseBandLevels (const std::string& text)
{
    const auto comma = text.find (',');
    if (comma == std::string::npos || comma == 0)
        throw UsageError ("--band-levels needs two numbers, a,b, not '" + text + "'");

    const auto first = parseStrictNumber (text.substr (0, comma), "--band-levels");
    const auto second = parseStrictNumber (text.substr (comma + 1), "--band-levels");
    if (first < 0.0 || first > 1.0 || second < 0.0 || second > 1.0)
        throw UsageError ("--band-levels must lie between 0 and 1, not " + text);
    return { static_cast<float> (first), static_cast<float> (second) };
}

// Relative paths are resolved against the folder the tool was started in, not the executable's
// folder.
juce::File fileFromWorkingFolder (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

// Checks existence while parsing, so a missing --input file is reported as a usage error before
// any JUCE GUI setup or rendering.
juce::File existingFile (const std::string& path, const char* option)
{
    const auto file = fileFromWorkingFolder (path);
    if (! file.existsAsFile())
        throw UsageError (std::string (option) + ": no such file '" + path + "'");
    return file;
}

// Each callback captures options by reference and fills it while CLI11 parses, so options must
// outlive app's parse. A UsageError thrown inside a callback names the option that failed.
void defineOptions (CLI::App& app, SnapshotOptions& options)
{
    app.add_option_function<std::string> (
           "--out", [&options] (const std::string& path) { options.output = fileFromWorkingFolder (path); },
           "where to write the picture, a .png file")
        ->type_name ("FILE")
        ->required();
    app.add_option_function<std::string> (
           "--scale", [&options] (const std::string& text) { options.scale = parseScale (text); },
           "editor scale, 1.0 to 1.5 (default: the state's, else 1.0)")
        ->type_name ("S");
    app.add_option_function<std::string> (
           "--input", [&options] (const std::string& path) { options.input = existingFile (path, "--input"); },
           "audio the analyser shows (default: a built-in voice-like signal)")
        ->type_name ("FILE");
    addProcessorSetupOptions (app, options.setup);
    app.add_flag ("--fixed-spectrum", options.fixedSpectrum,
                  "show a computed vowel spectrum instead of audio through the engine");
    app.add_option_function<std::string> (
           "--glow-phase",
           [&options] (const std::string& text) {
               options.glowPhase = static_cast<float> (parseStrictNumber (text, "--glow-phase"));
           },
           "stop the edge markers' breathing at this phase (radians)")
        ->type_name ("R");
    app.add_option_function<std::string> (
           "--band-levels", [&options] (const std::string& text) { options.bandLevels = parseBandLevels (text); },
           "band activity the edge markers show, 0 to 1")
        ->type_name ("A,B");
}
} // namespace

SnapshotOptions parseSnapshotArguments (const juce::StringArray& args)
{
    SnapshotOptions options;
    CLI::App app ("Renders the plug-in's editor to a PNG, without a window. Run it under xvfb-run where there "
                  "is no display.",
                  "nuvel37-snapshot");
    app.set_version_flag ("--version", versionText ("nuvel37-snapshot"));
    defineOptions (app, options);

    std::vector<std::string> arguments;
    for (const auto& arg : args)
        arguments.push_back (arg.toStdString());

    // Text comes back for --help or --version and is returned at once. This skips the .png check,
    // because --out may be absent then.
    if (auto text = parseArguments (app, arguments, [] (const CLI::ParseError& error) { return std::string (error.what()); }))
    {
        options.textToPrint = std::move (*text);
        return options;
    }

    // Runs after parsing because only then is output known to be set, as --out is required.
    if (! options.output.hasFileExtension ("png"))
        throw UsageError ("--out must name a .png file, not '" + options.output.getFullPathName().toStdString() + "'");
    return options;
}
