// SPDX-License-Identifier: GPL-3.0-or-later

// What nuvel37-render writes: timing, formats and processing, checked against the input and
// against the processor driven in-process with the same blocks.

#include "RenderHarness.h"

#include "core/FactoryPresets.h"
#include "engine/RadixTwoFft.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render_test
{
namespace
{
// Most inputs are 30000 samples, about 0.68 s at this rate.
constexpr double kRate = 44100.0;
constexpr int kLength = 30000;

// Holds both files as read back plus the run's result. output stays empty when the renderer
// failed.
struct RenderedPair
{
    AudioFileContents input;
    AudioFileContents output;
    RunResult run;
};

/** Writes a voice-like input, renders it with the given arguments and reads both files back. */
RenderedPair renderVoice (const TempFolder& folder, int numChannels, const std::vector<std::string>& args,
                          int bits = 32, FileKind kind = FileKind::wav, const char* inputName = "in.wav",
                          double sampleRate = kRate, int length = kLength)
{
    const auto in = folder / inputName;
    const auto out = folder / "out.wav";
    writeAudio (in, makeVoiceLike (numChannels, length, sampleRate), sampleRate, bits, kind);

    // The input path and -o come first, then the case's own arguments.
    std::vector<std::string> fullArgs { in, "-o", out };
    fullArgs.insert (fullArgs.end(), args.begin(), args.end());
    // The input is read back from disk rather than taken from makeVoiceLike, so comparisons use
    // the samples as quantised to the file's bit depth.
    RenderedPair pair { readAudio (in), {}, runRender (fullArgs) };
    if (pair.run.exitCode == 0)
        pair.output = readAudio (out);
    return pair;
}

/** The preset's values, as the reference sets them. */
ParameterValues presetValues (const char* name)
{
    // Copies each id/value pair of the named factory preset into the list renderDirect sets in
    // plain units.
    ParameterValues values;
    for (const auto& [id, value] : settingsOf (*findFactoryPreset (name)))
        values.emplace_back (id, value);
    return values;
}

//==============================================================================
struct PassThroughCase
{
    const char* name;
    FileKind kind;
    // The extension lets cases check that a file is recognised by its contents, e.g. a WAV named
    // in.dat.
    const char* inputName;
    int channels;
    // Bits the input is written with, read by sndfileFormatFor.
    int inputBits;
    std::vector<std::string> args;
    // Bit depth the output must have; 32 also means the output must be float.
    int expectedBits;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo (const PassThroughCase& c, std::ostream* out) { *out << c.name; }

class DefaultRender : public testing::TestWithParam<PassThroughCase>
{
};

// With no shift anywhere the processor is a pure delay; once the latency is taken off, the file
// must come back as it went in, in length, layout, rate and bit depth.
TEST_P (DefaultRender, ReproducesTheInputAlignedAndAtItsBitDepth)
{
    const auto& c = GetParam();
    const TempFolder folder;
    const auto rendered = renderVoice (folder, c.channels, c.args, c.inputBits, c.kind, c.inputName);

    ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.err;
    EXPECT_EQ (rendered.run.err, "") << "no progress bar or warnings when stderr is not a terminal";
    EXPECT_EQ (rendered.output.audio.getNumChannels(), c.channels);
    // The renderer must trim the latency itself, so output and input have the same length.
    ASSERT_EQ (rendered.output.audio.getNumSamples(), rendered.input.audio.getNumSamples());
    EXPECT_EQ (rendered.output.sampleRate, kRate);
    EXPECT_EQ (rendered.output.bitsPerSample, c.expectedBits);
    EXPECT_EQ (rendered.output.isFloat, c.expectedBits == 32);
    // The tolerance is about a third of one 16-bit step (1/32768 ≈ 3.05e-5), so a 16-bit sample
    // off by a single step fails.
    EXPECT_LE (maxDifference (rendered.input.audio, rendered.output.audio), 1.0e-5f);
}

// The cases cover plain WAV, WAV extensible, FLAC and AIFF at 16, 24 and 32 bits, mono to three
// channels, odd and very large blocks, a .dat name, and hi-res and bypass settings that must still
// leave the input unchanged.
INSTANTIATE_TEST_SUITE_P (
    Inputs, DefaultRender,
    testing::Values (
        PassThroughCase { "FloatWavStereo", FileKind::wav, "in.wav", 2, 32, {}, 32 },
        PassThroughCase { "Wav16MonoInOddBlocks", FileKind::wav, "in.wav", 1, 16, { "--block", "100" }, 16 },
        PassThroughCase { "Wav24Stereo", FileKind::wav, "in.wav", 2, 24, {}, 24 },
        PassThroughCase { "WavExtensible24Stereo", FileKind::wavExtensible, "in.wav", 2, 24, {}, 24 },
        PassThroughCase { "Wav24AsFloat", FileKind::wav, "in.wav", 2, 24, { "--float" }, 32 },
        PassThroughCase { "Flac16Stereo", FileKind::flac, "in.flac", 2, 16, {}, 16 },
        PassThroughCase { "Flac24Mono", FileKind::flac, "in.flac", 1, 24, {}, 24 },
        PassThroughCase { "Aiff16Stereo", FileKind::aiff, "in.aiff", 2, 16, {}, 16 },
        PassThroughCase { "WavNamedOddly", FileKind::wav, "in.dat", 2, 16, {}, 16 },
        PassThroughCase { "HiResWithItsLongerLatency", FileKind::wav, "in.wav", 2, 32, { "--set", "highRes=on" }, 32 },
        PassThroughCase { "Bypassed", FileKind::wav, "in.wav", 2, 32, { "--set", "bypass=on" }, 32 },
        PassThroughCase { "ThreeChannelsAllLinedUp", FileKind::wav, "in.wav", 3, 32, {}, 32 },
        PassThroughCase { "LargeBlocks", FileKind::wav, "in.wav", 2, 32, { "--block", "65536" }, 32 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
class KeptLatency : public testing::TestWithParam<std::pair<const char*, int>>
{
};

TEST_P (KeptLatency, DelaysByExactlyTheFrameLength)
{
    const auto [highRes, latency] = GetParam();
    const TempFolder folder;
    // --keep-latency leaves the processor's delay in the file, so its length and its opening
    // silence can be measured.
    const auto rendered = renderVoice (folder, 2, { "--keep-latency", "--set", std::string ("highRes=") + highRes });
    ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.err;

    const auto& in = rendered.input.audio;
    const auto& out = rendered.output.audio;
    // With highRes off the latency is 1024, so 30000 input samples become 31024 output samples.
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples() + latency);
    for (int c = 0; c < 2; ++c)
        EXPECT_LE (out.getMagnitude (c, 0, latency), 1.0e-6f) << "channel " << c << " starts with the latency's silence";
    // Shifting the output back by the latency must recover the input.
    EXPECT_LE (maxDifference (in, out, latency), 1.0e-5f);
}

// The latency of each highRes setting: 1024 samples off, 2048 on.
INSTANTIATE_TEST_SUITE_P (Modes, KeptLatency,
                          testing::Values (std::pair { "off", 1024 }, std::pair { "on", 2048 }),
                          [] (const auto& instance) { return std::string ("HiRes_") + instance.param.first; });

TEST (EmptyInput, GivesAnEmptyFileOrJustTheLatency)
{
    const TempFolder folder;
    // The last argument asks for a zero-length input file.
    const auto aligned = renderVoice (folder, 2, {}, 16, FileKind::wav, "in.wav", kRate, 0);
    ASSERT_EQ (aligned.run.exitCode, 0) << aligned.run.err;
    EXPECT_EQ (aligned.output.audio.getNumSamples(), 0);

    // --overwrite is needed because out.wav is left over from the first run; the input is simply
    // written again.
    const auto kept = renderVoice (folder, 2, { "--keep-latency", "--overwrite" }, 16, FileKind::wav, "in.wav", kRate, 0);
    ASSERT_EQ (kept.run.exitCode, 0) << kept.run.err;
    // With highRes off the kept latency alone is 1024 samples, and all of it must be silence.
    EXPECT_EQ (kept.output.audio.getNumSamples(), 1024);
    EXPECT_LE (kept.output.audio.getMagnitude (0, kept.output.audio.getNumSamples()), 1.0e-6f);
}

//==============================================================================
struct MatchCase
{
    const char* name;
    int channels;
    double sampleRate;
    std::vector<std::string> args;
    // Mirrors args for renderDirect, in aggregate order: parameters in plain units, then solo1,
    // solo2, blockSize and keepLatency.
    DirectRun direct;
};

void PrintTo (const MatchCase& c, std::ostream* out) { *out << c.name; }

class ProcessedRender : public testing::TestWithParam<MatchCase>
{
};

// The renderer must be nothing but a host: the same processor, the same parameter values, the same
// blocks, the same sample rate. Any difference at all means it drives the processor differently.
TEST_P (ProcessedRender, MatchesTheProcessorDrivenDirectly)
{
    const auto& c = GetParam();
    const TempFolder folder;
    auto args = c.args;
    // --float keeps the output unquantised, and the input is 32-bit float, so the file can equal
    // the in-process render exactly.
    args.push_back ("--float");
    const auto rendered = renderVoice (folder, c.channels, args, 32, FileKind::wav, "in.wav", c.sampleRate);
    ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.err;

    const auto expected = renderDirect (rendered.input.audio, c.sampleRate, c.direct);
    ASSERT_EQ (rendered.output.audio.getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (rendered.output.audio.getNumSamples(), expected.getNumSamples());
    // Exact equality: the renderer and renderDirect must run the same arithmetic on the same
    // blocks.
    EXPECT_EQ (maxDifference (expected, rendered.output.audio), 0.0f);
    // Makes sure the settings really alter the sound, so the exact match above cannot pass for an
    // untouched copy.
    EXPECT_GT (maxDifference (rendered.input.audio, rendered.output.audio, 0), 1.0e-3f) << "the settings must change the sound";
}

// Each case's command line and DirectRun say the same thing. "on" and "true" pair with 1, "off"
// with 0, "--solo 1" with solo1, "--solo both" with both flags, and "--block" with blockSize.
INSTANTIATE_TEST_SUITE_P (
    Settings, ProcessedRender,
    testing::Values (
        MatchCase { "Band1UpMono", 1, kRate, { "--set", "shiftSemitones=2" }, { { { "shiftSemitones", 2.0f } } } },
        MatchCase { "Band1DownStereoOddBlocks", 2, kRate,
                    { "--set", "shiftSemitones=-2", "--set", "lowFreq=400", "--set", "highFreq=2500", "--block", "333" },
                    { { { "shiftSemitones", -2.0f }, { "lowFreq", 400.0f }, { "highFreq", 2500.0f } }, false, false, 333 } },
        MatchCase { "Band2HiResWithGainAt48k", 2, 48000.0,
                    { "--set", "shiftSemitones2=1.5", "--set", "lowFreq2=1800", "--set", "highRes=true", "--set", "outputGain=-6" },
                    { { { "shiftSemitones2", 1.5f }, { "lowFreq2", 1800.0f }, { "highRes", 1.0f }, { "outputGain", -6.0f } } } },
        MatchCase { "ThreeChannelsAligned", 3, kRate, { "--set", "shiftSemitones=-1", "--set", "outputGain=3" },
                    { { { "shiftSemitones", -1.0f }, { "outputGain", 3.0f } } } },
        MatchCase { "ThreeChannelsKeptLatency", 3, kRate, { "--set", "shiftSemitones=2", "--keep-latency", "--block", "4096" },
                    { { { "shiftSemitones", 2.0f } }, false, false, 4096, true } },
        MatchCase { "SoloBand1SwitchedOff", 2, kRate, { "--solo", "1", "--set", "band1On=off" },
                    { { { "band1On", 0.0f } }, true, false } },
        MatchCase { "SoloBothShifted", 2, kRate, { "--solo", "both", "--set", "shiftSemitones=1" },
                    { { { "shiftSemitones", 1.0f } }, true, true } },
        MatchCase { "PresetCreature", 2, kRate, { "--preset", "Creature" }, { presetValues ("creature") } }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
/** Energy per frequency of a long Hann-windowed stretch of one channel. */
std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int start, int size)
{
    // A periodic Hann window (dividing by size, not size − 1) is applied to channel 0 from start,
    // with all imaginary parts zero.
    const RadixTwoFft fft (size);
    std::vector<RadixTwoFft::Complex> bins (static_cast<size_t> (size));
    for (int i = 0; i < size; ++i)
    {
        const float window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (size));
        bins[static_cast<size_t> (i)] = { audio.getSample (0, start + i) * window, 0.0f };
    }
    fft.forward (bins.data());

    // Keeps the size/2 + 1 bins from 0 Hz up to Nyquist; each holds re² + im².
    std::vector<double> power (static_cast<size_t> (size / 2 + 1));
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm (std::complex<double> (bins[k]));
    return power;
}

// Sums the bins whose frequency k·binHz lies in [fromHz, toHz). An upper bound beyond Nyquist,
// such as kRate, takes every bin to the top.
double energyBetween (const std::vector<double>& power, double fromHz, double toHz, double binHz)
{
    double sum = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        if (const double hz = static_cast<double> (k) * binHz; hz >= fromHz && hz < toHz)
            sum += power[k];
    return sum;
}

// A shift in band 1 from 1000 to 2000 Hz may only change what lies in the band and its tapers:
// at 44100 Hz and 1024-point frames that is bins 23 to 46 with tapers of 4 bins, 818 to 2153 Hz.
// Outside that range (plus the spread of the synthesis window) the output must equal the input.
TEST (ShiftedRender, ChangesTheSignalOnlyInsideTheBandsTaperedRange)
{
    const TempFolder folder;
    // Three seconds give 132300 samples, room for a 65536-point window that starts 20000 samples
    // in.
    const auto rendered = renderVoice (folder, 1,
                                       { "--float", "--set", "lowFreq=1000", "--set", "highFreq=2000", "--set",
                                         "shiftSemitones=2" },
                                       32, FileKind::wav, "in.wav", kRate, 3 * 44100);
    ASSERT_EQ (rendered.run.exitCode, 0) << rendered.run.err;

    juce::AudioBuffer<float> difference (rendered.output.audio);
    // Subtracting the input leaves only what the shift changed; both buffers are aligned and of
    // equal length.
    difference.addFrom (0, 0, rendered.input.audio, 0, 0, difference.getNumSamples(), -1.0f);

    constexpr int kSize = 65536;
    // 44100 / 65536 ≈ 0.673 Hz per bin.
    const double binHz = kRate / kSize;
    const auto changed = powerSpectrum (difference, 20000, kSize);
    const auto original = powerSpectrum (rendered.input.audio, 20000, kSize);

    // 818 and 2153 Hz are bins 19 and 50 of a 1024-point frame at 43.07 Hz per bin: the band's
    // bins 23 to 46 widened by the 4-bin tapers.
    const double inside = energyBetween (changed, 818.0, 2153.0, binHz);
    // A 300 Hz margin on each side allows for the synthesis window's spread, so "outside" means
    // below 518 Hz and above 2453 Hz.
    const double outside = energyBetween (changed, 0.0, 818.0 - 300.0, binHz)
                           + energyBetween (changed, 2153.0 + 300.0, kRate, binHz);

    // The change inside the band must carry at least 1% of the original energy there.
    EXPECT_GT (inside, 0.01 * energyBetween (original, 818.0, 2153.0, binHz)) << "the formant must move";
    // A factor of 1e-8 in power is 80 dB down, measured both against the change inside the band
    // and against the input's own energy outside it.
    EXPECT_LT (outside, 1.0e-8 * inside);
    EXPECT_LT (outside, 1.0e-8 * (energyBetween (original, 0.0, 518.0, binHz) + energyBetween (original, 2453.0, kRate, binHz)));
}

//==============================================================================
TEST (StateFile, SavedStateReproducesTheRenderBitForBit)
{
    const TempFolder folder;
    writeAudio (folder / "in.wav", makeVoiceLike (2, kLength, kRate), kRate, 24);
    const auto state = folder / "shift.state";

    // The first run saves its settings with --save-state. The second restores them with --state
    // alone.
    const auto first = runRender ({ folder / "in.wav", "-o", folder / "first.wav", "--save-state", state, "--set",
                                    "shiftSemitones=1.25", "--set", "lowFreq=500", "--set", "highRes=on", "--set",
                                    "band2On=off", "--set", "outputGain=-3" });
    ASSERT_EQ (first.exitCode, 0) << first.err;
    const auto second = runRender ({ folder / "in.wav", "-o", folder / "second.wav", "--state", state });
    ASSERT_EQ (second.exitCode, 0) << second.err;

    // Same settings, same input: the two files must match byte for byte.
    EXPECT_EQ (readBytes (folder / "first.wav"), readBytes (folder / "second.wav"));

    // The file is an ordinary state block of the plug-in.
    NUVEL37AudioProcessor processor;
    const auto block = readBytes (state);
    // Loading the saved file into a fresh processor must give back each value in plain units;
    // highRes=on reads 1 and band2On=off reads 0.
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("shiftSemitones")->load(), 1.25f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("lowFreq")->load(), 500.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("highRes")->load(), 1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("band2On")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("outputGain")->load(), -3.0f);
}

TEST (StateFile, PluginStateDrivesTheRenderAndSetOverridesIt)
{
    const TempFolder folder;
    const auto input = makeVoiceLike (2, kLength, kRate);
    writeAudio (folder / "in.wav", input, kRate, 32);

    // Builds a state block the way the plug-in itself saves one, with outputGain at 4.
    NUVEL37AudioProcessor plugin;
    for (const auto& [id, value] : ParameterValues { { "shiftSemitones", -1.5f }, { "highFreq", 2200.0f }, { "outputGain", 4.0f } })
    {
        auto* parameter = plugin.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    writeBytes (folder.path() / "plugin.state", std::string (static_cast<const char*> (block.getData()), block.getSize()));

    // A --set given with --state overrides the state's value: outputGain must be -2, not 4.
    const auto run = runRender ({ folder / "in.wav", "-o", folder / "out.wav", "--state", folder / "plugin.state",
                                  "--set", "outputGain=-2" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // The reference takes the other two values from the state and -2 from the override.
    const auto expected = renderDirect (
        readAudio (folder / "in.wav").audio, kRate,
        { { { "shiftSemitones", -1.5f }, { "highFreq", 2200.0f }, { "outputGain", -2.0f } } });
    // The exact match relies on a 32-bit float input giving a float output, as the FloatWavStereo
    // case checks.
    EXPECT_EQ (maxDifference (expected, readAudio (folder / "out.wav").audio), 0.0f);
}

//==============================================================================
TEST (Outputs, OutDirRendersEachInputUnderItsOwnNameInItsOwnFormat)
{
    const TempFolder folder;
    writeAudio (folder / "a.wav", makeVoiceLike (1, kLength, kRate), kRate, 16);
    writeAudio (folder / "b.flac", makeVoiceLike (2, kLength, kRate), kRate, 24, FileKind::flac);

    // rendered/new does not exist yet, so the run must create both levels.
    const auto run = runRender ({ folder / "a.wav", folder / "b.flac", "--out-dir", folder / "rendered/new" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    for (const auto* name : { "a", "b" })
    {
        SCOPED_TRACE (name);
        // name[0] picks the extension: a.wav or b.flac.
        const auto fileName = std::string (name) + (name[0] == 'a' ? ".wav" : ".flac");
        const auto input = readAudio (folder.path() / fileName);
        const auto output = readAudio (folder.path() / "rendered/new" / fileName);
        // Same container and encoding as the input, e.g. FLAC in and FLAC out.
        EXPECT_EQ (output.sndfileFormat, input.sndfileFormat);
        ASSERT_EQ (output.audio.getNumSamples(), input.audio.getNumSamples());
        EXPECT_EQ (output.bitsPerSample, input.bitsPerSample);
        EXPECT_LE (maxDifference (input.audio, output.audio), 1.0e-5f);
    }
}

// An integer file cannot hold samples beyond full scale: the user hears about it, and --float keeps them.
TEST (Outputs, ClippingIsReportedAndFloatOutputKeepsTheLevel)
{
    const TempFolder folder;
    writeAudio (folder / "in.wav", makeVoiceLike (2, kLength, kRate), kRate, 16);

    // +12 dB on a peak near 0.5 gives about 0.5 × 3.98 ≈ 2.0, beyond the full scale a 16-bit file
    // can hold.
    const auto clipped = runRender ({ folder / "in.wav", "-o", folder / "loud.wav", "--set", "outputGain=12" });
    ASSERT_EQ (clipped.exitCode, 0) << clipped.err;
    EXPECT_NE (clipped.err.find ("clipped"), std::string::npos) << clipped.err;
    // getMagnitude spans every channel, so no sample in the integer file may exceed full scale.
    EXPECT_LE (readAudio (folder / "loud.wav").audio.getMagnitude (0, kLength), 1.0f);

    const auto kept = runRender ({ folder / "in.wav", "-o", folder / "loud-float.wav", "--set", "outputGain=12", "--float" });
    ASSERT_EQ (kept.exitCode, 0) << kept.err;
    // With a float file nothing is clipped, so there must be no warning.
    EXPECT_EQ (kept.err, "");
    // A peak above 1.5 shows the float file kept the level near 2.0.
    EXPECT_GT (readAudio (folder / "loud-float.wav").audio.getMagnitude (0, kLength), 1.5f);
}
} // namespace
} // namespace render_test
