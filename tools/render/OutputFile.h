// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "InputFile.h"
#include "SoundFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sf_private_tag;

/** What an output file is to be. */
struct OutputEncoding
{
    SoundFormat format = SoundFormat::wav;
    SampleDepth depth = SampleDepth::int16;
    int numChannels = 1;
    int sampleRate = 44100;
    std::optional<double> quality; // 0 ... 10, lossy formats only
    Metadata metadata;
};

/** Whether libsndfile can write this format with these channels and this rate; empty if so,
    otherwise why not, in one line. */
std::string describeUnwritable (const OutputEncoding& encoding);

/** Writes an audio file through libsndfile under a temporary name and puts it in place only once
    it is complete: renamed over the target, or, for standard output ("-"), copied there. A failure
    leaves any earlier file at the target untouched. */
class AtomicSoundWriter
{
public:
    AtomicSoundWriter (const std::filesystem::path& target, const OutputEncoding& encoding);
    ~AtomicSoundWriter();

    AtomicSoundWriter (const AtomicSoundWriter&) = delete;
    AtomicSoundWriter& operator= (const AtomicSoundWriter&) = delete;

    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Closes the file, checks it is whole, and puts it in place. */
    void commit();

    /** Samples beyond full scale, which an integer or lossy file cannot hold (a float file keeps them). */
    juce::int64 clippedSamples() const noexcept { return clipped; }

private:
    void writeIntegers (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void writeFloats (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void close();

    std::filesystem::path target;
    std::filesystem::path temporary;
    OutputEncoding encoding;
    sf_private_tag* file = nullptr;
    juce::int64 clipped = 0;
    std::vector<int> integers;
    std::vector<float> floats;
};

/** True for "-", which means standard output (or standard input, for an input). */
bool isStandardStream (const std::filesystem::path& path);

/** Writes bytes to a file through a temporary file renamed into place. Throws ToolError. */
void writeFileAtomically (const std::filesystem::path& target, const std::string& bytes);
