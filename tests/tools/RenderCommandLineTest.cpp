// SPDX-License-Identifier: GPL-3.0-or-later

// How nuvel37-render answers its command line: refusals, warnings and the informational options.

#include "RenderHarness.h"

#include <gtest/gtest.h>

#include "core/FactoryPresets.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace render_test
{
namespace
{
constexpr double kRate = 44100.0;

std::string repeat (const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

/** Magic, length, text and the closing zero: the layout of the plug-in's state blocks. */
std::string stateBlock (const std::string& xml)
{
    const auto length = static_cast<juce::uint32> (xml.size() + 1);
    std::string block ("VC2!");
    for (int shift = 0; shift < 32; shift += 8)
        block += static_cast<char> ((length >> shift) & 0xff);
    return block + xml + '\0';
}

/** A folder with one of everything a user might point the renderer at by mistake. "out.wav" holds
    an earlier render that must survive every refusal. Arguments name files by "@name". */
class Workspace
{
public:
    Workspace()
    {
        const auto voice = makeVoiceLike (2, 4000, kRate);
        writeAudio (folder / "in.wav", voice, kRate, 16);
        fs::create_directory (folder.path() / "sub");
        writeAudio (folder / "sub/in.flac", voice, kRate, 16, FileKind::flac);
        writeAudio (folder / "out.wav", makeVoiceLike (1, 500, kRate), kRate, 16);
        writeBytes (folder.path() / "notes.txt", "not audio\n");
        writeBytes (folder.path() / "broken.wav", std::string ("RIFF\x10\0\0\0WAVEjunk", 16));
        writeBytes (folder.path() / "junk.state", std::string ("VC2!\x05\0\0\0<oops", 13));
        fs::create_symlink (folder.path() / "in.wav", folder.path() / "link.wav");
        writeBytes (folder.path() / "deep.state", stateBlock ("<Parameters>" + repeat ("<a>", 200000)));
    }

    std::vector<std::string> expand (const std::vector<std::string>& args) const
    {
        std::vector<std::string> expanded;
        for (const auto& arg : args)
            expanded.push_back (arg.rfind ("@", 0) == 0 ? folder / arg.substr (1) : arg);
        return expanded;
    }

    const fs::path& path() const { return folder.path(); }

private:
    TempFolder folder;
};

/** The last field of a parameter's line in a --list-params listing: its current value. */
std::string currentValueOf (const std::string& listing, const std::string& id)
{
    const auto start = listing.find ("\n" + id + " ");
    if (start == std::string::npos)
        return "(not listed)";
    const auto end = listing.find ('\n', start + 1);
    const auto line = listing.substr (start + 1, end - start - 1);
    return line.substr (line.find_last_of (' ') + 1);
}

struct RefusalCase
{
    const char* name;
    std::vector<std::string> args;
    const char* problem; // must appear in the error line
};

void PrintTo (const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P (Refusal, FailsWithOneLineNamingTheProblemAndWritesNothing)
{
    const auto& c = GetParam();
    const Workspace workspace;
    const auto before = snapshot (workspace.path());

    const auto run = runRender (workspace.expand (c.args));

    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ (run.err.rfind ("nuvel37-render: error: ", 0), 0u) << run.err;
    EXPECT_NE (run.err.find (c.problem), std::string::npos) << run.err;
    EXPECT_EQ (snapshot (workspace.path()), before) << "no file may be created or changed";
}

INSTANTIATE_TEST_SUITE_P (
    BadInput, Refusal,
    testing::Values (
        RefusalCase { "NoArguments", {}, "missing input file" },
        RefusalCase { "NoOutput", { "@in.wav" }, "missing output" },
        RefusalCase { "OptionWithoutValue", { "@in.wav", "-o" }, "missing value after -o" },
        RefusalCase { "SetWithoutValue", { "@in.wav", "-o", "@new.wav", "--set" }, "missing value after --set" },
        RefusalCase { "UnknownOption", { "@in.wav", "-o", "@new.wav", "--pitch", "2" }, "unknown option --pitch" },
        RefusalCase { "MissingInput", { "@nothing.wav", "-o", "@out.wav" }, "no such file" },
        RefusalCase { "InputIsAFolder", { "@sub", "-o", "@out.wav" }, "is a folder" },
        RefusalCase { "TextFile", { "@notes.txt", "-o", "@out.wav" }, "not a WAV, AIFF or FLAC file" },
        RefusalCase { "BrokenWav", { "@broken.wav", "-o", "@out.wav" }, "not a WAV, AIFF or FLAC file" },
        RefusalCase { "BadInputLateInBatch", { "@in.wav", "@notes.txt", "--out-dir", "@batch" }, "notes.txt" },
        RefusalCase { "UnknownParameter", { "@in.wav", "-o", "@out.wav", "--set", "pitch=2" },
                      "unknown parameter 'pitch'; valid identifiers: lowFreq, highFreq, shiftSemitones" },
        RefusalCase { "ValueNotANumber", { "@in.wav", "-o", "@out.wav", "--set", "shiftSemitones=up" }, "'up' for shiftSemitones is not a number" },
        RefusalCase { "ValueWithSuffix", { "@in.wav", "-o", "@out.wav", "--set", "lowFreq=1.5k" }, "'1.5k' for lowFreq is not a number" },
        RefusalCase { "ValueNaN", { "@in.wav", "-o", "@out.wav", "--set", "outputGain=nan" }, "is not a number" },
        RefusalCase { "SwitchValue", { "@in.wav", "-o", "@out.wav", "--set", "highRes=maybe" }, "'maybe' for highRes is not on/off" },
        RefusalCase { "SetWithoutEquals", { "@in.wav", "-o", "@out.wav", "--set", "shiftSemitones" }, "--set needs id=value" },
        RefusalCase { "BlockZero", { "@in.wav", "-o", "@out.wav", "--block", "0" }, "--block must be between 1 and" },
        RefusalCase { "BlockNotANumber", { "@in.wav", "-o", "@out.wav", "--block", "big" }, "--block needs a whole number" },
        RefusalCase { "SoloBand3", { "@in.wav", "-o", "@out.wav", "--solo", "3" }, "--solo takes 1, 2 or both" },
        RefusalCase { "OutputIsInput", { "@in.wav", "-o", "@in.wav" }, "is the input file" },
        RefusalCase { "OutputIsInputSpelledOtherwise", { "@in.wav", "-o", "@sub/../in.wav" }, "is the input file" },
        RefusalCase { "OutputIsLinkToInput", { "@in.wav", "-o", "@link.wav" }, "is the input file" },
        RefusalCase { "OutDirHoldsTheInput", { "@in.wav", "--out-dir", "@" }, "is the input file" },
        RefusalCase { "TwoInputsOneOutputName", { "@in.wav", "@sub/in.flac", "--out-dir", "@batch" }, "would both be written to" },
        RefusalCase { "SeveralInputsWithO", { "@in.wav", "@sub/in.flac", "-o", "@new.wav" }, "-o takes one input" },
        RefusalCase { "OutputNotWav", { "@in.wav", "-o", "@new.flac" }, "must end in .wav" },
        RefusalCase { "OutputFolderMissing", { "@in.wav", "-o", "@nowhere/new.wav" }, "does not exist" },
        RefusalCase { "StateMissing", { "@in.wav", "-o", "@out.wav", "--state", "@none.state" }, "cannot read state file" },
        RefusalCase { "StateNotAStateBlock", { "@in.wav", "-o", "@out.wav", "--state", "@junk.state" }, "is not a NUVEL37 state block" },
        RefusalCase { "StateNestedBeyondReason", { "@in.wav", "-o", "@out.wav", "--state", "@deep.state" }, "is not a NUVEL37 state block" },
        RefusalCase { "StateIsAudio", { "@in.wav", "-o", "@out.wav", "--state", "@in.wav" }, "is not a NUVEL37 state block" },
        RefusalCase { "UnknownPreset", { "@in.wav", "-o", "@out.wav", "--preset", "Loud" },
                      "unknown preset 'Loud'; presets: Subtle Lift, Subtle Depth" },
        RefusalCase { "PresetNameIsAPath", { "@in.wav", "-o", "@out.wav", "--preset", "@sub/../junk.state" }, "unknown preset" },
        RefusalCase { "SaveStateOverInput", { "@in.wav", "-o", "@new.wav", "--save-state", "@in.wav" }, "would overwrite the audio file" }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
TEST (Warnings, OutOfRangeValuesAreLimitedLikeAHostWouldAndSaySo)
{
    const Workspace workspace;
    const auto limited = runRender (workspace.expand ({ "@in.wav", "-o", "@limited.wav", "--set", "shiftSemitones=5", "--set", "lowFreq=-10" }));
    ASSERT_EQ (limited.exitCode, 0) << limited.err;
    EXPECT_NE (limited.err.find ("warning: shiftSemitones=5 is outside -2 .. 2; using 2"), std::string::npos) << limited.err;
    EXPECT_NE (limited.err.find ("warning: lowFreq=-10 is outside 20 .. 8000; using 20"), std::string::npos) << limited.err;

    const auto atLimits = runRender (workspace.expand ({ "@in.wav", "-o", "@at-limits.wav", "--set", "shiftSemitones=2", "--set", "lowFreq=20" }));
    ASSERT_EQ (atLimits.exitCode, 0) << atLimits.err;
    EXPECT_EQ (atLimits.err, "");
    EXPECT_EQ (readBytes (workspace.path() / "limited.wav"), readBytes (workspace.path() / "at-limits.wav"));

    const auto quiet = runRender (workspace.expand ({ "@in.wav", "-o", "@quiet.wav", "--quiet", "--set", "shiftSemitones=5" }));
    ASSERT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.err, "");
}

TEST (Switches, AcceptOnOffOneZeroTrueFalseInAnyCase)
{
    const Workspace workspace;
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>> {
             { "on", "On" }, { "OFF", "Off" }, { "1", "On" }, { "0", "Off" }, { "True", "On" }, { "false", "Off" } })
    {
        const auto run = runRender ({ "--list-params", "--set", "bypass=" + text });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (currentValueOf (run.out, "bypass"), shown) << text;
    }
}

TEST (ListParams, ShowsEveryParameterWithRangeDefaultAndCurrentValue)
{
    const auto run = runRender ({ "--list-params", "--set", "shiftSemitones=1.5", "--set", "band2On=off" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const std::vector<std::pair<const char*, std::vector<const char*>>> expected {
        { "lowFreq", { "Low Frequency", "20 .. 8000 Hz", "300", "300" } },
        { "highFreq", { "High Frequency", "20 .. 8000 Hz", "1500" } },
        { "shiftSemitones", { "Formant Shift", "-2.00 .. 2.00 st", "0.00", "1.50" } },
        { "lowFreq2", { "Low Frequency 2", "20 .. 15000 Hz", "3000" } },
        { "highFreq2", { "High Frequency 2", "20 .. 15000 Hz", "6000" } },
        { "shiftSemitones2", { "Formant Shift 2", "-2.00 .. 2.00 st" } },
        { "outputGain", { "Output Gain", "-24.0 .. 12.0 dB", "0.0" } },
        { "bypass", { "Bypass", "off/on", "Off" } },
        { "highRes", { "Hi-Res", "off/on", "Off" } },
        { "band1On", { "Band 1 On", "off/on", "On" } },
        { "band2On", { "Band 2 On", "off/on", "On", "Off" } },
    };

    size_t searchFrom = 0;
    for (const auto& [id, fields] : expected)
    {
        SCOPED_TRACE (id);
        const auto start = run.out.find (std::string ("\n") + id + " ", searchFrom);
        ASSERT_NE (start, std::string::npos) << "listed in host order";
        const auto line = run.out.substr (start + 1, run.out.find ('\n', start + 1) - start - 1);
        size_t field = 0;
        for (const auto* text : fields)
        {
            field = line.find (text, field);
            EXPECT_NE (field, std::string::npos) << "'" << text << "' in: " << line;
        }
        searchFrom = start + 1;
    }
}

TEST (Help, PrintsUsageAndSucceeds)
{
    const auto run = runRender ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.out.rfind ("Usage: nuvel37-render", 0), 0u);
    for (const auto* option : { "--set", "--preset", "--list-presets", "--state", "--save-state", "--solo", "--block", "--keep-latency", "--float",
                                "--out-dir", "--quiet", "--list-params" })
        EXPECT_NE (run.out.find (option), std::string::npos) << option;
}

TEST (Presets, ListingNamesEveryPresetWithItsDescription)
{
    const auto run = runRender ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (static_cast<size_t> (std::count (run.out.begin(), run.out.end(), '\n')), kFactoryPresets.size());
    for (const auto& preset : kFactoryPresets)
    {
        const auto line = run.out.find (std::string (preset.name) + " ");
        ASSERT_NE (line, std::string::npos) << preset.name;
        EXPECT_EQ (run.out.find (preset.description), run.out.find_first_not_of (' ', line + std::strlen (preset.name)))
            << preset.name << " and its description share a line";
    }
}

/** The parameters of a state block saved by the renderer, as the plug-in restores them. */
std::map<std::string, float> valuesIn (const std::string& stateFile)
{
    NUVEL37AudioProcessor processor;
    const auto block = readBytes (stateFile);
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    std::map<std::string, float> values;
    for (const auto* id : ParamIds::hostOrder)
        values[id] = processor.apvts.getRawParameterValue (id)->load();
    return values;
}

TEST (Presets, EachLoadsEveryOneOfItsValuesByNameOrFileName)
{
    const Workspace workspace;
    for (const auto& preset : kFactoryPresets)
        for (const auto& name : { std::string (preset.name), std::string (preset.slug) })
        {
            SCOPED_TRACE (name);
            const auto run = runRender (workspace.expand ({ "--preset", name, "--set", "bypass=on", "--save-state", "@p.state" }));
            ASSERT_EQ (run.exitCode, 0) << run.err;
            auto values = valuesIn (workspace.path() / "p.state");
            EXPECT_EQ (values["bypass"], 1.0f) << "--set comes after the preset";
            values["bypass"] = 0.0f;
            for (const auto& [id, value] : settingsOf (preset))
                EXPECT_EQ (values[id], value) << id;
        }
}

// The preset is the starting point, a state block (here one holding a single parameter) adjusts
// it, and --set has the last word, whatever the order on the command line.
TEST (Presets, ComeBeforeTheStateFileWhichComesBeforeSet)
{
    const Workspace workspace;
    writeBytes (workspace.path() / "shift.state",
                stateBlock (R"(<Parameters><PARAM id="shiftSemitones" value="0.5"/><PARAM id="outputGain" value="2.0"/></Parameters>)"));

    const auto run = runRender (workspace.expand ({ "--set", "outputGain=-3", "--state", "@shift.state", "--preset",
                                                    "GIANT voice", "--save-state", "@p.state" }));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    auto values = valuesIn (workspace.path() / "p.state");
    EXPECT_EQ (values["shiftSemitones"], 0.5f);
    EXPECT_EQ (values["outputGain"], -3.0f);
    EXPECT_EQ (values["lowFreq"], 100.0f) << "from the preset";
    EXPECT_EQ (values["shiftSemitones2"], -2.0f) << "from the preset";
}

TEST (SaveState, WorksWithoutAnyAudio)
{
    const Workspace workspace;
    const auto saved = runRender (workspace.expand ({ "--set", "shiftSemitones=-0.75", "--save-state", "@preset.state" }));
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    const auto listed = runRender (workspace.expand ({ "--list-params", "--state", "@preset.state" }));
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_EQ (currentValueOf (listed.out, "shiftSemitones"), "-0.75") << listed.out;
}
} // namespace
} // namespace render_test
