// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace ParamIds
{
// Identifiers are part of every stored project: never rename them.
inline constexpr const char* lowFreq = "lowFreq";
inline constexpr const char* highFreq = "highFreq";
inline constexpr const char* shiftSemitones = "shiftSemitones";
inline constexpr const char* lowFreq2 = "lowFreq2";
inline constexpr const char* highFreq2 = "highFreq2";
inline constexpr const char* shiftSemitones2 = "shiftSemitones2";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* highRes = "highRes";
inline constexpr const char* band1On = "band1On";
inline constexpr const char* band2On = "band2On";

/** Host order: the index a host uses for each parameter. */
inline constexpr std::array<const char*, 11> hostOrder { lowFreq,   highFreq,  shiftSemitones,
                                                         lowFreq2,  highFreq2, shiftSemitones2,
                                                         outputGain, bypass,   highRes,
                                                         band1On,   band2On };
} // namespace ParamIds

/** Version hint carried by every parameter identifier. */
inline constexpr int kParameterVersion = 1;

/** Type of the parameter tree's root and of the stored state's root element. */
inline constexpr const char* kParameterTreeType = "Parameters";

/** Builds the eleven parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A value read from text or from a stored state that is not finite counts as 0. */
inline float finiteOrZero (float value) noexcept { return std::isfinite (value) ? value : 0.0f; }

/** The leading number of the text as JUCE reads it ("1.5k" reads 1.5, text without a number 0),
    as a float; "nan", "inf" and numbers beyond the float range read as 0. */
float readFiniteNumber (const juce::String& text);

/** A switch parameter counts as on above one half. */
inline bool isSwitchOn (float plainValue) noexcept { return plainValue > 0.5f; }
