// SPDX-License-Identifier: GPL-3.0-or-later

#include "InputFile.h"

#include "FileChecks.h"
#include "ToolErrors.h"

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
/** Frames in an MPEG layer III frame: an MP3 without a frame count has its length estimated to
    about this. */
constexpr juce::int64 kMp3FrameLength = 1152;

/** Data sizes that writers put in a header they cannot go back to (a stream): not a promise. */
constexpr juce::uint32 kLargestStreamedSize = 0x7ffff000;

// Wraps a name in single quotes so error messages set it apart from the surrounding text.
std::string inQuotes (const std::string& name) { return "'" + name + "'"; }

juce::uint32 littleEndian32 (const unsigned char* bytes)
{
    // Byte 0 is least significant: bytes 01 02 03 04 give 0x04030201. RIFF (WAV) sizes use this
    // order.
    return static_cast<juce::uint32> (bytes[0]) | static_cast<juce::uint32> (bytes[1]) << 8
           | static_cast<juce::uint32> (bytes[2]) << 16 | static_cast<juce::uint32> (bytes[3]) << 24;
}

juce::uint32 bigEndian32 (const unsigned char* bytes)
{
    // Byte 0 is most significant, the order AIFF uses for its sizes and counts.
    return static_cast<juce::uint32> (bytes[3]) | static_cast<juce::uint32> (bytes[2]) << 8
           | static_cast<juce::uint32> (bytes[1]) << 16 | static_cast<juce::uint32> (bytes[0]) << 24;
}

struct ChunkHeader
{
    std::array<char, 4> id {};
    juce::uint32 size = 0;
    // Stream offset just past the 8-byte header, which skipBody counts from, however much of the
    // body was read.
    std::streamoff bodyStart = 0;
};

bool readChunkHeader (std::ifstream& in, bool bigEndian, ChunkHeader& chunk)
{
    std::array<unsigned char, 8> bytes {};
    if (! in.read (reinterpret_cast<char*> (bytes.data()), 8))
        return false;
    std::memcpy (chunk.id.data(), bytes.data(), 4);
    chunk.size = bigEndian ? bigEndian32 (bytes.data() + 4) : littleEndian32 (bytes.data() + 4);
    // Recorded before anything reads into the body, so the next chunk is found from here and not
    // from the read position.
    chunk.bodyStart = in.tellg();
    return true;
}

bool isId (const std::array<char, 4>& id, const char* text) { return std::memcmp (id.data(), text, 4) == 0; }

/** Chunks start on even offsets: an odd-sized body is followed by a pad byte. */
void skipBody (std::ifstream& in, const ChunkHeader& chunk)
{
    // A 5-byte body seeks to bodyStart + 6 and a 6-byte body to bodyStart + 6.
    in.seekg (chunk.bodyStart + static_cast<std::streamoff> (chunk.size + (chunk.size & 1u)));
}

std::optional<juce::int64> wavDeclaredFrames (std::ifstream& in)
{
    juce::uint32 blockAlign = 0;
    // Walks the chunks in file order and stops at the first header that cannot be read in full,
    // normally at end of file.
    for (ChunkHeader chunk; readChunkHeader (in, false, chunk); skipBody (in, chunk))
    {
        if (isId (chunk.id, "fmt ") && chunk.size >= 16)
        {
            std::array<unsigned char, 16> fmt {};
            in.read (reinterpret_cast<char*> (fmt.data()), 16);
            // Bytes 12 and 13 of the WAV fmt body are the block alignment, the bytes per frame.
            // For 16-bit stereo that is 4.
            blockAlign = static_cast<juce::uint32> (fmt[12]) | static_cast<juce::uint32> (fmt[13]) << 8;
        }
        else if (isId (chunk.id, "data"))
        {
            // A zero blockAlign means no usable fmt chunk came before data. A zero or near-maximal
            // size is a streamed header that promises nothing.
            if (blockAlign == 0 || chunk.size == 0 || chunk.size >= kLargestStreamedSize)
                return std::nullopt;
            // For example, 176400 data bytes / 4 bytes per frame = 44100 frames.
            return chunk.size / blockAlign;
        }
    }
    return std::nullopt;
}

std::optional<juce::int64> aiffDeclaredFrames (std::ifstream& in)
{
    for (ChunkHeader chunk; readChunkHeader (in, true, chunk); skipBody (in, chunk))
    {
        if (isId (chunk.id, "COMM") && chunk.size >= 6)
        {
            std::array<unsigned char, 6> comm {};
            in.read (reinterpret_cast<char*> (comm.data()), 6);
            // In COMM, two bytes of channel count come before the four-byte frame count.
            const auto frames = bigEndian32 (comm.data() + 2);
            if (frames == 0 || frames >= kLargestStreamedSize)
                return std::nullopt;
            return frames;
        }
    }
    return std::nullopt;
}

Metadata readMetadata (SNDFILE* file)
{
    Metadata strings;
    // Tries every libsndfile string id in turn and keeps only those that have non-empty text.
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (const char* text = sf_get_string (file, id); text != nullptr && *text != '\0')
            strings.emplace_back (id, text);
    return strings;
}
} // namespace

