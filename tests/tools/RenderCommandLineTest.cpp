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
// The rate of every workspace file; 44100 Hz is not among the rates Opus holds, which is what
// OpusAtARateItCannotHold depends on.
constexpr double kRate = 44100.0;

// Concatenates text the given number of times; a count of zero or less gives an empty string.
// Builds the deep nesting in deep.state.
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
    // The length counts the XML plus its closing zero, so 10 characters of XML give 11.
    const auto length = static_cast<juce::uint32> (xml.size() + 1);
    std::string block ("VC2!");
    // Writes the length as four bytes, lowest first: 11 comes out as 0x0b, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        block += static_cast<char> ((length >> shift) & 0xff);
    return block + xml + '\0';
}

/** A folder with one of everything a user might point the renderer at by mistake. "out.wav" and
    "in.up.wav" hold earlier renders that must survive every refusal. Arguments name files by "@name". */
class Workspace
{
public:
    Workspace()
    {
        // The same audio goes into in.wav and sub/in.flac, so a batch of both with --format wav
        // into one --out-dir asks for two files named in.wav, which is the TwoInputsOneOutputName
        // case.
        const auto voice = makeVoiceLike (2, 4000, kRate);
        writeAudio (folder / "in.wav", voice, kRate, 16);
        fs::create_directory (folder.path() / "sub");
        writeAudio (folder / "sub/in.flac", voice, kRate, 16, FileKind::flac);
        // out.wav exists for OutputExists, and in.up.wav is the name in.wav with --suffix up would
        // take, for SuffixOverAnEarlierRender.
        writeAudio (folder / "out.wav", makeVoiceLike (1, 500, kRate), kRate, 16);
        writeAudio (folder / "in.up.wav", makeVoiceLike (1, 500, kRate), kRate, 16);
        writeBytes (folder.path() / "notes.txt", "not audio\n");
        // Sixteen bytes that open like a WAV header and end in junk, so the refusal must come from
        // reading the file, not from its extension.
        writeBytes (folder.path() / "broken.wav", std::string ("RIFF\x10\0\0\0WAVEjunk", 16));
        // The declared length of 5 covers only "<oops", which is not complete XML and has no
        // closing zero after it.
        writeBytes (folder.path() / "junk.state", std::string ("VC2!\x05\0\0\0<oops", 13));
        // A second name for in.wav, so writing to link.wav must be recognised as writing over the
        // input.
        fs::create_symlink (folder.path() / "in.wav", folder.path() / "link.wav");
        // A correctly framed block whose XML opens 200000 elements and closes none; the refusal
        // case expects it to be called not a state block.
        writeBytes (folder.path() / "deep.state", stateBlock ("<Parameters>" + repeat ("<a>", 200000)));
    }

    // Replaces a leading "@" with the path inside the workspace. "@" alone names the workspace
    // folder itself, as used with --out-dir, and other arguments such as "-" or "-o" pass through
    // unchanged.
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
    // Requiring a newline before the id and a space after it keeps "lowFreq" from matching
    // "lowFreq2". It also means the listing's first line is never read as a parameter.
    const auto start = listing.find ("\n" + id + " ");
    if (start == std::string::npos)
        return "(not listed)";
    // When the last line has no newline, end is npos and substr just runs to the end of the
    // listing.
    const auto end = listing.find ('\n', start + 1);
    const auto line = listing.substr (start + 1, end - start - 1);
    // The value is whatever follows the line's last space: "Off" for a switch, "-0.75" for a
    // shift.
    return line.substr (line.find_last_of (' ') + 1);
}

// One command line the renderer must refuse, with the text its error line must contain and the
// exit status it must return.
struct RefusalCase
{
    const char* name;
    std::vector<std::string> args;
    const char* problem; // must appear in the error line
    int status;          // the documented exit status: 2 for the command line, 1 for a file
};

