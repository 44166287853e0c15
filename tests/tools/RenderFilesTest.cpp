// SPDX-License-Identifier: GPL-3.0-or-later

// How nuvel37-render meets files and streams: every format written and read back, inputs that end
// before their header says, standard input and output, batches in parallel and outputs named
// beside their inputs.

#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <regex>

namespace render_test
{
namespace
{
constexpr double kRate = 48000.0; // one rate that every format holds, Opus included
constexpr int kLength = 30000;

const std::map<int, std::string> kStrings { { SF_STR_TITLE, "Take 4" }, { SF_STR_ARTIST, "The Speaker" }, { SF_STR_COMMENT, "quiet room" } };

double rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += static_cast<double> (audio.getSample (c, i)) * audio.getSample (c, i);
    return std::sqrt (sum / std::max (1, audio.getNumChannels() * audio.getNumSamples()));
}

int lines (const std::string& text) { return static_cast<int> (std::count (text.begin(), text.end(), '\n')); }

//==============================================================================
struct FormatCase
{
    const char* name;
    const char* outputName;
    std::vector<std::string> args;
    int sndfileFormat;
    float tolerance; // lossless: half a step of the depth; lossy: unused, the level is compared
};

void PrintTo (const FormatCase& c, std::ostream* out) { *out << c.name; }

class FormatRoundTrip : public testing::TestWithParam<FormatCase>
{
};

// Each format must hold the render as the float WAV holds it: to within half a step of its depth
// for the lossless formats (rounded, not truncated), in length and level for the lossy ones, with
// the input's rate, channels and title, artist and comment.
TEST_P (FormatRoundTrip, WritesTheFormatWhichReadsBackAsTheRender)
{
    const auto& c = GetParam();
    const TempFolder folder;
    writeAudio (folder / "in.wav", makeVoiceLike (2, kLength, kRate), kRate, 32, FileKind::wav, kStrings);
    const std::vector<std::string> settings { "--set", "shiftSemitones=1", "--set", "outputGain=-1" };

    auto referenceArgs = std::vector<std::string> { folder / "in.wav", "-o", folder / "reference.wav", "--float" };
    referenceArgs.insert (referenceArgs.end(), settings.begin(), settings.end());
    ASSERT_EQ (runRender (referenceArgs).exitCode, 0);

    auto args = std::vector<std::string> { folder / "in.wav", "-o", folder / c.outputName };
    args.insert (args.end(), settings.begin(), settings.end());
    args.insert (args.end(), c.args.begin(), c.args.end());
    const auto run = runRender (args);
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (run.err, "");

    const auto reference = readAudio (folder / "reference.wav");
    const auto output = readAudio (folder / c.outputName);
    EXPECT_EQ (output.sndfileFormat, c.sndfileFormat);
    EXPECT_EQ (output.sampleRate, kRate);
    ASSERT_EQ (output.audio.getNumChannels(), 2);
    ASSERT_EQ (output.audio.getNumSamples(), kLength);
    if (c.tolerance >= 0.0f)
        EXPECT_LE (maxDifference (reference.audio, output.audio), c.tolerance);
    else
        EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (output.audio) / rms (reference.audio)), 0.0, 1.0);

    for (const auto& [id, text] : kStrings)
        EXPECT_EQ (output.strings.count (id) ? output.strings.at (id) : "(missing)", text) << "string " << id;
}

constexpr float kHalfStep16 = 0.5f / 32768.0f;
constexpr float kHalfStep24 = 0.5f / 8388608.0f;
constexpr float kExact = 0.0f;
constexpr float kLossy = -1.0f;

