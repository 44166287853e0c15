// SPDX-License-Identifier: GPL-3.0-or-later

// The fast transform must give exactly the bits of the textbook loop below, whatever the input:
// ordinary noise, but also infinities, NaNs, denormals and signed zeros, with and without the
// denormal flushing the audio thread runs under.

#include "engine/RadixTwoFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Complex = RadixTwoFft::Complex;

/** The plain algorithm: bit reversal by counter, then every butterfly with twiddles[k * step]. */
struct TextbookFft
{
    explicit TextbookFft (const RadixTwoFft& fft) : n (fft.getSize()), twiddles (fft.getTwiddles()) {}

    void forward (Complex* a) const
    {
        if (n <= 1)
            return;

        for (int i = 1, j = 0; i < n; ++i)
        {
            int bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j &= ~bit;
            j |= bit;
            if (i < j)
                std::swap (a[i], a[j]);
        }

        for (int len = 2; len <= n; len <<= 1)
        {
            const int half = len >> 1;
            const int step = n / len;
            for (int s = 0; s < n; s += len)
                for (int k = 0; k < half; ++k)
                {
                    const Complex t = a[s + k + half] * twiddles[static_cast<size_t> (k * step)];
                    const Complex u = a[s + k];
                    a[s + k] = u + t;
                    a[s + k + half] = u - t;
                }
        }
    }

    void inverse (Complex* a) const
    {
        if (n <= 1)
            return;
        for (int m = 0; m < n; ++m)
            a[m] = std::conj (a[m]);
        forward (a);
        const float scale = 1.0f / static_cast<float> (n);
        for (int m = 0; m < n; ++m)
            a[m] = Complex (a[m].real() * scale, -a[m].imag() * scale);
    }

    int n;
    const std::vector<Complex>& twiddles;
};

enum class Input
{
    noise,           // finite values of all magnitudes
    tiny,            // denormals, signed zeros and values just above them, nothing infinite
    sprinkled,       // noise with a few infinities, NaNs, denormals and signed zeros
    infinite,        // noise with some values infinite in both parts, no NaN: products by the
                     // twiddles with a zero part take the library's infinity recovery
    dense,           // mostly special values, so whole butterflies see them together
    overflowing      // values near the float limit: sums overflow inside the transform
};

float specialValue (std::mt19937& rng)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = { inf, -inf, nan, -nan, 0.0f, -0.0f, 1.0e-40f, -1.0e-40f,
                               std::numeric_limits<float>::denorm_min(), 1.0e-38f, 3.0e38f, -3.0e38f };
    return specials[rng() % std::size (specials)];
}

std::vector<Complex> makeInput (Input kind, int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> mantissa (-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent (-30, 30);
    auto finite = [&] { return std::ldexp (mantissa (rng), exponent (rng)); };

    std::vector<Complex> x (static_cast<size_t> (n));
    for (auto& v : x)
    {
        switch (kind)
        {
            case Input::noise:
                v = { finite(), finite() };
                break;
            case Input::tiny:
                v = { rng() % 5 == 0 ? (rng() % 2 == 0 ? 0.0f : -0.0f) : std::ldexp (mantissa (rng), -140 + static_cast<int> (rng() % 20)),
                      std::ldexp (mantissa (rng), -140 + static_cast<int> (rng() % 20)) };
                break;
            case Input::sprinkled:
                v = { rng() % 97 == 0 ? specialValue (rng) : finite(), rng() % 89 == 0 ? specialValue (rng) : finite() };
                break;
            case Input::infinite:
            {
                constexpr float inf = std::numeric_limits<float>::infinity();
                v = rng() % 16 == 0 ? Complex (rng() % 2 == 0 ? inf : -inf, rng() % 2 == 0 ? inf : -inf)
                                    : Complex (finite(), finite());
                break;
            }
            case Input::dense:
                v = { rng() % 3 == 0 ? finite() : specialValue (rng), rng() % 3 == 0 ? finite() : specialValue (rng) };
                break;
            case Input::overflowing:
                v = { 3.0e38f * mantissa (rng), 3.0e38f * mantissa (rng) };
                break;
        }
    }
    return x;
}

std::uint32_t bitsOf (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

std::string describe (float v)
{
    char text[48];
    std::snprintf (text, sizeof text, "%g (0x%08x)", static_cast<double> (v), static_cast<unsigned> (bitsOf (v)));
    return text;
}

/** Equal bits; any NaN matches any NaN. When both operands of an addition are NaN, the result
    carries the sign and payload of whichever operand the compiler put first, and the compiler
    swaps the operands of an addition as it likes, even between two inlined copies of one loop. */
bool sameValue (float expected, float actual)
{
    if (std::isnan (expected))
        return std::isnan (actual);
    return bitsOf (expected) == bitsOf (actual);
}

::testing::AssertionResult sameBits (const std::vector<Complex>& expected, const std::vector<Complex>& actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const float e[] = { expected[i].real(), expected[i].imag() };
        const float a[] = { actual[i].real(), actual[i].imag() };
        for (int part = 0; part < 2; ++part)
            if (! sameValue (e[part], a[part]))
                return ::testing::AssertionFailure() << "bin " << i << (part == 0 ? " real" : " imag") << ": expected "
                                                     << describe (e[part]) << ", got " << describe (a[part]);
    }
    return ::testing::AssertionSuccess();
}

struct Case
{
    int size;
    Input input;
    bool flushDenormals;
};

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    const char* inputs[] = { "noise", "tiny", "sprinkled", "infinite", "dense", "overflowing" };
    return "n" + std::to_string (info.param.size) + "_" + inputs[static_cast<int> (info.param.input)]
         + (info.param.flushDenormals ? "_flushed" : "") + "_" + std::to_string (info.index);
}