constexpr int kUsage = 2;
constexpr int kFile = 1;

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo (const RefusalCase& c, std::ostream* out) { *out << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase>
{
};

// Every refusal is checked for its status, for a single error line with the fixed prefix that
// contains the problem, and for an untouched workspace.
TEST_P (Refusal, FailsWithItsStatusAndOneLineNamingTheProblemAndWritesNothing)
{
    const auto& c = GetParam();
    const Workspace workspace;
    // Taken before the run, so any file the refused render created, removed or changed shows up in
    // the comparison.
    const auto before = snapshot (workspace.path());

    const auto run = runRender (workspace.expand (c.args));

    EXPECT_EQ (run.exitCode, c.status);
    // Exactly one newline on standard error: the error line itself, with no warning or second line
    // beside it.
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ (run.err.rfind ("nuvel37-render: error: ", 0), 0u) << run.err;
    EXPECT_NE (run.err.find (c.problem), std::string::npos) << run.err;
    EXPECT_EQ (snapshot (workspace.path()), before) << "no file may be created or changed";
}

// Arguments are expanded per case. "@sub/../in.wav" is the input reached by a detour, "@" as
// --out-dir would put in.wav over itself, and "@batch" never exists. PresetNameIsAPath passes a
// real file's path, which must not be read as a preset. The last argument names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P (
    BadInput, Refusal,
    testing::Values (
        RefusalCase { "NoArguments", {}, "missing input file", kUsage },
        RefusalCase { "NoOutput", { "@in.wav" }, "missing output", kUsage },
        RefusalCase { "OptionWithoutValue", { "@in.wav", "-o" }, "--output", kUsage },
        RefusalCase { "SetWithoutValue", { "@in.wav", "-o", "@new.wav", "--set" }, "--set", kUsage },
        RefusalCase { "UnknownOption", { "@in.wav", "-o", "@new.wav", "--pitch", "2" }, "unknown option --pitch", kUsage },
        RefusalCase { "MissingInput", { "@nothing.wav", "-o", "@new.wav" }, "no such file", kFile },
        RefusalCase { "InputIsAFolder", { "@sub", "-o", "@new.wav" }, "is a folder", kFile },
        RefusalCase { "TextFile", { "@notes.txt", "-o", "@new.wav" }, "is not a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file", kFile },
        RefusalCase { "BrokenWav", { "@broken.wav", "-o", "@new.wav" }, "is not a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file", kFile },
        RefusalCase { "BadInputLateInBatch", { "@in.wav", "@notes.txt", "--out-dir", "@batch" }, "notes.txt", kFile },
        RefusalCase { "UnknownParameter", { "@in.wav", "-o", "@new.wav", "--set", "pitch=2" },
                      "unknown parameter 'pitch'; valid identifiers: lowFreq, highFreq, shiftSemitones", kUsage },
        RefusalCase { "ValueNotANumber", { "@in.wav", "-o", "@new.wav", "--set", "shiftSemitones=up" }, "'up' for shiftSemitones is not a number", kUsage },
        RefusalCase { "ValueWithSuffix", { "@in.wav", "-o", "@new.wav", "--set", "lowFreq=1.5k" }, "'1.5k' for lowFreq is not a number", kUsage },
        RefusalCase { "ValueNaN", { "@in.wav", "-o", "@new.wav", "--set", "outputGain=nan" }, "is not a number", kUsage },
        RefusalCase { "ValueBeyondAnyNumber", { "@in.wav", "-o", "@new.wav", "--set", "shiftSemitones=1e400" }, "'1e400' for shiftSemitones is out of range", kUsage },
        RefusalCase { "SwitchValue", { "@in.wav", "-o", "@new.wav", "--set", "highRes=maybe" }, "'maybe' for highRes is not on/off", kUsage },
        RefusalCase { "SetWithoutEquals", { "@in.wav", "-o", "@new.wav", "--set", "shiftSemitones" }, "--set needs id=value", kUsage },
        RefusalCase { "BlockZero", { "@in.wav", "-o", "@new.wav", "--block", "0" }, "--block", kUsage },
        RefusalCase { "BlockNotANumber", { "@in.wav", "-o", "@new.wav", "--block", "big" }, "--block", kUsage },
        RefusalCase { "JobsZero", { "@in.wav", "-o", "@new.wav", "--jobs", "0" }, "--jobs", kUsage },
        RefusalCase { "SoloBand3", { "@in.wav", "-o", "@new.wav", "--solo", "3" }, "--solo takes 1, 2 or both", kUsage },
        RefusalCase { "OutputIsInput", { "@in.wav", "-o", "@in.wav" }, "is the input file", kFile },
        RefusalCase { "OutputIsInputSpelledOtherwise", { "@in.wav", "-o", "@sub/../in.wav" }, "is the input file", kFile },
        RefusalCase { "OutputIsLinkToInput", { "@in.wav", "-o", "@link.wav" }, "is the input file", kFile },
        RefusalCase { "OutDirHoldsTheInput", { "@in.wav", "--out-dir", "@" }, "is the input file", kFile },
        RefusalCase { "SuffixOverAnEarlierRender", { "@in.wav", "--suffix", "up" }, "exists; give --overwrite", kFile },
        RefusalCase { "OutputExists", { "@in.wav", "-o", "@out.wav" }, "out.wav' exists; give --overwrite", kFile },
        RefusalCase { "TwoInputsOneOutputName", { "@in.wav", "@sub/in.flac", "--out-dir", "@batch", "--format", "wav" }, "would both be written to", kFile },
        RefusalCase { "SeveralInputsWithO", { "@in.wav", "@sub/in.flac", "-o", "@new.wav" }, "-o takes one input", kUsage },
        RefusalCase { "OAndSuffix", { "@in.wav", "-o", "@new.wav", "--suffix", "up" }, "either -o or --out-dir/--suffix", kUsage },
        RefusalCase { "OutputOfUnknownFormat", { "@in.wav", "-o", "@new.xyz" }, "cannot tell the format of", kUsage },
        RefusalCase { "FormatAgainstExtension", { "@in.wav", "-o", "@new.wav", "--format", "flac" }, "disagree", kUsage },
        RefusalCase { "UnknownFormat", { "@in.wav", "-o", "@new.wav", "--format", "wma" }, "--format takes wav, aiff, flac, ogg, opus or mp3", kUsage },
        RefusalCase { "RawStream", { "-", "-o", "-", "--format", "raw" }, "a raw stream carries no sample rate", kUsage },
        RefusalCase { "StandardOutputWithoutFormat", { "@in.wav", "-o", "-" }, "standard output needs --format", kUsage },
        RefusalCase { "StandardInputWithoutOutputName", { "-", "--suffix", "up" }, "standard input has no name", kUsage },
        RefusalCase { "BitsForLossyOutput", { "@in.wav", "-o", "@new.mp3", "--bits", "16" }, "--bits is for WAV, AIFF and FLAC", kUsage },
        RefusalCase { "FloatAndBits", { "@in.wav", "-o", "@new.wav", "--float", "--bits", "16" }, "excludes", kUsage },
        RefusalCase { "FloatIntoFlac", { "@in.wav", "-o", "@new.flac", "--float" }, "FLAC holds 8, 16 or 24 bits", kUsage },
        RefusalCase { "QualityForLossless", { "@in.wav", "-o", "@new.flac", "--quality", "5" }, "--quality is for Ogg Vorbis, Opus and MP3", kUsage },
        RefusalCase { "QualityBeyondTen", { "@in.wav", "-o", "@new.ogg", "--quality", "11" }, "--quality", kUsage },
        RefusalCase { "OpusAtARateItCannotHold", { "@in.wav", "-o", "@new.opus" }, "Opus holds only 8, 12, 16, 24 or 48 kHz", kFile },
        RefusalCase { "OutputFolderMissing", { "@in.wav", "-o", "@nowhere/new.wav" }, "does not exist", kFile },
        RefusalCase { "StateMissing", { "@in.wav", "-o", "@new.wav", "--state", "@none.state" }, "cannot read state file", kFile },
        RefusalCase { "StateNotAStateBlock", { "@in.wav", "-o", "@new.wav", "--state", "@junk.state" }, "is not a NUVEL37 state block", kFile },
        RefusalCase { "StateNestedBeyondReason", { "@in.wav", "-o", "@new.wav", "--state", "@deep.state" }, "is not a NUVEL37 state block", kFile },
        RefusalCase { "StateIsAudio", { "@in.wav", "-o", "@new.wav", "--state", "@in.wav" }, "is not a NUVEL37 state block", kFile },
        RefusalCase { "UnknownPreset", { "@in.wav", "-o", "@new.wav", "--preset", "Loud" },
                      "unknown preset 'Loud'; presets: Subtle Lift, Subtle Depth", kUsage },
        RefusalCase { "PresetNameIsAPath", { "@in.wav", "-o", "@new.wav", "--preset", "@sub/../junk.state" }, "unknown preset", kUsage },
        RefusalCase { "SaveStateOverInput", { "@in.wav", "-o", "@new.wav", "--save-state", "@in.wav" }, "would overwrite the audio file", kFile }),
    [] (const auto& instance) { return std::string (instance.param.name); });

