// SPDX-License-Identifier: GPL-3.0-or-later

// The transform's AVX2 kernels. No FMA anywhere: every product and every sum is rounded on its
// own, as in the scalar reference in RadixTwoFft.cpp, so both give the same bits.

#include "engine/RadixTwoFftKernels.h"

#if NUVEL37_AVX2_CODE

#include <immintrin.h>

namespace fft_detail
{
namespace
{
// Four complex values per register, interleaved as (re, im).

/** The rare lanes where both parts of the plain product are NaN get the standard library's
    product, which recovers infinities from infinite operands; the scalar butterfly does the same. */
__attribute__ ((target ("avx2"), noinline, cold))
__m256 recomputeBothNaNLanes (__m256 x, __m256 w, __m256 t, int bothNaN)
{
    alignas (32) Complex xs[4], ws[4], ts[4];
    _mm256_store_ps (reinterpret_cast<float*> (xs), x);
    _mm256_store_ps (reinterpret_cast<float*> (ws), w);
    _mm256_store_ps (reinterpret_cast<float*> (ts), t);

    for (int lane = 0; lane < 4; ++lane)
        if ((bothNaN & (1 << (2 * lane))) != 0)
            ts[lane] = xs[lane] * ws[lane];

    return _mm256_load_ps (reinterpret_cast<const float*> (ts));
}

/** x * w per complex lane: (ac - bd, bc + ad). Swapping ad and bc in the imaginary sum is exact
    unless both are NaN, and then the real part is NaN as well, so the lane takes the fallback.
    Unguarded calls skip the NaN test: the caller has shown that no NaN can arise. */
template <bool guarded>
__attribute__ ((target ("avx2"), always_inline)) inline
__m256 multiply (__m256 x, __m256 wRe, __m256 wIm)
{
    const __m256 p = _mm256_mul_ps (x, wRe);
    const __m256 q = _mm256_mul_ps (_mm256_permute_ps (x, 0xb1), wIm);
    const __m256 t = _mm256_addsub_ps (p, q);

    if constexpr (guarded)
    {
        const int nan = _mm256_movemask_ps (_mm256_cmp_ps (t, t, _CMP_UNORD_Q));
        const int bothNaN = nan & (nan >> 1) & 0x55;
        if (__builtin_expect (bothNaN != 0, 0))
            return recomputeBothNaNLanes (x, _mm256_blend_ps (wRe, wIm, 0xaa), t, bothNaN);
    }
    return t;
}

/** A twiddle vector split into its real parts and its imaginary parts, each duplicated across
    the pair of lanes of its complex value. */
struct Twiddle
{
    __m256 re, im;
};

__attribute__ ((target ("avx2"), always_inline)) inline
Twiddle split (__m256 w)
{
    return { _mm256_moveldup_ps (w), _mm256_movehdup_ps (w) };
}

/** One twiddle in every lane, straight from memory: broadcast loads need no shuffle. */
__attribute__ ((target ("avx2"), always_inline)) inline
Twiddle broadcastSplit (const Complex& w)
{
    const auto* parts = reinterpret_cast<const float*> (&w);
    return { _mm256_broadcast_ss (parts), _mm256_broadcast_ss (parts + 1) };
}

template <bool guarded>
__attribute__ ((target ("avx2"), always_inline)) inline
void butterfly (__m256& u, __m256& v, Twiddle w)
{
    const __m256 t = multiply<guarded> (v, w.re, w.im);
    const __m256 a = u;
    u = _mm256_add_ps (a, t);
    v = _mm256_sub_ps (a, t);
}

template <bool guarded>
__attribute__ ((target ("avx2"), always_inline)) inline
void butterfly (__m256& u, __m256& v, __m256 w)
{
    butterfly<guarded> (u, v, split (w));
}

__attribute__ ((target ("avx2"), always_inline)) inline
__m256 load (const Complex* p)
{
    return _mm256_loadu_ps (reinterpret_cast<const float*> (p));
}

__attribute__ ((target ("avx2"), always_inline)) inline
__m256 broadcast (Complex w)
{
    return _mm256_setr_ps (w.real(), w.imag(), w.real(), w.imag(), w.real(), w.imag(), w.real(), w.imag());
}

__attribute__ ((target ("avx2"), always_inline)) inline
__m256 imaginarySigns()
{
    return _mm256_setr_ps (0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
}

/** The inverse runs the forward passes between two conjugations; they are folded into the first
    loads and the last stores. Negation flips the sign bit only, as std::conj does. */
template <bool conjugate>
__attribute__ ((target ("avx2"), always_inline)) inline
__m256 loadInput (const Complex* p)
{
    if constexpr (conjugate)
        return _mm256_xor_ps (load (p), imaginarySigns());
    return load (p);
}

/** (re * s, -im * s) on the way out of the inverse, as one product with conjugateScale = (s, -s):
    rounding is symmetric about zero, so im * -s is exactly -im * s. */
template <bool conjugateAndScale>
__attribute__ ((target ("avx2"), always_inline)) inline
void storeOutput (Complex* p, __m256 v, __m256 conjugateScale)
{
    if constexpr (conjugateAndScale)
        v = _mm256_mul_ps (v, conjugateScale);
    _mm256_storeu_ps (reinterpret_cast<float*> (p), v);
}

__attribute__ ((target ("avx2"), always_inline)) inline
__m256 unpackLow (__m256 a, __m256 b)
{
    return _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (a), _mm256_castps_pd (b)));
}

__attribute__ ((target ("avx2"), always_inline)) inline
__m256 unpackHigh (__m256 a, __m256 b)
{
    return _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (a), _mm256_castps_pd (b)));
}

