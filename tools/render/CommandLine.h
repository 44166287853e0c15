// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "OutputPaths.h"
#include "ProcessorSetup.h"
#include "SoundFormats.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/** Everything the command line asks for. Paths are as given, relative to the working folder;
    "-" is standard input or output. */
struct RenderOptions
{
    std::vector<std::filesystem::path> inputs;
    OutputNaming naming;
    ProcessorSetup setup;
    std::optional<std::filesystem::path> stateOut;
    std::optional<SampleDepth> depth;
    std::optional<double> quality;
    int blockSize = 512;
    int jobs = 0; // 0: one per core
    bool keepLatency = false;
    bool overwrite = false;
    bool quiet = false;
    bool listParams = false;
    bool listPresets = false;

    /** Set when the command line asks for --help or --version: print it and stop. */
    std::optional<std::string> textToPrint;
};

inline constexpr int kMaxBlockSize = 1 << 16;

/** Reads the arguments after the program name. Throws UsageError naming the first problem. */
RenderOptions parseCommandLine (const std::vector<std::string>& args);
