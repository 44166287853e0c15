// SPDX-License-Identifier: GPL-3.0-or-later

#include "EditorFixture.h"

#include <cstring>

namespace
{
// Returns -1 when the property is absent, so a missing value is never mistaken for a stored 1.0.
double storedScale (NUVEL37AudioProcessor& p)
{
    return (double) p.apvts.state.getProperty ("uiScale", -1.0);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Different bounds mean different pictures. Otherwise each row's raw bytes, width times pixel
    // stride, are compared, so any padding past a row's last pixel is never read.
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

// Uses EditorFixture unchanged, only to name this group of tests.
class Scaling : public EditorFixture
{
};

TEST_F (Scaling, OpensAtTheStoredScaleClampedToItsRange)
{
    struct Case { const char* name; juce::var stored; int width, height; double storedAfter; };
    // The base size is 680 x 440, so 1.25 gives 850 x 550 and 1.5 gives 1020 x 660. 2.0 is clamped
    // to 1.5 and 0.5 to 1.0. Absent, non-numeric, NaN, infinite and overflowing values all open at
    // 1.0, and the scale actually used is written back.
    const Case cases[] = {
        { "1.25", 1.25, 850, 550, 1.25 },   { "1.5", 1.5, 1020, 660, 1.5 },    { "2.0", 2.0, 1020, 660, 1.5 },
        { "0.5", 0.5, 680, 440, 1.0 },      { "absent", juce::var(), 680, 440, 1.0 },
        { "not a number", "wide", 680, 440, 1.0 },  { "nan", "nan", 680, 440, 1.0 },
        { "infinite", "inf", 680, 440, 1.0 },       { "overlong exponent", "1e4294967297", 680, 440, 1.0 },
    };

    for (const auto& c : cases)
    {
        NUVEL37AudioProcessor p;
        // The absent case leaves the property unset rather than storing a void var.
        if (! c.stored.isVoid())
            p.apvts.state.setProperty ("uiScale", c.stored, nullptr);

        NUVEL37AudioProcessorEditor e (p);
        EXPECT_EQ (e.getWidth(), c.width) << c.name;
        EXPECT_EQ (e.getHeight(), c.height) << c.name;
        EXPECT_DOUBLE_EQ (storedScale (p), c.storedAfter) << c.name;
    }
}

TEST_F (Scaling, ResizesWithinLimitsAtAFixedAspectAndStoresEveryScale)
{
    openEditor();
    struct Case { juce::Rectangle<int> requested; int width, height; double stored; };
    // Oversized requests stop at 1020 x 660, and undersized ones grow to 680 x 440. The stored
    // scale follows the size the editor actually takes.
    const Case cases[] = {
        { { 0, 0, 1020, 660 }, 1020, 660, 1.5 },  { { 0, 0, 2000, 1400 }, 1020, 660, 1.5 },
        { { 0, 0, 850, 550 }, 850, 550, 1.25 },   { { 0, 0, 300, 200 }, 680, 440, 1.0 },
    };

    for (const auto& c : cases)
    {
        editor->setBoundsConstrained (c.requested);
        EXPECT_EQ (editor->getWidth(), c.width) << c.requested.toString();
        EXPECT_EQ (editor->getHeight(), c.height) << c.requested.toString();
        EXPECT_DOUBLE_EQ (storedScale (processor), c.stored) << c.requested.toString();
    }

    // Dragging the corner in from the right keeps the aspect ratio too.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The constrainer's ratio is the base size's 680 / 440, so any drag keeps that shape.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 680.0 / 440.0);
}

TEST_F (Scaling, ScalesTheWholeCanvasAsOnePicture)
{
    processor.apvts.state.setProperty ("uiScale", 1.5, nullptr);
    openEditor();

    // The canvas keeps its design size of 680 x 440; only its transform scales it.
    EXPECT_EQ (canvas().getBounds(), juce::Rectangle<int> (0, 0, 680, 440)) << "design units";
    EXPECT_EQ (canvas().getTransform(), juce::AffineTransform::scale (1.5f));
    EXPECT_FLOAT_EQ (contentAs<SpectrumDisplay> (display).renderScale, 1.5f);

    auto& knob = content (shiftKnob1);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (165, 297, 90, 112)) << "layout never changes";
    // A 1.5 scale maps the knob's (165, 297, 90, 112) to (247.5, 445.5, 135, 168) in editor
    // pixels.
    EXPECT_EQ (editor->getLocalArea (&knob, knob.getLocalBounds().toFloat()),
               juce::Rectangle<float> (247.5f, 445.5f, 135.0f, 168.0f));

    editor->setVisible (true); // hit tests only find showing components, as in a host window
    // (300, 500) lies inside the scaled knob area of x 247.5 to 382.5 and y 445.5 to 613.5.
    auto* hit = editor->getComponentAt (300, 500);
    EXPECT_TRUE (hit == &knob || knob.isParentOf (hit)) << "a click there reaches the knob";

    // Child 1 is expected to be the corner: unscaled, and flush with the editor's 1020 x 660
    // bottom-right.
    auto* corner = editor->getChildComponent (1);
    EXPECT_TRUE (corner->getTransform().isIdentity()) << "the corner is not scaled";
    EXPECT_EQ (corner->getBottom(), 660);
    EXPECT_EQ (corner->getRight(), 1020);
}

TEST_F (Scaling, ClicksPassThroughTheVeil)
{
    openEditor();
    setParam ("bypass", 1.0f);
    // The timer tick is run directly so the editor picks up the bypass and shows the veil.
    editor->timerCallback();
    ASSERT_TRUE (content (veil).isVisible());

    editor->setVisible (true);
    auto& knob = content (gainKnob);
    auto* hit = editor->getComponentAt (knob.getBounds().getCentre());
    EXPECT_TRUE (hit == &knob || knob.isParentOf (hit));
    // A point 4 pixels in from the bottom-right corner must hit the corner, not the veil.
    EXPECT_EQ (editor->getComponentAt (editor->getWidth() - 4, editor->getHeight() - 4), editor->getChildComponent (1))
        << "the corner stays above the veil";
}

TEST_F (Scaling, GrainIsCachedPerSizeAndRepeatsExactly)
{
    openEditor();
    EXPECT_FALSE (editor->grainTexture().isValid()) << "nothing before the first paint";

    render();
    const auto first = editor->grainTexture();
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 680, 440));
    render();
    // The same pixel data object means the cached texture was kept, not built again.
    EXPECT_EQ (editor->grainTexture().getPixelData(), first.getPixelData()) << "reused, not rebuilt";

    editor->setSize (850, 550);
    render();
    EXPECT_EQ (editor->grainTexture().getBounds(), juce::Rectangle<int> (0, 0, 850, 550));

    editor->setSize (680, 440);
    render();
    // Going back to 680 x 440 builds a new image, yet its bytes match the first, so the grain
    // depends only on the size.
    EXPECT_NE (editor->grainTexture().getPixelData(), first.getPixelData());
    EXPECT_TRUE (samePixels (editor->grainTexture(), first)) << "the same size gives the same grain";
}

