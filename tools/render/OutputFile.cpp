// SPDX-License-Identifier: GPL-3.0-or-later

#include "OutputFile.h"

#include "ToolErrors.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/** mkstemp makes files only their owner can read; a finished output gets the permissions any
    new file gets. Read once, before any thread starts, since umask can only be read by setting it. */
const mode_t kNewFileMode = [] {
    const mode_t mask = ::umask (0);
    ::umask (mask);
    return static_cast<mode_t> (0666 & ~mask);
}();

std::string inQuotes (const fs::path& path) { return "'" + path.string() + "'"; }

std::string nameForMessages (const fs::path& target)
{
    return isStandardStream (target) ? std::string ("standard output") : inQuotes (target);
}

SF_INFO infoFor (const OutputEncoding& encoding)
{
    SF_INFO info {};
    info.samplerate = encoding.sampleRate;
    info.channels = encoding.numChannels;
    info.format = sndfileCode (encoding.format, encoding.depth);
    return info;
}

bool writesIntegers (const OutputEncoding& encoding) { return ! isLossy (encoding.format) && encoding.depth != SampleDepth::float32; }

bool isFloatWav (const OutputEncoding& encoding) { return encoding.format == SoundFormat::wav && encoding.depth == SampleDepth::float32; }

int bitsOf (SampleDepth depth)
{
    switch (depth)
    {
        case SampleDepth::int8: return 8;
        case SampleDepth::int16: return 16;
        case SampleDepth::int24: return 24;
        case SampleDepth::int32:
        case SampleDepth::float32: break;
    }
    return 32;
}

/** A hidden file beside the target, or one in the temporary folder for standard output: the
    rename into place must not cross file systems. Returns the open descriptor. */
int createTemporary (const fs::path& target, fs::path& temporary)
{
    const auto pattern = isStandardStream (target)
                             ? fs::temp_directory_path() / "nuvel37-render-out-XXXXXX"
                             : fs::absolute (target).parent_path() / ("." + target.filename().string() + "-XXXXXX");
    std::string name = pattern.string();
    const int fd = ::mkstemp (name.data());
    if (fd < 0)
    {
        const std::string problem = std::strerror (errno);
        const auto folder = fs::absolute (target).parent_path();
        std::error_code error;
        if (! isStandardStream (target) && ! fs::is_directory (folder, error))
            throw ToolError ("output folder " + inQuotes (folder) + " does not exist");
        throw ToolError ("cannot write in folder " + inQuotes (pattern.parent_path()) + ": " + problem);
    }
    ::fchmod (fd, kNewFileMode);
    temporary = name;
    return fd;
}

/** Float to integer samples as the reader converts back (sample / 2^(bits-1)), rounded to the
    nearest step, so an unchanged sample keeps its exact value. The result sits in the top bits of
    an int, the layout libsndfile's integer interface takes for every depth. Returns how many
    samples clipped. */
juce::int64 quantise (const float* source, int* destination, size_t stride, int numSamples, int bitsPerSample)
{
    const double scale = std::ldexp (1.0, bitsPerSample - 1);
    const auto top = static_cast<long> (scale) - 1;
    const auto bottom = -static_cast<long> (scale);
    const int shift = 32 - bitsPerSample;

    juce::int64 clipped = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        const long step = std::lround (static_cast<double> (source[i]) * scale);
        const long limited = std::clamp (step, bottom, top);
        clipped += limited != step ? 1 : 0;
        destination[static_cast<size_t> (i) * stride] = static_cast<int> (static_cast<juce::uint32> (limited) << shift);
    }
    return clipped;
}

