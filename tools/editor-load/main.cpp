// SPDX-License-Identifier: GPL-3.0-or-later

// nuvel37-editor-load: what the plug-in's open editor costs a user, measured the way a user meets
// it. The program starts its own virtual X server, loads the built VST3 bundle through JUCE's
// hosting code (as tests/host does), and plays noise through the plug-in in real time on an audio
// thread of its own, once with no editor, once with the editor open in a real window at the given
// scale, and once with the editor open and the audio stopped. For each run it reports the CPU time
// of this program (host, plug-in and its editor) plus the X server's, per second of wall time.
//
//   xvfb is started by the program itself; run it from a shell without DISPLAY set or with it.
//   nuvel37-editor-load [--plugin path/to/NUVEL37.vst3] [--scale 1.5] [--seconds 12] [--rounds 1]
//                       [--preset NAME] [--state FILE] [--set shiftSemitones=1.5 ...]

#include "XServer.h"

#include "Reporter.h"
#include "SetupOptions.h"
#include "ToolErrors.h"
#include "Vst3PresetFile.h"
#include "core/FactoryPresets.h"

#include <CLI/CLI.hpp>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kDesignWidth = 680; // the editor's size at scale 1.0: this program loads the bundle,
constexpr int kDesignHeight = 440; // not the plug-in's code, so it cannot ask the editor's class
constexpr int kSettleMillis = 1500;

struct Options
{
    juce::File plugin { NUVEL37_VST3_BUNDLE };
    float scale = 1.5f;
    double seconds = 12.0;
    int rounds = 1;
    ProcessorSetup setup; // --preset, --state, --set: the other tools' definitions
    std::optional<std::string> textToPrint; // --help or --version
};

Options parseOptions (int argc, char* argv[])
{
    Options options;
    CLI::App app ("Plays noise through the VST3 in real time with and without its editor open in a window on a "
                  "virtual X server of its own, and prints CPU seconds per wall second of this program plus the "
                  "X server.",
                  "nuvel37-editor-load");
    app.set_version_flag ("--version", versionText ("nuvel37-editor-load"));
    app.add_option_function<std::string> (
           "--plugin",
           [&options] (const std::string& path) {
               options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
           },
           "the VST3 bundle to load (default: this build's)")
        ->type_name ("NUVEL37.vst3");
    app.add_option ("--scale", options.scale, "editor scale")->check (CLI::Range (1.0f, 1.5f));
    app.add_option ("--seconds", options.seconds, "length of each measured run")->check (CLI::Range (1.0, 3600.0));
    app.add_option ("--rounds", options.rounds, "rounds of the three runs; the medians are printed")->check (CLI::Range (1, 100));
    addProcessorSetupOptions (app, options.setup);

    try
    {
        app.parse (argc, argv);
    }
    catch (const CLI::CallForHelp&)
    {
        options.textToPrint = app.help();
    }
    catch (const CLI::CallForVersion& version)
    {
        options.textToPrint = std::string (version.what()) + "\n";
    }
    catch (const CLI::ParseError& error)
    {
        throw UsageError (error.what());
    }
    return options;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.size() != 1)
        throw std::runtime_error (("expected one plug-in in " + bundle.getFullPathName()).toStdString());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], kSampleRate, kBlockSize, error);
    if (instance == nullptr)
        throw std::runtime_error (("cannot load the plug-in: " + error).toStdString());
    return instance;
}

/** A host's audio thread: one block of noise every block period, on time, until stopped. */
class RealtimeFeed
{
public:
    explicit RealtimeFeed (juce::AudioPluginInstance& p) : plugin (p), noise (2, static_cast<int> (kSampleRate))
    {
        juce::Random random (37);
        for (int c = 0; c < noise.getNumChannels(); ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

        thread = std::thread ([this] { run(); });
    }

    ~RealtimeFeed()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (kBlockSize / kSampleRate));
        juce::AudioBuffer<float> block (2, kBlockSize);
        juce::MidiBuffer midi;
        int position = 0;
        auto next = Clock::now();

        while (running)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, noise, c, position, kBlockSize);
            position = (position + kBlockSize) % (noise.getNumSamples() - kBlockSize);
            plugin.processBlock (block, midi);

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> noise;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Sets a parameter as a host does, from the text a user would type. JUCE's VST3 client derives
    each parameter's host id from its identifier (as tests/host spells out). */
void setParameter (juce::AudioPluginInstance& plugin, const std::string& id, const std::string& text)
{
    const auto hostId = juce::String (static_cast<juce::uint32> (juce::String (id).hashCode()) & 0x7fffffffu);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == hostId)
            {
                parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (text)));
                return;
            }
    throw UsageError ("unknown parameter '" + id + "'");
}

void applyPreset (juce::AudioPluginInstance& plugin, const std::string& name)
{
    const auto* preset = findFactoryPreset (name);
    if (preset == nullptr)
        throw UsageError ("unknown preset '" + name + "' (nuvel37-render --list-presets lists them)");
    for (const auto& [id, value] : settingsOf (*preset))
        setParameter (plugin, id, juce::String (value).toStdString());
}

