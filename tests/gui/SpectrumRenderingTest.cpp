// SPDX-License-Identifier: GPL-3.0-or-later

#include "SpectrumDisplayFixture.h"

#include <cmath>
#include <functional>

namespace
{
/** Counts the display's repaint requests: every repaint of a component with a cached image
    invalidates that image first. */
struct RepaintCounter : juce::CachedComponentImage
{
    // Refers to the caller's counter, which must outlive the component's use of this image.
    int& count;
    explicit RepaintCounter (int& c) : count (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
};

// Silence settles at -85, below the axis floor of -66, so the silent curve sits at the bottom
// edge.
constexpr float kSilentLevel = -85.0f;
} // namespace

using SpectrumRendering = SpectrumDisplayFixture;

//==============================================================================
TEST_F (SpectrumRendering, SilenceSettlesBelowTheAxisInEveryConvertedBin)
{
    // Both FFT sizes are run, so every bin that each frame size writes is checked.
    for (int fftSize : { 1024, 2048 })
    {
        SCOPED_TRACE (fftSize);
        feedFrames (120, [] (int) { return 0.0f; }, fftSize);

        for (int bin = 0; bin <= fftSize / 2; ++bin)
            ASSERT_NEAR (display.smoothedLevel (bin), kSilentLevel, 1.0e-3f) << "bin " << bin;
    }

    EXPECT_FLOAT_EQ (display.levelToY (kSilentLevel), static_cast<float> (kHeight));
}

TEST_F (SpectrumRendering, BinsAboveTheFrameAreLeftAlone)
{
    // A 1024-point frame writes only bins 0 to 512, so bins 513 and 1024 keep their starting level
    // of -80.
    feedFrames (30, [] (int) { return 0.0f; }, 1024);

    EXPECT_FLOAT_EQ (display.smoothedLevel (513), -80.0f);
    EXPECT_FLOAT_EQ (display.smoothedLevel (1024), -80.0f);
}

TEST_F (SpectrumRendering, FullScaleBinIsLiftedByTheTiltAndReachesTheTopEdge)
{
    // Bin 100 of 1024 at 44.1 kHz (the unprepared processor reports rate 0) lies at 4306.6 Hz.
    feedFrames (120, [] (int bin) { return bin == 100 ? 1024.0f : 0.0f; });

    // The expected level is 15 + 4.5 × log2(4306.6 / 200) ≈ 34.9. Any level above 0 maps to y = 0.
    const float expected = 15.0f + 4.5f * std::log2 (100.0f * 44100.0f / 1024.0f / 200.0f);
    EXPECT_NEAR (display.smoothedLevel (100), expected, 1.0e-3f);
    EXPECT_FLOAT_EQ (display.levelToY (display.smoothedLevel (100)), 0.0f);
}

TEST_F (SpectrumRendering, StepIsFollowedExponentially)
{
    // Bin 2 (86 Hz) gets no tilt: an analyser level of -40 dB is a display level of -25.
    const auto level = [] (int bin) { return bin == 2 ? 1024.0f * 0.01f : 0.0f; };
    const struct
    {
        int frames;
        float expected;
    } cases[] = { { 1, -80.0f + 55.0f * 0.2f }, { 10, -80.0f + 55.0f * (1.0f - std::pow (0.8f, 10.0f)) } };

    for (const auto& c : cases)
    {
        // A new display for each case, so smoothing starts from -80 every time.
        SpectrumDisplay fresh (processor);
        fresh.setSize (kWidth, kHeight);

        for (int frame = 0; frame < c.frames; ++frame)
        {
            for (int bin = 0; bin <= 512; ++bin)
                processor.spectrumMagnitudes[static_cast<size_t> (bin)] = level (bin);
            processor.spectrumReady = true;
            fresh.timerCallback();
        }

        EXPECT_NEAR (fresh.smoothedLevel (2), c.expected, 1.0e-3f) << c.frames << " frames";
    }
}

TEST_F (SpectrumRendering, WithoutANewFrameNothingChangesAndNothingRepaints)
{
    int repaints = 0;
    display.setVisible (true);
    // The component takes ownership of the counter. The count is reset afterwards, so only ticks
    // are measured.
    display.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;

    display.timerCallback();
    display.timerCallback();

    EXPECT_EQ (repaints, 0);
    EXPECT_FLOAT_EQ (display.currentGlowPhase(), 0.0f);
    EXPECT_FLOAT_EQ (display.smoothedLevel (10), -80.0f);

    feedFrames (1, [] (int) { return 0.0f; });

    EXPECT_EQ (repaints, 1);
    // One consumed frame advances the glow phase by 0.073 and clears the ready flag.
    EXPECT_FLOAT_EQ (display.currentGlowPhase(), 0.073f);
    EXPECT_FALSE (processor.spectrumReady.load());

    display.setCachedComponentImage (nullptr);
}

TEST_F (SpectrumRendering, ChangedBandsRepaintWithoutAudio)
{
    // The transport stands still: no frames arrive, yet every change of what the bands show must
    // reach the picture within a timer tick, and nothing else may cost a repaint.
    feedSteadySpectrum();
    display.setVisible (true);

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };

