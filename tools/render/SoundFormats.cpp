// SPDX-License-Identifier: GPL-3.0-or-later

#include "SoundFormats.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace
{
// One row per SoundFormat; names holds up to three aliases, padded with empty strings that
// formatNamed skips.
struct FormatNames
{
    SoundFormat format;
    const char* display;
    const char* extension;
    std::array<const char*, 3> names; // --format values and extensions, without the dot
};

// Each row's extension without its dot is among its names, so formatOfExtension of extensionOf
// gives back the same format.
constexpr std::array<FormatNames, 6> kFormats { {
    { SoundFormat::wav, "WAV", ".wav", { "wav", "wave", "" } },
    { SoundFormat::aiff, "AIFF", ".aiff", { "aiff", "aif", "aifc" } },
    { SoundFormat::flac, "FLAC", ".flac", { "flac", "", "" } },
    { SoundFormat::vorbis, "Ogg Vorbis", ".ogg", { "ogg", "vorbis", "oga" } },
    { SoundFormat::opus, "Opus", ".opus", { "opus", "", "" } },
    { SoundFormat::mp3, "MP3", ".mp3", { "mp3", "", "" } },
} };

std::string lowerCase (std::string text)
{
    // tolower is given an unsigned char value, because a negative char would be out of its allowed
    // range.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

const FormatNames& namesOf (SoundFormat format)
{
    // No end check: every SoundFormat enumerator has a row in kFormats, and a new enumerator needs
    // one too.
    return *std::find_if (kFormats.begin(), kFormats.end(), [format] (const auto& f) { return f.format == format; });
}

int subtypeOf (SampleDepth depth, SoundFormat format)
{
    // float32, and any value outside the listed cases, falls through to SF_FORMAT_FLOAT.
    switch (depth)
    {
        // 8-bit WAV is unsigned by definition; AIFF and FLAC store it signed.
        case SampleDepth::int8: return format == SoundFormat::wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
        case SampleDepth::int16: return SF_FORMAT_PCM_16;
        case SampleDepth::int24: return SF_FORMAT_PCM_24;
        case SampleDepth::int32: return SF_FORMAT_PCM_32;
        case SampleDepth::float32: break;
    }
    return SF_FORMAT_FLOAT;
}
} // namespace

std::optional<SoundFormat> formatNamed (const std::string& name)
{
    const auto lower = lowerCase (name);
    for (const auto& f : kFormats)
        for (const auto* known : f.names)
            if (*known != '\0' && lower == known)
                return f.format;
    return std::nullopt;
}

std::optional<SoundFormat> formatOfExtension (const std::filesystem::path& path)
{
    // "song.FLAC" gives ".FLAC" and then flac; "song." gives "." and no extension gives "", and
    // both are too short to name a format.
    const auto extension = path.extension().string();
    if (extension.size() < 2)
        return std::nullopt;
    return formatNamed (extension.substr (1));
}

std::string extensionOf (SoundFormat format) { return namesOf (format).extension; }

std::string displayName (SoundFormat format) { return namesOf (format).display; }

std::optional<SoundFormat> formatOfSndfileCode (int code)
{
    // The container is the type bits: WAVEX and RF64 count as WAV, and Ogg is told apart by its
    // subtype, so Opus is Opus and every other codec is Vorbis.
    switch (code & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return SoundFormat::wav;
        case SF_FORMAT_AIFF: return SoundFormat::aiff;
        case SF_FORMAT_FLAC: return SoundFormat::flac;
        case SF_FORMAT_OGG: return (code & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? SoundFormat::opus : SoundFormat::vorbis;
        case SF_FORMAT_MPEG: return SoundFormat::mp3;
        default: return std::nullopt;
    }
}

std::optional<SampleDepth> depthOfSndfileCode (int code)
{
    // A double input is reported as float32. Lossy subtypes have no case here and give nullopt.
    switch (code & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return SampleDepth::int8;
        case SF_FORMAT_PCM_16: return SampleDepth::int16;
        case SF_FORMAT_PCM_24: return SampleDepth::int24;
        case SF_FORMAT_PCM_32: return SampleDepth::int32;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return SampleDepth::float32;
        default: return std::nullopt;
    }
}

std::optional<SampleDepth> depthNamed (const std::string& name)
{
    // Lowering lets "FLOAT" through; the digit names are unaffected.
    const auto lower = lowerCase (name);
    if (lower == "8")
        return SampleDepth::int8;
    if (lower == "16")
        return SampleDepth::int16;
    if (lower == "24")
        return SampleDepth::int24;
    if (lower == "32")
        return SampleDepth::int32;
    if (lower == "float")
        return SampleDepth::float32;
    return std::nullopt;
}

bool isLossy (SoundFormat format)
{
    return format == SoundFormat::vorbis || format == SoundFormat::opus || format == SoundFormat::mp3;
}

bool holdsDepth (SoundFormat format, SampleDepth depth)
{
    if (isLossy (format))
        return false;
    // FLAC takes 8, 16 or 24 bits only.
    if (format == SoundFormat::flac)
        return depth != SampleDepth::int32 && depth != SampleDepth::float32;
    return true;
}

SampleDepth defaultDepth (SoundFormat output, std::optional<SampleDepth> inputDepth)
{
    // Examples: float into FLAC gives 24-bit, 16-bit into WAV stays 16-bit, and a lossy input (no
    // depth) gives 24-bit. A lossy output always gets 24-bit, which sndfileCode then ignores.
    const auto wanted = inputDepth.value_or (SampleDepth::int24);
    return holdsDepth (output, wanted) ? wanted : SampleDepth::int24;
}

int sndfileCode (SoundFormat format, SampleDepth depth)
{
    // Only the three PCM containers carry a subtype from the depth; mp3 breaks out to the MPEG
    // Layer III code below.
    switch (format)
    {
        case SoundFormat::wav: return SF_FORMAT_WAV | subtypeOf (depth, format);
        case SoundFormat::aiff: return SF_FORMAT_AIFF | subtypeOf (depth, format);
        case SoundFormat::flac: return SF_FORMAT_FLAC | subtypeOf (depth, format);
        case SoundFormat::vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case SoundFormat::opus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case SoundFormat::mp3: break;
    }
    return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
}

std::string describeSndfileError (SNDFILE* file)
{
    std::string text = sf_strerror (file);
    // rfind at position 0 is a starts-with test. Example: "Error : x.\n" becomes "x", since every
    // trailing full stop and newline is stripped.
    if (const std::string prefix = "Error : "; text.rfind (prefix, 0) == 0)
        text.erase (0, prefix.size());
    while (! text.empty() && (text.back() == '.' || text.back() == '\n'))
        text.pop_back();
    return text;
}
