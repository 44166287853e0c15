// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/RadixTwoFft.h"

/** Where one band sits in the current frame, derived from its parameters once per frame. */
struct BandGeometry
{
    float ratio = 1.0f;  // frequency ratio of the formant shift
    bool active = false; // the shift differs from none
    int lo = 0;          // lowest bin of the band
    int hi = 0;          // highest bin of the band
    int taper = 4;       // raised-cosine taper half-width in bins
};

/** Bin width in Hz for a frame of fftSize samples; a non-positive rate counts as 44100 Hz. */
float binWidthHz (double sampleRate, int fftSize) noexcept;

/** Geometry of a band whose edges may be given in either order. half is fftSize / 2. */
BandGeometry makeBandGeometry (float edgeA, float edgeB, float semitones, float binHz, int half) noexcept;

/** 1 on the band's plateau, raised-cosine tapers of 2t bins centred on lo and hi, 0 outside. */
float bandWeight (int bin, int lo, int hi, int t) noexcept;

/** What the envelope shift needs to know of one band in a frame. */
struct BandFrame
{
    BandGeometry geometry;
    bool on = false;
};

/** Spectral envelope of bins 0 ... fftSize/2 by cepstral smoothing (60-sample lifter).
    cepstrum is a work buffer of at least fftSize values. */
void estimateEnvelope (const RadixTwoFft::Complex* spectrum,
                       RadixTwoFft::Complex* cepstrum,
                       float* envelope,
                       const RadixTwoFft& fft) noexcept;

/** Envelope with each switched-on band read from its shifted frequency, bins 0 ... half. */
void buildTargetEnvelope (const float* envelope, float* target, int half,
                          const BandFrame& band1, const BandFrame& band2) noexcept;

/** Multiplies bins 0 ... half by target / envelope, then by the audition mask of the soloed bands. */
void applyEnvelopeAndMask (RadixTwoFft::Complex* spectrum, const float* envelope, const float* target,
                           int half, const BandGeometry& band1, const BandGeometry& band2,
                           bool solo1, bool solo2) noexcept;