//==============================================================================
TEST (Warnings, OutOfRangeValuesAreLimitedLikeAHostWouldAndSaySo)
{
    // Out-of-range values are not refused. Each is limited to its nearest bound with a warning,
    // and the run still succeeds.
    const Workspace workspace;
    const auto limited = runRender (workspace.expand ({ "@in.wav", "-o", "@limited.wav", "--set", "shiftSemitones=5", "--set", "lowFreq=-10" }));
    ASSERT_EQ (limited.exitCode, 0) << limited.err;
    EXPECT_NE (limited.err.find ("warning: shiftSemitones=5 is outside -2 .. 2; using 2"), std::string::npos) << limited.err;
    EXPECT_NE (limited.err.find ("warning: lowFreq=-10 is outside 20 .. 8000; using 20"), std::string::npos) << limited.err;

    // Asking for the bounds themselves gives no warning. The byte comparison below then shows the
    // limited render equals this one, so 5 really became 2 and -10 really became 20.
    const auto atLimits = runRender (workspace.expand ({ "@in.wav", "-o", "@at-limits.wav", "--set", "shiftSemitones=2", "--set", "lowFreq=20" }));
    ASSERT_EQ (atLimits.exitCode, 0) << atLimits.err;
    EXPECT_EQ (atLimits.err, "");
    EXPECT_EQ (readBytes (workspace.path() / "limited.wav"), readBytes (workspace.path() / "at-limits.wav"));

    // --quiet drops the warning even though the value is still out of range and still limited.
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
        // No input or output is given: --list-params with --set alone is a complete run, and the
        // listing shows the switch as On or Off.
        const auto run = runRender ({ "--list-params", "--set", "bypass=" + text });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (currentValueOf (run.out, "bypass"), shown) << text;
    }
}

