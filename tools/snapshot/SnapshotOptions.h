// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

/** A command-line mistake; the message names it for the user. */
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** What to render: the editor at one scale, over a processor set up from the command line. */
struct SnapshotOptions
{
    juce::File output;
    std::optional<float> scale;             // absent: the state's stored scale, or 1.0
    std::optional<juce::File> input;        // absent: the built-in voice-like signal
    std::optional<juce::File> state;
    std::vector<std::pair<juce::String, float>> settings; // parameter id, plain value
    bool soloBand1 = false;
    bool soloBand2 = false;

    // Reproducible pictures: a computed spectrum instead of audio through the engine, the glow
    // animation stopped at a given phase, and the band activity the edge markers show.
    bool fixedSpectrum = false;
    std::optional<float> glowPhase;         // radians
    std::optional<std::pair<float, float>> bandLevels;

    bool help = false;
};

inline constexpr float kMinSnapshotScale = 1.0f;
inline constexpr float kMaxSnapshotScale = 1.5f;

/** Reads the arguments after the program name. Throws UsageError naming the first problem. */
SnapshotOptions parseSnapshotArguments (const juce::StringArray& args);

/** The text printed by --help. */
juce::String snapshotUsage();