/** A host restores a VST3's state through its component, as a .vstpreset file carries it. */
void loadState (juce::AudioPluginInstance& plugin, const std::filesystem::path& file)
{
    juce::MemoryBlock block;
    if (! juce::File (juce::String (std::filesystem::absolute (file).string())).loadFileAsData (block))
        throw ToolError ("cannot read state file '" + file.string() + "'");
    // The plug-in passes over a block it cannot use without a word; what does not even start like
    // one of its blocks (JUCE's binary XML) is refused here.
    if (block.getSize() < 8 || std::memcmp (block.getData(), "VC2!", 4) != 0)
        throw ToolError ("'" + file.string() + "' is not a NUVEL37 state block");

    const auto preset = vst3PresetFile (vst3ComponentClassId(), vst3ComponentState (block), vst3PresetMetaInfo ("state"));
    struct Loader : juce::ExtensionsVisitor
    {
        explicit Loader (const juce::MemoryBlock& presetIn) : preset (presetIn) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
        const juce::MemoryBlock& preset;
        bool loaded = false;
    } loader (preset);
    plugin.getExtensions (loader);
    if (! loader.loaded)
        throw ToolError ("the plug-in did not take the state file '" + file.string() + "'");
}

/** The other tools' order: preset, then state, then each --set. The audition is the editor's own
    switch, which a VST3 host cannot reach. */
void applySetup (juce::AudioPluginInstance& plugin, const ProcessorSetup& setup)
{
    if (setup.solo != SoloChoice::none)
        throw UsageError ("--solo is not reachable through VST3: a band is auditioned by clicking it in the editor");
    if (setup.preset)
        applyPreset (plugin, *setup.preset);
    if (setup.stateFile)
        loadState (plugin, *setup.stateFile);
    for (const auto& [id, value] : setup.assignments)
        setParameter (plugin, id, value);
}

struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : DocumentWindow ("NUVEL37", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setTopLeftPosition (20, 20);
        setVisible (true);
    }
};

struct Usage
{
    double host = 0.0, server = 0.0;
    double total() const { return host + server; }
};

/** Runs the message loop for the given time and returns the CPU seconds per wall second used by
    this program and by the X server meanwhile. */
Usage measure (const XServer& server, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const double hostStart = processCpuSeconds (getpid());
    const double serverStart = processCpuSeconds (server.pid());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));

    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return { (processCpuSeconds (getpid()) - hostStart) / wall, (processCpuSeconds (server.pid()) - serverStart) / wall };
}

void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMillis); }

struct Runs
{
    std::vector<Usage> withoutEditor, editorWithAudio, editorWithoutAudio;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

Usage medianOf (const std::vector<Usage>& usages)
{
    std::vector<double> host, server;
    for (const auto& u : usages)
    {
        host.push_back (u.host);
        server.push_back (u.server);
    }
    return { median (host), median (server) };
}

void printRow (const char* label, Usage u)
{
    std::printf ("  %-34s %9.1f %% %9.1f %% %9.1f %%\n", label, 100.0 * u.host, 100.0 * u.server, 100.0 * u.total());
}

int run (const Options& options)
{
    XServer server;
    std::fprintf (stderr, "X server %s (pid %d)\n", server.display().c_str(), (int) server.pid());
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::VST3PluginFormat format;
    auto plugin = loadPlugin (format, options.plugin);
    plugin->setPlayConfigDetails (2, 2, kSampleRate, kBlockSize);
    plugin->prepareToPlay (kSampleRate, kBlockSize);
    applySetup (*plugin, options.setup);

    const int width = juce::roundToInt (kDesignWidth * options.scale);
    const int height = juce::roundToInt (kDesignHeight * options.scale);
    Runs runs;

    for (int round = 0; round < options.rounds; ++round)
    {
        {
            RealtimeFeed feed (*plugin);
            settle();
            runs.withoutEditor.push_back (measure (server, options.seconds));
        }

        auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded());
        window->getContentComponent()->setSize (width, height);
        settle();
        if (auto* content = window->getContentComponent(); content->getWidth() != width || content->getHeight() != height)
            throw std::runtime_error ("the editor did not take the size " + std::to_string (width) + " x "
                                      + std::to_string (height));

        {
            RealtimeFeed feed (*plugin);
            settle();
            runs.editorWithAudio.push_back (measure (server, options.seconds));
        }

        settle();
        runs.editorWithoutAudio.push_back (measure (server, options.seconds));
        window.reset();
        settle();
    }

    const auto none = medianOf (runs.withoutEditor);
    const auto busy = medianOf (runs.editorWithAudio);
    const auto still = medianOf (runs.editorWithoutAudio);

    std::printf ("\n%s\neditor at scale %.2f (%d x %d), %.0f s per run, %d round(s), medians; noise at 48 kHz in "
                 "512-sample blocks, in real time\n\n",
                 options.plugin.getFullPathName().toRawUTF8(), (double) options.scale, width, height, options.seconds,
                 options.rounds);
    std::printf ("  CPU time per wall time (%% of one core)  %9s   %9s   %9s\n", "host", "X server", "total");
    printRow ("no editor, audio playing", none);
    printRow ("editor open, audio stopped", still);
    printRow ("editor open, audio playing", busy);
    std::printf ("\n  open editor with audio, beyond the same run without editor: %.1f %% of a core\n",
                 100.0 * (busy.total() - none.total()));
    std::printf ("  open editor with audio, beyond the open editor without audio: %.1f %% of a core\n",
                 100.0 * (busy.total() - still.total()));
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const std::string program = "nuvel37-editor-load";
    try
    {
        const auto options = parseOptions (argc, argv);
        if (options.textToPrint)
        {
            std::cout << *options.textToPrint;
            return ExitStatus::success;
        }
        return run (options);
    }
    catch (const UsageError& e)
    {
        printError (program, e.what());
        return ExitStatus::usage;
    }
    catch (const std::exception& e)
    {
        printError (program, e.what());
        return ExitStatus::fileProblem;
    }
}
