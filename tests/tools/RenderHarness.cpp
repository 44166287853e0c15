// SPDX-License-Identifier: GPL-3.0-or-later

#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace render_test
{
namespace
{
double formantShape (double hz)
{
    const auto peak = [hz] (double centre, double width) { return std::exp (-0.5 * std::pow ((hz - centre) / width, 2.0)); };
    return peak (600.0, 150.0) + 0.7 * peak (1400.0, 200.0) + 0.3 * peak (2600.0, 300.0) + 0.02;
}

std::unique_ptr<juce::AudioFormat> formatFor (FileKind kind)
{
    switch (kind)
    {
        case FileKind::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case FileKind::flac: return std::make_unique<juce::FlacAudioFormat>();
        case FileKind::wav: break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}

juce::File toJuceFile (const fs::path& path)
{
    return juce::File (juce::String (fs::absolute (path).string()));
}

void setPlain (NUVEL37AudioProcessor& processor, const std::string& id, float value)
{
    auto* parameter = processor.apvts.getParameter (juce::String (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "nuvel37-render-test-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("mkdtemp failed");
    root = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all (root, ignored);
}

RunResult runRender (const std::vector<std::string>& args)
{
    const TempFolder captures;
    const auto outPath = captures / "stdout";
    const auto errPath = captures / "stderr";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> argvStrings { NUVEL37_RENDER_PATH };
    argvStrings.insert (argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argvStrings)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = ::posix_spawn (&pid, NUVEL37_RENDER_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        throw std::runtime_error ("cannot start " NUVEL37_RENDER_PATH);

    int status = 0;
    ::waitpid (pid, &status, 0);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.out = readBytes (outPath);
    result.err = readBytes (errPath);
    return result;
}

juce::AudioBuffer<float> makeVoiceLike (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    juce::Random random (37);

    for (int c = 0; c < numChannels; ++c)
    {
        const double f0 = 110.0 * std::pow (2.0, c / 4.0);
        std::vector<double> phases;
        for (double hz = f0; hz < 0.45 * sampleRate; hz += f0)
            phases.push_back (random.nextDouble() * juce::MathConstants<double>::twoPi);

        double peak = 0.0;
        std::vector<double> samples (static_cast<size_t> (numSamples));
        for (int i = 0; i < numSamples; ++i)
        {
            double sum = 0.01 * (random.nextDouble() - 0.5);
            for (size_t h = 0; h < phases.size(); ++h)
            {
                const double hz = f0 * static_cast<double> (h + 1);
                sum += formantShape (hz) * std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate + phases[h]);
            }
            samples[static_cast<size_t> (i)] = sum;
            peak = std::max (peak, std::abs (sum));
        }
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, static_cast<float> (0.5 * samples[static_cast<size_t> (i)] / peak));
    }
    return audio;
}

void writeAudio (const fs::path& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, FileKind kind)
{
    const auto target = toJuceFile (file);
    target.deleteFile();
    auto stream = target.createOutputStream();
    ASSERT_TRUE (stream != nullptr && stream->openedOk()) << file;

    auto format = formatFor (kind);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
    ASSERT_NE (writer, nullptr) << file;
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

AudioFileContents readAudio (const fs::path& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (toJuceFile (file).createInputStream()));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.string());

    AudioFileContents contents;
    contents.audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    contents.sampleRate = reader->sampleRate;
    contents.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    contents.isFloat = reader->usesFloatingPointData;
    return contents;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int offsetInB)
{
    float worst = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i + offsetInB)));
    return worst;
}

juce::AudioBuffer<float> renderDirect (const juce::AudioBuffer<float>& input, double sampleRate, const DirectRun& run)
{
    NUVEL37AudioProcessor processor;
    const int numChannels = input.getNumChannels();
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    for (const auto& [id, value] : run.parameters)
        setPlain (processor, id, value);
    processor.soloBand1 = run.solo1;
    processor.soloBand2 = run.solo2;

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, run.blockSize);
    processor.prepareToPlay (sampleRate, run.blockSize);

    // Input followed by silence, in blocks, until input length + latency samples have come out.
    const int length = input.getNumSamples();
    std::vector<juce::AudioBuffer<float>> blocks;
    int latency = -1;
    int produced = 0;
    while (latency < 0 || produced < length + latency)
    {
        const int size = latency < 0 ? run.blockSize : std::min (run.blockSize, length + latency - produced);
        juce::AudioBuffer<float> block (numChannels, size);
        block.clear();
        const int fromInput = std::clamp (length - produced, 0, size);
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, input, c, produced, fromInput);

        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        if (latency < 0)
            latency = processor.getLatencySamples();
        blocks.push_back (std::move (block));
        produced += size;
    }

    juce::AudioBuffer<float> raw (numChannels, length + latency);
    int position = 0;
    for (const auto& block : blocks)
    {
        for (int c = 0; c < numChannels; ++c)
            raw.copyFrom (c, position, block, c, 0, block.getNumSamples());
        position += block.getNumSamples();
    }
    if (run.keepLatency)
        return raw;

    // Lined up with the input: the two processed channels come out `latency` late, the others on time.
    juce::AudioBuffer<float> output (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        output.copyFrom (c, 0, raw, c, c < 2 ? latency : 0, length);
    return output;
}

std::map<std::string, std::string> snapshot (const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator (folder))
    {
        const auto name = fs::relative (entry.path(), folder).string();
        if (entry.is_symlink())
            entries[name] = "link to " + fs::read_symlink (entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "folder";
        else
            entries[name] = readBytes (entry.path());
    }
    return entries;
}

std::string readBytes (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
void writeBytes (const fs::path& file, const std::string& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    ASSERT_TRUE (out.good()) << file;
}
} // namespace render_test
