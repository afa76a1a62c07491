#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/meter_noncausal/ParallelWork.h"

using meterTracker::analysisThreads;
using meterTracker::forEachInParallel;

namespace parallel_work_test {
namespace {

// A flag raised once, which other threads can wait for.
class Signal {
public:
    void raise()
    {
        std::lock_guard<std::mutex> lock(mutex);
        raised = true;
        changed.notify_all();
    }

    // The bound only keeps a broken build from hanging the run.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return raised; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
};

// Raises its signal when its thread ends. A worker thread ends only after it
// has caught its piece's exception and stopped taking pieces, which is the
// moment the other threads are promised to stop taking pieces too.
struct RaiseWhenThreadEnds {
    Signal* signal = nullptr;
    ~RaiseWhenThreadEnds()
    {
        if (signal)
            signal->raise();
    }
};
thread_local RaiseWhenThreadEnds raiseWhenThreadEnds;

} // namespace

TEST(ParallelWork, EveryPieceRunsOnce)
{
    for (std::size_t count : {0u, 1u, 3u, 1000u}) {
        std::vector<std::atomic<int>> runs(count);
        forEachInParallel(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << count << " " << i;
    }
}

// One piece fails on a worker thread; every other piece waits until that
// thread has ended. A thread that then takes a further piece has missed the
// failure, so each thread runs at most one piece however the threads are
// scheduled (the caller's thread fails only when it is the only one).
TEST(ParallelWork, TheFirstExceptionReachesTheCallerAndStopsTheRest)
{
    const std::thread::id caller = std::this_thread::get_id();
    const bool alone = analysisThreads() == 1;
    Signal failureSeen;
    std::atomic<bool> failing{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<std::size_t> started{0};
    std::atomic<int> running{0};
    try {
        forEachInParallel(1000, [&](std::size_t) {
            ++started;
            if ((alone || std::this_thread::get_id() != caller) && !failing.exchange(true)) {
                if (!alone)
                    raiseWhenThreadEnds.signal = &failureSeen;
                throw std::logic_error("the failing piece");
            }
            ++running;
            if (!gaveUp.load() && !failureSeen.wait())
                gaveUp = true;
            --running;
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the failing piece");
        EXPECT_EQ(running.load(), 0) << "a thread still ran a piece";
    }
    EXPECT_FALSE(gaveUp.load()) << "the failing thread never ended";
    EXPECT_LE(started.load(), analysisThreads());
}

// Several threads failing at once: one of their exceptions reaches the
// caller, and no thread goes on after its own failure.
TEST(ParallelWork, ConcurrentFailuresRethrowOneOfThem)
{
    std::atomic<std::size_t> started{0};
    try {
        forEachInParallel(1000, [&](std::size_t i) {
            ++started;
            throw std::runtime_error("piece " + std::to_string(i));
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("piece ", 0), 0u) << e.what();
    }
    EXPECT_LE(started.load(), analysisThreads());
}

} // namespace parallel_work_test
