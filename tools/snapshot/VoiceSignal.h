// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A sung vowel: a glottal pulse train with a slow vibrato through three formant resonances, plus
    a little breath. It gives the analyser a spectrum with harmonics and formant humps to show. */
juce::AudioBuffer<float> makeVoiceSignal (double sampleRate, double seconds);
