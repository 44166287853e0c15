// The engine's transform beside FFTW's in-place single-precision complex transform (a measured
// plan), on buffers of the same alignment. Each call is timed on its own; the opposite transform,
// untimed, brings the data back so that it never grows into infinities.

#include "BenchSettings.h"

#include "engine/RadixTwoFft.h"

#include <fftw3.h>

#include <chrono>
#include <memory>
#include <random>

namespace
{
using Clock = std::chrono::steady_clock;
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

    Complex* complex() noexcept { return reinterpret_cast<Complex*> (data); }

    fftwf_complex* data;
};

template <typename Timed, typename Restore>
void timeEachCall (benchmark::State& state, Timed&& timed, Restore&& restore)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        timed();
        const auto end = Clock::now();
        restore();
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
    }
}

void oursForward (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const RadixTwoFft fft (n);
    FftwBuffer buffer (n);
    timeEachCall (state, [&] { fft.forward (buffer.complex()); }, [&] { fft.inverse (buffer.complex()); });
}

void oursInverse (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const RadixTwoFft fft (n);
    FftwBuffer buffer (n);
    timeEachCall (state, [&] { fft.inverse (buffer.complex()); }, [&] { fft.forward (buffer.complex()); });
}

/** FFTW's transforms are unnormalised; the untimed restoring pass scales by 1/n. */
void fftw (benchmark::State& state, int timedSign)
{
    const int n = static_cast<int> (state.range (0));
    FftwBuffer buffer (n);
    const std::unique_ptr<FftwBuffer> scratch (new FftwBuffer (n)); // planning overwrites its input
    const auto plan = [&] (int sign) { return fftwf_plan_dft_1d (n, scratch->data, scratch->data, sign, FFTW_MEASURE); };
    fftwf_plan timedPlan = plan (timedSign);
    fftwf_plan restorePlan = plan (-timedSign);
    const float scale = 1.0f / static_cast<float> (n);

    timeEachCall (
        state,
        [&] { fftwf_execute_dft (timedPlan, buffer.data, buffer.data); },
        [&] {
            fftwf_execute_dft (restorePlan, buffer.data, buffer.data);
            for (int i = 0; i < n; ++i)
            {
                buffer.data[i][0] *= scale;
                buffer.data[i][1] *= scale;
            }
        });

    fftwf_destroy_plan (timedPlan);
    fftwf_destroy_plan (restorePlan);
}

void fftwForward (benchmark::State& state) { fftw (state, FFTW_FORWARD); }
void fftwInverse (benchmark::State& state) { fftw (state, FFTW_BACKWARD); }

void sizes (benchmark::internal::Benchmark* b)
{
    bench::withRepetitions (b->Arg (1024)->Arg (2048)->UseManualTime()->Unit (benchmark::kMicrosecond));
}
} // namespace

BENCHMARK (oursForward)->Name ("fft/ours/forward")->Apply (sizes);
BENCHMARK (fftwForward)->Name ("fft/fftw/forward")->Apply (sizes);
BENCHMARK (oursInverse)->Name ("fft/ours/inverse")->Apply (sizes);
BENCHMARK (fftwInverse)->Name ("fft/fftw/inverse")->Apply (sizes);