    const Change changes[] {
        { "typed edge", [this]
          {
              // A double click at the x for 1500 Hz opens the frequency entry field, which is then
              // given "2k" and committed.
              display.mouseDoubleClick (mouseAt (juce::roundToInt (display.freqToX (1500.0f)), false, 2));
              display.frequencyEditor().setText ("2k", false);
              display.commitFreqEdit();
          } },
        { "knob", [this] { setParam (ParamIds::shiftSemitones, -1.5f); } },
        { "band switch", [this] { setParam (ParamIds::band2On, 0.0f); } },
        { "host automation", [this]
          {
              auto* edge = processor.apvts.getParameter (ParamIds::lowFreq2);
              edge->setValueNotifyingHost (edge->convertTo0to1 (4200.0f));
          } },
        { "audition", [this] { processor.soloBand1 = true; } },
    };

    for (const auto& change : changes)
    {
        int repaints = 0;
        // Captured before the counter is attached, so this paint is not counted.
        auto before = render();
        display.setCachedComponentImage (new RepaintCounter (repaints));
        repaints = 0;

        // A tick before the change must cost nothing, which proves the later repaint comes from
        // the change.
        display.timerCallback();
        EXPECT_EQ (repaints, 0) << change.what << ": nothing changed yet";

        change.apply();
        repaints = 0;
        display.timerCallback();
        EXPECT_GE (repaints, 1) << change.what;
        display.setCachedComponentImage (nullptr);

        const auto after = render();
        // Any single differing pixel counts as a visible change.
        bool changed = false;
        for (int y = 0; y < kHeight && ! changed; ++y)
            for (int x = 0; x < kWidth && ! changed; ++x)
                changed = before.getPixelAt (x, y) != after.getPixelAt (x, y);
        EXPECT_TRUE (changed) << change.what << ": the picture shows it";

        // Painted: the next tick finds nothing new.
        display.setCachedComponentImage (new RepaintCounter (repaints));
        repaints = 0;
        display.timerCallback();
        EXPECT_EQ (repaints, 0) << change.what << ": once shown, no more repaints";
        display.setCachedComponentImage (nullptr);
    }
}

TEST_F (SpectrumRendering, GlowPhaseWrapsBySubtraction)
{
    // The nearest float to 2 pi.
    constexpr float twoPi = 6.2831855f;

    for (int frame = 1; frame <= 87; ++frame)
    {
        feedFrames (1, [] (int) { return 0.0f; });
        ASSERT_GE (display.currentGlowPhase(), 0.0f) << frame;
        ASSERT_LE (display.currentGlowPhase(), twoPi) << frame;
    }

    // 87 steps of 0.073 overshoot 2 pi by about 0.068; a reset to 0 would lose that remainder.
    EXPECT_NEAR (display.currentGlowPhase(), 87 * 0.073f - twoPi, 1.0e-3f);
}