/** Below this size no component can grow into an infinity within any transform this class can
    build (each pass at most triples a component, and there are at most 31 passes), and without
    infinities or NaNs in the input no NaN can appear on the way. */
constexpr float kUnguardedLimit = 18446744073709551616.0f; // 2^64

/** Lanes that are NaN, infinite or at least kUnguardedLimit in magnitude. */
__attribute__ ((target ("avx2"), always_inline)) inline
__m256 outsideUnguardedRange (__m256 v)
{
    const __m256 magnitude = _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
    return _mm256_cmp_ps (magnitude, _mm256_set1_ps (kUnguardedLimit), _CMP_NLT_UQ);
}

/** Four complex values from src at the given indices. Plain loads: the gather instruction is
    much slower on processors that carry the microcode fix for its data leak. */
__attribute__ ((target ("avx2"), always_inline)) inline
__m256 gather (const Complex* src, const std::uint32_t* indices)
{
    const auto* d = reinterpret_cast<const double*> (src);
    const __m128d low = _mm_loadh_pd (_mm_load_sd (d + indices[0]), d + indices[1]);
    const __m128d high = _mm_loadh_pd (_mm_load_sd (d + indices[2]), d + indices[3]);
    return _mm256_castpd_ps (_mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1));
}

/** How the first sweep reads its input. */
enum class Input
{
    inPlace,        // already in bit-reversed order at dst
    bitReversed     // read from src through the bit-reversal table
};

/** Passes of length 2, 4 and 8 on each run of eight values, kept in registers throughout.
    With scanned, every input value is also checked against the unguarded range into seen. */
