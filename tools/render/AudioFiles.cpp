// SPDX-License-Identifier: GPL-3.0-or-later

#include "AudioFiles.h"

#include "RenderErrors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Opens input audio, plans and vets output paths, and writes rendered WAV files or raw bytes so
// that a target is only ever replaced by a finished file. openInput checks that the file can be
// read before asking the format manager for a reader. If the extension does not lead to a reader,
// it falls back to trying the file's contents. planOutputs and checkOutputsAreSafe run before
// anything is written, and they compare paths through canonical forms and inodes. AtomicWavWriter
// and writeFileAtomically both fill a hidden temporary file beside the target, sync it and rename
// it over the target; AtomicWavWriter needs commit() after its last write().
std::string quoted (const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Gives the absolute parent folder of path, for messages about where an output could not be made.
std::string folderOf (const fs::path& path)
{
    const auto parent = fs::absolute (path).parent_path();
    return quoted (parent);
}

bool hasWavExtension (const fs::path& path)
{
    // The comparison ignores case, so OUT.WAV passes as well as out.wav.
    return juce::String (path.extension().string()).equalsIgnoreCase (".wav");
}

fs::path canonicalOrAbsolute (const fs::path& path)
{
    std::error_code error;
    // weakly_canonical resolves links for the part of the path that exists and accepts a tail that
    // does not exist yet. If even that fails, the lexically normalised absolute path still gives a
    // comparison something to work with.
    auto canonical = fs::weakly_canonical (fs::absolute (path), error);
    return error ? fs::absolute (path).lexically_normal() : canonical;
}

/** Forces the file's contents to the disk, so the rename never publishes a file still in flight. */
void syncToDisk (const juce::File& file)
{
    // When the file cannot be opened, nothing is synced and no error is raised; the caller goes on
    // to the rename.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

/** Renames a finished temporary file over the target: one step, so the target is either the old
    file or the complete new one. */
void moveIntoPlace (const juce::File& temporary, const fs::path& target)
{
    syncToDisk (temporary);
    std::error_code error;
    // Both paths are absolute. The temporary file sits in the target's folder, so the rename stays
    // within one file system.
    fs::rename (temporary.getFullPathName().toStdString(), fs::absolute (target), error);
    if (error)
        throw RenderError ("cannot move the finished file to " + quoted (target) + ": " + error.message());
}

std::unique_ptr<juce::FileOutputStream> openTemporaryStream (const juce::TemporaryFile& temporary,
                                                             const fs::path& target)
{
    // Checking the folder first makes a missing folder get its own message instead of a failed
    // open.
    if (! temporary.getFile().getParentDirectory().isDirectory())
        throw RenderError ("output folder " + folderOf (target) + " does not exist");

    auto stream = temporary.getFile().createOutputStream();
    // createOutputStream can give null or a stream that failed to open; only a real stream has a
    // status message to append.
    if (stream == nullptr || stream->failedToOpen())
        throw RenderError ("cannot write in folder " + folderOf (target)
                           + (stream != nullptr ? ": " + stream->getStatus().getErrorMessage().toStdString() : ""));
    return stream;
}

int wavDepthAtLeast (int bits)
{
    // Rounds up to the next depth a WAV integer file holds: 12 bits gives 16, 20 gives 24, and
    // anything above 24 gives 32.
    for (int depth : { 8, 16, 24 })
        if (bits <= depth)
            return depth;
    return 32;
}

/** Float to integer samples as the readers convert back (sample / 2^(bits-1)), rounded to the
    nearest step, so an unchanged sample keeps its exact value. JUCE's own conversion scales by
    2^31 - 1 and then truncates, which loses one step on many positive samples. The result sits in
    the top bits of an int, the layout the WAV writer expects. Returns how many samples clipped. */
juce::int64 quantise (const float* source, int* destination, int numSamples, int bitsPerSample)
{
    // For 16 bits, scale is 32768, so steps run from -32768 to 32767 and shift is 16. 1.0 rounds
    // to 32768, clamps to 32767 and counts as one clipped sample, while 0.5 becomes 16384 shifted
    // left by 16.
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
        // The shift is done on an unsigned value, so negative steps move as plain bits.
        destination[i] = static_cast<int> (static_cast<juce::uint32> (limited) << shift);
    }
    return clipped;
}
} // namespace

juce::File absoluteFile (const fs::path& path)
{
    return juce::File (juce::String (fs::absolute (path).string()));
}

std::string describeUnreadable (const fs::path& path)
{
    std::error_code error;
    const auto status = fs::status (path, error);
    // A path whose status cannot be read counts as not existing.
    if (! fs::exists (status))
        return "no such file";
    if (fs::is_directory (status))
        return "it is a folder, not a file";

    // Really opening the file catches permission problems that the status check cannot see; the
    // message is errno's text.
    const int fd = ::open (path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::strerror (errno);
    ::close (fd);
    return {};
}

std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const fs::path& path)
{
    if (const auto problem = describeUnreadable (path); ! problem.empty())
        throw RenderError ("cannot read " + quoted (path) + ": " + problem);

    const auto file = absoluteFile (path);
    // The File overload picks a format by the file's extension.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr) // a known format under an unexpected extension
        reader.reset (formats.createReaderFor (file.createInputStream()));
    if (reader == nullptr)
        throw RenderError (quoted (path) + " is not a WAV, AIFF or FLAC file (unknown format)");

    // A zero-length file is accepted. Only a lack of channels, a non-positive sample rate or a
    // negative length is refused.
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        throw RenderError (quoted (path) + " has no usable audio (no channels or no sample rate)");
    return reader;
}

