// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "engine/SpectrumFeed.h"

/** A made-up analysis frame of a sung vowel as the analyser would receive it: harmonics of 150 Hz
    through four formant resonances over a faint, jittered noise floor. It is computed, not
    analysed, so the same arguments always give the same magnitudes: reproducible pictures of the
    editor that do not depend on the engine. */
SpectrumSnapshot makeFixedSpectrum (int fftSize, double sampleRate);
