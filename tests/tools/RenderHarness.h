// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace render_test
{
namespace fs = std::filesystem;

/** A fresh folder under the system's temp folder, removed with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const fs::path& path() const noexcept { return root; }
    std::string operator/ (const std::string& name) const { return (root / name).string(); }

private:
    fs::path root;
};

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

/** Runs nuvel37-render with these arguments, capturing stdout and stderr separately. Standard
    input is a pipe that carries stdinBytes, then ends. */
RunResult runRender (const std::vector<std::string>& args, const std::string& stdinBytes = {});

/** Voiced-speech-like test signal: harmonics of a low fundamental shaped by two formant peaks,
    a touch of noise, peak near 0.5. Each channel has its own fundamental. */
juce::AudioBuffer<float> makeVoiceLike (int numChannels, int numSamples, double sampleRate);

enum class FileKind
{
    wav,
    wavExtensible, // WAVE_FORMAT_EXTENSIBLE
    aiff,
    flac,
    vorbis,
    opus,
    mp3
};

/** Writes a test input through libsndfile. bits 32 means 32-bit float for WAV and AIFF; the
    lossy kinds ignore bits. */
void writeAudio (const fs::path& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits,
                 FileKind kind = FileKind::wav, const std::map<int, std::string>& strings = {});

struct AudioFileContents
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0; // 0 for the lossy formats
    bool isFloat = false;
    int sndfileFormat = 0; // libsndfile's format code: container and encoding
    std::map<int, std::string> strings; // libsndfile's string id -> text
};

AudioFileContents readAudio (const fs::path& file);

/** Largest absolute sample difference; the buffers must have the same shape. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInB = 0);

using ParameterValues = std::vector<std::pair<std::string, float>>;

struct DirectRun
{
    ParameterValues parameters;
    bool solo1 = false;
    bool solo2 = false;
    int blockSize = 512;
    bool keepLatency = false;
};

/** The reference: the processor driven in-process the way a host bounces offline. Parameters are
    set in plain units through the parameter objects, blocks of run.blockSize carry the input and
    then silence until the last input sample is out, and the latency is cut unless kept (from the
    two channels the processor delays; further channels leave it on time). */
juce::AudioBuffer<float> renderDirect (const juce::AudioBuffer<float>& input, double sampleRate, const DirectRun& run);

/** Every file below the folder with its bytes (links by their target), to prove nothing changed. */
std::map<std::string, std::string> snapshot (const fs::path& folder);

std::string readBytes (const fs::path& file);
void writeBytes (const fs::path& file, const std::string& bytes);
} // namespace render_test
