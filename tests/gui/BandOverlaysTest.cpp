// SPDX-License-Identifier: GPL-3.0-or-later

#include "SpectrumDisplayFixture.h"

#include <cmath>
#include <limits>

namespace
{
int warmth (juce::Colour c) { return static_cast<int> (c.getRed()) - static_cast<int> (c.getBlue()); }

int luminanceSum (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

/** Whether any pixel of the area differs between two pictures of the same size. */
bool anyDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;

    return false;
}

bool identical (const juce::Image& a, const juce::Image& b)
{
    return ! anyDifference (a, b, a.getBounds());
}
} // namespace

/** Over a steady spectrum, so that every column has a curve and a fill beneath it. Band 1 spans
    x 180 ... 346, band 2 x 426 ... 511. */
class BandOverlays : public SpectrumDisplayFixture
{
protected:
    BandOverlays() { feedSteadySpectrum(); }

    int x (float hz) const { return static_cast<int> (display.freqToX (hz)); }

    // Rows clear of the captions, the frequency labels and the "SOLO" caption.
    static constexpr int kFillRow = kHeight * 7 / 10;
    static constexpr int kUpperRow = kHeight * 3 / 10;
    static constexpr int kMarkerRow = kHeight / 2 - 20;
};

TEST_F (BandOverlays, SwitchedOffBandsShowOnlyFaintStripsAndMarkers)
{
    const auto on = render();

    setParam (ParamIds::band1On, 0.0f);
    setParam (ParamIds::band2On, 0.0f);
    const auto off = render();

    // Off bands neither tint the spectrum inside them nor echo it, whatever their shift.
    EXPECT_GT (warmth (on.getPixelAt (260, kFillRow)), warmth (off.getPixelAt (260, kFillRow)) + 20);
    setParam (ParamIds::shiftSemitones, -2.0f);
    setParam (ParamIds::shiftSemitones2, 2.0f);
    EXPECT_TRUE (identical (render(), off));

    // Edge markers in the band colour when on, in the faint bluish grey when off.
    for (float hz : { 300.0f, 1500.0f })
    {
        EXPECT_GT (warmth (on.getPixelAt (x (hz), kMarkerRow)), 100) << hz;
        EXPECT_LT (warmth (off.getPixelAt (x (hz), kMarkerRow)), 0) << hz;
    }
    for (float hz : { 3000.0f, 6000.0f })
    {
        EXPECT_LT (on.getPixelAt (x (hz), kMarkerRow).getRed(), on.getPixelAt (x (hz), kMarkerRow).getBlue() - 100) << hz;
        EXPECT_LT (warmth (off.getPixelAt (x (hz), kMarkerRow)), 0) << hz;
        EXPECT_LT (off.getPixelAt (x (hz), kMarkerRow).getBlue(), on.getPixelAt (x (hz), kMarkerRow).getBlue()) << hz;
    }

    // The faint strip still marks an off band's area: moving the band away darkens its old place.
    setParam (ParamIds::lowFreq, 20.0f);
    setParam (ParamIds::highFreq, 21.0f);
    EXPECT_GT (luminanceSum (off.getPixelAt (260, kUpperRow)), luminanceSum (render().getPixelAt (260, kUpperRow)));
}

TEST_F (BandOverlays, EchoesMoveSixtyPixelsPerSemitone)
{
    // Band 1 far to the left, so that only band 2 echoes across the probed columns.
    setParam (ParamIds::lowFreq, 40.0f);
    setParam (ParamIds::highFreq, 60.0f);
    const auto plain = render();

    const float xLo = display.freqToX (3000.0f);
    const float xHi = display.freqToX (6000.0f);

    const struct
    {
        float shift;
        int insideOutermost, beyondOutermost;
    } cases[] = {
        // The outermost copy spans [xLo - 120, xHi - 120); the next one starts at xLo - 84.
        { -2.0f, static_cast<int> (xLo) - 115, static_cast<int> (xLo) - 125 },
        // Mirrored: the outermost copy ends at xHi + 120; the next one ends at xHi + 84.
        { 2.0f, static_cast<int> (xHi) + 115, static_cast<int> (xHi) + 126 },
    };

    for (const auto& c : cases)
    {
        setParam (ParamIds::shiftSemitones2, c.shift);
        const auto shifted = render();

        EXPECT_NE (shifted.getPixelAt (c.insideOutermost, kFillRow), plain.getPixelAt (c.insideOutermost, kFillRow))
            << "shift " << c.shift;
        EXPECT_EQ (shifted.getPixelAt (c.beyondOutermost, kFillRow), plain.getPixelAt (c.beyondOutermost, kFillRow))
            << "shift " << c.shift;
    }

    setParam (ParamIds::shiftSemitones2, 0.01f);
    EXPECT_TRUE (identical (render(), plain)) << "a shift below 0.02 draws no echoes";
}

