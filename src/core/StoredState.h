// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Writes the parameter tree (with its root properties, such as the editor scale) as a state block:
    magic, length, one line of XML, terminating zero. */
void saveParameterState (juce::AudioProcessorValueTreeState& apvts, juce::MemoryBlock& destData);

/** Restores a block written by saveParameterState. Malformed blocks change nothing. Parameters the
    document lacks keep their current values and get a child appended, in identifier order. */
void restoreParameterState (juce::AudioProcessorValueTreeState& apvts, const void* data, int sizeInBytes);
