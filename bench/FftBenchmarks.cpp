// SPDX-License-Identifier: GPL-3.0-or-later

// The engine's transform beside FFTW's in-place single-precision complex transform (a measured
// plan), on buffers of the same alignment. Each iteration times one call of each, alternately, so
// that both see the same machine; the opposite transform, untimed, brings the data back so that it
// never grows into infinities. Counters "ours" and "fftw" hold the median seconds per call.

#include "BenchSettings.h"

#include "engine/RadixTwoFft.h"

#include <fftw3.h>

#include <random>

namespace
{
using Complex = RadixTwoFft::Complex;

struct FftwBuffer
{
    explicit FftwBuffer (int n)
        : data (static_cast<fftwf_complex*> (fftwf_malloc (sizeof (fftwf_complex) * static_cast<size_t> (n))))
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            data[i][0] = d (rng);
            data[i][1] = d (rng);
        }
    }

    ~FftwBuffer() { fftwf_free (data); }
    FftwBuffer (const FftwBuffer&) = delete;
    FftwBuffer& operator= (const FftwBuffer&) = delete;

    Complex* complex() noexcept { return reinterpret_cast<Complex*> (data); }

    fftwf_complex* data;
};

/** FFTW's two directions, unnormalised like FFTW itself; restoring scales by 1/n. */
struct FftwPair
{
    explicit FftwPair (int size) : n (size)
    {
        FftwBuffer scratch (n); // measuring overwrites the planning buffer
        forward = fftwf_plan_dft_1d (n, scratch.data, scratch.data, FFTW_FORWARD, FFTW_MEASURE);
        backward = fftwf_plan_dft_1d (n, scratch.data, scratch.data, FFTW_BACKWARD, FFTW_MEASURE);
    }

    ~FftwPair()
    {
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (backward);
    }

    void run (fftwf_plan plan, FftwBuffer& b) const { fftwf_execute_dft (plan, b.data, b.data); }

    void scale (FftwBuffer& b) const
    {
        const float s = 1.0f / static_cast<float> (n);
        for (int i = 0; i < n; ++i)
        {
            b.data[i][0] *= s;
            b.data[i][1] *= s;
        }
    }

    int n;
    fftwf_plan forward;
    fftwf_plan backward;
};

void transforms (benchmark::State& state, bool inverse)
{
    const int n = static_cast<int> (state.range (0));
    const RadixTwoFft ours (n);
    const FftwPair fftw (n);
    FftwBuffer oursData (n), fftwData (n);
    bench::CallTimer oursTimes, fftwTimes;

    for (auto _ : state)
    {
        double seconds = 0.0;
        if (inverse)
        {
            seconds += oursTimes.time ([&] { ours.inverse (oursData.complex()); });
            ours.forward (oursData.complex());
            seconds += fftwTimes.time ([&] { fftw.run (fftw.backward, fftwData); });
            fftw.run (fftw.forward, fftwData);
            fftw.scale (fftwData);
        }
        else
        {
            seconds += oursTimes.time ([&] { ours.forward (oursData.complex()); });
            ours.inverse (oursData.complex());
            seconds += fftwTimes.time ([&] { fftw.run (fftw.forward, fftwData); });
            fftw.run (fftw.backward, fftwData);
            fftw.scale (fftwData);
        }
        state.SetIterationTime (seconds);
    }

    state.counters["ours"] = oursTimes.median();
    state.counters["fftw"] = fftwTimes.median();
}

void forwardTransforms (benchmark::State& state) { transforms (state, false); }
void inverseTransforms (benchmark::State& state) { transforms (state, true); }

void sizes (benchmark::internal::Benchmark* b)
{
    bench::withRepetitions (b->Arg (1024)->Arg (2048)->UseManualTime()->Unit (benchmark::kMicrosecond));
}
} // namespace

BENCHMARK (forwardTransforms)->Name ("fft/forward")->Apply (sizes);
BENCHMARK (inverseTransforms)->Name ("fft/inverse")->Apply (sizes);