template <bool guarded, Input input, bool scanned, bool conjugateIn, bool finishInverse>
__attribute__ ((target ("avx2")))
void firstThreePasses (const Complex* src, Complex* dst, int n, const std::uint32_t* reversed,
                       const std::vector<Complex>& passTwiddles, __m256 scale, __m256& seen)
{
    const __m256 w2 = broadcast (passTable (passTwiddles, 1)[0]);
    const Complex* t4 = passTable (passTwiddles, 2);
    const __m256 w4 = _mm256_setr_ps (t4[0].real(), t4[0].imag(), t4[1].real(), t4[1].imag(),
                                      t4[0].real(), t4[0].imag(), t4[1].real(), t4[1].imag());
    const __m256 w8 = load (passTable (passTwiddles, 4));

    for (int s = 0; s < n; s += 8)
    {
        __m256 x, y;
        if constexpr (input == Input::bitReversed)
        {
            x = gather (src, reversed + s);
            y = gather (src, reversed + s + 4);
        }
        else
        {
            x = load (dst + s);
            y = load (dst + s + 4);
        }

        if constexpr (scanned)
            seen = _mm256_or_ps (seen, _mm256_or_ps (outsideUnguardedRange (x), outsideUnguardedRange (y)));

        if constexpr (conjugateIn)
        {
            x = _mm256_xor_ps (x, imaginarySigns());
            y = _mm256_xor_ps (y, imaginarySigns());
        }

        // (0 4 2 6) against (1 5 3 7): the four length-2 butterflies.
        __m256 u = unpackLow (x, y);
        __m256 v = unpackHigh (x, y);
        butterfly<guarded> (u, v, w2);

        // (0 1 4 5) against (2 3 6 7): the four length-4 butterflies.
        const __m256 lo = unpackLow (u, v);
        const __m256 hi = unpackHigh (u, v);
        __m256 p = _mm256_permute2f128_ps (lo, hi, 0x20);
        __m256 q = _mm256_permute2f128_ps (lo, hi, 0x31);
        butterfly<guarded> (p, q, w4);

        // (0 1 2 3) against (4 5 6 7): the four length-8 butterflies.
        __m256 e = _mm256_permute2f128_ps (p, q, 0x20);
        __m256 f = _mm256_permute2f128_ps (p, q, 0x31);
        butterfly<guarded> (e, f, w8);

        storeOutput<finishInverse> (dst + s, e, scale);
        storeOutput<finishInverse> (dst + s + 4, f, scale);
    }
}

/** The complex values at src[indices[0]], src[indices[stride]], src[indices[2 * stride]] and
    src[indices[3 * stride]]. Broadcast loads and blends keep the shuffle unit free for the
    butterflies' own shuffles. */
__attribute__ ((target ("avx2"), always_inline)) inline
__m256 gatherStrided (const Complex* src, const std::uint32_t* indices, int stride)
{
    const auto* d = reinterpret_cast<const double*> (src);
    const __m256d v0 = _mm256_broadcast_sd (d + indices[0]);
    const __m256d v1 = _mm256_broadcast_sd (d + indices[stride]);
    const __m256d v2 = _mm256_broadcast_sd (d + indices[2 * stride]);
    const __m256d v3 = _mm256_broadcast_sd (d + indices[3 * stride]);
    return _mm256_castpd_ps (_mm256_blend_pd (_mm256_blend_pd (v0, v1, 0b0010), _mm256_blend_pd (v2, v3, 0b1000), 0b1100));
}

/** Transposes four registers of four complex values: lane l of register j goes to lane j of register l. */
__attribute__ ((target ("avx2"), always_inline)) inline
void transpose (__m256& x0, __m256& x1, __m256& x2, __m256& x3)
{
    const __m256 t0 = unpackLow (x0, x1);
    const __m256 t1 = unpackHigh (x0, x1);
    const __m256 t2 = unpackLow (x2, x3);
    const __m256 t3 = unpackHigh (x2, x3);
    x0 = _mm256_permute2f128_ps (t0, t2, 0x20);
    x1 = _mm256_permute2f128_ps (t1, t3, 0x20);
    x2 = _mm256_permute2f128_ps (t0, t2, 0x31);
    x3 = _mm256_permute2f128_ps (t1, t3, 0x31);
}

/** The bit reversal and the passes of half-lengths 1, 2, 4 and 8 on runs of sixteen values, in
    four registers throughout. Value j + 4l of a run is gathered into lane l of register j, so the
    passes of half-lengths 1 and 2 pair whole registers under one twiddle each; a transpose then
    puts values 4m ... 4m + 3 into register m, and the passes of half-lengths 4 and 8 pair whole
    registers again. The shuffle unit, which limits the sweep, sees only the transpose and one
    swap per product. Eight registers could take a fifth pass, but the butterflies' temporaries
    then spill out of the sixteen registers, which was measured to cost more than the sweep saves.
    With scanned, every input value is also checked against the unguarded range into seen. */
