// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SoundFormats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sf_private_tag;

/** What libsndfile carries besides the audio (title, artist, comment, ...): its string id and text. */
using Metadata = std::vector<std::pair<int, std::string>>;

/** An audio file opened for reading through libsndfile, read front to back in blocks.
    Opening checks that it is audio; reading counts the frames that are really there. */
class InputFile
{
public:
    /** Opens path; displayName is what messages call it. Throws ToolError naming the problem. */
    InputFile (const std::filesystem::path& path, std::string displayName);
    ~InputFile();

    InputFile (const InputFile&) = delete;
    InputFile& operator= (const InputFile&) = delete;

    int numChannels() const noexcept { return channels; }
    double sampleRate() const noexcept { return rate; }
    SoundFormat format() const noexcept { return soundFormat; }
    std::optional<SampleDepth> depth() const noexcept { return sampleDepth; }
    const Metadata& metadata() const noexcept { return strings; }
    const std::string& name() const noexcept { return display; }

    /** The frames the file says it holds, when it says (a WAV or AIFF header, FLAC's stream
        information, an MP3's frame count); empty when only reading to the end can tell. */
    std::optional<juce::int64> promisedFrames() const noexcept { return promised; }

    /** Best guess of the length for progress and planning: the promise, or what libsndfile found. */
    juce::int64 expectedFrames() const noexcept;

    /** Reads up to numFrames frames into channels [0, numChannels) of block from sample 0 on.
        Fewer frames than asked means the audio has ended. Throws ToolError on a read error. */
    int read (juce::AudioBuffer<float>& block, int numFrames);

    /** The frames read so far. */
    juce::int64 framesRead() const noexcept { return found; }

    /** Whether the audio ended before the promised length: more than rounding, for MP3, whose
        length is only known to within a frame when the file carries no frame count. */
    bool endedEarly() const noexcept;

private:
    sf_private_tag* file = nullptr;
    std::string display;
    int channels = 0;
    double rate = 0.0;
    SoundFormat soundFormat = SoundFormat::wav;
    std::optional<SampleDepth> sampleDepth;
    std::optional<juce::int64> promised;
    juce::int64 reported = 0;
    juce::int64 found = 0;
    Metadata strings;
    std::vector<float> interleaved;
};

/** Standard input copied into a temporary file, so that it can be opened like any file (and its
    length checked) whatever format it holds. Removed when destroyed. */
class SpooledInput
{
public:
    SpooledInput();
    ~SpooledInput();
    const std::filesystem::path& path() const noexcept { return file; }

private:
    std::filesystem::path file;
};

/** The frame count a WAV or AIFF header promises, read from the header itself (libsndfile
    silently shortens it to what the file holds). Empty for other formats and for headers written
    to a stream, which promise nothing (a data size of 0 or the largest possible). */
std::optional<juce::int64> declaredFramesInHeader (const std::filesystem::path& file);
