// SPDX-License-Identifier: GPL-3.0-or-later

// RadixTwoFft over FFTW, for the benchmark-only engine variant. Linked ahead of the plug-in's
// library, these definitions take the place of the engine's own transform, so the processor runs
// unchanged with FFTW underneath. Same scaling as the engine's transform; not the same bits.

#include "engine/RadixTwoFft.h"

#include <fftw3.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace
{
// FFTW plans its SIMD codelets for one alignment of the data; the engine's buffers come from the
// heap, so a plan is kept for each of the four complex offsets within 32 bytes.
constexpr int kAlignmentClasses = 4;

struct Plans
{
    std::array<fftwf_plan, kAlignmentClasses> forward {};
    std::array<fftwf_plan, kAlignmentClasses> backward {};
};

std::array<Plans, 32> plansByLog2Size;
std::mutex planningLock;

int log2Of (int powerOfTwo)
{
    return __builtin_ctz (static_cast<unsigned> (powerOfTwo));
}

int alignmentClass (const void* p)
{
    return static_cast<int> ((reinterpret_cast<std::uintptr_t> (p) % 32) / 8);
}

void makePlans (int n)
{
    const std::scoped_lock lock (planningLock);
    auto& plans = plansByLog2Size[static_cast<size_t> (log2Of (n))];
    if (plans.forward[0] != nullptr)
        return;

    auto* buffer = static_cast<fftwf_complex*> (fftwf_malloc (sizeof (fftwf_complex) * static_cast<size_t> (n + kAlignmentClasses)));
    for (int c = 0; c < kAlignmentClasses; ++c)
    {
        plans.forward[static_cast<size_t> (c)] = fftwf_plan_dft_1d (n, buffer + c, buffer + c, FFTW_FORWARD, FFTW_MEASURE);
        plans.backward[static_cast<size_t> (c)] = fftwf_plan_dft_1d (n, buffer + c, buffer + c, FFTW_BACKWARD, FFTW_MEASURE);
    }
    fftwf_free (buffer);
}

fftwf_plan planFor (const std::array<fftwf_plan, kAlignmentClasses>& plans, const void* data)
{
    return plans[static_cast<size_t> (alignmentClass (data))];
}
} // namespace

RadixTwoFft::RadixTwoFft (int sizeToUse, Kernels) : size (sizeToUse)
{
    if (size > 1)
        makePlans (size);
}

void RadixTwoFft::forward (Complex* data) const noexcept
{
    if (size <= 1)
        return;
    auto* x = reinterpret_cast<fftwf_complex*> (data);
    fftwf_execute_dft (planFor (plansByLog2Size[static_cast<size_t> (log2Of (size))].forward, data), x, x);
}

void RadixTwoFft::inverse (Complex* data) const noexcept
{
    if (size <= 1)
        return;
    auto* x = reinterpret_cast<fftwf_complex*> (data);
    fftwf_execute_dft (planFor (plansByLog2Size[static_cast<size_t> (log2Of (size))].backward, data), x, x);

    const float scale = 1.0f / static_cast<float> (size);
    for (int m = 0; m < size; ++m)
        data[m] *= scale;
}
