#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "lib/meter_noncausal/ParallelWork.h"

using meterTracker::forEachInParallel;

TEST(ParallelWork, EveryPieceRunsOnce)
{
    for (std::size_t count : {0u, 1u, 3u, 1000u}) {
        std::vector<std::atomic<int>> runs(count);
        forEachInParallel(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
    }
}

TEST(ParallelWork, TheFirstExceptionReachesTheCallerAndStopsTheRest)
{
    std::atomic<std::size_t> started{0};
    EXPECT_THROW(forEachInParallel(100000,
                                   [&](std::size_t i) {
                                       ++started;
                                       if (i == 10)
                                           throw std::logic_error("piece 10");
                                   }),
                 std::logic_error);
    // Pieces already running finish; no thread starts new ones afterwards.
    EXPECT_LT(started.load(), 100000u);
}
