// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "SnapshotOptions.h"

#include "gui/editor/PluginEditor.h"

#include <stdexcept>

/** A file that cannot be read or written; the message says which and why. */
struct SnapshotError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct AudioClip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 48000.0;
};

/** Reads any format JUCE's basic readers know (WAV, AIFF, FLAC, Ogg). */
AudioClip readAudioFile (const juce::File& file);

/** Plays the clip through the processor, looping it if it is short, and lets the editor's analyser
    convert a frame after every block until its smoothed curve has settled. */
void playIntoEditor (NUVEL37AudioProcessor& processor, NUVEL37AudioProcessorEditor& editor, const AudioClip& clip);

/** Shows a computed spectrum (makeFixedSpectrum) in the editor's analyser until its smoothed curve
    has settled, without running the engine. */
void showFixedSpectrum (NUVEL37AudioProcessor& processor, NUVEL37AudioProcessorEditor& editor);

/** The editor painted at its current size, one image pixel per window pixel. */
juce::Image renderEditor (NUVEL37AudioProcessorEditor& editor);

/** The whole run: a processor set up from the options (preset, state, settings, solo, scale), an editor
    over it that has seen the audio or the fixed spectrum, and its picture. Throws UsageError for
    an unknown parameter and SnapshotError for unreadable files. */
juce::Image renderSnapshot (const SnapshotOptions& options);

void writePng (const juce::Image& image, const juce::File& file);
