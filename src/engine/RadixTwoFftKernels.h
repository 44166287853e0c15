// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Internal to the transform: what the scalar reference and the AVX2 kernels share.

#include "engine/CpuFeatures.h"
#include "engine/RadixTwoFft.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace fft_detail
{
using Complex = RadixTwoFft::Complex;

/** twiddles[k * step] of the pass with half-length half, laid out contiguously. */
inline const Complex* passTable (const std::vector<Complex>& passTwiddles, int half) noexcept
{
    return passTwiddles.data() + (half - 1);
}

/** The bit-reversal permutation as a list of swaps (i, j), flattened. */
inline void swapPairs (Complex* a, const std::vector<std::uint32_t>& swaps) noexcept
{
    const std::uint32_t* pair = swaps.data();
    const std::uint32_t* const end = pair + swaps.size();
    for (; pair != end; pair += 2)
        std::swap (a[pair[0]], a[pair[1]]);
}

/** The vector path works on runs of eight values. */
inline constexpr int kSmallestVectorSize = 8;

#if NUVEL37_AVX2_CODE
/** The whole transform with the AVX2 kernels, n >= kSmallestVectorSize: the same operations as
    the scalar reference, in the same order, several butterflies at a time. */
template <bool inverse>
void transformAvx2 (Complex* a, int n, const std::vector<std::uint32_t>& reversed, const std::vector<std::uint32_t>& swaps,
                    const std::vector<Complex>& passTwiddles, float scaleFactor) noexcept;
#endif
} // namespace fft_detail
