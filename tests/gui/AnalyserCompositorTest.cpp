// SPDX-License-Identifier: GPL-3.0-or-later

// The cached, exact painting of the analyser against the plain sequence drawn with juce::Graphics:
// the same pixels, within the two levels that blending cached layers may cost.

#include "gui/analyser/AnalyserCompositor.h"
#include "gui/theme/BandColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The display's unscaled size in component pixels; placeDisplay clips to it, blankFor sizes each
// image from it, and the pixel budgets below are taken from its area.
constexpr int kWidth = 668;
constexpr int kHeight = 251;

// largest is the greatest single-channel difference found, in 0 ... 255 levels; beyondTwo counts
// the pixels whose difference exceeds two levels.
struct Comparison
{
    int largest = 0, beyondTwo = 0;
};

// The default rectangle covers any image, so only a's bounds limit the loop; b is read at a's
// coordinates, so b has to be at least as large, which holds here because both images come from
// blankFor with the same Case.
Comparison compare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> within = { 0, 0, 1 << 16, 1 << 16 })
{
    Comparison c;
    const auto area = within.getIntersection (a.getBounds());
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pa = da.getPixelColour (x, y).getPixelARGB();
            const auto pb = db.getPixelColour (x, y).getPixelARGB();
            // A pixel's difference is its worst channel: one off by 1 in red and 3 in alpha counts
            // as 3, and so also adds one to beyondTwo.
            const int d = std::max ({ std::abs (pa.getAlpha() - pb.getAlpha()), std::abs (pa.getRed() - pb.getRed()),
                                      std::abs (pa.getGreen() - pb.getGreen()), std::abs (pa.getBlue() - pb.getBlue()) });
            c.largest = std::max (c.largest, d);
            c.beyondTwo += d > 2 ? 1 : 0;
        }
    return c;
}

/** A busy spectrum: harmonics over a jagged floor, as levels per bin. */
std::vector<float> busyLevels (int seed)
{
    // The scene keeps only levels.data(), so this vector has to outlive every scene made from it.
    std::vector<float> levels (1025);
    juce::Random random (seed);
    for (size_t bin = 0; bin < levels.size(); ++bin)
        levels[bin] = -60.0f + 30.0f * std::exp (-(float) bin / 300.0f) + 12.0f * random.nextFloat()
                    + (bin % 7 == 0 ? 10.0f : 0.0f);
    return levels;
}

// One painting setup: where and how large the display lies (scale, dx, dy), the FFT size, each
// band's shift, switch, solo and level, the glow phase, and whether a backdrop is painted first.
struct Case
{
    const char* name;
    float scale, dx, dy;
    int fftSize;
    float shift1, shift2;
    bool on1, on2, solo1, solo2;
    float glowPhase, level1, level2;
    bool backdrop;
};

AnalyserScene makeScene (const Case& c, const std::vector<float>& levels)
{
    AnalyserScene scene;
    scene.width = kWidth;
    scene.height = kHeight;
    scene.fftSize = c.fftSize;
    scene.sampleRate = 48000.0f;
    scene.glowPhase = c.glowPhase;
    scene.levels = levels.data();
    // Both bands keep the same edges, 300 ... 1500 Hz and 3000 ... 6000 Hz, in every case; only
    // their flags, shifts and levels vary.
    scene.bands[0] = { 300.0f, 1500.0f, c.on1, c.shift1, c.level1, c.solo1, kBand1Colour };
    scene.bands[1] = { 3000.0f, 6000.0f, c.on2, c.shift2, c.level2, c.solo2, kBand2Colour };
    return scene;
}

void paintBackdrop (juce::Graphics& g)
{
    // An opaque fill and then a translucent radial gradient, so the layers are blended over a
    // backdrop that varies from pixel to pixel.
    g.fillAll (juce::Colour (0xff0a0e24));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x30e0883b), 300.0f, -50.0f, juce::Colours::transparentBlack, 300.0f, 300.0f, true));
    g.fillAll();
}

juce::Image blankFor (const Case& c)
{
    // The display after scaling and moving, plus two pixels: for "odd", 3.3 + 668 × 1.37 = 918.46
    // gives 918 + 2 = 920 wide, and 1.7 + 251 × 1.37 = 345.57 gives 346 + 2 = 348 high.
    const int w = juce::roundToInt (c.dx + kWidth * c.scale) + 2;
    const int h = juce::roundToInt (c.dy + kHeight * c.scale) + 2;
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff203040));
    return image;
}

