// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/RadixTwoFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using Complex = RadixTwoFft::Complex;

// Double-precision O(n^2) DFT with kernel e^(-2*pi*i*k*m/n). Taking (k*m) % n keeps the angle
// below 2*pi, so large products add no rounding.
std::vector<std::complex<double>> referenceDft (const std::vector<Complex>& x)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
        for (size_t m = 0; m < n; ++m)
            out[k] += std::complex<double> (x[m]) * std::polar (1.0, -2.0 * M_PI * static_cast<double> ((k * m) % n) / static_cast<double> (n));
    return out;
}

// mt19937 makes the signal repeat for a seed. Both real and imaginary parts are uniform in [-1,
// 1).
std::vector<Complex> randomSignal (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<Complex> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = { d (rng), d (rng) };
    return x;
}

// Parameterised over the sizes 8, 64, 1024 and 2048 listed at the instantiation below.
class RadixTwoFftSizes : public ::testing::TestWithParam<int> {};
} // namespace

TEST_P (RadixTwoFftSizes, ImpulseAndConstantHaveFlatAndSingleBinSpectra)
{
    const int n = GetParam();
    RadixTwoFft fft (n);

    std::vector<Complex> impulse (static_cast<size_t> (n));
    // A unit impulse at 0 must give exactly 1 in every bin. This is checked with equality, so no
    // twiddle may touch it.
    impulse[0] = 1.0f;
    fft.forward (impulse.data());
    for (const auto& v : impulse)
        ASSERT_EQ (v, Complex (1.0f, 0.0f));

    std::vector<Complex> ones (static_cast<size_t> (n), Complex (1.0f, 0.0f));
    fft.forward (ones.data());
    // All ones sum to exactly n in bin 0. The other bins cancel to below 1e-3.
    EXPECT_EQ (ones[0], Complex (static_cast<float> (n), 0.0f));
    for (int k = 1; k < n; ++k)
        ASSERT_LT (std::abs (ones[static_cast<size_t> (k)]), 1.0e-3f) << k;
}

TEST_P (RadixTwoFftSizes, ForwardKernelIsNegativeExponent)
{
    // e^(+2 pi i 5 m / n) lands in bin 5 only: the forward kernel is e^(-2 pi i k m / n).
    const int n = GetParam();
    RadixTwoFft fft (n);
    std::vector<Complex> x (static_cast<size_t> (n));
    for (int m = 0; m < n; ++m)
        x[static_cast<size_t> (m)] = std::polar (1.0f, static_cast<float> (2.0 * M_PI * 5.0 * m / n));

    fft.forward (x.data());
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR (std::abs (x[static_cast<size_t> (k)]), k == 5 ? static_cast<float> (n) : 0.0f, 2.0e-3f * std::sqrt (static_cast<float> (n))) << k;
}

TEST_P (RadixTwoFftSizes, MatchesDoublePrecisionDft)
{
    // Single-precision radix-2 error grows like log2(n) ulps of the spectrum's scale.
    const int n = GetParam();
    RadixTwoFft fft (n);
    auto x = randomSignal (n, 7u + static_cast<unsigned> (n));
    const auto expected = referenceDft (x);

    fft.forward (x.data());
    double worst = 0.0;
    for (int k = 0; k < n; ++k)
        worst = std::max (worst, std::abs (std::complex<double> (x[static_cast<size_t> (k)]) - expected[static_cast<size_t> (k)]));
    // At n = 2048 the bound is about 9.05e-3.
    EXPECT_LT (worst, 2.0e-4 * std::sqrt (static_cast<double> (n)));
}

TEST_P (RadixTwoFftSizes, InverseUndoesForwardAndRealInputIsHermitian)
{
    const int n = GetParam();
    RadixTwoFft fft (n);
    auto x = randomSignal (n, 99u);
    // Zeroing the imaginary parts makes the input real, so the spectrum must satisfy X[k] =
    // conj(X[n-k]).
    for (auto& v : x)
        v = { v.real(), 0.0f };
    const auto original = x;

    fft.forward (x.data());
    for (int k = 1; k < n / 2; ++k)
    {
        const auto a = x[static_cast<size_t> (k)];
        const auto b = std::conj (x[static_cast<size_t> (n - k)]);
        ASSERT_NEAR (a.real(), b.real(), 1.0e-4f);
        ASSERT_NEAR (a.imag(), b.imag(), 1.0e-4f);
    }

    // Comparing against the original directly means inverse must include the 1/n scaling that
    // forward omits.
    fft.inverse (x.data());
    for (int m = 0; m < n; ++m)
    {
        ASSERT_NEAR (x[static_cast<size_t> (m)].real(), original[static_cast<size_t> (m)].real(), 2.0e-6f);
        ASSERT_NEAR (x[static_cast<size_t> (m)].imag(), 0.0f, 2.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, RadixTwoFftSizes, ::testing::Values (8, 64, 1024, 2048));

TEST (RadixTwoFft, TwiddlesAreTheSinglePrecisionUnitRoots)
{
    RadixTwoFft fft (1024);
    // The table holds n entries, not n/2.
    ASSERT_EQ (fft.getTwiddles().size(), 1024u);
    for (int k : { 0, 1, 256, 511, 1023 })
    {
        // Twiddle k is e^(-2*pi*i*k/1024), computed in float in this operand order. EXPECT_EQ
        // demands identical bits.
        const float theta = (static_cast<float> (k) * -6.2831855f) / 1024.0f;
        EXPECT_EQ (fft.getTwiddles()[static_cast<size_t> (k)], Complex (std::cos (theta), std::sin (theta)));
    }
}

TEST (RadixTwoFft, TrivialSizesLeaveDataAlone)
{
    for (int n : { 0, 1 })
    {
        // Sizes 0 and 1 are no-ops for both directions. The transforms get a pointer to a single
        // value and must leave it unchanged.
        RadixTwoFft fft (n);
        Complex value (3.0f, -2.0f);
        fft.forward (&value);
        fft.inverse (&value);
        EXPECT_EQ (value, Complex (3.0f, -2.0f));
    }
}