INSTANTIATE_TEST_SUITE_P (
    Formats, FormatRoundTrip,
    testing::Values (
        FormatCase { "Wav16", "out.wav", { "--bits", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kHalfStep16 },
        FormatCase { "Wav24", "out.wav", { "--bits", "24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, kHalfStep24 },
        FormatCase { "WavFloatByDefaultFromFloat", "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kExact },
        FormatCase { "Aiff16", "out.aiff", { "--bits", "16" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, kHalfStep16 },
        FormatCase { "AifFloat", "out.aif", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, kExact },
        FormatCase { "Flac16", "out.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, kHalfStep16 },
        FormatCase { "Flac24FromFloat", "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kHalfStep24 },
        FormatCase { "OggVorbis", "out.ogg", { "--quality", "6" }, SF_FORMAT_OGG | SF_FORMAT_VORBIS, kLossy },
        FormatCase { "Opus", "out.opus", {}, SF_FORMAT_OGG | SF_FORMAT_OPUS, kLossy },
        FormatCase { "Mp3", "out.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, kLossy },
        FormatCase { "FormatNamedNotByExtension", "out.dat", { "--format", "flac" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kHalfStep24 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

// Readers such as sox want every fmt chunk but integer PCM's to say how long its extension is,
// even when it has none: a float WAV's fmt chunk is 18 bytes with a zero at the end.
TEST (FloatWav, HeaderCarriesTheFmtExtensionSize)
{
    const TempFolder folder;
    writeAudio (folder / "in.wav", makeVoiceLike (2, kLength, kRate), kRate, 16, FileKind::wav, kStrings);
    const auto run = runRender ({ folder / "in.wav", "-o", folder / "out.wav", "--float" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto bytes = readBytes (folder / "out.wav");
    ASSERT_EQ (bytes.substr (12, 4), "fmt ");
    const auto u16 = [&bytes] (size_t at) { return static_cast<unsigned char> (bytes[at]) | static_cast<unsigned char> (bytes[at + 1]) << 8; };
    EXPECT_EQ (u16 (16), 18) << "fmt chunk size";
    EXPECT_EQ (u16 (20), 3) << "IEEE float";
    EXPECT_EQ (u16 (36), 0) << "extension size";
    EXPECT_EQ (bytes.substr (38, 4), "fact");

    const auto output = readAudio (folder / "out.wav");
    EXPECT_TRUE (output.isFloat);
    EXPECT_EQ (output.strings.at (SF_STR_TITLE), "Take 4");
    EXPECT_LE (maxDifference (readAudio (folder / "in.wav").audio, output.audio), 1.0e-6f) << "the data stayed where it was";
}

//==============================================================================
struct TruncationCase
{
    const char* name;
    FileKind kind;
    const char* inputName;
    double keptShare; // of the file's bytes
};

void PrintTo (const TruncationCase& c, std::ostream* out) { *out << c.name; }

class TruncatedInput : public testing::TestWithParam<TruncationCase>
{
};

// A file cut short (a copy interrupted, a download that stopped) must not pass for a whole one:
// one line names it with the frames promised and found, the status says so, and the output holds
// exactly what was there, rendered, without padding.
TEST_P (TruncatedInput, IsReportedAndRenderedAsFarAsItGoes)
{
    const auto& c = GetParam();
    const TempFolder folder;
    writeAudio (folder / "whole", makeVoiceLike (2, kLength, kRate), kRate, 16, c.kind);
    const auto whole = readBytes (folder / "whole");
    writeBytes (folder / c.inputName, whole.substr (0, static_cast<size_t> (c.keptShare * static_cast<double> (whole.size()))));

    const auto run = runRender ({ folder / c.inputName, "-o", folder / "out.wav" });

    EXPECT_EQ (run.exitCode, 3);
    EXPECT_EQ (lines (run.err), 1) << run.err;
    std::smatch match;
    ASSERT_TRUE (std::regex_search (run.err, match, std::regex ("^nuvel37-render: error: '.*" + std::string (c.inputName)
                                                                 + "' ends early: its header promises (\\d+) frames, the file holds (\\d+);")))
        << run.err;
    EXPECT_EQ (std::stoi (match[1]), kLength);
    const int found = std::stoi (match[2]);
    EXPECT_GT (found, 0);
    EXPECT_LT (found, kLength);

    const auto cut = readAudio (folder / c.inputName);
    const auto output = readAudio (folder / "out.wav");
    ASSERT_EQ (cut.audio.getNumSamples(), found) << "what the file holds";
    ASSERT_EQ (output.audio.getNumSamples(), found) << "no padding";
    EXPECT_LE (maxDifference (cut.audio, output.audio), 1.0f / 32768.0f) << "the audio that was there, passed through";
}

INSTANTIATE_TEST_SUITE_P (Formats, TruncatedInput,
                          testing::Values (TruncationCase { "Wav", FileKind::wav, "cut.wav", 0.4 },
                                           TruncationCase { "Aiff", FileKind::aiff, "cut.aiff", 0.7 },
                                           TruncationCase { "Flac", FileKind::flac, "cut.flac", 0.5 }),
                          [] (const auto& instance) { return std::string (instance.param.name); });

// A whole file whose header leaves the length open, as writers to a pipe do, is no short file.
TEST (TruncatedInput, StreamedWavHeaderPromisesNothing)
{
    const TempFolder folder;
    writeAudio (folder / "in.wav", makeVoiceLike (1, kLength, kRate), kRate, 16);
    auto bytes = readBytes (folder / "in.wav");
    const auto data = bytes.find ("data");
    ASSERT_NE (data, std::string::npos);
    bytes.replace (data + 4, 4, std::string (4, '\xff'));
    writeBytes (folder / "streamed.wav", bytes);

    const auto run = runRender ({ folder / "streamed.wav", "-o", folder / "out.wav" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (readAudio (folder / "out.wav").audio.getNumSamples(), kLength);
}

//==============================================================================
// `sox in.wav -t wav - | nuvel37-render - -o - --format wav | ...`: the same bytes as from files,
// whatever format arrives, and nothing but audio on standard output.
TEST (Pipes, RenderFromStandardInputToStandardOutputLikeFromFiles)
{
    const TempFolder folder;
    writeAudio (folder / "in.flac", makeVoiceLike (2, kLength, kRate), kRate, 24, FileKind::flac, kStrings);
    const std::vector<std::string> settings { "--set", "shiftSemitones=1.5", "--format", "wav" };

    auto fromFiles = std::vector<std::string> { folder / "in.flac", "-o", folder / "out.wav" };
    fromFiles.insert (fromFiles.end(), settings.begin(), settings.end());
    const auto files = runRender (fromFiles);
    ASSERT_EQ (files.exitCode, 0) << files.err;

    auto throughPipes = std::vector<std::string> { "-", "-o", "-" };
    throughPipes.insert (throughPipes.end(), settings.begin(), settings.end());
    const auto piped = runRender (throughPipes, readBytes (folder / "in.flac"));
    ASSERT_EQ (piped.exitCode, 0) << piped.err;
    EXPECT_EQ (piped.err, "");
    EXPECT_EQ (piped.out, readBytes (folder / "out.wav"));
}

TEST (Pipes, StandardInputThatIsNotAudioIsAFileProblem)
{
    const auto run = runRender ({ "-", "-o", "-", "--format", "wav" }, "just some text\n");
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (lines (run.err), 1) << run.err;
    EXPECT_NE (run.err.find ("'standard input' is not a WAV"), std::string::npos) << run.err;
    EXPECT_EQ (run.out, "");
}

//==============================================================================
// Each file has its own processor whichever thread runs it: files of different rates, lengths,
// depths and channel counts in parallel must come out byte for byte as from a serial run.
TEST (Batches, ParallelJobsGiveTheSameFilesAsOneJob)
{
    const TempFolder folder;
    writeAudio (folder / "a.wav", makeVoiceLike (1, 20000, 44100.0), 44100.0, 16);
    writeAudio (folder / "b.flac", makeVoiceLike (2, 31000, kRate), kRate, 24, FileKind::flac);
    writeAudio (folder / "c.wav", makeVoiceLike (2, 9000, 44100.0), 44100.0, 32);
    writeAudio (folder / "d.wav", makeVoiceLike (3, 15000, kRate), kRate, 16);
    writeAudio (folder / "e.aiff", makeVoiceLike (2, 27000, kRate), kRate, 16, FileKind::aiff);
    const std::vector<std::string> names { "a.wav", "b.flac", "c.wav", "d.wav", "e.aiff" };

    const auto renderWith = [&] (const std::string& jobs) {
        std::vector<std::string> args;
        for (const auto& name : names)
            args.push_back (folder / name);
        for (const auto* arg : { "--set", "shiftSemitones=1.5", "--set", "highRes=on", "--set", "shiftSemitones2=-1", "--jobs" })
            args.emplace_back (arg);
        args.push_back (jobs);
        args.push_back ("--out-dir");
        args.push_back (folder / ("jobs" + jobs));
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, 0) << run.err;
    };
    renderWith ("1");
    renderWith ("2");
    renderWith ("4");

    for (const auto& name : names)
    {
        const auto serial = readBytes (folder.path() / "jobs1" / name);
        ASSERT_FALSE (serial.empty()) << name;
        EXPECT_EQ (readBytes (folder.path() / "jobs2" / name), serial) << name;
        EXPECT_EQ (readBytes (folder.path() / "jobs4" / name), serial) << name;
    }
}

// take1.wav becomes take1.up2.wav beside it, in its own format or the one asked for, and a second
// run does not replace it unless told to.
TEST (Batches, SuffixWritesBesideEachInputAndNeverOverwritesUnasked)
{
    const TempFolder folder;
    fs::create_directory (folder.path() / "day2");
    writeAudio (folder / "take1.wav", makeVoiceLike (1, 20000, kRate), kRate, 16);
    writeAudio (folder / "day2/take2.flac", makeVoiceLike (2, 20000, kRate), kRate, 24, FileKind::flac);
    const std::vector<std::string> inputs { folder / "take1.wav", folder / "day2/take2.flac" };

    const auto render = [&inputs] (std::vector<std::string> args) {
        args.insert (args.begin(), inputs.begin(), inputs.end());
        return runRender (args);
    };

    const auto first = render ({ "--suffix", "up2", "--set", "shiftSemitones=2" });
    ASSERT_EQ (first.exitCode, 0) << first.err;
    EXPECT_EQ (readAudio (folder / "take1.up2.wav").sndfileFormat, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ (readAudio (folder / "day2/take2.up2.flac").sndfileFormat, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);

    const auto asMp3 = render ({ "--suffix", "up2", "--format", "mp3" });
    ASSERT_EQ (asMp3.exitCode, 0) << asMp3.err;
    EXPECT_EQ (readAudio (folder / "take1.up2.mp3").audio.getNumSamples(), 20000);
    EXPECT_EQ (readAudio (folder / "day2/take2.up2.mp3").audio.getNumSamples(), 20000);

    const auto before = snapshot (folder.path());
    const auto again = render ({ "--suffix", "up2", "--set", "shiftSemitones=-2" });
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_NE (again.err.find ("take1.up2.wav' exists; give --overwrite"), std::string::npos) << again.err;
    EXPECT_EQ (snapshot (folder.path()), before);

    const auto replaced = render ({ "--suffix", "up2", "--set", "shiftSemitones=-2", "--overwrite" });
    ASSERT_EQ (replaced.exitCode, 0) << replaced.err;
    EXPECT_NE (readBytes (folder / "take1.up2.wav"), before.at ("take1.up2.wav"));
}
} // namespace
} // namespace render_test
