// SPDX-License-Identifier: GPL-3.0-or-later

#include "SetupOptions.h"

#include "ToolErrors.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
ParameterAssignment parseAssignment (const std::string& text)
{
    const auto eq = text.find ('=');
    if (eq == std::string::npos || eq == 0)
        throw UsageError ("--set needs id=value, not '" + text + "'");
    return { text.substr (0, eq), text.substr (eq + 1) };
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
} // namespace

void addProcessorSetupOptions (CLI::App& app, ProcessorSetup& setup)
{
    app.add_option_function<std::string> (
           "--preset", [&setup] (const std::string& name) { setup.preset = name; },
           "start from a factory preset (see --list-presets): its name in any letter case, or its file "
           "name such as tiny-voice")
        ->type_name ("NAME");
    app.add_option_function<std::string> (
           "--state", [&setup] (const std::string& file) { setup.stateFile = file; },
           "start from a state block saved by the plug-in or --save-state (applied after --preset)")
        ->type_name ("FILE");
    // One value per --set, so that `--set a=1 in.wav` leaves in.wav to the inputs.
    app.add_option_function<std::vector<std::string>> (
           "--set",
           [&setup] (const std::vector<std::string>& texts) {
               for (const auto& text : texts)
                   setup.assignments.push_back (parseAssignment (text));
           },
           "set a parameter in its own units (Hz, semitones, dB) or a switch to on/off (also 1/0, "
           "true/false); repeatable, applied after --preset and --state. Values outside a parameter's "
           "range are limited to it")
        ->type_name ("ID=VALUE")
        ->allow_extra_args (false);
    app.add_option_function<std::string> (
           "--solo", [&setup] (const std::string& text) { setup.solo = parseSolo (text); },
           "audition: let only band 1, band 2 or both bands through, like a click in the editor")
        ->type_name ("1|2|both");
}

double parseStrictNumber (const std::string& text, const std::string& what)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0' || std::isnan (value))
        throw UsageError ("value '" + text + "' for " + what + " is not a number");
    // strtod also says ERANGE for numbers too small to hold, which are simply near zero.
    if (std::isinf (value) || (errno == ERANGE && std::abs (value) > 1.0))
        throw UsageError ("value '" + text + "' for " + what + " is out of range");
    return value;
}

std::optional<std::string> parseArguments (CLI::App& app, const std::vector<std::string>& arguments,
                                           std::string (*wording) (const CLI::ParseError&))
{
    try
    {
        app.parse (std::vector<std::string> (arguments.rbegin(), arguments.rend())); // CLI11 takes them last first
    }
    catch (const CLI::CallForHelp&)
    {
        return app.help();
    }
    catch (const CLI::CallForVersion& version)
    {
        return std::string (version.what()) + "\n";
    }
    catch (const CLI::ParseError& error)
    {
        throw UsageError (wording (error));
    }
    return std::nullopt;
}
