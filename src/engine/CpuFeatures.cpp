// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/CpuFeatures.h"

bool cpuHasAvx2() noexcept
{
#if NUVEL37_AVX2_CODE
    // The function-local static runs the probe once, and every later call returns the remembered
    // answer.
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}
