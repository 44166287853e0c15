// SPDX-License-Identifier: GPL-3.0-or-later

// The analyser's own pixel code must give exactly the bytes that JUCE's software renderer gives.

#include "gui/raster/PixelSpans.h"

#include <gtest/gtest.h>

namespace
{
juce::PixelARGB randomPremultiplied (juce::Random& random)
{
    // Any 32-bit value as a colour, converted by getPixelARGB to a pixel premultiplied by its
    // alpha, the form both blenders expect.
    return juce::Colour (static_cast<juce::uint32> (random.nextInt())).getPixelARGB();
}

std::vector<juce::uint32> pixels (const juce::Image& image)
{
    std::vector<juce::uint32> result;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result.push_back (reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y))[x].getNativeARGB());
    return result;
}

juce::Image noise (int width, int height, int seed)
{
    // A software image, so BitmapData points straight at the memory the fillers write.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y))[x] = randomPremultiplied (random);
    return image;
}

juce::EdgeTable starTable (juce::Rectangle<int> area, const juce::AffineTransform& transform)
{
    juce::Path star;
    // A stroked star plus an ellipse in one path gives overlapping subpaths and antialiased edges
    // at many angles.
    star.addStar ({ 60.0f, 40.0f }, 7, 10.0f, 38.0f, 0.3f);
    juce::Path stroked;
    juce::PathStrokeType (3.0f).createStrokedPath (stroked, star);
    stroked.addEllipse (20.0f, 10.0f, 30.0f, 50.0f);
    return juce::EdgeTable (area, stroked, transform);
}
} // namespace

TEST (PixelSpans, BlendConstantMatchesPixelBlend)
{
    juce::Random random (5);

    for (int round = 0; round < 200; ++round)
    {
        // Blending stops after count pixels, from 1 to 37; all 37 are compared, so pixels past
        // count must stay as they were.
        std::vector<juce::PixelARGB> ours (37), theirs (37);
        for (size_t i = 0; i < ours.size(); ++i)
            ours[i] = theirs[i] = randomPremultiplied (random);

        const auto src = randomPremultiplied (random);
        const int count = random.nextInt (37) + 1;
        PixelSpans::blendConstant (ours.data(), count, src);
        for (int i = 0; i < count; ++i)
            theirs[(size_t) i].blend (src);

        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ (ours[i].getNativeARGB(), theirs[i].getNativeARGB()) << round << ", pixel " << i;
    }
}

TEST (PixelSpans, BlendRowMatchesPixelBlend)
{
    juce::Random random (9);

    for (int round = 0; round < 200; ++round)
    {
        std::vector<juce::PixelARGB> ours (41), theirs (41), src (41);
        for (size_t i = 0; i < ours.size(); ++i)
        {
            ours[i] = theirs[i] = randomPremultiplied (random);
            // About one source in four is fully transparent, so the zero-alpha case is met often.
            src[i] = random.nextInt (4) == 0 ? juce::PixelARGB (0, 0, 0, 0) : randomPremultiplied (random);
        }

        PixelSpans::blendRow (ours.data(), src.data(), (int) ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            theirs[i].blend (src[i]);

        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ (ours[i].getNativeARGB(), theirs[i].getNativeARGB()) << round << ", pixel " << i;
    }
}

TEST (PixelSpans, SolidFillerMatchesJuce)
{
    // Alphas vary from faint to opaque, so both partial and full coverage paths are exercised.
    for (const auto colour : { juce::Colour (0x2eb4c2da), juce::Colour (0xd4cdd8e8), juce::Colour (0xffff8844), juce::Colour (0x0a44ccff) })
    {
        const auto table = starTable ({ 0, 0, 130, 90 }, juce::AffineTransform::scale (1.3f).translated (0.5f, 0.25f));
        auto ours = noise (130, 90, 1);
        auto theirs = ours.createCopy();

        {
            const juce::Image::BitmapData data (ours, juce::Image::BitmapData::readWrite);
            const PixelSpans::Target target (data, {});
            PixelSpans::SolidFiller filler (target, colour.getPixelARGB());
            table.iterate (filler);
        }
        {
            const juce::Image::BitmapData data (theirs, juce::Image::BitmapData::readWrite);
            // The reference is JUCE's own solid-colour edge table filler, driven by the same table
            // over a copy of the same noise.
            juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false> filler (data, colour.getPixelARGB());
            table.iterate (filler);
        }

        EXPECT_EQ (pixels (ours), pixels (theirs)) << colour.toString();
    }
}

TEST (PixelSpans, GradientFillMatchesJuce)
{
    // The same fill drawn by juce::Graphics and by the analyser's filler over the same coverage.
    for (const auto& transform : { juce::AffineTransform(), juce::AffineTransform::translation (3.0f, 2.0f),
                                   juce::AffineTransform::scale (1.25f).translated (7.5f, 40.0f),
                                   juce::AffineTransform::scale (1.5f) })
    {
        // Runs from y 0 to 60 at x 0, so it is vertical; both ends share their colour channels and
        // differ only in alpha.
        const juce::ColourGradient gradient (juce::Colour (0x77a8b4cc), 0.0f, 0.0f, juce::Colour (0x05a8b4cc), 0.0f, 60.0f, false);
        juce::Path shape;
        shape.addEllipse (5.0f, 3.0f, 70.0f, 55.0f);

        auto theirs = noise (130, 130, 2);
        auto ours = theirs.createCopy();

        {
            juce::Graphics g (theirs);
            g.addTransform (transform);
            g.setGradientFill (gradient);
            g.fillPath (shape);
        }
        {
            // The coverage is built with the same transform that the Graphics context applies to
            // the path.
            const juce::EdgeTable table (ours.getBounds(), shape, transform);
            const juce::Image::BitmapData data (ours, juce::Image::BitmapData::readWrite);
            const PixelSpans::Target target (data, {});
            const PixelSpans::RowGradient rows (gradient, transform);
            // Every transform in the list only scales and moves, so the gradient must still be
            // vertical once transformed.
            ASSERT_TRUE (rows.isVertical());
            PixelSpans::GradientFiller filler (target, rows);
            table.iterate (filler);
        }

        // mat00 and mat02, the scale and x offset, name the failing transform.
        EXPECT_EQ (pixels (ours), pixels (theirs)) << transform.mat00 << " " << transform.mat02;
    }
}
