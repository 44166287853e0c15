// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The factory presets: the one table from which the renderer's --preset, the LV2 preset files and
// the VST3 .vstpreset files are all made. Plain data without JUCE, so that the test host (which
// must not link the plug-in's library) checks loaded presets against the very same numbers.

#include <array>
#include <cctype>
#include <string_view>

struct FactoryPreset
{
    const char* name;        // shown in hosts' preset menus and accepted by --preset
    const char* slug;        // file and URI name: lower case, words joined by '-'
    const char* description; // one line

    float lowFreq, highFreq, shiftSemitones;
    float lowFreq2, highFreq2, shiftSemitones2;
    float outputGain;
    bool highRes, band1On, band2On;
};

/** One parameter value of a preset, by identifier, in plain units (switches as 0 or 1). */
struct PresetSetting
{
    const char* id;
    float value;
};

// A preset is a whole setting: every parameter, bypass off. Edges sit on whole hertz and shifts on
// the 0.01 semitone grid, so a host that snaps to the parameter's step loads exactly these values.
// Band 1 of 200 to 3000 Hz covers a voice's first two formants, band 2 above it the presence region.
inline constexpr std::array<FactoryPreset, 12> kFactoryPresets { {
    //  name, slug, description,
    //  lowFreq, highFreq, shift, lowFreq2, highFreq2, shift2, gain dB, Hi-Res, band 1 on, band 2 on
    { "Subtle Lift", "subtle-lift",
      "Half a semitone up over the first formants: a voice sounds a little lighter, hardly processed.",
      200.0f, 3000.0f, 0.5f, 3000.0f, 6000.0f, 0.0f, 0.0f, false, true, false },
    { "Subtle Depth", "subtle-depth",
      "Half a semitone down over the first formants: a touch more weight without a different speaker.",
      200.0f, 3000.0f, -0.5f, 3000.0f, 6000.0f, 0.0f, 0.0f, false, true, false },
    { "Smaller Voice", "smaller-voice",
      "First formants up 1.5 semitones, presence up one: a smaller, younger-sounding speaker.",
      200.0f, 3000.0f, 1.5f, 3000.0f, 8000.0f, 1.0f, 0.0f, false, true, true },
    { "Larger Voice", "larger-voice",
      "First formants down 1.5 semitones, presence down one: a larger, deeper-chested speaker.",
      200.0f, 3000.0f, -1.5f, 3000.0f, 8000.0f, -1.0f, 0.0f, false, true, true },
    { "Tiny Voice", "tiny-voice",
      "Every formant up the full two semitones from 100 Hz to 12 kHz: a small, cartoonish voice.",
      100.0f, 4000.0f, 2.0f, 4000.0f, 12000.0f, 2.0f, 0.0f, false, true, true },
    { "Giant Voice", "giant-voice",
      "Every formant down the full two semitones from 100 Hz to 12 kHz: a huge, dark voice.",
      100.0f, 4000.0f, -2.0f, 4000.0f, 12000.0f, -2.0f, 0.0f, false, true, true },
    { "Bright Presence", "bright-presence",
      "Only the presence region (2.5 to 8 kHz) up 1.5 semitones: more air and edge, vowels untouched.",
      200.0f, 3000.0f, 0.0f, 2500.0f, 8000.0f, 1.5f, 0.0f, false, false, true },
    { "Dark Presence", "dark-presence",
      "Only the presence region (2.5 to 8 kHz) down 1.5 semitones: a softer, duller top, vowels untouched.",
      200.0f, 3000.0f, 0.0f, 2500.0f, 8000.0f, -1.5f, 0.0f, false, false, true },
    { "Open Vowels", "open-vowels",
      "The first formant (250 to 1000 Hz) up 1.5 semitones: vowels sound more open, the mouth wider.",
      250.0f, 1000.0f, 1.5f, 3000.0f, 6000.0f, 0.0f, 0.0f, false, true, false },
    { "Round Vowels", "round-vowels",
      "The second formant (1.2 to 2.6 kHz) down 1.5 semitones: vowels sound rounder, as if lips were pursed.",
      1200.0f, 2600.0f, -1.5f, 3000.0f, 6000.0f, 0.0f, 0.0f, false, true, false },
    { "Low Voice Hi-Res", "low-voice-hi-res",
      "Hi-Res analysis for bass and baritone voices, whose harmonics lie close: formants up one semitone.",
      80.0f, 1500.0f, 1.0f, 1500.0f, 5000.0f, 1.0f, 0.0f, true, true, true },
    { "Creature", "creature",
      "Low formants down two semitones, upper ones up two: a hollow, uncanny voice for sound design.",
      200.0f, 2500.0f, -2.0f, 2500.0f, 8000.0f, 2.0f, -1.0f, false, true, true },
} };

/** Every parameter of the preset in host order, bypass off. */
constexpr std::array<PresetSetting, 11> settingsOf (const FactoryPreset& preset)
{
    return { { { "lowFreq", preset.lowFreq },
               { "highFreq", preset.highFreq },
               { "shiftSemitones", preset.shiftSemitones },
               { "lowFreq2", preset.lowFreq2 },
               { "highFreq2", preset.highFreq2 },
               { "shiftSemitones2", preset.shiftSemitones2 },
               { "outputGain", preset.outputGain },
               { "bypass", 0.0f },
               { "highRes", preset.highRes ? 1.0f : 0.0f },
               { "band1On", preset.band1On ? 1.0f : 0.0f },
               { "band2On", preset.band2On ? 1.0f : 0.0f } } };
}

namespace factory_presets_detail
{
/** Case-insensitive, with ' ' and '-' taken as the same, so "Tiny Voice" and "tiny-voice" match. */
inline bool sameName (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [] (char c) {
        return c == ' ' ? '-' : static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold (a[i]) != fold (b[i]))
            return false;
    return true;
}
} // namespace factory_presets_detail

/** The preset called name (its name or slug, in any letter case), or null. */
inline const FactoryPreset* findFactoryPreset (std::string_view name)
{
    for (const auto& preset : kFactoryPresets)
        if (factory_presets_detail::sameName (name, preset.name) || factory_presets_detail::sameName (name, preset.slug))
            return &preset;
    return nullptr;
}