/** Sets g up as a window would for the display: clipped, scaled and moved to where it lies. */
void placeDisplay (juce::Graphics& g, const Case& c, const juce::RectangleList<int>& clip)
{
    // An empty list adds no clipping; the clip is in image pixels because it is applied before the
    // transform.
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    // Scaling first and then translating puts display point (x, y) at (x × scale + dx, y × scale +
    // dy) in the image.
    g.addTransform (juce::AffineTransform::scale (c.scale).translated (c.dx, c.dy));
    g.reduceClipRegion (0, 0, kWidth, kHeight); // as juce::Component clips a child to its bounds
}

AnalyserCompositor::Backdrop backdropOf (const Case& c)
{
    // Without a backdrop, the display's layers blend straight over blankFor's fill.
    return c.backdrop ? AnalyserCompositor::Backdrop (paintBackdrop) : nullptr;
}

/** The compositor's picture, painted with the given caches, as a display keeps them between frames. */
juce::Image composite (const Case& c, const AnalyserScene& scene, AnalyserCompositor& compositor, PanelBackground& background)
{
    // Unlike render, the caller's compositor and background persist across calls, so each call can
    // reuse what the last one cached.
    auto image = blankFor (c);
    juce::Graphics g (image);
    placeDisplay (g, c, {});
    EXPECT_TRUE (compositor.paint (g, scene, background, c.scale, backdropOf (c), 0));
    return image;
}

// fast paints with a new compositor and empty caches; otherwise the backdrop and then
// AnalyserPainting::paintAll give the reference picture.
juce::Image render (const Case& c, const AnalyserScene& scene, bool fast, const juce::RectangleList<int>& clip = {})
{
    auto image = blankFor (c);
    juce::Graphics g (image);
    placeDisplay (g, c, clip);

    PanelBackground background;
    const auto backdrop = backdropOf (c);

    if (fast)
    {
        AnalyserCompositor compositor;
        EXPECT_TRUE (compositor.paint (g, scene, background, c.scale, backdrop, 0));
    }
    else
    {
        if (backdrop != nullptr)
        {
            // The backdrop leaves a gradient fill set on g; restoring the state makes paintAll
            // start from the same state the compositor gets.
            juce::Graphics::ScopedSaveState saved (g);
            backdrop (g);
        }
        AnalyserPainting::paintAll (g, scene, background, c.scale);
    }
    return image;
}

// Scales from 1.0 to 1.5 with fractional offsets move layer edges off whole pixels; "transparent"
// is "plain" at scale 1.5 without a backdrop.
const Case kCases[] {
    { "plain", 1.0f, 0.0f, 0.0f, 1024, 1.5f, -1.0f, true, true, false, false, 1.1f, 0.12f, 0.05f, true },
    { "offset", 1.0f, 6.0f, 32.0f, 1024, -2.0f, 2.0f, true, true, false, false, 4.0f, 0.3f, 0.2f, true },
    { "quarter", 1.25f, 7.5f, 40.0f, 1024, 0.7f, 2.0f, true, true, false, true, 2.5f, 0.05f, 0.4f, true },
    { "half", 1.5f, 9.0f, 48.0f, 2048, 1.5f, -1.0f, true, false, true, false, 5.5f, 0.0f, 0.0f, true },
    { "odd", 1.37f, 3.3f, 1.7f, 1024, -0.5f, 0.3f, false, true, true, true, 0.3f, 0.9f, 0.6f, true },
    { "transparent", 1.5f, 0.0f, 0.0f, 1024, 1.5f, -1.0f, true, true, false, false, 1.1f, 0.12f, 0.05f, false },
};
} // namespace

TEST (AnalyserCompositor, PaintsThePlainSequencesPicture)
{
    const auto levels = busyLevels (17);

    for (const auto& c : kCases)
    {
        const auto scene = makeScene (c, levels);
        const auto result = compare (render (c, scene, true), render (c, scene, false));
        // The budget uses the unscaled area at every scale: 668 × 251 = 167668, so at most 167
        // pixels may differ by more than two levels.
        const int area = kWidth * kHeight;

        EXPECT_LE (result.largest, 3) << c.name;
        ::testing::Test::RecordProperty (std::string (c.name) + "Largest", result.largest);
        ::testing::Test::RecordProperty (std::string (c.name) + "BeyondTwo", result.beyondTwo);
        EXPECT_LE (result.beyondTwo, area / 1000) << c.name;
    }
}

