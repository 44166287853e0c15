// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SoundFormats.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/** Where the outputs go, as the command line says. */
struct OutputNaming
{
    std::optional<std::filesystem::path> file;   // -o: one output ("-" for standard output)
    std::optional<std::filesystem::path> folder; // --out-dir
    std::optional<std::string> suffix;           // --suffix: beside the input, or in the folder
    std::optional<SoundFormat> format;           // --format
};

/** An output's path and format, for an input of the given format. The -o file's format comes from
    --format or its extension; the others are named after their input (with the suffix) and get
    --format's extension or keep their input's format. Throws UsageError when -o names neither. */
struct PlannedOutput
{
    std::filesystem::path path;
    SoundFormat format;
};
PlannedOutput planOutput (const std::filesystem::path& input, SoundFormat inputFormat, const OutputNaming& naming);

/** Refuses outputs that would overwrite an input (also through links or other spellings of its
    path), land on a folder, collide with each other, or replace an existing file without
    overwrite. Throws ToolError. */
void checkOutputsAreSafe (const std::vector<std::filesystem::path>& inputs,
                          const std::vector<std::filesystem::path>& outputs,
                          bool overwrite);

/** True when both paths name the same file: one canonical path (links and other spellings
    resolved), or, for existing files, one inode. */
bool isSameFile (const std::filesystem::path& a, const std::filesystem::path& b);