TEST_F (BandOverlays, SoloDarkensAllButTheSoloedBand)
{
    const auto plain = render();
    const juce::Rectangle<int> band2Column (x (3000.0f) + 1, 0, x (6000.0f) - x (3000.0f) - 1, kHeight);
    const juce::Rectangle<int> labelRows (band2Column.getX(), (kHeight - 15) / 2, band2Column.getWidth(), 15);

    processor.soloBand2 = true;
    const auto soloed = render();

    EXPECT_LT (luminanceSum (soloed.getPixelAt (260, kUpperRow)), luminanceSum (plain.getPixelAt (260, kUpperRow)) - 10);
    EXPECT_LT (luminanceSum (soloed.getPixelAt (600, kUpperRow)), luminanceSum (plain.getPixelAt (600, kUpperRow)) - 10);
    EXPECT_FALSE (anyDifference (soloed, plain, band2Column.withTrimmedTop (kUpperRow).withHeight (10)));
    EXPECT_TRUE (anyDifference (soloed, plain, labelRows)) << "SOLO drawn inside the band";

    processor.soloBand1 = true;
    const auto both = render();
    EXPECT_EQ (both.getPixelAt (260, kUpperRow), plain.getPixelAt (260, kUpperRow));
    EXPECT_LT (luminanceSum (both.getPixelAt (600, kUpperRow)), luminanceSum (plain.getPixelAt (600, kUpperRow)) - 10);
}

TEST_F (BandOverlays, SoloCaptionNeedsRoomButNotASwitchedOnBand)
{
    const struct
    {
        float lo, hi;
        bool on, labelled;
    } cases[] = { { 3000.0f, 6000.0f, false, true }, { 3000.0f, 3300.0f, true, false } };

    for (const auto& c : cases)
    {
        setParam (ParamIds::lowFreq2, c.lo);
        setParam (ParamIds::highFreq2, c.hi);
        setParam (ParamIds::band2On, c.on ? 1.0f : 0.0f);
        processor.soloBand2 = false;
        const auto plain = render();

        processor.soloBand2 = true;
        const auto soloed = render();

        const juce::Rectangle<int> column (x (c.lo) + 1, 0, x (c.hi) - x (c.lo) - 1, kHeight);
        EXPECT_EQ (soloed.getPixelAt (column.getCentreX(), kUpperRow), plain.getPixelAt (column.getCentreX(), kUpperRow))
            << "soloed band stays undimmed";
        EXPECT_EQ (anyDifference (soloed, plain, column.withY ((kHeight - 15) / 2).withHeight (15)), c.labelled)
            << c.lo << " ... " << c.hi;
    }
}

TEST_F (BandOverlays, CrossedEdgesDrawTheSameBand)
{
    const auto normal = render();

    setParam (ParamIds::lowFreq, 1500.0f);
    setParam (ParamIds::highFreq, 300.0f);
    setParam (ParamIds::lowFreq2, 6000.0f);
    setParam (ParamIds::highFreq2, 3000.0f);

    EXPECT_TRUE (identical (render(), normal));
}

TEST_F (BandOverlays, EdgeCaptionText)
{
    const struct
    {
        const char* caption;
        float hz;
        const char* text;
    } cases[] = { { "L1", 300.0f, "L1 300 Hz" },    { "H2", 6000.0f, "H2 6.0 kHz" }, { "H1", 999.9f, "H1 999 Hz" },
                  { "L2", 1000.0f, "L2 1.0 kHz" }, { "H2", 15000.0f, "H2 15.0 kHz" }, { "L1", 20.7f, "L1 20 Hz" } };

    for (const auto& c : cases)
        EXPECT_EQ (SpectrumScale::edgeCaptionText (c.caption, c.hz), c.text);
}

TEST_F (BandOverlays, EdgeCaptionMovesLeftNearTheRightBorder)
{
    const struct
    {
        float edgeX, left;
    } cases[] = { { 300.0f, 306.0f }, { 589.0f, 595.0f }, { 590.0f, 506.0f }, { 629.4f, 545.4f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SpectrumScale::edgeCaptionLeft (c.edgeX, static_cast<float> (kWidth)), c.left) << c.edgeX;
}

TEST_F (BandOverlays, NonFiniteParametersReadAsTheirDefaults)
{
    // Host automation can send NaN, which the parameters' ranges let through. The display reads
    // such a value as the parameter's default: nothing is computed from it, nothing undefined
    // happens (the sanitizer runs check that), and the picture is the default one.
    const auto defaults = render();

    for (const char* id : { ParamIds::shiftSemitones, ParamIds::shiftSemitones2, ParamIds::lowFreq, ParamIds::highFreq2,
                            ParamIds::band2On })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    }
    processor.apvts.getRawParameterValue (ParamIds::lowFreq2)->store (std::numeric_limits<float>::infinity());
    ASSERT_TRUE (std::isnan (param (ParamIds::shiftSemitones))) << "the parameter itself holds NaN";

    EXPECT_TRUE (identical (render(), defaults));

    // The edges stay where their defaults put them, for the mouse too.
    display.mouseMove (mouseAt (x (300.0f)));
    EXPECT_STREQ (display.activeParamId, ParamIds::lowFreq);
    display.mouseMove (mouseAt (x (3000.0f)));
    EXPECT_STREQ (display.activeParamId, ParamIds::lowFreq2);

    // And a band's activity that is not a number shows as none.
    processor.bandLevel1 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (identical (render(), defaults));
}