TEST (AnalyserCompositor, PaintsEachRectangleOfTheClipAsTheWholeAndNothingElse)
{
    // A window repaints what changed as separate rectangles: strips of different heights, one
    // straddling a band's edge and one a glow, as the analyser asks for them.
    const auto levels = busyLevels (3);
    // "quarter": scale 1.25, offset 7.5, 40, with band 2 soloed.
    const auto& c = kCases[2];
    const auto scene = makeScene (c, levels);
    juce::RectangleList<int> clip;
    // These rectangles are in image pixels, since placeDisplay applies the clip before the scale.
    clip.add ({ 200, 60, 37, 120 });
    clip.add ({ 300, 20, 16, 240 });
    clip.add ({ 316, 150, 20, 30 });
    clip.add ({ 610, 0, 45, 330 });

    const auto clipped = render (c, scene, true, clip);
    const auto whole = render (c, scene, true);
    // The reference painter clipped to pixel (0, 0), which lies outside this display at 7.5, 40,
    // so this image holds only the blank fill.
    const auto untouched = render (c, scene, false, juce::Rectangle<int> (0, 0, 1, 1));

    const juce::Image::BitmapData a (clipped, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (whole, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData u (untouched, juce::Image::BitmapData::readOnly);
    int wrong = 0;
    for (int y = 0; y < clipped.getHeight(); ++y)
        for (int x = 0; x < clipped.getWidth(); ++x)
        {
            // Inside the clip each pixel must equal the unclipped painting exactly, and outside it
            // the blank fill must stay untouched.
            const auto expected = clip.containsPoint ({ x, y }) ? b.getPixelColour (x, y) : u.getPixelColour (x, y);
            wrong += expected != a.getPixelColour (x, y) ? 1 : 0;
        }

    EXPECT_EQ (wrong, 0);
}

TEST (AnalyserCompositor, DraftsThePanelDuringADragAndPaintsItExactlyOnceTheSizeRests)
{
    // A drag of the window's corner passes through sizes one after another; the panel is drafted
    // at each. When the drag ends, the same caches must give the exact picture again.
    const auto levels = busyLevels (5);
    AnalyserCompositor compositor;
    PanelBackground background;

    const auto& start = kCases[0];
    // A first frame at scale 1.0 fills the caches that the later frames reuse.
    composite (start, makeScene (start, levels), compositor, background);

    const auto& end = kCases[4]; // scale 1.37: the cached panel is resampled, the draft is not
    const auto scene = makeScene (end, levels);
    const auto exact = render (end, scene, true);

    background.setDrafting (true);
    const auto drafted = composite (end, scene, compositor, background);
    EXPECT_GT (compare (drafted, exact).largest, 0) << "the draft does not render the panel's image";
    // Trimming 16 pixels keeps the comparison away from the panel's rounded outline, where the
    // draft may differ by more.
    const auto insideOutline = juce::Rectangle<float> (end.dx, end.dy, kWidth * end.scale, kHeight * end.scale)
                                   .reduced (16.0f).getSmallestIntegerContainer(); // clear of the rounded outline
    EXPECT_LE (compare (drafted, exact, insideOutline).largest, 2) << "but looks the same within";

    background.setDrafting (false);
    // The same compositor and background that drafted must now give exactly the picture of a fresh
    // compositor.
    const auto rested = compare (composite (end, scene, compositor, background), exact);
    EXPECT_EQ (rested.largest, 0);
}

TEST (AnalyserCompositor, DeclinesRotatedContexts)
{
    const auto levels = busyLevels (1);
    const auto scene = makeScene (kCases[0], levels);
    juce::Image image (juce::Image::ARGB, 300, 300, true);
    juce::Graphics g (image);
    // A rotation of 0.3 radians, so the context can no longer be described by a scale and an
    // offset.
    g.addTransform (juce::AffineTransform::rotation (0.3f));

    PanelBackground background;
    AnalyserCompositor compositor;
    // Only the refusal is checked; nothing is said about the image's pixels.
    EXPECT_FALSE (compositor.paint (g, scene, background, 1.0f, nullptr, 0));
}
