// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <complex>
#include <cstdint>
#include <vector>

/** In-place iterative radix-2 decimation-in-time FFT over single-precision complex values.

    All tables are built once by the constructor; forward() and inverse() never allocate, so an
    instance can be used on the audio thread. Every butterfly is the plain complex product
    followed by a sum and a difference, in the textbook order; the vector path (RadixTwoFftAvx2.cpp)
    performs exactly those operations, several butterflies at a time, so both paths give the same bits. */
class RadixTwoFft
{
public:
    using Complex = std::complex<float>;

    /** Which butterflies run: the fastest this processor supports (the AVX2 kernels where it has
        them), or the scalar reference that every other processor runs. Both give the same bits. */
    enum class Kernels
    {
        fastest,
        scalar
    };

    explicit RadixTwoFft (int sizeToUse, Kernels kernels = Kernels::fastest);

    /** Unscaled forward DFT of the first size() values: X[k] = sum x[m] e^(-2 pi i k m / n). */
    void forward (Complex* data) const noexcept;

    /** Inverse DFT of the first size() values, scaled by 1/n. */
    void inverse (Complex* data) const noexcept;

    int getSize() const noexcept { return size; }
    bool runsVectorKernels() const noexcept { return useAvx; }
    const std::vector<Complex>& getTwiddles() const noexcept { return twiddles; }

private:
    template <bool inverse>
    void transform (Complex* data) const noexcept;
    void butterfliesScalar (Complex* data) const noexcept;

    int size;
    std::vector<Complex> twiddles;

    // Entry i: the index whose value the bit-reversal permutation brings to i.
    std::vector<std::uint32_t> bitReversed;

    // Index pairs (i, j), i < j, that the bit-reversal permutation swaps, flattened.
    std::vector<std::uint32_t> bitReversalSwaps;

    // twiddles[k * step] of each pass laid out contiguously: the pass with half-length h
    // reads entries h - 1 ... 2h - 2.
    std::vector<Complex> passTwiddles;

    bool useAvx = false;
};
