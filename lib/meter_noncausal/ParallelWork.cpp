/*
 * Runs the independent pieces of an analysis step on up to analysisThreads() threads, the calling
 * thread among them. Each thread takes the next index from one shared atomic counter until the
 * indices run out or a piece has thrown. The first exception is kept under a mutex and rethrown on
 * the caller after every helper has been joined.
 */
#include "lib/meter_noncausal/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace meterTracker {

unsigned analysisThreads()
{
    // Other work shares the machine: a few threads win most of the time an
    // analysis can win.
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when unknown, which gives 1 thread; 16 cores give 4.
    return std::max(1u, std::min(4u, cores));
}

void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& piece)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    auto work = [&]() {
        for (;;) {
            // The counter keeps rising past count; every thread that draws such an index simply
            // returns.
            const std::size_t i = next.fetch_add(1);
            if (i >= count || failed.load())
                return;
            try {
                piece(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                failed.store(true);
            }
        }
    };

    // The caller works too, so count 10 with 4 threads starts 3 helpers; count 0 starts none.
    const std::size_t helpers = std::min<std::size_t>(analysisThreads(), count) - (count > 0 ? 1 : 0);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace meterTracker
