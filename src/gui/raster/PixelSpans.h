// SPDX-License-Identifier: GPL-3.0-only
//
// Derived from JUCE 7.0.5, juce_graphics/native/juce_RenderingHelpers.h (EdgeTableFillers::
// SolidColour and Gradient, GradientPixelIterators::Linear, SoftwareRendererSavedState's gradient
// set-up) and juce_graphics/colour/juce_PixelFormats.h (PixelARGB::blend): the same arithmetic,
// done on whole rows and several pixels at a time.
// JUCE is Copyright (c) 2022 Raw Material Software Limited; this file uses it under the GPL v3
// option of JUCE's licence (https://www.gnu.org/licenses/gpl-3.0.html).
// kestrova's changes are GPL-3.0-or-later; the file as a whole is GPL-3.0 only.

#pragma once

#include "gui/raster/JuceVersionCheck.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

/**
    Pixel arithmetic of JUCE 7.0.5's software renderer (premultiplied ARGB), done on whole rows.
    Every function gives exactly the bytes that the renderer's own per-pixel code gives; the rows
    are only processed several pixels at a time.
*/
namespace PixelSpans
{
/** blendConstant for spans of any length, four pixels at a time where SSE2 is there. */
inline void blendConstantShort (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    if (count >= 8)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i factor = _mm_set1_epi16 (static_cast<short> (0x100 - src.getAlpha()));
        const __m128i source = _mm_unpacklo_epi8 (_mm_set1_epi32 (static_cast<int> (src.getNativeARGB())), zero);

        for (; i + 4 <= count; i += 4)
        {
            auto* p = reinterpret_cast<__m128i*> (dest + i);
            const __m128i d = _mm_loadu_si128 (p);
            __m128i lo = _mm_unpacklo_epi8 (d, zero);
            __m128i hi = _mm_unpackhi_epi8 (d, zero);
            lo = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (lo, factor), 8), source);
            hi = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (hi, factor), 8), source);
            _mm_storeu_si128 (p, _mm_packus_epi16 (lo, hi));
        }
    }
#endif

    for (; i < count; ++i)
        dest[i].blend (src);
}

/** blendConstant for long spans: eight pixels at a time where the processor has AVX2. */
void blendConstantLong (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept;

/** dest[i].blend (src) for count pixels: src over each. */
inline void blendConstant (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept
{
    if (count >= 32)
        blendConstantLong (dest, count, src);
    else
        blendConstantShort (dest, count, src);
}

/** dest[i].set (src) for count pixels. */
inline void fillConstant (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept
{
    for (int i = 0; i < count; ++i)
        dest[i] = src;
}

/** dest[i].blend (src[i]) for count pixels: a layer over a row. */
void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int count) noexcept;

/** The source that PixelARGB::blend (src, extraAlpha) puts over the destination: the source's
    channels scaled by extraAlpha / 256, rounded down; laid over nothing, that is the result. */
inline juce::PixelARGB scaledBy (juce::PixelARGB src, juce::uint32 extraAlpha) noexcept
{
    juce::PixelARGB scaled (0, 0, 0, 0);
    scaled.blend (src, extraAlpha);
    return scaled;
}

/** PixelARGB::multiplyAlpha (level), which the solid-colour filler applies to runs. */
inline juce::PixelARGB withLevel (juce::PixelARGB src, int level) noexcept
{
    src.multiplyAlpha (level);
    return src;
}

/** The pixels being painted: an image's rows, addressed from a pixel of the image taken as the
    origin, so that coordinates are those of the layers and coverage tables. */
class Target
{
public:
    Target (const juce::Image::BitmapData& data, juce::Point<int> originInImage) noexcept
        : bitmap (data), origin (originInImage)
    {
    }

    juce::PixelARGB* row (int y) const noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y + origin.y)) + origin.x;
    }

private:
    const juce::Image::BitmapData& bitmap;
    juce::Point<int> origin;
};

/** Fills coverage with one colour: EdgeTableFillers::SolidColour<PixelARGB, false>. */
class SolidFiller
{
public:
    SolidFiller (const Target& t, juce::PixelARGB c) noexcept : target (t), colour (c) {}

    void setEdgeTableYPos (int y) noexcept { line = target.row (y); }
    void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (colour, (juce::uint32) level); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (colour); }
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        const auto p = withLevel (colour, level);

        if (p.getAlpha() >= 0xff)
            fillConstant (line + x, width, p);
        else
            blendConstant (line + x, width, p);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
    {
        if (colour.getAlpha() >= 0xff)
            fillConstant (line + x, width, colour);
        else
            blendConstant (line + x, width, colour);
    }

private:
    const Target& target;
    juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;
};

/** A linear gradient that only changes from row to row, as a vertical ColourGradient gives:
    the colour that GradientPixelIterators::Linear finds for each row of the renderer. */
class RowGradient
{
public:
    /** The gradient as juce::Graphics sets it up for a fill under the given transform (user units
        to device pixels). */
    RowGradient (const juce::ColourGradient& gradient, const juce::AffineTransform& transform);

    /** False for gradients that change along a row; they are not supported. */
    bool isVertical() const noexcept { return vertical; }

    juce::PixelARGB colourAt (int y) const noexcept;

private:
    juce::HeapBlock<juce::PixelARGB> lookupTable;
    int numEntries = 0;
    int start = 0, scale = 0;
    bool vertical = false;
};

/** Fills coverage with a RowGradient: EdgeTableFillers::Gradient<PixelARGB, Linear>. */
class GradientFiller
{
public:
    GradientFiller (const Target& t, const RowGradient& g) noexcept : target (t), gradient (g) {}

    void setEdgeTableYPos (int y) noexcept
    {
        line = target.row (y);
        colour = gradient.colourAt (y);
    }

    void handleEdgeTablePixel (int x, int level) const noexcept { line[x].blend (colour, (juce::uint32) level); }
    void handleEdgeTablePixelFull (int x) const noexcept { line[x].blend (colour); }
    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        blendConstant (line + x, width, level < 0xff ? scaledBy (colour, (juce::uint32) level) : colour);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept { blendConstant (line + x, width, colour); }

private:
    const Target& target;
    const RowGradient& gradient;
    juce::PixelARGB* line = nullptr;
    juce::PixelARGB colour;
};
} // namespace PixelSpans
