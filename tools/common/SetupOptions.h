// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The options that set up the processor, defined once for every tool. Plain C++ and CLI11, no
// JUCE: nuvel37-editor-load, which must not link the plug-in's code, parses them too.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace CLI
{
class App;
class ParseError;
} // namespace CLI

/** One `--set id=value`, kept as text until the processor can check it. */
struct ParameterAssignment
{
    std::string id;
    std::string value;
};

enum class SoloChoice
{
    none,
    band1,
    band2,
    both
};

/** How the tools set up the processor from their command lines: a factory preset, then a stored
    state, then each --set, and the audition choice. */
struct ProcessorSetup
{
    std::optional<std::string> preset;
    std::optional<std::filesystem::path> stateFile;
    std::vector<ParameterAssignment> assignments;
    SoloChoice solo = SoloChoice::none;
};

/** Declares --preset, --state, --set and --solo on a tool's parser, filling setup as they parse.
    Every tool shares these definitions, so they read and are described the same everywhere. */
void addProcessorSetupOptions (CLI::App& app, ProcessorSetup& setup);

/** A strict decimal number: the whole text, finite ("1.5k", "nan" and "" are refused, and a
    number too large for a double is out of range). Throws UsageError naming `what`. */
double parseStrictNumber (const std::string& text, const std::string& what);

/** Runs the parser over the arguments (the program's name left out, first argument first). Returns
    the text to print instead of running when help or the version was asked for, and nothing
    otherwise. A mistake throws UsageError with the message that wording gives. */
std::optional<std::string> parseArguments (CLI::App& app, const std::vector<std::string>& arguments,
                                           std::string (*wording) (const CLI::ParseError&));
