// SPDX-License-Identifier: GPL-3.0-or-later

// Paint time of the whole editor, of the analyser alone, and of the editor repainting just the
// analyser's area (what a window does for each analyser frame), at the smallest and largest scale,
// with a busy spectrum and both bands on and shifted; and of each size that a drag of the window's
// corner passes through. Software renderer into an image, no window.
// Before each timed paint the engine plays one more block and the analyser takes it in, as its
// timer would, so every frame shows a new curve and a new glow.

#include "BenchSettings.h"
#include "EngineSetup.h"

#include "gui/editor/PluginEditor.h"

#include <chrono>
#include <memory>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

/** A processor playing programme material into an open editor at the given scale. */
struct LiveEditor
{
    explicit LiveEditor (float scale)
        : processor (bench::makeEngine (kSampleRate, kBlockSize, bench::EngineSettings {})),
          editor (dynamic_cast<NUVEL37AudioProcessorEditor*> (processor->createEditor())),
          display (&editor->getSpectrumDisplay()),
          block (2, kBlockSize)
    {
        resizeTo (scale);
        editor->timerCallback();
        for (int i = 0; i < 200; ++i)
            advance();
    }

    void resizeTo (float scale)
    {
        editor->setSize (juce::roundToInt (NUVEL37AudioProcessorEditor::kDesignWidth * scale),
                         juce::roundToInt (NUVEL37AudioProcessorEditor::kDesignHeight * scale));
    }

    void advance()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlockSize; ++i)
                block.setSample (c, i, bench::testSignal (c, position + i, kSampleRate));
        position += kBlockSize;
        processor->processBlock (block, midi);
        display->timerCallback();
    }

    std::unique_ptr<NUVEL37AudioProcessor> processor;
    std::unique_ptr<NUVEL37AudioProcessorEditor> editor;
    SpectrumDisplay* display;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    int position = 0;
};

/** Counter "frame": median seconds per paint. */
template <typename Paint>
void timePaints (benchmark::State& state, LiveEditor& live, Paint&& paint)
{
    bench::CallTimer frames;
    for (auto _ : state)
    {
        live.advance();
        state.SetIterationTime (frames.time (paint));
    }
    state.counters["frame"] = frames.median();
}

float scaleArgument (const benchmark::State& state)
{
    return static_cast<float> (state.range (0)) / 100.0f;
}

void paintEditor (benchmark::State& state)
{
    LiveEditor live (scaleArgument (state));
    juce::Image frame (juce::Image::ARGB, live.editor->getWidth(), live.editor->getHeight(), true, juce::SoftwareImageType());
    timePaints (state, live, [&] {
        juce::Graphics g (frame);
        live.editor->paintEntireComponent (g, false);
    });
}

void paintAnalyser (benchmark::State& state)
{
    const float scale = scaleArgument (state);
    LiveEditor live (scale);
    const auto area = live.display->getLocalBounds().toFloat() * scale;
    juce::Image frame (juce::Image::ARGB, juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()), true,
                       juce::SoftwareImageType());
    timePaints (state, live, [&] {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        live.display->paintEntireComponent (g, false);
    });
}

void paintAnalyserInEditor (benchmark::State& state)
{
    const float scale = scaleArgument (state);
    LiveEditor live (scale);
    juce::Image frame (juce::Image::ARGB, live.editor->getWidth(), live.editor->getHeight(), true, juce::SoftwareImageType());
    const auto area = live.editor->getLocalArea (live.display, live.display->getLocalBounds().toFloat()).getSmallestIntegerContainer();
    timePaints (state, live, [&] {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        live.editor->paintEntireComponent (g, false);
    });
}

/** A drag of the resize corner from the smallest scale to the largest and back, a hundredth of the
    scale per frame, the whole editor painted at each size as the window must, after the editor has
    been shown at the smallest. Counters: the median step and the slowest tenth's fastest. */
void paintResizeDrag (benchmark::State& state)
{
    LiveEditor live (1.0f);
    live.resizeTo (1.5f);
    juce::Image frame (juce::Image::ARGB, live.editor->getWidth(), live.editor->getHeight(), true, juce::SoftwareImageType());

    const auto paintAt = [&] (float scale)
    {
        live.resizeTo (scale);
        juce::Graphics g (frame);
        live.editor->paintEntireComponent (g, false);
    };

    paintAt (1.0f);
    bench::CallTimer steps;

    for (auto _ : state)
    {
        double seconds = 0.0;
        for (int step = 1; step <= 100; ++step)
        {
            const float scale = 1.0f + 0.01f * static_cast<float> (step <= 50 ? step : 100 - step);
            live.advance();
            seconds += steps.time ([&] { paintAt (scale); });
        }
        state.SetIterationTime (seconds);
    }
    state.counters["step"] = steps.median();
    state.counters["step90"] = steps.quantile (0.9);
}

void scales (benchmark::internal::Benchmark* b)
{
    bench::withRepetitions (b->Arg (100)->Arg (150)->UseManualTime()->Unit (benchmark::kMillisecond));
}
} // namespace

BENCHMARK (paintEditor)->Name ("paint/editor")->Apply (scales);
BENCHMARK (paintAnalyser)->Name ("paint/analyser")->Apply (scales);
BENCHMARK (paintAnalyserInEditor)->Name ("paint/analyser-in-editor")->Apply (scales);
BENCHMARK (paintResizeDrag)->Name ("paint/resize-drag")->Apply ([] (benchmark::internal::Benchmark* b) {
    bench::withRepetitions (b->UseManualTime()->Unit (benchmark::kMillisecond));
});
