// Large blocks (the buffered samples, accent matrices, resonator states) are
// written once from start to end right after they are allocated. Asking the
// kernel to back them with huge pages turns hundreds of thousands of
// page faults into a few hundred, which is most of the cost of copying a
// long recording on some virtual machines. The advice changes no value.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace meterMemory {

// Below this a block gains nothing from huge pages.
constexpr std::size_t hugePageAdviceMinimum = std::size_t(4) << 20;

inline void adviseHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < hugePageAdviceMinimum)
        return;
    const std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace meterMemory
