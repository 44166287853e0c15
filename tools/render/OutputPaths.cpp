// SPDX-License-Identifier: GPL-3.0-or-later

#include "OutputPaths.h"

#include "OutputFile.h"
#include "ToolErrors.h"

namespace fs = std::filesystem;

namespace
{
// Wraps a path in single quotes for error messages, so that spaces or an empty-looking name stay
// visible.
std::string inQuotes (const fs::path& path) { return "'" + path.string() + "'"; }

// weakly_canonical resolves links in the part of the path that exists and normalises the rest, so
// the two spellings of a not-yet-written output still compare equal; if it fails, a purely lexical
// normal form is used, which removes "." and ".." but resolves no links.
fs::path canonicalOrAbsolute (const fs::path& path)
{
    std::error_code error;
    auto canonical = fs::weakly_canonical (fs::absolute (path), error);
    return error ? fs::absolute (path).lexically_normal() : canonical;
}

// Examples: "out.flac" alone gives FLAC, "out.flac" with --format flac gives FLAC, and "out.flac"
// with --format wav is an error. "out.xyz" needs --format, and "out.xyz" with --format mp3 gives
// MP3, because an unknown extension never disagrees.
SoundFormat formatOfOutputFile (const fs::path& file, const std::optional<SoundFormat>& chosen)
{
    if (isStandardStream (file))
    {
        if (! chosen)
            throw UsageError ("writing to standard output needs --format (wav, aiff, flac, ogg, opus or mp3)");
        return *chosen;
    }

    const auto byExtension = formatOfExtension (file);
    if (chosen && byExtension && *chosen != *byExtension)
        throw UsageError ("--format " + displayName (*chosen) + " and the extension of " + inQuotes (file)
                          + " disagree");
    if (! chosen && ! byExtension)
        throw UsageError ("cannot tell the format of " + inQuotes (file)
                          + " from its extension; name it .wav, .aiff, .flac, .ogg, .opus or .mp3, or give --format");
    return chosen ? *chosen : *byExtension;
}
} // namespace

PlannedOutput planOutput (const fs::path& input, SoundFormat inputFormat, const OutputNaming& naming)
{
    if (naming.file)
        return { *naming.file, formatOfOutputFile (*naming.file, naming.format) };

    // Example: input "/a/song.flac" with suffix "wet" and no --format becomes "/a/song.wet.flac"
    // in FLAC; stem drops only the last extension.
    const auto format = naming.format.value_or (inputFormat);
    auto name = input.stem().string();
    if (naming.suffix)
        name += "." + *naming.suffix;
    name += extensionOf (format);

    // A bare input name such as "song.wav" has an empty parent, so the output is the relative path
    // "song.wav"-style name in the current folder.
    const auto folder = naming.folder ? *naming.folder : input.parent_path();
    return { folder / name, format };
}

bool isSameFile (const fs::path& a, const fs::path& b)
{
    if (canonicalOrAbsolute (a) == canonicalOrAbsolute (b))
        return true;
    // Hard links have different canonical paths but one inode.
    std::error_code error;
    // fs::equivalent needs both files to exist, so the exists checks come first; the error_code
    // overloads keep all three from throwing, and any error counts as "not the same".
    return fs::exists (a, error) && fs::exists (b, error) && fs::equivalent (a, b, error);
}

// outputs[i] must belong to inputs[i], since the collision message names inputs by the outputs'
// indices. The first problem found throws, before any file is written.
void checkOutputsAreSafe (const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs, bool overwrite)
{
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        // Standard output is never a folder, an input or an existing file, so it skips every
        // check, including the check against other "-" outputs.
        if (isStandardStream (output))
            continue;

        std::error_code error;
        if (fs::is_directory (output, error))
            throw ToolError ("output " + inQuotes (output) + " is a folder");

        for (const auto& input : inputs)
            if (! isStandardStream (input) && isSameFile (input, output))
                throw ToolError ("output " + inQuotes (output) + " is the input file " + inQuotes (input)
                                 + "; refusing to overwrite it");

        for (size_t earlier = 0; earlier < i; ++earlier)
            if (isSameFile (outputs[earlier], output))
                throw ToolError ("inputs " + inQuotes (inputs[earlier]) + " and " + inQuotes (inputs[i])
                                 + " would both be written to " + inQuotes (output));

        // symlink_status does not follow links, so a dangling link at the output also counts as
        // existing and is not silently replaced.
        if (! overwrite && fs::exists (fs::symlink_status (output, error)))
            throw ToolError ("output " + inQuotes (output) + " exists; give --overwrite to replace it");
    }
}