std::optional<juce::int64> declaredFramesInHeader (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::array<char, 12> riff {};
    // The first 12 bytes hold the outer id, a 4-byte size, and the form type at offset 8.
    if (! in.read (riff.data(), 12))
        return std::nullopt;

    const auto form = [&riff] (const char* outer, const char* inner) {
        return std::memcmp (riff.data(), outer, 4) == 0 && std::memcmp (riff.data() + 8, inner, 4) == 0;
    };
    if (form ("RIFF", "WAVE"))
        return wavDeclaredFrames (in);
    if (form ("FORM", "AIFF") || form ("FORM", "AIFC"))
        return aiffDeclaredFrames (in);
    return std::nullopt;
}

InputFile::InputFile (const fs::path& path, std::string displayName) : display (std::move (displayName))
{
    // A non-empty description means the path cannot be read, so libsndfile is never asked to open
    // it.
    if (const auto problem = describeUnreadable (path); ! problem.empty())
        throw ToolError ("cannot read " + inQuotes (display) + ": " + problem);

    SF_INFO info {};
    file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw ToolError (inQuotes (display) + " is not a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file ("
                         + describeSndfileError (nullptr) + ")");

    const auto format = formatOfSndfileCode (info.format);
    if (! format || info.channels < 1 || info.samplerate <= 0)
    {
        // The destructor does not run when a constructor throws, so the handle must be closed
        // here.
        sf_close (file);
        throw ToolError (inQuotes (display) + " is not a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file");
    }

    soundFormat = *format;
    sampleDepth = depthOfSndfileCode (info.format);
    channels = info.channels;
    rate = info.samplerate;
    strings = readMetadata (file);

    // Ogg streams have no length field: libsndfile works one out from the last page, or gives up.
    const bool lengthKnown = info.frames != SF_COUNT_MAX && soundFormat != SoundFormat::vorbis
                             && soundFormat != SoundFormat::opus;
    // SF_COUNT_MAX is how libsndfile says it does not know the length. In that case 0 is kept as
    // the fallback.
    reported = info.frames == SF_COUNT_MAX ? 0 : info.frames;
    // Keeps the larger count, so a header's promise survives libsndfile shortening it. If the
    // header says 48000 and the file holds 40000, promised is 48000, and endedEarly holds after
    // 40000 frames are read.
    if (lengthKnown)
        promised = std::max<juce::int64> (info.frames, declaredFramesInHeader (path).value_or (0));
}

InputFile::~InputFile() { sf_close (file); }

// Falls back to libsndfile's count when nothing was promised, which is 0 for an unknown length.
juce::int64 InputFile::expectedFrames() const noexcept { return promised.value_or (reported); }

int InputFile::read (juce::AudioBuffer<float>& block, int numFrames)
{
    // One frame is numFrames × channels interleaved floats. The buffer is sized anew on each call
    // because numFrames may change.
    interleaved.resize (static_cast<size_t> (numFrames) * static_cast<size_t> (channels));
    sf_count_t total = 0;
    while (total < numFrames)
    {
        // Repeats until all numFrames are gathered, writing each pass after the frames already
        // read. A return of 0 or less ends the audio.
        const auto got = sf_readf_float (file, interleaved.data() + total * channels, numFrames - total);
        if (got <= 0)
            break;
        total += got;
    }

    // A decoder that stops on damage has still delivered every frame before it; the shortfall
    // against the promised length is reported once the render is done.
    for (int c = 0; c < channels; ++c)
    {
        float* destination = block.getWritePointer (c);
        // De-interleaves the frames: sample i of channel c sits at i × channels + c, so in stereo
        // the right sample of frame 3 is at 7.
        for (sf_count_t i = 0; i < total; ++i)
            destination[i] = interleaved[static_cast<size_t> (i * channels + c)];
    }
    // Counts only the frames actually delivered; endedEarly compares this count with promised.
    found += total;
    return static_cast<int> (total);
}

bool InputFile::endedEarly() const noexcept
{
    if (! promised)
        return false;
    // A tolerance of one MP3 frame: with promised 100000 and found 98900, 98900 + 1152 is at least
    // 100000, so the audio did not end early.
    const auto tolerance = soundFormat == SoundFormat::mp3 ? kMp3FrameLength : 0;
    return found + tolerance < *promised;
}

//==============================================================================
SpooledInput::SpooledInput()
{
    std::string pattern = (fs::temp_directory_path() / "nuvel37-render-stdin-XXXXXX").string();
    // mkstemp replaces the XXXXXX in place, so the name is passed as writable characters and then
    // kept.
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        throw ToolError ("cannot make a temporary file for standard input: " + std::string (std::strerror (errno)));
    file = pattern;

    std::array<char, 1 << 16> buffer {};
    for (;;)
    {
        const auto got = ::read (STDIN_FILENO, buffer.data(), buffer.size());
        if (got == 0)
            break;
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        // A short write counts as a failure, the same as a read error.
        if (got < 0 || ::write (fd, buffer.data(), static_cast<size_t> (got)) != got)
        {
            // The errno text is captured before close, which may change errno.
            const std::string problem = std::strerror (errno);
            ::close (fd);
            throw ToolError ("cannot take in standard input: " + problem);
        }
    }
    ::close (fd);
}

SpooledInput::~SpooledInput()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the file is already gone.
    fs::remove (file, ignored);
}
