// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/BandShifter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kEnvelopeFloor = 1.0e-10f;
constexpr int kLifterCutoff = 60;

int binOf (float hz, float binHz, int half) noexcept
{
    // Clamp in float first so that the truncation below never leaves the int range.
    const float bin = hz / binHz;
    if (! (bin > 0.0f))
        return 0;
    if (bin > static_cast<float> (half))
        return half;
    return static_cast<int> (bin);
}

float taperWeight (int x, int t) noexcept
{
    return (1.0f - std::cos ((static_cast<float> (x) / static_cast<float> (2 * t)) * kPi)) * 0.5f;
}

float shiftedEnvelopeAt (const float* envelope, int bin, int half, const BandGeometry& band) noexcept
{
    const float own = envelope[bin];
    if (! band.active)
        return own;

    const float src = static_cast<float> (bin) / band.ratio;
    if (! (src >= 0.0f && src <= static_cast<float> (half)))
        return own;

    const int i0 = static_cast<int> (src);
    const int i1 = std::min (i0 + 1, half);
    const float f = src - static_cast<float> (i0);
    return (1.0f - f) * envelope[i0] + f * envelope[i1];
}

/** True when every envelope value lies in +0 ... 1e37, as exponentials do unless they overflow:
    then every interpolated value and every difference to it are finite, so a zero weight gives a
    zero change, and adding a zero of either sign changes no value. NaN fails the test. */
bool staysFiniteWhenShifted (const float* envelope, int half) noexcept
{
    bool bounded = true;
    for (int l = 0; l <= half; ++l)
        bounded &= envelope[l] <= 1.0e37f && ! std::signbit (envelope[l]);
    return bounded;
}

float bandChange (const float* envelope, int bin, int half, const BandFrame& band) noexcept;

/** target[l] += the band's change, over the bins where its weight can be non-zero. */
void addBandChange (const float* envelope, float* target, int half, const BandFrame& band) noexcept
{
    if (! band.on)
        return;

    const BandGeometry& g = band.geometry;
    const int first = std::max (g.lo - g.taper + 1, 0);
    const int last = std::min (g.hi + g.taper - 1, half);
    for (int l = first; l <= last; ++l)
        target[l] = target[l] + bandChange (envelope, l, half, band);
}

float bandChange (const float* envelope, int bin, int half, const BandFrame& band) noexcept
{
    if (! band.on)
        return 0.0f;

    const float own = envelope[bin];
    const BandGeometry& g = band.geometry;
    return bandWeight (bin, g.lo, g.hi, g.taper) * (shiftedEnvelopeAt (envelope, bin, half, g) - own);
}
} // namespace

float binWidthHz (double sampleRate, int fftSize) noexcept
{
    float fs = static_cast<float> (sampleRate);
    if (! (fs > 0.0f))
        fs = 44100.0f;
    return fs / static_cast<float> (fftSize);
}

BandGeometry makeBandGeometry (float edgeA, float edgeB, float semitones, float binHz, int half) noexcept
{
    BandGeometry g;
    g.ratio = std::pow (2.0f, semitones / 12.0f);
    // A NaN ratio counts as a shift: the comparison below is written so that NaN lands on "active".
    g.active = ! (std::abs (g.ratio - 1.0f) <= 1.0e-4f);
    g.lo = binOf (std::min (edgeA, edgeB), binHz, half);
    g.hi = binOf (std::max (edgeA, edgeB), binHz, half);
    g.taper = std::max ((g.hi - g.lo) / 8, 4);
    return g;
}

float bandWeight (int l, int lo, int hi, int t) noexcept
{
    if (lo + t <= l && l <= hi - t)
        return 1.0f;
    if (lo - t < l && l < lo + t)
        return taperWeight (l - (lo - t), t);
    if (hi - t < l && l < hi + t)
        return taperWeight ((hi + t) - l, t);
    return 0.0f;
}

void estimateEnvelope (const RadixTwoFft::Complex* spectrum,
                       RadixTwoFft::Complex* cepstrum,
                       float* envelope,
                       const RadixTwoFft& fft) noexcept
{
    const int n = fft.getSize();
    const int half = n / 2;

    for (int k = 0; k <= half; ++k)
    {
        const float re = spectrum[k].real();
        const float im = spectrum[k].imag();
        float power = re * re + im * im + 1.0e-20f;
        if (std::isinf (re) || std::isinf (im))
            power = INFINITY;
        cepstrum[k] = { 0.5f * std::log (power), 0.0f };
    }

    for (int k = 1; k < half; ++k)
        cepstrum[n - k] = cepstrum[k];

    fft.inverse (cepstrum);

    if (n >= 2 * kLifterCutoff)
        std::fill (cepstrum + kLifterCutoff, cepstrum + (n - kLifterCutoff) + 1, RadixTwoFft::Complex {});

    fft.forward (cepstrum);

    for (int k = 0; k <= half; ++k)
        envelope[k] = std::exp (cepstrum[k].real());
}

void buildTargetEnvelope (const float* envelope, float* target, int half,
                          const BandFrame& band1, const BandFrame& band2) noexcept
{
    if (! staysFiniteWhenShifted (envelope, half))
    {
        for (int l = 0; l <= half; ++l)
        {
            const float d1 = bandChange (envelope, l, half, band1);
            const float d2 = bandChange (envelope, l, half, band2);
            target[l] = (envelope[l] + d1) + d2;
        }
        return;
    }

    // Outside a band's tapers its change is 0 times a finite difference, a zero that leaves the
    // value as it is: only the bins under each band need the sum, taken in the same order as above.
    std::copy (envelope, envelope + half + 1, target);
    addBandChange (envelope, target, half, band1);
    addBandChange (envelope, target, half, band2);
}

void applyEnvelopeAndMask (RadixTwoFft::Complex* spectrum, const float* envelope, const float* target,
                           int half, const BandGeometry& band1, const BandGeometry& band2,
                           bool solo1, bool solo2) noexcept
{
    const bool auditioning = solo1 || solo2;

    for (int k = 0; k <= half; ++k)
    {
        const float g = target[k] / std::max (envelope[k], kEnvelopeFloor);
        float re = spectrum[k].real() * g;
        float im = spectrum[k].imag() * g;

        if (auditioning)
        {
            float m = (solo1 ? bandWeight (k, band1.lo, band1.hi, band1.taper) : 0.0f)
                    + (solo2 ? bandWeight (k, band2.lo, band2.hi, band2.taper) : 0.0f);
            if (m > 1.0f)
                m = 1.0f;
            re *= m;
            im *= m;
        }

        spectrum[k] = { re, im };
    }
}
