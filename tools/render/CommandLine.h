// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

/** Everything the command line asks for. Paths are as given, relative to the working folder. */
struct RenderOptions
{
    std::vector<std::filesystem::path> inputs;
    std::optional<std::filesystem::path> outputFile;
    std::optional<std::filesystem::path> outputDir;
    std::optional<std::string> preset;
    std::optional<std::filesystem::path> stateIn;
    std::optional<std::filesystem::path> stateOut;
    std::vector<ParameterAssignment> assignments;
    SoloChoice solo = SoloChoice::none;
    int blockSize = 512;
    bool keepLatency = false;
    bool floatOutput = false;
    bool quiet = false;
    bool listParams = false;
    bool listPresets = false;
    bool help = false;
};

inline constexpr int kMaxBlockSize = 1 << 16;

/** Reads the arguments after the program name. Throws UsageError naming the first problem. */
RenderOptions parseCommandLine (const std::vector<std::string>& args);

/** The text printed by --help. */
std::string usageText();
