// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/CountingAllocator.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace allocation_counter
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

// Only this file touches it, so that every access is to the program's own static thread storage.
static thread_local bool countingThisThread = false;

void countThisThread (bool on) noexcept { countingThisThread = on; }
} // namespace allocation_counter

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto nextLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (allocation_counter::counting.load (std::memory_order_relaxed) || allocation_counter::countingThisThread)
        allocation_counter::locks.fetch_add (1, std::memory_order_relaxed);
    return nextLock (mutex);
}

// The C allocation functions defined here take precedence over the C library's (and over a
// sanitizer's) for the whole process; each counts, then calls the next definition in line.
// A sanitizer allocates while it starts, before its shadow memory exists: nothing on this path
// may be instrumented.
#define NUVEL37_UNINSTRUMENTED __attribute__ ((no_sanitize ("address", "undefined", "thread")))

namespace
{
using Malloc = void* (*) (std::size_t);
using Calloc = void* (*) (std::size_t, std::size_t);
using Realloc = void* (*) (void*, std::size_t);
using Free = void (*) (void*);
using PosixMemalign = int (*) (void**, std::size_t, std::size_t);
using AlignedAlloc = void* (*) (std::size_t, std::size_t);

struct NextAllocator
{
    Malloc malloc;
    Calloc calloc;
    Realloc realloc;
    Free free;
    PosixMemalign posixMemalign;
    AlignedAlloc alignedAlloc;
    AlignedAlloc memalign;
};

NextAllocator next {};
bool resolving = false;

// dlsym may allocate while the next functions are being looked up: it gets memory from here.
alignas (std::max_align_t) char bootstrap[16384];
std::size_t bootstrapUsed = 0;

NUVEL37_UNINSTRUMENTED bool isBootstrap (const void* p) noexcept
{
    return p >= bootstrap && p < bootstrap + sizeof bootstrap;
}

NUVEL37_UNINSTRUMENTED void* bootstrapAllocation (std::size_t size) noexcept
{
    constexpr std::size_t alignment = alignof (std::max_align_t);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (rounded > sizeof bootstrap - bootstrapUsed)
        return nullptr;
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += rounded;
    return p; // static storage: already zero, as calloc needs
}

template <typename Function>
NUVEL37_UNINSTRUMENTED Function lookUp (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

/** False while the look-up itself runs; the caller then serves the request from the bootstrap. */
NUVEL37_UNINSTRUMENTED bool ready() noexcept
{
    if (next.free != nullptr)
        return true;
    if (resolving)
        return false;

    // The first allocation happens while the process starts, before any second thread exists.
    resolving = true;
    next.malloc = lookUp<Malloc> ("malloc");
    next.calloc = lookUp<Calloc> ("calloc");
    next.realloc = lookUp<Realloc> ("realloc");
    next.posixMemalign = lookUp<PosixMemalign> ("posix_memalign");
    next.alignedAlloc = lookUp<AlignedAlloc> ("aligned_alloc");
    next.memalign = lookUp<AlignedAlloc> ("memalign");
    next.free = lookUp<Free> ("free");
    resolving = false;
    return true;
}

/** The atomics' own member functions are instrumented code; the compiler's builtins are not. */
NUVEL37_UNINSTRUMENTED void count() noexcept
{
    static_assert (sizeof (allocation_counter::counting) == sizeof (bool) && sizeof (allocation_counter::allocations) == sizeof (int));
    if (__atomic_load_n (reinterpret_cast<bool*> (&allocation_counter::counting), __ATOMIC_RELAXED)
        || allocation_counter::countingThisThread)
        __atomic_fetch_add (reinterpret_cast<int*> (&allocation_counter::allocations), 1, __ATOMIC_RELAXED);
}

void* newOrThrow (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* alignedNewOrThrow (std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    const auto a = static_cast<std::size_t> (alignment);
    if (posix_memalign (&p, a < sizeof (void*) ? sizeof (void*) : a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
NUVEL37_UNINSTRUMENTED void* malloc (std::size_t size) noexcept
{
    count();
    return ready() ? next.malloc (size) : bootstrapAllocation (size);
}

NUVEL37_UNINSTRUMENTED void* calloc (std::size_t number, std::size_t size) noexcept
{
    count();
    if (! ready())
        return size != 0 && number > sizeof bootstrap / size ? nullptr : bootstrapAllocation (number * size);
    return next.calloc (number, size);
}

NUVEL37_UNINSTRUMENTED void* realloc (void* p, std::size_t size) noexcept
{
    count();
    if (! isBootstrap (p))
        return ready() ? next.realloc (p, size) : bootstrapAllocation (size);

    // Bootstrap memory moves to the real heap; its block size is unknown, so copy what can be there.
    void* moved = malloc (size);
    if (moved != nullptr)
        std::memcpy (moved, p, std::min (size, static_cast<std::size_t> (bootstrap + sizeof bootstrap - static_cast<char*> (p))));
    return moved;
}

NUVEL37_UNINSTRUMENTED int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    count();
    return ready() ? next.posixMemalign (result, alignment, size) : ENOMEM;
}

NUVEL37_UNINSTRUMENTED void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    count();
    return ready() ? next.alignedAlloc (alignment, size) : nullptr;
}

NUVEL37_UNINSTRUMENTED void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    count();
    return ready() ? next.memalign (alignment, size) : nullptr;
}

NUVEL37_UNINSTRUMENTED void free (void* p) noexcept
{
    if (p == nullptr || isBootstrap (p))
        return;
    if (ready())
        next.free (p);
}
}

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return alignedNewOrThrow (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