void forceToDisk (const fs::path& file)
{
    const int fd = ::open (file.c_str(), O_RDONLY);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

void copyToStandardOutput (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::array<char, 1 << 16> buffer {};
    while (in)
    {
        in.read (buffer.data(), buffer.size());
        const char* next = buffer.data();
        auto left = static_cast<size_t> (in.gcount());
        while (left > 0)
        {
            const auto written = ::write (STDOUT_FILENO, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw ToolError ("cannot write to standard output: " + std::string (std::strerror (errno)));
            next += written;
            left -= static_cast<size_t> (written);
        }
    }
}

/** Renames a finished temporary file over the target: one step, so the target is either the old
    file or the complete new one. */
void moveIntoPlace (const fs::path& temporary, const fs::path& target)
{
    forceToDisk (temporary);
    std::error_code error;
    fs::rename (temporary, fs::absolute (target), error);
    if (error)
        throw ToolError ("cannot move the finished file to " + inQuotes (target) + ": " + error.message());
}

//==============================================================================
struct HeaderChunk
{
    std::string id;
    std::string body;
};

/** libsndfile writes a float WAV's fmt chunk without the two-byte extension size that every
    format except integer PCM must carry, and sox warns about such files. This rewrites the header
    in place: the fmt chunk grows to 18 bytes and libsndfile's PEAK chunk, which no reader needs,
    gives up the room (what is left of it becomes a JUNK chunk), so the sound data stays where it
    is and the file keeps its size. */
void addFmtExtensionSize (const fs::path& file)
{
    std::fstream io (file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekg (12);
    std::vector<HeaderChunk> chunks;
    std::streamoff dataStart = 0;
    for (;;)
    {
        std::array<char, 8> header {};
        if (! io.read (header.data(), 8))
            throw ToolError ("the float WAV header of " + inQuotes (file) + " has no data chunk");
        const std::string id (header.data(), 4);
        juce::uint32 size = 0;
        std::memcpy (&size, header.data() + 4, 4);
        if (id == "data")
        {
            dataStart = io.tellg() - std::streamoff (8);
            break;
        }
        std::string body (size + (size & 1u), '\0');
        io.read (body.data(), static_cast<std::streamsize> (body.size()));
        chunks.push_back ({ id, body.substr (0, size) });
    }

    std::string rebuilt;
    const auto append = [&rebuilt] (const std::string& id, const std::string& body) {
        const auto size = static_cast<juce::uint32> (body.size());
        rebuilt += id;
        rebuilt.append (reinterpret_cast<const char*> (&size), 4);
        rebuilt += body;
        if (size & 1u)
            rebuilt += '\0';
    };
    bool peakDropped = false;
    for (const auto& chunk : chunks)
    {
        if (chunk.id == "fmt ")
            append (chunk.id, chunk.body.substr (0, 16) + std::string (2, '\0'));
        else if (chunk.id == "PEAK")
            peakDropped = true;
        else
            append (chunk.id, chunk.body);
    }

    const auto room = static_cast<size_t> (dataStart - 12);
    if (! peakDropped || rebuilt.size() + 8 > room)
        throw ToolError ("cannot complete the float WAV header of " + inQuotes (file));
    append ("JUNK", std::string (room - rebuilt.size() - 8, '\0'));

    io.seekp (12);
    io.write (rebuilt.data(), static_cast<std::streamsize> (rebuilt.size()));
    if (! io.flush())
        throw ToolError ("cannot write " + inQuotes (file) + " (is the disk full?)");
}
} // namespace

bool isStandardStream (const fs::path& path) { return path == "-"; }

std::string describeUnwritable (const OutputEncoding& encoding)
{
    // libsndfile's format check passes any rate for Opus and refuses it only when the file opens.
    static constexpr std::array<int, 5> opusRates { 8000, 12000, 16000, 24000, 48000 };
    if (encoding.format == SoundFormat::opus
        && std::find (opusRates.begin(), opusRates.end(), encoding.sampleRate) == opusRates.end())
        return "Opus holds only 8, 12, 16, 24 or 48 kHz, not " + std::to_string (encoding.sampleRate) + " Hz";

    auto info = infoFor (encoding);
    if (sf_format_check (&info) != 0)
        return {};
    return displayName (encoding.format) + " cannot hold " + std::to_string (encoding.numChannels) + " channels at "
           + std::to_string (encoding.sampleRate) + " Hz";
}

AtomicSoundWriter::AtomicSoundWriter (const fs::path& targetIn, const OutputEncoding& encodingIn)
    : target (targetIn), encoding (encodingIn)
{
    const int fd = createTemporary (target, temporary);
    auto info = infoFor (encoding);
    file = sf_open_fd (fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr)
    {
        ::close (fd);
        fs::remove (temporary);
        throw ToolError ("cannot write " + nameForMessages (target) + " as " + displayName (encoding.format) + ": "
                         + describeSndfileError (nullptr));
    }

    if (isFloatWav (encoding))
    {
        int addPeak = SF_TRUE; // its room is where the header's missing field goes, see addFmtExtensionSize
        sf_command (file, SFC_SET_ADD_PEAK_CHUNK, nullptr, addPeak);
    }
    if (encoding.quality)
    {
        double quality = *encoding.quality / 10.0;
        if (encoding.format == SoundFormat::mp3)
        {
            int mode = SF_BITRATE_MODE_VARIABLE;
            sf_command (file, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
        }
        sf_command (file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof (quality));
    }
    // Strings a format cannot hold are refused one by one; the rest are still written.
    for (const auto& [id, text] : encoding.metadata)
        sf_set_string (file, id, text.c_str());
}

AtomicSoundWriter::~AtomicSoundWriter()
{
    close();
    if (! temporary.empty())
    {
        std::error_code ignored;
        fs::remove (temporary, ignored);
    }
}

void AtomicSoundWriter::close()
{
    if (file != nullptr)
        sf_close (std::exchange (file, nullptr));
}

void AtomicSoundWriter::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (writesIntegers (encoding))
        writeIntegers (buffer, startSample, numSamples);
    else
        writeFloats (buffer, startSample, numSamples);
}

void AtomicSoundWriter::writeIntegers (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const auto channels = static_cast<size_t> (encoding.numChannels);
    integers.resize (channels * static_cast<size_t> (numSamples));
    for (size_t c = 0; c < channels; ++c)
        clipped += quantise (buffer.getReadPointer (static_cast<int> (c), startSample), integers.data() + c, channels,
                             numSamples, bitsOf (encoding.depth));

    if (sf_writef_int (file, integers.data(), numSamples) != numSamples)
        throw ToolError ("cannot write " + nameForMessages (target) + ": " + describeSndfileError (file));
}

void AtomicSoundWriter::writeFloats (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const auto channels = static_cast<size_t> (encoding.numChannels);
    floats.resize (channels * static_cast<size_t> (numSamples));
    const bool clips = isLossy (encoding.format); // decoders of lossy formats deliver at most full scale
    for (size_t c = 0; c < channels; ++c)
    {
        const float* source = buffer.getReadPointer (static_cast<int> (c), startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            floats[static_cast<size_t> (i) * channels + c] = source[i];
            clipped += clips && std::abs (source[i]) > 1.0f ? 1 : 0;
        }
    }

    if (sf_writef_float (file, floats.data(), numSamples) != numSamples)
        throw ToolError ("cannot write " + nameForMessages (target) + ": " + describeSndfileError (file));
}

void AtomicSoundWriter::commit()
{
    if (const int error = sf_close (std::exchange (file, nullptr)); error != 0)
        throw ToolError ("cannot write " + nameForMessages (target) + " completely: " + sf_error_number (error));

    if (isFloatWav (encoding))
        addFmtExtensionSize (temporary);

    if (isStandardStream (target))
    {
        copyToStandardOutput (temporary);
        return; // the destructor removes the temporary copy
    }
    moveIntoPlace (temporary, target);
    temporary.clear();
}

void writeFileAtomically (const fs::path& target, const std::string& bytes)
{
    fs::path temporary;
    const int fd = createTemporary (target, temporary);
    const bool written = ::write (fd, bytes.data(), bytes.size()) == static_cast<ssize_t> (bytes.size());
    ::close (fd);
    if (! written)
    {
        fs::remove (temporary);
        throw ToolError ("cannot write " + inQuotes (target) + " (is the disk full?)");
    }
    moveIntoPlace (temporary, target);
}