TEST (ListParams, ShowsEveryParameterWithRangeDefaultAndCurrentValue)
{
    // Both --set values differ from their defaults, so the listing must show the current value
    // apart from the default: 1.50 against 0.00, and Off against On.
    const auto run = runRender ({ "--list-params", "--set", "shiftSemitones=1.5", "--set", "band2On=off" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // For each id, the texts that must appear in its line from left to right: name, range, default
    // and, where given, current value.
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

    // Each id is searched for from just past the previous id's line start, so an id listed out of
    // host order is not found.
    size_t searchFrom = 0;
    for (const auto& [id, fields] : expected)
    {
        SCOPED_TRACE (id);
        const auto start = run.out.find (std::string ("\n") + id + " ", searchFrom);
        ASSERT_NE (start, std::string::npos) << "listed in host order";
        // The line runs from just after its newline to the next newline; substr clamps when the
        // last line has none.
        const auto line = run.out.substr (start + 1, run.out.find ('\n', start + 1) - start - 1);
        size_t field = 0;
        for (const auto* text : fields)
        {
            // Each search starts where the previous field was found, so the fields must appear in
            // the listed order. After a miss, field is npos and the line's later fields miss too.
            field = line.find (text, field);
            EXPECT_NE (field, std::string::npos) << "'" << text << "' in: " << line;
        }
        searchFrom = start + 1;
    }
}

TEST (Help, PrintsUsageOptionsAndExitStatusesAndSucceeds)
{
    // --help prints to standard output and exits 0. The output is checked for every option and for
    // all four exit statuses.
    const auto run = runRender ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_NE (run.out.find ("Usage: nuvel37-render"), std::string::npos) << run.out;
    for (const auto* option : { "--set", "--preset", "--list-presets", "--state", "--save-state", "--solo", "--block", "--keep-latency", "--float",
                                "--out-dir", "--quiet", "--list-params", "--format", "--bits", "--quality", "--jobs", "--suffix",
                                "--overwrite", "--version" })
        EXPECT_NE (run.out.find (option), std::string::npos) << option;
    for (const auto* status : { "0  every file rendered", "1  an input or output failed", "2  the command line is wrong",
                                "3  an input ended before its header said" })
        EXPECT_NE (run.out.find (status), std::string::npos) << status;
}

TEST (Version, PrintsTheProductVersionAndSucceeds)
{
    const auto run = runRender ({ "--version" });
    EXPECT_EQ (run.exitCode, 0);
    // The version macro is joined to the literals at compile time, and this one line must be the
    // whole of standard output.
    EXPECT_EQ (run.out, "nuvel37-render (NUVEL37) " NUVEL37_VERSION_STRING "\n");
}

TEST (Presets, ListingNamesEveryPresetWithItsDescription)
{
    const auto run = runRender ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // One line per preset, with no header or any other line.
    EXPECT_EQ (static_cast<size_t> (std::count (run.out.begin(), run.out.end(), '\n')), kFactoryPresets.size());
    for (const auto& preset : kFactoryPresets)
    {
        const auto line = run.out.find (std::string (preset.name) + " ");
        ASSERT_NE (line, std::string::npos) << preset.name;
        // The description must begin at the first non-space after the name, so it sits on the
        // name's line, separated from it only by spaces.
        EXPECT_EQ (run.out.find (preset.description), run.out.find_first_not_of (' ', line + std::strlen (preset.name)))
            << preset.name << " and its description share a line";
    }
}

/** The parameters of a state block saved by the renderer, as the plug-in restores them. */
std::map<std::string, float> valuesIn (const std::string& stateFile)
{
    // A fresh processor, so any parameter the block does not set keeps its default.
    NUVEL37AudioProcessor processor;
    const auto block = readBytes (stateFile);
    // Restores the block as a host would, then reads each parameter in its own units, for example
    // 100 for lowFreq.
    processor.setStateInformation (block.data(), static_cast<int> (block.size()));
    std::map<std::string, float> values;
    for (const auto* id : ParamIds::hostOrder)
        values[id] = processor.apvts.getRawParameterValue (id)->load();
    return values;
}

TEST (Presets, EachLoadsEveryOneOfItsValuesByNameOrFileName)
{
    const Workspace workspace;
    // Each preset is tried both by its display name and by its slug.
    for (const auto& preset : kFactoryPresets)
        for (const auto& name : { std::string (preset.name), std::string (preset.slug) })
        {
            SCOPED_TRACE (name);
            // No audio is involved: the settings go straight into p.state, and the same file is
            // written again on every pass.
            const auto run = runRender (workspace.expand ({ "--preset", name, "--set", "bypass=on", "--save-state", "@p.state" }));
            ASSERT_EQ (run.exitCode, 0) << run.err;
            auto values = valuesIn (workspace.path() / "p.state");
            EXPECT_EQ (values["bypass"], 1.0f) << "--set comes after the preset";
            // bypass is reset to 0 after its own check, so the comparison with the preset's
            // settings is not thrown off by the --set.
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
    // The block holds two values. shiftSemitones 0.5 should win over the preset, and outputGain
    // 2.0 should lose to --set -3.
    writeBytes (workspace.path() / "shift.state",
                stateBlock (R"(<Parameters><PARAM id="shiftSemitones" value="0.5"/><PARAM id="outputGain" value="2.0"/></Parameters>)"));

    // The arguments come in the reverse of the order they take effect: --set first, the preset
    // last.
    const auto run = runRender (workspace.expand ({ "--set", "outputGain=-3", "--state", "@shift.state", "--preset",
                                                    "GIANT voice", "--save-state", "@p.state" }));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    auto values = valuesIn (workspace.path() / "p.state");
    EXPECT_EQ (values["shiftSemitones"], 0.5f);
    EXPECT_EQ (values["outputGain"], -3.0f);
    // Parameters the state block leaves out keep the preset's values.
    EXPECT_EQ (values["lowFreq"], 100.0f) << "from the preset";
    EXPECT_EQ (values["shiftSemitones2"], -2.0f) << "from the preset";
}

TEST (SaveState, WorksWithoutAnyAudio)
{
    const Workspace workspace;
    // No input file: --save-state with --set alone is a complete run.
    const auto saved = runRender (workspace.expand ({ "--set", "shiftSemitones=-0.75", "--save-state", "@preset.state" }));
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    // The saved block is read back through the renderer itself, and its listing shows the shift to
    // two decimals.
    const auto listed = runRender (workspace.expand ({ "--list-params", "--state", "@preset.state" }));
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_EQ (currentValueOf (listed.out, "shiftSemitones"), "-0.75") << listed.out;
}
} // namespace
} // namespace render_test