TEST_F (Scaling, TheAnalysersDraftEndsWhenTheSizeRests)
{
    openEditor();
    auto& spectrum = contentAs<SpectrumDisplay> (display);
    render();

    spectrum.setDrafting (true); // as a drag of the corner leaves it
    editor->timerCallback();     // long after the last size: the drag has rested
    EXPECT_FALSE (spectrum.isDrafting());
}

TEST_F (Scaling, GrainIsFaintWhiteOrBlack)
{
    openEditor();
    render();
    const juce::Image::BitmapData pixels (editor->grainTexture(), juce::Image::BitmapData::readOnly);

    int light = 0, dark = 0, bad = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            const auto a = p->getAlpha();
            // Pixels are premultiplied, so a white pixel has red, green and blue equal to its
            // alpha.
            const bool white = p->getRed() == a && p->getGreen() == a && p->getBlue() == a; // premultiplied
            const bool black = p->getRed() == 0 && p->getGreen() == 0 && p->getBlue() == 0;
            light += white && a > 0 ? 1 : 0;
            dark += black && a > 0 ? 1 : 0;
            // A pixel is bad unless it is white with alpha at most 10 or black with alpha at most
            // 15. A fully transparent pixel is neither bad nor counted as light or dark.
            bad += (white && a <= 10) || (black && a <= 15) ? 0 : 1;
        }

    EXPECT_EQ (bad, 0);
    // Both light and dark pixels must each cover more than a third of the texture.
    EXPECT_GT (light, pixels.width * pixels.height / 3);
    EXPECT_GT (dark, pixels.width * pixels.height / 3);
}
