// Replaces the program's global allocation functions. Kept out of the unity
// build, so no caller sees their bodies.

#include "playback/tests/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

// malloc and free are the pair these functions stand for.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool counting = false;
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace allocationcount {

void setCounting(bool on)
{
    counting = on;
}

void reset()
{
    allocations = 0;
}

long count()
{
    return allocations.load();
}

} // namespace allocationcount