template <bool guarded, bool scanned, bool conjugateIn>
__attribute__ ((target ("avx2")))
void firstFourPasses (const Complex* src, Complex* dst, int n, const std::uint32_t* reversed,
                      const std::vector<Complex>& passTwiddles, __m256& seen)
{
    const Complex& w2 = passTable (passTwiddles, 1)[0];
    const Complex* w4 = passTable (passTwiddles, 2);
    const __m256 w8 = load (passTable (passTwiddles, 4));
    const Complex* w16 = passTable (passTwiddles, 8);

    for (int s = 0; s < n; s += 16)
    {
        __m256 x[4];
        for (int j = 0; j < 4; ++j)
        {
            x[j] = gatherStrided (src, reversed + s + j, 4);
            if constexpr (scanned)
                seen = _mm256_or_ps (seen, outsideUnguardedRange (x[j]));
            if constexpr (conjugateIn)
                x[j] = _mm256_xor_ps (x[j], imaginarySigns());
        }

        butterfly<guarded> (x[0], x[1], broadcastSplit (w2));
        butterfly<guarded> (x[2], x[3], broadcastSplit (w2));

        butterfly<guarded> (x[0], x[2], broadcastSplit (w4[0]));
        butterfly<guarded> (x[1], x[3], broadcastSplit (w4[1]));

        transpose (x[0], x[1], x[2], x[3]);

        butterfly<guarded> (x[0], x[1], w8);
        butterfly<guarded> (x[2], x[3], w8);

        butterfly<guarded> (x[0], x[2], load (w16));
        butterfly<guarded> (x[1], x[3], load (w16 + 4));

        for (int m = 0; m < 4; ++m)
            _mm256_storeu_ps (reinterpret_cast<float*> (dst + s + 4 * m), x[m]);
    }
}

/** One pass of half-length h >= 4, reading src and writing dst (which may be the same). */
template <bool guarded, bool finishInverse>
__attribute__ ((target ("avx2")))
void singlePass (const Complex* src, Complex* dst, int n, int h, const Complex* w, __m256 scale)
{
    for (int s = 0; s < n; s += 2 * h)
        for (int k = 0; k < h; k += 4)
        {
            __m256 u = load (src + s + k);
            __m256 v = load (src + s + k + h);
            butterfly<guarded> (u, v, load (w + k));
            storeOutput<finishInverse> (dst + s + k, u, scale);
            storeOutput<finishInverse> (dst + s + k + h, v, scale);
        }
}

/** The passes of half-lengths h and 2h in one sweep: each group of four values at distance h
    goes through its two butterflies of the first pass, then its two of the second. */
template <bool guarded, bool finishInverse>
__attribute__ ((target ("avx2")))
void twoPasses (const Complex* src, Complex* dst, int n, int h, const Complex* w1, const Complex* w2, __m256 scale)
{
    for (int s = 0; s < n; s += 4 * h)
        for (int k = 0; k < h; k += 4)
        {
            const Complex* from = src + s + k;
            Complex* to = dst + s + k;
            __m256 x0 = load (from);
            __m256 x1 = load (from + h);
            __m256 x2 = load (from + 2 * h);
            __m256 x3 = load (from + 3 * h);

            const __m256 first = load (w1 + k);
            butterfly<guarded> (x0, x1, first);
            butterfly<guarded> (x2, x3, first);

            butterfly<guarded> (x0, x2, load (w2 + k));
            butterfly<guarded> (x1, x3, load (w2 + k + h));

            storeOutput<finishInverse> (to, x0, scale);
            storeOutput<finishInverse> (to + h, x1, scale);
            storeOutput<finishInverse> (to + 2 * h, x2, scale);
            storeOutput<finishInverse> (to + 3 * h, x3, scale);
        }
}

/** The passes of half-lengths h, 2h and 4h in one sweep: each group of eight values at distance h
    goes through its four butterflies of the first pass, its four of the second, then its four of
    the third, all in registers. */
