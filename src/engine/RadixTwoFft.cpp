// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/RadixTwoFft.h"

#include "engine/RadixTwoFftKernels.h"

#include <cmath>

using fft_detail::passTable;
using fft_detail::swapPairs;

// Builds every table once. A size of zero or less leaves all tables empty, and transform() then
// does nothing.
RadixTwoFft::RadixTwoFft (int sizeToUse, [[maybe_unused]] Kernels kernels)
    : size (sizeToUse),
      twiddles (static_cast<size_t> (sizeToUse > 0 ? sizeToUse : 0)),
      bitReversed (twiddles.size(), 0)
{
    for (int k = 0; k < size; ++k)
    {
        // Multiply first, then divide, all in float: the table must match the reference bit for bit.
        const float theta = (static_cast<float> (k) * -6.2831855f) / static_cast<float> (size);
        twiddles[static_cast<size_t> (k)] = Complex (std::cos (theta), std::sin (theta));
    }

    // Counts j upwards in bit-reversed order: clear the set bits from the top down, then set the
    // first clear bit. For size 8: i = 1 gives j = 4, i = 2 gives j = 2, i = 3 gives j = 6.
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j &= ~bit;
        j |= bit;

        bitReversed[static_cast<size_t> (i)] = static_cast<std::uint32_t> (j);
        // Each pair is recorded once (i < j) so that swapping it twice doesn't undo it; indices
        // that map to themselves are skipped.
        if (i < j)
        {
            bitReversalSwaps.push_back (static_cast<std::uint32_t> (i));
            bitReversalSwaps.push_back (static_cast<std::uint32_t> (j));
        }
    }

    // The pass of length len uses every (size / len)-th twiddle. For size 8 and len 4 that is
    // twiddles[0] and twiddles[2].
    for (int len = 2; len <= size; len <<= 1)
        for (int k = 0; k < len / 2; ++k)
            passTwiddles.push_back (twiddles[static_cast<size_t> (k * (size / len))]);

#if NUVEL37_AVX2_CODE
    // The vector path runs only when asked for, when the size is at least the kernels' smallest,
    // and when the processor has AVX2.
    useAvx = kernels == Kernels::fastest && size >= fft_detail::kSmallestVectorSize && cpuHasAvx2();
#endif
}

void RadixTwoFft::butterfliesScalar (Complex* a) const noexcept
{
    const int n = size;
    // The half-length doubles from 1 to n / 2; each pass joins neighbouring blocks of length half
    // into blocks of 2 * half.
    for (int half = 1; half < n; half <<= 1)
    {
        const Complex* w = passTable (passTwiddles, half);

        for (int s = 0; s < n; s += 2 * half)
        {
            for (int k = 0; k < half; ++k)
            {
                // std::complex multiplication keeps the plain product for finite operands and
                // falls back to the Annex G rules only when both parts come out NaN.
                const Complex t = a[s + k + half] * w[k];
                const Complex u = a[s + k];
                a[s + k] = u + t;
                a[s + k + half] = u - t;
            }
        }
    }
}

void RadixTwoFft::forward (Complex* a) const noexcept
{
    transform<false> (a);
}

void RadixTwoFft::inverse (Complex* a) const noexcept
{
    transform<true> (a);
}

template <bool inverse>
void RadixTwoFft::transform (Complex* a) const noexcept
{
    const int n = size;
    // A transform of zero or one value leaves it unchanged.
    if (n <= 1)
        return;

    const float scale = inverse ? 1.0f / static_cast<float> (n) : 1.0f;

#if NUVEL37_AVX2_CODE
    if (useAvx)
    {
        fft_detail::transformAvx2<inverse> (a, n, bitReversed, bitReversalSwaps, passTwiddles, scale);
        return;
    }
#endif

    // The inverse is conj(forward(conj(x))) / n, so the same forward butterflies serve both
    // directions.
    if constexpr (inverse)
        for (int m = 0; m < n; ++m)
            a[m] = std::conj (a[m]);

    swapPairs (a, bitReversalSwaps);
    butterfliesScalar (a);

    // The last conjugation and the 1/n scale are applied in one step.
    if constexpr (inverse)
        for (int m = 0; m < n; ++m)
            a[m] = Complex (a[m].real() * scale, -a[m].imag() * scale);
}
