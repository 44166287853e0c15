#include "support/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace allocation_counter
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };
} // namespace allocation_counter

namespace
{
void* countedAllocation (std::size_t size)
{
    if (allocation_counter::counting.load (std::memory_order_relaxed))
        allocation_counter::allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
