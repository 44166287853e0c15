// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>

/** Counts heap allocations made while counting is on: operator new in all its forms and the C
    allocation functions (malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign), which
    juce::HeapBlock and C libraries use. They are replaced in CountingAllocator.cpp: add that file
    to a suite's own binary to use this. */
namespace allocation_counter
{
extern std::atomic<bool> counting;
extern std::atomic<int> allocations;

/** Counts allocations for the lifetime of the scope. */
struct Scope
{
    Scope() { counting = true; }
    ~Scope() { counting = false; }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace allocation_counter
