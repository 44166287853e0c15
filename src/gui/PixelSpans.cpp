/*
 * Blends premultiplied ARGB rows and reads per-row colours from a linear gradient. blendRow lays
 * each source pixel over its destination: SSE2 builds handle four pixels per step, and a scalar
 * loop finishes whatever is left. RowGradient repeats, in the same order, the steps that JUCE's
 * software renderer takes to prepare a linear gradient fill, and keeps the lookup table and the
 * iterator's numbers. colourAt then gives a row's colour without stepping through pixels.
 */
#include "gui/PixelSpans.h"


namespace PixelSpans
{
void blendRow (juce::PixelARGB* dest, const juce::PixelARGB* src, int count) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16 (0x100);

    // Four pixels per step; the remaining zero to three pixels, or every pixel without SSE2, go to
    // the scalar loop below.
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));

        // Transparent source pixels leave the destination as it is.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;

        // Unaligned loads and stores, so the rows need no 16-byte alignment.
        auto* p = reinterpret_cast<__m128i*> (dest + i);
        const __m128i d = _mm_loadu_si128 (p);

        const __m128i sLo = _mm_unpacklo_epi8 (s, zero);
        const __m128i sHi = _mm_unpackhi_epi8 (s, zero);

        // 0x100 minus each pixel's alpha, in all four of its channels.
        const int alphaIndex = juce::PixelARGB::indexA;
        __m128i aLo, aHi;
        // Each 64-bit half holds one pixel as four 16-bit words, so each half is shuffled on its
        // own to spread that pixel's alpha word across all four of its words.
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
        // dest * (256 - alpha) >> 8 plus the source. Example: destination 200 under alpha 0x80
        // gives 200 * 128 >> 8 = 100, plus the source channel. 255 * 256 still fits in 16 bits,
        // and packus saturates sums above 255.
        lo = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (lo, fLo), 8), sLo);
        hi = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (hi, fHi), 8), sHi);
        _mm_storeu_si128 (p, _mm_packus_epi16 (lo, hi));
    }
#endif

    // The scalar path also skips fully transparent source pixels.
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
    // The renderer moves by half a pixel before sampling; pure translations are folded into the
    // points, so the table and the iterator see an identity transform.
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
    // Only y counts, so there is one colour per row; the index is clamped to 0 ... numEntries.
    return lookupTable[juce::jlimit (0, numEntries, (y * scale - start) >> (int) Linear::numScaleBits)];
}

} // namespace PixelSpans
