// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37_bench: runs the transform, engine and editor benchmarks, then the engine benchmarks of the
// FFTW variant (a separate program, since its transform replaces the engine's own), and prints one
// table of medians and ratios.

#include "BenchSettings.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace
{
/** Medians over the repetitions of each benchmark's counters, by "name:counter"
    ("engine/ours/normal/shifted:block"). */
using Medians = std::map<std::string, double>;

/** "fft/ours/forward/1024": the name without the settings Google Benchmark appends to it. */
std::string nameOf (const std::string& runName)
{
    // Drops the parts that contain a colon, plus "manual_time". For example,
    // "fft/forward/1024/min_time:0.100/manual_time" becomes "fft/forward/1024".
    juce::StringArray parts;
    for (const auto& part : juce::StringArray::fromTokens (juce::String (runName), "/", {}))
        if (! part.containsChar (':') && part != "manual_time")
            parts.add (part);
    return parts.joinIntoString ("/").toStdString();
}

// A console reporter that also keeps the median aggregate's counters, keyed "name:counter", while
// printing as usual.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // Only median aggregate rows are stored; every row, stored or not, is still printed.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                for (const auto& [counter, value] : run.counters)
                    medians[nameOf (run.run_name.str()) + ":" + counter] = value.value;
        ConsoleReporter::ReportRuns (runs);
    }

    Medians medians;
};

/** Runs the FFTW engine variant and reads the medians from its JSON report. */
Medians runFftwVariant (const std::vector<std::string>& passedOn)
{
    // Only the filter and min-time arguments are passed on. JSON output lets the report be parsed
    // from the child's standard output.
    juce::StringArray command { NUVEL37_FFTW_VARIANT_PATH, "--benchmark_format=json" };
    for (const auto& argument : passedOn)
        command.add (argument);

    std::fprintf (stderr, "\nRunning the FFTW engine variant ...\n");
    juce::ChildProcess child;
    Medians medians;
    // If the variant cannot start, its map stays empty, so its column shows zero and no ratio.
    if (! child.start (command, juce::ChildProcess::wantStdOut))
    {
        std::fprintf (stderr, "cannot start %s\n", NUVEL37_FFTW_VARIANT_PATH);
        return medians;
    }

    const auto report = juce::JSON::parse (child.readAllProcessOutput());
    // Only the "block" counter of median aggregates is read, the one the engine benchmarks set.
    if (auto* runs = report["benchmarks"].getArray())
        for (const auto& run : *runs)
            if (run["run_type"].toString() == "aggregate" && run["aggregate_name"].toString() == "median")
                if (auto* fields = run.getDynamicObject())
                    if (fields->hasProperty ("block"))
                        medians[nameOf (run["run_name"].toString().toStdString()) + ":block"] = static_cast<double> (run["block"]);
    return medians;
}

// A missing name gives 0, which realtimeFactor and printRatioRow treat as no result.
double find (const Medians& m, const std::string& name)
{
    const auto it = m.find (name);
    return it != m.end() ? it->second : 0.0;
}

// Prints both values times scale in the given format, then ours/theirs. When either value is zero
// or less it prints a dash, so no division by zero occurs.
void printRatioRow (const char* label, double ours, double theirs, double scale, const char* format)
{
    std::printf ("  %-28s", label);
    std::printf (format, ours * scale);
    std::printf (format, theirs * scale);
    if (ours > 0.0 && theirs > 0.0)
        std::printf ("%12.2f\n", ours / theirs);
    else
        std::printf ("%12s\n", "-");
}

// The audio time of one 512-sample block at 48 kHz, about 10.67 ms.
constexpr double kBlockSeconds = 512.0 / 48000.0;

// A block processed in 1 ms gives a factor of 10.67; zero stays zero, meaning no result. Since a
// higher factor means faster, an ours/FFTW ratio above 1 means our engine is faster.
double realtimeFactor (double secondsPerBlock)
{
    return secondsPerBlock > 0.0 ? kBlockSeconds / secondsPerBlock : 0.0;
}

void printTable (const Medians& ours, const Medians& variant)
{
    std::printf ("\nMedians over %d repetitions of the median call in each\n", bench::kRepetitions);

    std::printf ("\nTransform, microseconds per call     %12s%12s%12s\n", "ours", "FFTW", "ours/FFTW");
    for (const char* direction : { "forward", "inverse" })
        for (const char* size : { "1024", "2048" })
        {
            const std::string label = std::string (direction) + " " + size;
            const std::string name = std::string ("fft/") + direction + "/" + size;
            printRatioRow (label.c_str(), find (ours, name + ":ours"), find (ours, name + ":fftw"), 1.0e6, "%12.3f");
        }

    std::printf ("\nprocessBlock, stereo 48 kHz, 512-sample blocks: realtime factor (audio time / processing time)\n");
    std::printf ("                                %12s%12s%12s\n", "ours", "FFTW", "ours/FFTW");
    for (const char* mode : { "normal", "hi-res" })
        for (const char* bands : { "pass-through", "shifted" })
        {
            const std::string name = std::string (mode) + "/" + bands;
            const std::string label = std::string (mode) + ", " + (bands == std::string ("shifted") ? "both bands shifted" : "both bands off");
            // The keys assume this build registers its engine benchmarks under engine/ours/ and
            // the variant under engine/fftw/.
            printRatioRow (label.c_str(), realtimeFactor (find (ours, "engine/ours/" + name + ":block")),
                           realtimeFactor (find (variant, "engine/fftw/" + name + ":block")), 1.0, "%12.1f");
        }

    std::printf ("\nEditor paint, software renderer, busy spectrum, both bands shifted: milliseconds per frame\n");
    std::printf ("                                %12s%12s\n", "scale 1.0", "scale 1.5");
    const std::pair<const char*, const char*> rows[] { { "editor", "whole editor" },
                                                       { "analyser", "analyser alone" },
                                                       { "analyser-in-editor", "analyser area of the editor" } };
    for (const auto& [name, label] : rows)
    {
        const std::string base = std::string ("paint/") + name + "/";
        // The keys carry the scale argument in hundredths (100 and 150). The counters are in
        // seconds and are shown here as milliseconds.
        std::printf ("  %-28s%12.3f%12.3f\n", label, find (ours, base + "100:frame") * 1.0e3, find (ours, base + "150:frame") * 1.0e3);
    }

    std::printf ("\nEditor paint while the window's corner is dragged from scale 1.0 to 1.5 and back, a new size\n"
                 "every frame: milliseconds per frame\n");
    std::printf ("  %-28s%12.3f\n  %-28s%12.3f\n", "median frame", find (ours, "paint/resize-drag:step") * 1.0e3,
                 "slowest tenth from", find (ours, "paint/resize-drag:step90") * 1.0e3);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // The arguments are copied before benchmark::Initialize, which removes the flags it recognises
    // from argv.
    std::vector<std::string> passedOn;
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]).startsWith ("--benchmark_filter") || juce::String (argv[i]).startsWith ("--benchmark_min_time"))
            passedOn.push_back (argv[i]);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    CollectingReporter reporter;
    // The in-process benchmarks finish before the child starts, so the two never share the
    // machine.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    const auto variant = runFftwVariant (passedOn);

    printTable (reporter.medians, variant);
    return 0;
}
