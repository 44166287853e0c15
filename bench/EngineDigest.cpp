// SPDX-License-Identifier: GPL-3.0-or-later

// Prints one fingerprint per engine scenario: every output sample, every published magnitude and
// both band levels, bit for bit. Run it before and after a change that must not alter the sound.

#include "EngineSetup.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Hashes the exact bits of every float it is given, not their values. Two runs match only if every
// float is bit-identical and arrives in the same order, so -0.0 and 0.0 differ.
struct Fingerprint
{
    std::uint64_t hash = 1469598103934665603ull;

    // Copies the float's bit pattern into an integer and folds it in low byte first. Each byte is
    // xored into the hash, which is then multiplied.
    void add (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

// One digest line: the engine settings, the rate and block size it is prepared with, and whether
// blocks 100 to 199 get extreme input and silence.
struct Scenario
{
    const char* name;
    double sampleRate;
    int blockSize;
    bench::EngineSettings settings;
    bool withSpecialValues;
};

/** Extreme values in the input: huge, tiny and denormal samples, then silence to let tails decay. */
float specialSample (int index)
{
    // Seven slots repeat: slots 0 to 3 hold the extreme values and 4 to 6 hold zero. For example,
    // index 10 gives 10 % 7 = 3, which is negative zero.
    switch (index % 7)
    {
        case 0: return 1.0e30f;
        case 1: return -3.0e-39f;
        case 2: return 1.0e-42f;
        case 3: return -0.0f;
        default: return 0.0f;
    }
}

// Plays 400 blocks of the test signal through a fresh engine. After each block it hashes both
// output channels, the analyser snapshot when one is ready, and both band levels.
std::uint64_t run (const Scenario& s)
{
    auto p = bench::makeEngine (s.sampleRate, s.blockSize, s.settings);
    juce::AudioBuffer<float> buffer (2, s.blockSize);
    juce::MidiBuffer midi;
    SpectrumSnapshot snapshot;
    Fingerprint f;

    const int blocks = 400;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < s.blockSize; ++i)
            {
                const int index = b * s.blockSize + i;
                float x = bench::testSignal (c, index, s.sampleRate);
                // Blocks 100 to 103 carry the extreme samples and blocks 104 to 199 are silent.
                // The test signal resumes at block 200.
                if (s.withSpecialValues && b >= 100 && b < 104)
                    x = specialSample (index);
                if (s.withSpecialValues && b >= 104 && b < 200)
                    x = 0.0f;
                buffer.setSample (c, i, x);
            }

        p->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < s.blockSize; ++i)
                f.add (buffer.getSample (c, i));

        // A spectrum is hashed only on blocks where the engine hands one over, so a change in when
        // snapshots are published also changes the fingerprint.
        if (p->takeSpectrum (snapshot))
            for (int k = 0; k < snapshot.numBins(); ++k)
                f.add (snapshot.magnitudes[static_cast<size_t> (k)]);
        f.add (p->bandLevel1.load());
        f.add (p->bandLevel2.load());
    }
    return f.hash;
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;

    bench::EngineSettings off;
    off.band1On = off.band2On = false;
    bench::EngineSettings shifted;
    bench::EngineSettings hiResShifted = shifted;
    hiResShifted.highRes = true;
    bench::EngineSettings soloOne = shifted;
    soloOne.solo1 = true;
    soloOne.band1On = false;
    // Band 1's low edge lies above its high edge and overlaps band 2, with both bands soloed in
    // Hi-Res.
    bench::EngineSettings overlapSoloBoth = shifted;
    overlapSoloBoth.low1 = 5000.0f;
    overlapSoloBoth.high1 = 900.0f;
    overlapSoloBoth.low2 = 2000.0f;
    overlapSoloBoth.high2 = 15000.0f;
    overlapSoloBoth.solo1 = overlapSoloBoth.solo2 = true;
    overlapSoloBoth.highRes = true;
    // Band 1 has zero width at 1 kHz. Band 2's 15 kHz high edge lies above the 11.025 kHz Nyquist
    // of the 22.05 kHz scenario that uses it.
    bench::EngineSettings narrow = shifted;
    narrow.low1 = narrow.high1 = 1000.0f;
    narrow.shift1 = -2.0f;
    narrow.shift2 = 2.0f;
    narrow.high2 = 15000.0f;

    const Scenario scenarios[] = {
        { "pass-through 48k", 48000.0, 512, off, false },
        { "pass-through hi-res 48k", 48000.0, 512, [&] { auto s = off; s.highRes = true; return s; }(), false },
        { "shifted 48k", 48000.0, 512, shifted, false },
        { "shifted hi-res 44.1k blocks 300", 44100.0, 300, hiResShifted, false },
        { "solo one 48k", 48000.0, 512, soloOne, false },
        { "overlap solo both hi-res", 48000.0, 512, overlapSoloBoth, false },
        { "narrow, band 2 past nyquist 22.05k", 22050.0, 256, narrow, false },
        { "shifted, extreme input", 48000.0, 512, shifted, true },
        { "hi-res, extreme input", 48000.0, 512, hiResShifted, true },
    };

    // Prints the hash as 16 hex digits, then the scenario name.
    for (const auto& s : scenarios)
        std::printf ("%016" PRIx64 "  %s\n", run (s), s.name);
    return 0;
}