class FftBitIdentity : public ::testing::TestWithParam<Case> {};
} // namespace

TEST_P (FftBitIdentity, ForwardAndInverseMatchTheTextbookLoop)
{
    const auto [n, input, flushDenormals] = GetParam();

    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    // The scalar butterflies are what every processor without AVX2 runs: they are held to the
    // same bits here, whatever this machine would pick.
    for (const auto kernels : { RadixTwoFft::Kernels::fastest, RadixTwoFft::Kernels::scalar })
    {
        const RadixTwoFft fft (n, kernels);
        SCOPED_TRACE (fft.runsVectorKernels() ? "vector kernels" : "scalar kernels");
        if (kernels == RadixTwoFft::Kernels::scalar)
        {
            ASSERT_FALSE (fft.runsVectorKernels());
        }
        const TextbookFft reference (fft);

        for (unsigned seed = 1; seed <= 4; ++seed)
        {
            const auto x = makeInput (input, n, seed * 7919u + static_cast<unsigned> (n));

            auto expected = x;
            auto actual = x;
            reference.forward (expected.data());
            fft.forward (actual.data());
            ASSERT_TRUE (sameBits (expected, actual)) << "forward, seed " << seed;

            expected = x;
            actual = x;
            reference.inverse (expected.data());
            fft.inverse (actual.data());
            ASSERT_TRUE (sameBits (expected, actual)) << "inverse, seed " << seed;
        }
    }
}

// Sizes 2 to 256 reach every way the passes are grouped into sweeps; 1024 and 2048 are the engine's
// frames; 4096 is too large for the scratch frame and runs in place.
INSTANTIATE_TEST_SUITE_P (
    Sizes,
    FftBitIdentity,
    ::testing::Values (Case { 2, Input::sprinkled, false },
                       Case { 8, Input::infinite, false },
                       Case { 64, Input::infinite, false },
                       Case { 1024, Input::infinite, false },
                       Case { 4, Input::dense, false },
                       Case { 8, Input::dense, false },
                       Case { 16, Input::sprinkled, false },
                       Case { 32, Input::dense, false },
                       Case { 64, Input::sprinkled, false },
                       Case { 128, Input::dense, false },
                       Case { 256, Input::sprinkled, false },
                       Case { 4096, Input::sprinkled, false },
                       Case { 4096, Input::noise, false },
                       Case { 1024, Input::noise, false },
                       Case { 1024, Input::sprinkled, false },
                       Case { 1024, Input::dense, false },
                       Case { 1024, Input::overflowing, false },
                       Case { 1024, Input::tiny, false },
                       Case { 1024, Input::sprinkled, true },
                       Case { 2048, Input::noise, false },
                       Case { 2048, Input::sprinkled, false },
                       Case { 2048, Input::dense, false },
                       Case { 2048, Input::overflowing, false },
                       Case { 2048, Input::tiny, false },
                       Case { 2048, Input::tiny, true },
                       Case { 2048, Input::dense, true }),
    caseName);