//==============================================================================
TEST_F (SpectrumRendering, AxisMappingsAtTheEditorWidth)
{
    const struct
    {
        float hz, x;
    } cases[] = { { 10.0f, 0.0f },    { 20.0f, 0.0f },     { 100.0f, 86.9f },   { 1000.0f, 301.3f },
                  { 5000.0f, 488.2f }, { 10000.0f, 576.1f }, { 20000.0f, 668.0f }, { 40000.0f, 668.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (display.freqToX (c.hz), c.x, 0.05f) << c.hz << " Hz";
}

TEST_F (SpectrumRendering, XToFreqInvertsFreqToXAndLimitsToTheAxis)
{
    for (float hz : { 20.0f, 37.0f, 300.0f, 1234.0f, 8000.0f, 15000.0f, 20000.0f })
        EXPECT_NEAR (display.xToFreq (display.freqToX (hz)), hz, hz * 1.0e-4f) << hz << " Hz";

    EXPECT_NEAR (display.xToFreq (-40.0f), 20.0f, 1.0e-3f);
    // x positions past either edge map to the axis limits of 20 Hz and 20 kHz.
    EXPECT_NEAR (display.xToFreq (kWidth + 40.0f), 20000.0f, 1.0f);
}

TEST_F (SpectrumRendering, LevelAxisSpansSixtySixDecibels)
{
    const struct
    {
        float level, y;
    } cases[] = { { 20.0f, 0.0f }, { 0.0f, 0.0f }, { -33.0f, kHeight / 2.0f }, { -66.0f, kHeight }, { -100.0f, kHeight } };

    for (const auto& c : cases)
        EXPECT_NEAR (display.levelToY (c.level), c.y, 1.0e-3f) << c.level << " dB";
}

//==============================================================================
TEST_F (SpectrumRendering, BackgroundIsRenderedOnlyForANewPixelSize)
{
    // Holding the earlier images keeps their pixels alive, so a rebuilt cache never shares them.
    const auto cache = [this] { return display.cachedBackground(); };
    // Reads the cache's pixel size, which is the display size times the effective render scale.
    const auto size = [this] { return std::make_pair (display.cachedBackground().getWidth(),
                                                      display.cachedBackground().getHeight()); };

    render();
    const auto first = cache();
    EXPECT_EQ (size(), std::make_pair (kWidth, kHeight));

    render();
    EXPECT_EQ (cache(), first) << "same size repaints reuse the cache";

    // A scale of 0.5 is treated as 1, so the first cache is kept.
    display.renderScale = 0.5f;
    render();
    EXPECT_EQ (cache(), first) << "a scale below 1 counts as 1";

    display.renderScale = 1.5f;
    render();
    const auto zoomed = cache();
    EXPECT_NE (zoomed, first);
    // At a scale of 1.5, the width 668 becomes 1002.
    EXPECT_EQ (size(), std::make_pair (1002, juce::roundToInt (kHeight * 1.5f)));

    render();
    EXPECT_EQ (cache(), zoomed);

    display.setSize (600, 200);
    render();
    EXPECT_NE (cache(), zoomed);
    // The new size of 600 x 200 at scale 1.5 needs 900 x 300.
    EXPECT_EQ (size(), std::make_pair (900, 300));
}

TEST_F (SpectrumRendering, BackgroundIsARoundedPanelWithTransparentCorners)
{
    render();
    const auto& background = display.cachedBackground();

    // The corners must be transparent and the centre fully opaque.
    EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (background.getPixelAt (kWidth - 1, kHeight - 1).getAlpha(), 0);
    EXPECT_EQ (background.getPixelAt (kWidth / 2, kHeight / 2).getAlpha(), 255);
}

TEST_F (SpectrumRendering, CurveRisesWhereTheSpectrumIsLoud)
{
    // A loud peak around 1 kHz against silence: the curve's column is brighter than a quiet one.
    const int peakBin = juce::roundToInt (1000.0f * 1024.0f / 44100.0f);
    feedFrames (80, [peakBin] (int bin) { return std::abs (bin - peakBin) <= 2 ? 200.0f : 0.0f; });
    setParam (ParamIds::band1On, 0.0f);
    setParam (ParamIds::band2On, 0.0f);

    const auto image = render();
    const int peakX = juce::roundToInt (display.freqToX (1000.0f));
    const int quietX = juce::roundToInt (display.freqToX (8000.0f));
    // Both columns are sampled a third of the way down, where the peak's curve should pass and the
    // silent curve should not.
    const int y = kHeight / 3;

    EXPECT_GT (image.getPixelAt (peakX, y).getBrightness(), image.getPixelAt (quietX, y).getBrightness() + 0.1f);
}

TEST (SpectrumScaleLevels, NonFiniteMagnitudesGiveFiniteLevels)
{
    // An Inf or NaN burst in the input reaches the feed; the smoothed curve must recover afterwards.
    for (const float magnitude : { INFINITY, NAN, -1.0f, 0.0f })
        EXPECT_TRUE (std::isfinite (SpectrumScale::displayLevel (magnitude, 1024, 1000.0f))) << magnitude;
}