template <bool guarded, bool finishInverse>
__attribute__ ((target ("avx2")))
void threePasses (const Complex* src, Complex* dst, int n, int h, const Complex* w1, const Complex* w2,
                  const Complex* w3, __m256 scale)
{
    for (int s = 0; s < n; s += 8 * h)
        for (int k = 0; k < h; k += 4)
        {
            const Complex* from = src + s + k;
            Complex* to = dst + s + k;
            __m256 x[8];
            for (int j = 0; j < 8; ++j)
                x[j] = load (from + j * h);

            const __m256 first = load (w1 + k);
            for (int j = 0; j < 8; j += 2)
                butterfly<guarded> (x[j], x[j + 1], first);

            const __m256 second0 = load (w2 + k);
            const __m256 second1 = load (w2 + k + h);
            butterfly<guarded> (x[0], x[2], second0);
            butterfly<guarded> (x[1], x[3], second1);
            butterfly<guarded> (x[4], x[6], second0);
            butterfly<guarded> (x[5], x[7], second1);

            for (int j = 0; j < 4; ++j)
                butterfly<guarded> (x[j], x[j + 4], load (w3 + k + j * h));

            for (int j = 0; j < 8; ++j)
                storeOutput<finishInverse> (to + j * h, x[j], scale);
        }
}

/** How many passes the next sweep takes when the given number remain: three where possible, since
    every sweep reads and writes the whole frame once, but never leave a lone pass behind a sweep
    of three when two sweeps of two cover the same passes. */
constexpr int passesInNextSweep (int remaining)
{
    return remaining == 4 ? 2 : (remaining < 3 ? remaining : 3);
}

/** One sweep of one to three passes starting at half-length h. */
template <bool guarded, bool finishInverse>
__attribute__ ((target ("avx2")))
void sweep (const Complex* src, Complex* dst, int n, int h, int passes, const std::vector<Complex>& passTwiddles, __m256 scale)
{
    const Complex* w1 = passTable (passTwiddles, h);
    if (passes == 3)
        threePasses<guarded, finishInverse> (src, dst, n, h, w1, passTable (passTwiddles, 2 * h), passTable (passTwiddles, 4 * h), scale);
    else if (passes == 2)
        twoPasses<guarded, finishInverse> (src, dst, n, h, w1, passTable (passTwiddles, 2 * h), scale);
    else
        singlePass<guarded, finishInverse> (src, dst, n, h, w1, scale);
}

/** Passes of half-length firstHalf >= 4 and up (n > firstHalf): the first sweep reads src, every
    sweep writes dst. For the inverse, the last sweep conjugates and scales what it stores. */
template <bool guarded, bool inverse>
__attribute__ ((target ("avx2")))
void laterPasses (const Complex* src, Complex* dst, int n, int firstHalf, const std::vector<Complex>& passTwiddles, __m256 scale)
{
    int remaining = 0;
    for (int h = firstHalf; h < n; h *= 2)
        ++remaining;

    for (int h = firstHalf; remaining > 0;)
    {
        const int passes = passesInNextSweep (remaining);
        remaining -= passes;
        if (remaining == 0)
            sweep<guarded, inverse> (src, dst, n, h, passes, passTwiddles, scale);
        else
            sweep<guarded, false> (src, dst, n, h, passes, passTwiddles, scale);
        h <<= passes;
        src = dst;
    }
}

/** The transform in place on data already in bit-reversed order. For the inverse, the first
    sweep conjugates what it loads. */
template <bool guarded, bool inverse>
__attribute__ ((target ("avx2")))
void passesInPlace (Complex* a, int n, const std::vector<Complex>& passTwiddles, __m256 scale)
{
    __m256 unused {};
    if (n == 8)
    {
        firstThreePasses<guarded, Input::inPlace, false, inverse, inverse> (a, a, n, nullptr, passTwiddles, scale, unused);
        return;
    }
    firstThreePasses<guarded, Input::inPlace, false, inverse, false> (a, a, n, nullptr, passTwiddles, scale, unused);
    laterPasses<guarded, inverse> (a, a, n, 8, passTwiddles, scale);
}

