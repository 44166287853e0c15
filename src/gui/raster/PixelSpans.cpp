// SPDX-License-Identifier: GPL-3.0-only
//
// Derived from JUCE 7.0.5, juce_graphics/native/juce_RenderingHelpers.h (EdgeTableFillers::
// SolidColour and Gradient, GradientPixelIterators::Linear, SoftwareRendererSavedState's gradient
// set-up) and juce_graphics/colour/juce_PixelFormats.h (PixelARGB::blend): the same arithmetic,
// done on whole rows and several pixels at a time.
// JUCE is Copyright (c) 2022 Raw Material Software Limited; this file uses it under the GPL v3
// option of JUCE's licence (https://www.gnu.org/licenses/gpl-3.0.html).
// kestrova's changes are GPL-3.0-or-later; the file as a whole is GPL-3.0 only.

#include "gui/raster/PixelSpans.h"

#include "engine/CpuFeatures.h"

#if NUVEL37_AVX2_CODE
 #include <immintrin.h>
#endif

namespace PixelSpans
{
namespace
{
#if NUVEL37_AVX2_CODE
// Eight pixels at a time where the processor has AVX2: the same arithmetic in lanes twice as wide.
__attribute__ ((target ("avx2"))) int blendRowAvx2 (juce::PixelARGB* dest, const juce::PixelARGB* src, int count) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3, "alpha is the top byte of each pixel");

    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16 (0x100);
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        const __m256i s = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (src + i));

        if (_mm256_testz_si256 (s, s))
            continue;

        auto* p = reinterpret_cast<__m256i*> (dest + i);
        const __m256i d = _mm256_loadu_si256 (p);

        const __m256i sLo = _mm256_unpacklo_epi8 (s, zero);
        const __m256i sHi = _mm256_unpackhi_epi8 (s, zero);
        const __m256i aLo = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sLo, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        const __m256i aHi = _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sHi, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));

        __m256i lo = _mm256_unpacklo_epi8 (d, zero);
        __m256i hi = _mm256_unpackhi_epi8 (d, zero);
        lo = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (lo, _mm256_sub_epi16 (full, aLo)), 8), sLo);
        hi = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (hi, _mm256_sub_epi16 (full, aHi)), 8), sHi);
        _mm256_storeu_si256 (p, _mm256_packus_epi16 (lo, hi));
    }

    return i;
}

__attribute__ ((target ("avx2"))) int blendConstantAvx2 (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i factor = _mm256_set1_epi16 (static_cast<short> (0x100 - src.getAlpha()));
    const __m256i source = _mm256_unpacklo_epi8 (_mm256_set1_epi32 (static_cast<int> (src.getNativeARGB())), zero);
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        auto* p = reinterpret_cast<__m256i*> (dest + i);
        const __m256i d = _mm256_loadu_si256 (p);
        __m256i lo = _mm256_unpacklo_epi8 (d, zero);
        __m256i hi = _mm256_unpackhi_epi8 (d, zero);
        lo = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (lo, factor), 8), source);
        hi = _mm256_add_epi16 (_mm256_srli_epi16 (_mm256_mullo_epi16 (hi, factor), 8), source);
        _mm256_storeu_si256 (p, _mm256_packus_epi16 (lo, hi));
    }

    return i;
}
#endif
} // namespace

void blendConstantLong (juce::PixelARGB* dest, int count, juce::PixelARGB src) noexcept
{
    int i = 0;

#if NUVEL37_AVX2_CODE
    if (cpuHasAvx2())
        i = blendConstantAvx2 (dest, count, src);
#endif

    blendConstantShort (dest + i, count - i, src);
}

void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int count) noexcept
{
    int i = 0;

#if NUVEL37_AVX2_CODE
    if (cpuHasAvx2())
        i = blendRowAvx2 (dest, src, count);
#endif

#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16 (0x100);

    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));

        // Transparent source pixels leave the destination as it is.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;

        auto* p = reinterpret_cast<__m128i*> (dest + i);
        const __m128i d = _mm_loadu_si128 (p);

        const __m128i sLo = _mm_unpacklo_epi8 (s, zero);
        const __m128i sHi = _mm_unpackhi_epi8 (s, zero);

        // 0x100 minus each pixel's alpha, in all four of its channels.
        const int alphaIndex = juce::PixelARGB::indexA;
        __m128i aLo, aHi;
        if (alphaIndex == 3)
        {
            aLo = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sLo, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
            aHi = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sHi, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
        }
        else
        {
            aLo = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sLo, _MM_SHUFFLE (0, 0, 0, 0)), _MM_SHUFFLE (0, 0, 0, 0));
            aHi = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sHi, _MM_SHUFFLE (0, 0, 0, 0)), _MM_SHUFFLE (0, 0, 0, 0));
        }

        const __m128i fLo = _mm_sub_epi16 (full, aLo);
        const __m128i fHi = _mm_sub_epi16 (full, aHi);

        __m128i lo = _mm_unpacklo_epi8 (d, zero);
        __m128i hi = _mm_unpackhi_epi8 (d, zero);
        lo = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (lo, fLo), 8), sLo);
        hi = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (hi, fHi), 8), sHi);
        _mm_storeu_si128 (p, _mm_packus_epi16 (lo, hi));
    }
#endif

    for (; i < count; ++i)
        if (src[i].getNativeARGB() != 0)
            dest[i].blend (src[i]);
}

//==============================================================================
RowGradient::RowGradient (const juce::ColourGradient& source, const juce::AffineTransform& deviceTransform)
{
    // As SoftwareRendererSavedState::fillShape prepares a gradient fill, then fillWithGradient and
    // the Linear iterator: the same steps in the same order, so the same numbers.
    auto g2 = source;
    g2.multiplyOpacity (1.0f);
    auto t = deviceTransform.translated (-0.5f, -0.5f);

    if (t.isOnlyTranslation())
    {
        g2.point1.applyTransform (t);
        g2.point2.applyTransform (t);
        t = {};
    }

    const auto entries = g2.createLookupTable (t, lookupTable);
    const juce::RenderingHelpers::GradientPixelIterators::Linear iterator (g2, t, lookupTable, entries - 1);

    numEntries = iterator.numEntries;
    start = iterator.start;
    scale = iterator.scale;
    vertical = iterator.vertical;
}

juce::PixelARGB RowGradient::colourAt (int y) const noexcept
{
    using Linear = juce::RenderingHelpers::GradientPixelIterators::Linear;
    return lookupTable[juce::jlimit (0, numEntries, (y * scale - start) >> (int) Linear::numScaleBits)];
}

} // namespace PixelSpans
