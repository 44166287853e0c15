// SPDX-License-Identifier: GPL-3.0-or-later

// Where each factory preset moves the formants of a voice. One formant at a time (a pulse train at
// 110 Hz through one resonator, so that no neighbour pulls at its peak) goes through the
// processor with the preset loaded, and the peak of the output's envelope is compared with the
// input's. Prints a Markdown table for the README.
//
//   nuvel37_preset_effects

#include "core/PresetState.h"
#include "support/ProcessorHelpers.h"
#include "support/VowelProbe.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace vowel_probe;

namespace
{
constexpr int kPeriod = 400; // f0 = 110.25 Hz, a low male voice
constexpr int kLength = 2 * 44100;
constexpr int kSkip = 8192 + 2048; // past the start and the longest latency

/** Where a voice's formants lie: the first two spread over the vowels, then the third, the
    singer's and presence region and the air above. */
constexpr double kProbeHz[] { 500.0, 1000.0, 1500.0, 2500.0, 3500.0, 5000.0 };

/** Bandwidths of real formants grow with frequency. */
std::vector<float> formantAt (double hz)
{
    return vowel ({ { hz, 120.0 + 0.06 * hz } }, kPeriod, kLength);
}

/** A fifth either way: room for a two-semitone shift and the taper's spread. */
double peakNear (const std::vector<float>& signal, double hz)
{
    return peakBetween (smoothedEnvelope (signal, kSkip), hz / 1.25, hz * 1.25);
}

std::vector<float> throughPreset (const std::vector<float>& input, const FactoryPreset& preset)
{
    auto processor = testing_support::makePrepared (kRate);
    applyFactoryPreset (*processor, preset);
    return testing_support::processInBlocks (*processor, { input }, 512)[0];
}

/** "+1.4" or "0": a move below a twentieth of a semitone is not one. */
std::string semitonesText (double from, double to)
{
    const double semitones = 12.0 * std::log2 (to / from);
    if (std::abs (semitones) < 0.05)
        return "0";
    char text[16];
    std::snprintf (text, sizeof (text), "%+.1f", semitones);
    return text;
}
} // namespace

int main()
{
    std::printf ("| Preset | What it does | Formant at 500 / 1000 / 1500 / 2500 / 3500 / 5000 Hz moved by (semitones) |\n"
                 "|---|---|---|\n");

    for (const auto& preset : kFactoryPresets)
    {
        std::string moves;
        bool pitchKept = true;
        for (const double hz : kProbeHz)
        {
            const auto input = formantAt (hz);
            const auto output = throughPreset (input, preset);
            moves += (moves.empty() ? "" : " / ") + semitonesText (peakNear (input, hz), peakNear (output, hz));
            pitchKept = pitchKept && pitchPeriod (output, kSkip) == pitchPeriod (input, kSkip);
        }
        std::printf ("| %s | %s | %s%s |\n", preset.name, preset.description, moves.c_str(), pitchKept ? "" : " (pitch moved!)");
    }
    return 0;
}
