// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ProcessorSetup.h"
#include "ToolErrors.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>

/** What to render: the editor at one scale, over a processor set up from the command line. */
struct SnapshotOptions
{
    juce::File output;
    std::optional<float> scale;             // absent: the state's stored scale, or 1.0
    std::optional<juce::File> input;        // absent: the built-in voice-like signal
    ProcessorSetup setup;                   // --preset, --state, --set, --solo, shared with the other tools

    // Reproducible pictures: a computed spectrum instead of audio through the engine, the glow
    // animation stopped at a given phase, and the band activity the edge markers show.
    bool fixedSpectrum = false;
    std::optional<float> glowPhase;         // radians
    std::optional<std::pair<float, float>> bandLevels;

    /** Set when the command line asks for --help or --version: print it and stop. */
    std::optional<std::string> textToPrint;
};

inline constexpr float kMinSnapshotScale = 1.0f;
inline constexpr float kMaxSnapshotScale = 1.5f;

/** Reads the arguments after the program name. Throws UsageError naming the first problem. */
SnapshotOptions parseSnapshotArguments (const juce::StringArray& args);
