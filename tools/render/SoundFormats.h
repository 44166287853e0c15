// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct sf_private_tag;

/** The file formats the renderer reads and writes, all through libsndfile. */
enum class SoundFormat
{
    wav,
    aiff,
    flac,
    vorbis,
    opus,
    mp3
};

/** How samples are stored, where a format has a choice: --bits 8/16/24/32/float. */
enum class SampleDepth
{
    int8,
    int16,
    int24,
    int32,
    float32
};

/** --format's names and the extensions: wav, aiff (aif, aifc), flac, ogg (vorbis, oga), opus, mp3. */
std::optional<SoundFormat> formatNamed (const std::string& name);

/** The format an output name asks for by its extension, if it is one of ours. */
std::optional<SoundFormat> formatOfExtension (const std::filesystem::path& path);

/** The extension an output of this format gets, with its dot. */
std::string extensionOf (SoundFormat format);

/** For messages: "WAV", "Ogg Vorbis", ... */
std::string displayName (SoundFormat format);

/** The format of an opened input, from libsndfile's format code. */
std::optional<SoundFormat> formatOfSndfileCode (int code);

/** The input's depth, when its format has one (lossy formats do not). */
std::optional<SampleDepth> depthOfSndfileCode (int code);

/** --bits values: 8, 16, 24, 32 or float. */
std::optional<SampleDepth> depthNamed (const std::string& name);

bool isLossy (SoundFormat format);

/** Whether the format can hold samples this way (FLAC: 8 to 24 bits; lossy formats: none). */
bool holdsDepth (SoundFormat format, SampleDepth depth);

/** The depth an output gets without --bits: the input's where the output can hold it, else the
    nearest it can (float and 32-bit into FLAC become 24-bit), and 24-bit from a lossy input. */
SampleDepth defaultDepth (SoundFormat output, std::optional<SampleDepth> inputDepth);

/** libsndfile's format code for writing. Lossy formats ignore the depth. */
int sndfileCode (SoundFormat format, SampleDepth depth);

/** libsndfile's last error for the file (or for the last failed open, given nullptr), as one
    clause for a message: without its "Error : " and its full stop. */
std::string describeSndfileError (sf_private_tag* file);
