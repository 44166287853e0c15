// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where AVX2 code can be compiled at all. Such code is chosen per function with a target
// attribute, so the rest of the program still runs on any x86-64; whether it may run is asked of
// cpuHasAvx2.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
 #define NUVEL37_AVX2_CODE 1
#else
 #define NUVEL37_AVX2_CODE 0
#endif

/** Whether this processor runs AVX2 code, asked once and then remembered. The transform's kernels
    and the editor's pixel rows both ask here, so that they never disagree. */
bool cpuHasAvx2() noexcept;
