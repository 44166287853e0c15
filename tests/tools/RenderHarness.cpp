// SPDX-License-Identifier: GPL-3.0-or-later

#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <array>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared here so posix_spawn can hand the test's own environment to the child unchanged.
extern char** environ;

namespace render_test
{
namespace
{
// Weight for a harmonic at hz: three Gaussian bumps centred on 600, 1400 and 2600 Hz, plus a floor
// of 0.02 so no harmonic vanishes. At 600 Hz the first bump gives 1 and the others almost nothing,
// about 1.02 in all. At 1400 Hz the first has fallen to about e^-14, giving about 0.72.
double formantShape (double hz)
{
    const auto peak = [hz] (double centre, double width) { return std::exp (-0.5 * std::pow ((hz - centre) / width, 2.0)); };
    return peak (600.0, 150.0) + 0.7 * peak (1400.0, 200.0) + 0.3 * peak (2600.0, 300.0) + 0.02;
}

// Only 32 and 24 are recognised as depths; any other count gives 16-bit PCM. The Ogg and MPEG
// kinds carry their own encoding and ignore the depth.
int sndfileFormatFor (FileKind kind, int bits)
{
    const int depth = bits == 32 ? SF_FORMAT_FLOAT : bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
    switch (kind)
    {
        case FileKind::wavExtensible: return SF_FORMAT_WAVEX | depth;
        case FileKind::aiff: return SF_FORMAT_AIFF | depth;
        case FileKind::flac: return SF_FORMAT_FLAC | depth;
        case FileKind::vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case FileKind::opus: return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case FileKind::mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        // Plain WAV leaves the switch so that it shares the fall-back return below.
        case FileKind::wav: break;
    }
    return SF_FORMAT_WAV | depth;
}

// 32-bit PCM and float both report 32, so readAudio tests for float separately. Lossy and unknown
// subtypes such as Vorbis give 0.
int bitsOf (int sndfileFormat)
{
    switch (sndfileFormat & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default: return 0;
    }
}

/** Feeds bytes into a pipe from a thread of its own, so that a program reading slowly or not at
    all cannot block the test. */
class PipeWriter
{
public:
    // The thread starts in the body, after fd and bytes are initialised, because it reads both
    // through this. Closing fd, whether after the last byte or after a failed write, is what gives
    // the child end of input.
    PipeWriter (int fdIn, std::string bytesIn) : fd (fdIn), bytes (std::move (bytesIn))
    {
        thread = std::thread ([this] {
            size_t done = 0;
            while (done < bytes.size())
            {
                const auto written = ::write (fd, bytes.data() + done, bytes.size() - done);
                if (written <= 0)
                    break; // the program stopped reading
                done += static_cast<size_t> (written);
            }
            ::close (fd);
        });
    }
    // Joining blocks until every byte is written or a write has failed.
    ~PipeWriter() { thread.join(); }

private:
    int fd;
    std::string bytes;
    std::thread thread;
};

// Takes the value in plain units (e.g. 400 for lowFreq) and converts it to the 0..1 range the
// parameter object expects. An unknown id fails the test and returns without setting anything.
void setPlain (NUVEL37AudioProcessor& processor, const std::string& id, float value)
{
    auto* parameter = processor.apvts.getParameter (juce::String (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

TempFolder::TempFolder()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must sit in a mutable buffer.
    std::string pattern = (fs::temp_directory_path() / "nuvel37-render-test-XXXXXX").string();
    if (::mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("mkdtemp failed");
    root = pattern;
}

// Removal errors are swallowed so that the destructor never throws.
TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all (root, ignored);
}

// stdout and stderr go to files in a private temp folder rather than pipes, so the child can write
// any amount without a reader draining it. The captures are read back before that folder is
// removed on return.
RunResult runRender (const std::vector<std::string>& args, const std::string& stdinBytes)
{
    // With SIGPIPE ignored, writing to a pipe nobody reads returns an error, which PipeWriter
    // treats as the end, instead of killing the test process.
    std::signal (SIGPIPE, SIG_IGN); // a program that refuses early leaves the pipe unread
    const TempFolder captures;
    const auto outPath = captures / "stdout";
    const auto errPath = captures / "stderr";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::array<int, 2> input {};
    // O_CLOEXEC keeps both pipe ends out of the child after exec. Only the dup2 copy on stdin
    // survives, so closing the write end here means end of input there.
    if (::pipe2 (input.data(), O_CLOEXEC) != 0)
        throw std::runtime_error ("pipe failed");
    posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);

    // argv[0] is the renderer's own path; the caller's arguments and the terminating null pointer
    // follow.
    std::vector<std::string> argvStrings { NUVEL37_RENDER_PATH };
    argvStrings.insert (argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argvStrings)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = ::posix_spawn (&pid, NUVEL37_RENDER_PATH, &actions, nullptr, argv.data(), environ);
    // The parent then drops its read end. Once the child exits no reader is left, and any further
    // write fails at once.
    posix_spawn_file_actions_destroy (&actions);
    ::close (input[0]);
    if (spawned != 0)
    {
        ::close (input[1]);
        throw std::runtime_error ("cannot start " NUVEL37_RENDER_PATH);
    }

    int status = 0;
    {
        // The writer's destructor runs only after waitpid has returned, so its join cannot wait on
        // a live child.
        const PipeWriter feed (input[1], stdinBytes);
        ::waitpid (pid, &status, 0);
    }
    // A signal death is reported shell-style as 128 plus the signal number, e.g. 139 for SIGSEGV
    // (11).
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.out = readBytes (outPath);
    result.err = readBytes (errPath);
    return result;
}

juce::AudioBuffer<float> makeVoiceLike (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    // The fixed seed makes every call with the same arguments return the same samples.
    juce::Random random (37);

    for (int c = 0; c < numChannels; ++c)
    {
        // Channel c gets 110·2^(c/4) Hz: about 110, 130.8 and 155.6 Hz for three channels.
        const double f0 = 110.0 * std::pow (2.0, c / 4.0);
        std::vector<double> phases;
        // Harmonics stop below 45% of the rate; at 44100 Hz and 110 Hz that is 180 of them, the
        // highest at 19800 Hz. Random start phases keep them from lining up into a sharp spike
        // each period.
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
        // Scales each channel so that its largest magnitude is exactly 0.5. With zero samples this
        // loop never runs, so nothing is divided by the zero peak.
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, static_cast<float> (0.5 * samples[static_cast<size_t> (i)] / peak));
    }
    return audio;
}

void writeAudio (const fs::path& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits, FileKind kind,
                 const std::map<int, std::string>& strings)
{
    SF_INFO info {};
    info.samplerate = static_cast<int> (sampleRate);
    info.channels = audio.getNumChannels();
    info.format = sndfileFormatFor (kind, bits);
    SNDFILE* out = sf_open (file.c_str(), SFM_WRITE, &info);
    ASSERT_NE (out, nullptr) << file << ": " << sf_strerror (nullptr);
    // Each string (libsndfile id to text) is set before any audio is written.
    for (const auto& [id, text] : strings)
        EXPECT_EQ (sf_set_string (out, id, text.c_str()), 0) << file << " string " << id;

    // Frame-major interleaving: sample i of channel c sits at i·channels + c. For example, frame 3
    // of the right channel of a stereo buffer is index 7.
    std::vector<float> interleaved (static_cast<size_t> (audio.getNumChannels() * audio.getNumSamples()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            interleaved[static_cast<size_t> (i * audio.getNumChannels() + c)] = audio.getSample (c, i);
    EXPECT_EQ (sf_writef_float (out, interleaved.data(), audio.getNumSamples()), audio.getNumSamples());
    EXPECT_EQ (sf_close (out), 0) << file;
}

AudioFileContents readAudio (const fs::path& file)
{
    SF_INFO info {};
    SNDFILE* in = sf_open (file.c_str(), SFM_READ, &info);
    if (in == nullptr)
        throw std::runtime_error ("cannot read " + file.string() + ": " + sf_strerror (nullptr));

    std::vector<float> interleaved;
    std::vector<float> chunk (static_cast<size_t> (4096 * info.channels));
    // Reads up to 4096 frames per call until libsndfile returns 0. Only got·channels values of a
    // short last chunk are valid, so only those are appended.
    for (sf_count_t got; (got = sf_readf_float (in, chunk.data(), 4096)) > 0;)
        interleaved.insert (interleaved.end(), chunk.begin(), chunk.begin() + got * info.channels);

    AudioFileContents contents;
    const int frames = static_cast<int> (interleaved.size() / static_cast<size_t> (info.channels));
    contents.audio.setSize (info.channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            contents.audio.setSample (c, i, interleaved[static_cast<size_t> (i * info.channels + c)]);
    contents.sampleRate = info.samplerate;
    contents.bitsPerSample = bitsOf (info.format);
    contents.isFloat = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    contents.sndfileFormat = info.format;
    // Ids that have no text are left out of the map.
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
        if (const char* text = sf_get_string (in, id))
            contents.strings[id] = text;
    sf_close (in);
    return contents;
}

// Walks a's shape and reads b at i + offsetInB, so b needs at least a's channels and
// a.getNumSamples() + offsetInB samples. With an offset of 1024, a[0] is compared with b[1024].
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
    // One channel asks for mono and any other count for stereo. The buffers passed to processBlock
    // still carry all numChannels channels.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    for (const auto& [id, value] : run.parameters)
        setPlain (processor, id, value);
    processor.soloBand1 = run.solo1;
    processor.soloBand2 = run.solo2;

    // Non-realtime mode and the rate and block details are set before prepareToPlay.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, run.blockSize);
    processor.prepareToPlay (sampleRate, run.blockSize);

    // Input followed by silence, in blocks, until input length + latency samples have come out.
    const int length = input.getNumSamples();
    std::vector<juce::AudioBuffer<float>> blocks;
    // The latency is unknown until one block has been processed, so the first block always has
    // full size. Later blocks are trimmed so that exactly length + latency samples come out. For
    // 30000 samples, 512-sample blocks and a latency of 1024, that is 60 full blocks and a last
    // one of 304.
    int latency = -1;
    int produced = 0;
    while (latency < 0 || produced < length + latency)
    {
        const int size = latency < 0 ? run.blockSize : std::min (run.blockSize, length + latency - produced);
        juce::AudioBuffer<float> block (numChannels, size);
        block.clear();
        // Past the end of the input this is 0, and the cleared block stays silent.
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

// Keys are paths relative to folder, and the map keeps them sorted. Two snapshots compared with ==
// therefore show any file added, removed, retargeted or changed.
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

// Binary mode returns line endings and zero bytes unchanged.
std::string readBytes (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
// Truncates first, so the file holds exactly these bytes. A stream error fails the test.
void writeBytes (const fs::path& file, const std::string& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    ASSERT_TRUE (out.good()) << file;
}
} // namespace render_test
