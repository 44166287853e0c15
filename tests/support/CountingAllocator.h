// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>

/** Counts heap allocations made while counting is on: operator new in all its forms and the C
    allocation functions (malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign), which
    juce::HeapBlock and C libraries use; and mutex locks (pthread_mutex_lock, under every
    juce::CriticalSection and std::mutex). They are replaced in CountingAllocator.cpp: add that file
    to a suite's own binary, and link the dynamic loader's library, to use this. */
namespace allocation_counter
{
extern std::atomic<bool> counting;
extern std::atomic<int> allocations;
extern std::atomic<int> locks;

/** Turns counting of the calling thread's allocations and locks on or off. */
void countThisThread (bool on) noexcept;

/** Counts allocations for the lifetime of the scope. */
struct Scope
{
    Scope() { counting = true; }
    ~Scope() { counting = false; }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};

/** Counts only the calling thread's allocations and locks for the lifetime of the scope, while
    other threads (the editor, a state restore) go on allocating as they may. */
struct ThreadScope
{
    ThreadScope() { countThisThread (true); }
    ~ThreadScope() { countThisThread (false); }
    ThreadScope (const ThreadScope&) = delete;
    ThreadScope& operator= (const ThreadScope&) = delete;
};
} // namespace allocation_counter