std::vector<fs::path> planOutputs (const std::vector<fs::path>& inputs, const std::optional<fs::path>& outputFile,
                                   const std::optional<fs::path>& outputDir)
{
    // With an output file there is exactly one output, whatever the number of inputs.
    if (outputFile)
        return { *outputFile };

    std::vector<fs::path> outputs;
    for (const auto& input : inputs)
        outputs.push_back (*outputDir / input.filename().replace_extension (".wav"));
    return outputs;
}

bool isSameFile (const fs::path& a, const fs::path& b)
{
    // This catches other spellings and symbolic links, even for a target that does not exist yet.
    if (canonicalOrAbsolute (a) == canonicalOrAbsolute (b))
        return true;
    // Hard links have different canonical paths but one inode.
    std::error_code error;
    // equivalent is only asked about paths that both exist.
    return fs::exists (a, error) && fs::exists (b, error) && fs::equivalent (a, b, error);
}

void checkOutputsAreSafe (const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs)
{
    // Each output is checked against every input and every earlier output. A clash between two
    // outputs is therefore reported at the second of them.
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        if (! hasWavExtension (output))
            throw RenderError ("output " + quoted (output) + " must end in .wav (the renderer writes WAV files)");

        std::error_code error;
        if (fs::is_directory (output, error))
            throw RenderError ("output " + quoted (output) + " is a folder");

        for (const auto& input : inputs)
            if (isSameFile (input, output))
                throw RenderError ("output " + quoted (output) + " is the input file " + quoted (input)
                                   + "; refusing to overwrite it");

        // Only earlier outputs are compared, so each colliding pair is found once. The message
        // takes the inputs at the same positions, since outputs line up one to one with inputs.
        for (size_t earlier = 0; earlier < i; ++earlier)
            if (isSameFile (outputs[earlier], output))
                throw RenderError ("inputs " + quoted (inputs[earlier]) + " and " + quoted (inputs[i])
                                   + " would both be written to " + quoted (output));
    }
}

int outputBitDepth (const juce::AudioFormatReader& input, bool floatOutput)
{
    // 32 comes back both for float output and for integer inputs deeper than 24 bits.
    if (floatOutput || input.usesFloatingPointData)
        return 32;
    return wavDepthAtLeast (static_cast<int> (input.bitsPerSample));
}

//==============================================================================
AtomicWavWriter::AtomicWavWriter (const fs::path& targetIn, double sampleRate, int numChannelsIn, int bitsIn)
    : target (targetIn),
      temporary (absoluteFile (targetIn), juce::TemporaryFile::useHiddenFile),
      numChannels (numChannelsIn),
      bitsPerSample (bitsIn)
{
    // The stream is opened before the writer is made, so a missing or unwritable folder is
    // reported by name.
    auto stream = openTemporaryStream (temporary, target);
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels),
                                       bitsPerSample, {}, 0));
    if (writer == nullptr)
        throw RenderError ("cannot write a " + std::to_string (numChannels) + "-channel, "
                           + std::to_string (bitsPerSample) + "-bit WAV file to " + quoted (target));
    stream.release(); // now owned by the writer
}

AtomicWavWriter::~AtomicWavWriter()
{
    writer.reset(); // close the stream before the temporary file is removed
}

void AtomicWavWriter::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // 32-bit output goes through JUCE's float path. Integer depths go through quantise, so
    // unchanged samples keep their exact values and clipping is counted.
    if (! (bitsPerSample == 32 ? writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples)
                               : writeQuantised (buffer, startSample, numSamples)))
        throw RenderError ("cannot write " + quoted (target) + " (is the disk full?)");
    // This counts frames, not samples; commit multiplies by the channel count.
    framesWritten += numSamples;
}

bool AtomicWavWriter::writeQuantised (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // scratch holds one channel after another, numSamples ints each, and keeps its capacity across
    // calls.
    scratch.resize (static_cast<size_t> (numChannels) * static_cast<size_t> (numSamples));
    std::vector<const int*> channels;
    for (int c = 0; c < numChannels; ++c)
    {
        int* destination = scratch.data() + static_cast<size_t> (c) * static_cast<size_t> (numSamples);
        clipped += quantise (buffer.getReadPointer (c, startSample), destination, numSamples, bitsPerSample);
        channels.push_back (destination);
    }
    channels.push_back (nullptr); // the writer takes a null-terminated list
    return writer->write (channels.data(), numSamples);
}

void AtomicWavWriter::commit()
{
    writer.reset(); // finishes the header and closes the file

    // For 2 channels, 24 bits and 48000 frames this is 288000 bytes. A smaller file means the
    // audio data did not all land, since the header only adds to the size.
    const auto dataBytes = framesWritten * numChannels * (bitsPerSample / 8);
    if (temporary.getFile().getSize() < dataBytes)
        throw RenderError ("cannot write " + quoted (target) + " completely (is the disk full?)");

    moveIntoPlace (temporary.getFile(), target);
}

void writeFileAtomically (const fs::path& target, const std::string& bytes)
{
    // The temporary file is removed when this scope ends, whether or not the rename took place.
    const juce::TemporaryFile temporary (absoluteFile (target), juce::TemporaryFile::useHiddenFile);
    {
        auto stream = openTemporaryStream (temporary, target);
        const bool written = stream->write (bytes.data(), bytes.size());
        // Flushing first lets a failure to write the buffered tail show up in the stream's status.
        stream->flush();
        if (! written || stream->getStatus().failed())
            throw RenderError ("cannot write " + quoted (target) + " (is the disk full?)");
    }
    // The inner block has closed the stream before the rename.
    moveIntoPlace (temporary.getFile(), target);
}