/** Whether any component is NaN, infinite or at least kUnguardedLimit in magnitude. */
__attribute__ ((target ("avx2")))
bool needsNaNGuard (const Complex* a, int n)
{
    __m256 seen = _mm256_setzero_ps();
    for (int m = 0; m < n; m += 4)
        seen = _mm256_or_ps (seen, outsideUnguardedRange (load (a + m)));
    return _mm256_movemask_ps (seen) != 0;
}

/** Largest transform that goes through a scratch frame on the stack (16 KiB). */
constexpr int kScratchCapacity = 2048;

/** The bit reversal, the NaN scan and the first passes in one sweep from the data into a scratch
    frame, leaving at least one pass to write the result back. Returns the half-length of the
    first pass still to do. */
template <bool guarded, bool scanned, bool inverse>
__attribute__ ((target ("avx2")))
int firstSweepIntoScratch (const Complex* a, Complex* scratch, int n, const std::uint32_t* reversed,
                           const std::vector<Complex>& passTwiddles, __m256 scale, __m256& seen)
{
    if (n > 16)
    {
        firstFourPasses<guarded, scanned, inverse> (a, scratch, n, reversed, passTwiddles, seen);
        return 16;
    }
    firstThreePasses<guarded, Input::bitReversed, scanned, inverse, false> (a, scratch, n, reversed, passTwiddles, scale, seen);
    return 8;
}

/** The first sweep goes from the data into a scratch frame; the next sweep writes back. The input
    stays untouched until then, so when the scan finds values that need the guarded butterflies,
    the first sweep is simply run again. */
template <bool inverse>
__attribute__ ((target ("avx2")))
void transformThroughScratch (Complex* a, int n, const std::uint32_t* reversed,
                              const std::vector<Complex>& passTwiddles, __m256 scale)
{
    alignas (32) float scratchFloats[2 * kScratchCapacity];
    auto* scratch = reinterpret_cast<Complex*> (scratchFloats);

    __m256 seen = _mm256_setzero_ps();
    const int nextHalf = firstSweepIntoScratch<false, true, inverse> (a, scratch, n, reversed, passTwiddles, scale, seen);

    if (_mm256_movemask_ps (seen) == 0)
    {
        laterPasses<false, inverse> (scratch, a, n, nextHalf, passTwiddles, scale);
        return;
    }

    firstSweepIntoScratch<true, false, inverse> (a, scratch, n, reversed, passTwiddles, scale, seen);
    laterPasses<true, inverse> (scratch, a, n, nextHalf, passTwiddles, scale);
}

template <bool inverse>
__attribute__ ((target ("avx2")))
void transformAvx (Complex* a, int n, const std::vector<std::uint32_t>& reversed, const std::vector<std::uint32_t>& swaps,
                   const std::vector<Complex>& passTwiddles, float scaleFactor)
{
    const __m256 scale = _mm256_xor_ps (_mm256_set1_ps (scaleFactor), imaginarySigns());
    if (n >= 16 && n <= kScratchCapacity)
    {
        transformThroughScratch<inverse> (a, n, reversed.data(), passTwiddles, scale);
        return;
    }

    // Conjugation commutes with the permutation, so the first sweep can do it.
    swapPairs (a, swaps);
    if (needsNaNGuard (a, n))
        passesInPlace<true, inverse> (a, n, passTwiddles, scale);
    else
        passesInPlace<false, inverse> (a, n, passTwiddles, scale);
}
} // namespace

template <bool inverse>
void transformAvx2 (Complex* a, int n, const std::vector<std::uint32_t>& reversed, const std::vector<std::uint32_t>& swaps,
                    const std::vector<Complex>& passTwiddles, float scaleFactor) noexcept
{
    transformAvx<inverse> (a, n, reversed, swaps, passTwiddles, scaleFactor);
}

template void transformAvx2<false> (Complex*, int, const std::vector<std::uint32_t>&, const std::vector<std::uint32_t>&,
                                    const std::vector<Complex>&, float) noexcept;
template void transformAvx2<true> (Complex*, int, const std::vector<std::uint32_t>&, const std::vector<std::uint32_t>&,
                                   const std::vector<Complex>&, float) noexcept;
} // namespace fft_detail

#endif
