// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** A path given on the command line as a juce::File (absolute, against the working folder). */
juce::File absoluteFile (const std::filesystem::path& path);

/** Empty when the file can be opened for reading; otherwise why not ("no such file", ...). */
std::string describeUnreadable (const std::filesystem::path& path);

/** Opens a WAV, AIFF or FLAC file (whatever the extension says). Throws RenderError naming the problem. */
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats,
                                                    const std::filesystem::path& path);

/** Where each input's render goes: the -o file, or DIR/<input base name>.wav. */
std::vector<std::filesystem::path> planOutputs (const std::vector<std::filesystem::path>& inputs,
                                                const std::optional<std::filesystem::path>& outputFile,
                                                const std::optional<std::filesystem::path>& outputDir);

/** Refuses outputs that would overwrite an input (also through links or other spellings of its
    path), land on a folder, or collide with each other. Throws RenderError. */
void checkOutputsAreSafe (const std::vector<std::filesystem::path>& inputs,
                          const std::vector<std::filesystem::path>& outputs);

/** True when both paths name the same file: one canonical path (links and other spellings
    resolved), or, for existing files, one inode. */
bool isSameFile (const std::filesystem::path& a, const std::filesystem::path& b);

/** Bit depth of the rendered WAV: the input's (rounded up to one WAV can hold), or 32-bit float. */
int outputBitDepth (const juce::AudioFormatReader& input, bool floatOutput);

/** Writes a WAV file next to its target under a temporary name and renames it into place only
    once it is complete, so a failure leaves any earlier file at the target untouched. */
class AtomicWavWriter
{
public:
    AtomicWavWriter (const std::filesystem::path& target, double sampleRate, int numChannels, int bitsPerSample);
    ~AtomicWavWriter();

    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Closes the file, checks it reached the disk whole, and renames it over the target. */
    void commit();

    /** Samples beyond full scale, which an integer file cannot hold (a float file keeps them). */
    juce::int64 clippedSamples() const noexcept { return clipped; }

private:
    bool writeQuantised (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    std::filesystem::path target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 framesWritten = 0;
    juce::int64 clipped = 0;
    std::vector<int> scratch;
    int numChannels;
    int bitsPerSample;
};

/** Writes bytes to a file through a temporary file renamed into place. Throws RenderError. */
void writeFileAtomically (const std::filesystem::path& target, const std::string& bytes);
