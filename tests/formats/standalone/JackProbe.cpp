// SPDX-License-Identifier: GPL-3.0-or-later

// A small JACK client that plays a known noise into another client's inputs, records what comes
// back from its outputs, and checks that each output is the input, delayed and scaled by an
// expected gain.
//
//   nuvel37_jack_probe <client> <channels> <expected gain> <seconds>
//
// Connects probe:out -> <client>:in_N and <client>:out_N -> probe:in_N for N = 1..channels, runs
// for the given seconds of audio, and exits 0 when every channel matches, 1 when one does not,
// 2 when JACK could not be used. The graph is a loop through the probe, so JACK may add a period
// of delay: the delay is found by correlation, and only the gain and the shape are checked.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Probe
{
    jack_port_t* out = nullptr;
    std::vector<jack_port_t*> ins;
    std::vector<float> sent;
    std::vector<std::vector<float>> received;
    std::atomic<size_t> position { 0 };
};

// The same noise on every run: a plain xorshift, scaled to +-0.5.
std::vector<float> makeNoise (size_t length)
{
    std::vector<float> noise (length);
    uint32_t state = 0x1234567u;
    for (auto& sample : noise)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        sample = (float) state / 4294967296.0f - 0.5f;
    }
    return noise;
}

int process (jack_nframes_t frames, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);
    const auto start = probe.position.load();
    const auto count = std::min<size_t> (frames, probe.sent.size() - start);

    auto* out = static_cast<float*> (jack_port_get_buffer (probe.out, frames));
    std::fill (out, out + frames, 0.0f);
    std::copy_n (probe.sent.begin() + (long) start, count, out);

    for (size_t channel = 0; channel < probe.ins.size(); ++channel)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.ins[channel], frames));
        std::copy_n (in, count, probe.received[channel].begin() + (long) start);
    }

    probe.position = start + count;
    return 0;
}

struct Match
{
    size_t lag = 0;
    double gain = 0.0;
    double residual = 1.0; // what the scaled, delayed input leaves unexplained, relative to the output
};

// The best single delay and gain over one window of the recording.
Match bestMatch (const std::vector<float>& sent, const std::vector<float>& received,
                 size_t windowStart, size_t windowLength, size_t maxLag)
{
    Match best;
    double bestCorrelation = 0.0;

    for (size_t lag = 0; lag <= maxLag && lag <= windowStart; ++lag)
    {
        double correlation = 0.0;
        for (size_t i = windowStart; i < windowStart + windowLength; ++i)
            correlation += (double) received[i] * sent[i - lag];

        if (std::abs (correlation) > std::abs (bestCorrelation))
        {
            bestCorrelation = correlation;
            best.lag = lag;
        }
    }

    double sentEnergy = 0.0, receivedEnergy = 0.0;
    for (size_t i = windowStart; i < windowStart + windowLength; ++i)
    {
        sentEnergy += (double) sent[i - best.lag] * sent[i - best.lag];
        receivedEnergy += (double) received[i] * received[i];
    }
    if (sentEnergy == 0.0 || receivedEnergy == 0.0)
        return best;

    best.gain = bestCorrelation / sentEnergy;

    double error = 0.0;
    for (size_t i = windowStart; i < windowStart + windowLength; ++i)
    {
        const auto difference = (double) received[i] - best.gain * sent[i - best.lag];
        error += difference * difference;
    }
    best.residual = std::sqrt (error / receivedEnergy);
    return best;
}

bool connect (jack_client_t* client, const std::string& from, const std::string& to)
{
    if (jack_connect (client, from.c_str(), to.c_str()) == 0)
        return true;
    std::fprintf (stderr, "probe: cannot connect %s -> %s\n", from.c_str(), to.c_str());
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5 || std::atoi (argv[2]) < 1)
    {
        std::fprintf (stderr, "usage: nuvel37_jack_probe <client> <channels> <expected gain> <seconds>\n");
        return 2;
    }
    const std::string target = argv[1];
    const auto channels = (size_t) std::atoi (argv[2]);
    const auto expectedGain = std::atof (argv[3]);
    const auto seconds = std::atof (argv[4]);

    jack_status_t status {};
    auto* client = jack_client_open ("nuvel37-probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "probe: no JACK server (status 0x%x)\n", (unsigned) status);
        return 2;
    }

    const auto rate = jack_get_sample_rate (client);
    Probe probe;
    probe.sent = makeNoise ((size_t) (seconds * rate));
    probe.received.assign (channels, std::vector<float> (probe.sent.size(), 0.0f));
    probe.out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (size_t channel = 1; channel <= channels; ++channel)
        probe.ins.push_back (jack_port_register (client, ("in_" + std::to_string (channel)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    jack_set_process_callback (client, process, &probe);
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "probe: cannot activate the client\n");
        return 2;
    }

    auto connected = true;
    for (size_t channel = 1; channel <= channels; ++channel)
    {
        const auto n = std::to_string (channel);
        connected = connect (client, "nuvel37-probe:out", target + ":in_" + n) && connected;
        connected = connect (client, target + ":out_" + n, "nuvel37-probe:in_" + n) && connected;
    }
    if (! connected)
        return 2;

    // JACK runs in real time: twice the audio's length plus ten seconds is plenty, even loaded.
    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::milliseconds ((long) (seconds * 2000.0) + 10000);
    while (probe.position < probe.sent.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    jack_deactivate (client);
    jack_client_close (client);

    if (probe.position < probe.sent.size())
    {
        std::fprintf (stderr, "probe: JACK ran only %zu of %zu frames\n", probe.position.load(), probe.sent.size());
        return 2;
    }

    // Windows after the first second, until one matches: one window without an xrun in it is
    // enough, but a wrong gain, silence or a changed signal spoil every window.
    const size_t window = 8192, maxLag = 16384;
    const auto isMatch = [expectedGain] (const Match& m)
    {
        return m.residual < 1.0e-3 && std::abs (m.gain - expectedGain) < 1.0e-3 * expectedGain;
    };

    auto allMatch = true;
    for (size_t channel = 0; channel < channels; ++channel)
    {
        Match best;
        for (size_t start = rate; start + window <= probe.sent.size() && ! isMatch (best); start += window)
        {
            const auto match = bestMatch (probe.sent, probe.received[channel], start, window, maxLag);
            if (match.residual < best.residual)
                best = match;
        }

        const auto matches = isMatch (best);
        std::printf ("channel %zu: delay %zu frames, gain %.5f (expected %.5f), residual %.2e: %s\n",
                     channel + 1, best.lag, best.gain, expectedGain, best.residual, matches ? "ok" : "WRONG");
        allMatch = allMatch && matches;
    }
    return allMatch ? 0 : 1;
}
