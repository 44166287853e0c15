// SPDX-License-Identifier: GPL-3.0-or-later

#include "EditorSnapshot.h"

#include "FixedSpectrum.h"
#include "VoiceSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace
{
constexpr int kBlockSize = 512;

// The analyser keeps 80 % of its old level at every conversion, so after 120 conversions what it
// showed before the clip has faded to far below a pixel.
constexpr int kSettlingConversions = 120;

constexpr double kVoiceSampleRate = 48000.0;
constexpr double kVoiceSeconds = 2.0;

/** Copies samples [start, start + count) of the clip into every channel of the block; a mono clip
    feeds both channels, extra clip channels are left out. */
void fillBlock (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& clip, int start, int count)
{
    block.setSize (block.getNumChannels(), count, false, false, true);
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.copyFrom (channel, 0, clip, juce::jmin (channel, clip.getNumChannels() - 1), start, count);
}
void configure (NUVEL37AudioProcessor& processor, const SnapshotOptions& options)
{
    applyProcessorSetup (processor, options.setup, Reporter ("nuvel37-snapshot", false));

    // The editor opens at the stored scale, exactly as it would in a host.
    if (options.scale)
        processor.apvts.state.setProperty ("uiScale", (double) *options.scale, nullptr);
}
} // namespace

AudioClip readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw SnapshotError (("cannot read audio from '" + file.getFullPathName() + "'").toStdString());
    if (reader->lengthInSamples <= 0 || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        throw SnapshotError (("'" + file.getFullPathName() + "' holds no audio").toStdString());
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw SnapshotError (("'" + file.getFullPathName() + "' is too long").toStdString());

    AudioClip clip;
    clip.sampleRate = reader->sampleRate;
    clip.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true))
        throw SnapshotError (("reading '" + file.getFullPathName() + "' failed").toStdString());
    return clip;
}

void playIntoEditor (NUVEL37AudioProcessor& processor, NUVEL37AudioProcessorEditor& editor, const AudioClip& clip)
{
    auto* display = &editor.getSpectrumDisplay();

    processor.setNonRealtime (true); // no wall-clock stalls between offline blocks
    processor.prepareToPlay (clip.sampleRate, kBlockSize);

    const auto channels = processor.getTotalNumInputChannels();
    juce::AudioBuffer<float> block (channels, kBlockSize);
    juce::MidiBuffer midi;
    const auto length = clip.samples.getNumSamples();

    int position = 0;
    int conversions = 0;
    for (int played = 0; played < length || conversions < kSettlingConversions; played += block.getNumSamples())
    {
        fillBlock (block, clip.samples, position, juce::jmin (kBlockSize, length - position));
        processor.processBlock (block, midi);
        display->timerCallback();
        ++conversions;
        position = (position + block.getNumSamples()) % length;
    }

    editor.timerCallback();
}

void showFixedSpectrum (NUVEL37AudioProcessor& processor, NUVEL37AudioProcessorEditor& editor)
{
    // Without the engine running, the analyser's frame length and rate are set the way the engine
    // would set them.
    const bool highRes = isSwitchOn (processor.apvts.getRawParameterValue (ParamIds::highRes)->load());
    const int fftSize = highRes ? 2048 : 1024;
    processor.setRateAndBufferSizeDetails (kVoiceSampleRate, kBlockSize);
    processor.fftSize = fftSize;

    const auto frame = makeFixedSpectrum (fftSize, kVoiceSampleRate);
    for (int i = 0; i < kSettlingConversions; ++i)
        editor.getSpectrumDisplay().showFrame (frame);

    editor.timerCallback();
}

juce::Image renderSnapshot (const SnapshotOptions& options)
{
    NUVEL37AudioProcessor processor;
    configure (processor, options);

    NUVEL37AudioProcessorEditor editor (processor);

    if (options.fixedSpectrum)
    {
        showFixedSpectrum (processor, editor);
    }
    else
    {
        const auto clip = options.input ? readAudioFile (*options.input)
                                        : AudioClip { makeVoiceSignal (kVoiceSampleRate, kVoiceSeconds), kVoiceSampleRate };
        playIntoEditor (processor, editor, clip);
    }

    if (options.glowPhase)
        editor.getSpectrumDisplay().setGlowPhase (*options.glowPhase);

    if (options.bandLevels)
    {
        processor.bandLevel1 = options.bandLevels->first;
        processor.bandLevel2 = options.bandLevels->second;
    }

    // The editor clears the audition flags when it closes; the picture is taken before that.
    return renderEditor (editor);
}

juce::Image renderEditor (NUVEL37AudioProcessorEditor& editor)
{
    // Into an ARGB image, as a window on Linux paints: Component::createComponentSnapshot would
    // choose RGB for an opaque editor.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

void writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! format.writeImageToStream (image, png))
        throw SnapshotError ("encoding the PNG failed");

    // Write to a temporary file first so a failed run never leaves half a picture behind.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithData (png.getData(), png.getDataSize()) || ! temporary.overwriteTargetFileWithTemporary())
        throw SnapshotError (("cannot write '" + file.getFullPathName() + "'").toStdString());
}
