// Independent pieces of one analysis step run side by side on a few threads.
//
// The steps that use this split their work so that every value is still
// computed by one thread with the same operations in the same order as in
// the plain loop (a sum over channels, say, stays one thread's sum in
// channel order), so the results do not depend on the number of threads or
// on which thread runs which piece.
#pragma once

#include <cstddef>
#include <functional>

namespace meterTracker {

// Threads an analysis step uses, the caller's included: at most 4, fewer on
// a smaller machine.
unsigned analysisThreads();

// Calls piece(i) once for every i in [0, count), in ascending order of i
// across the threads, and returns when all calls have returned. When a
// piece throws, every thread finishes the piece it runs and starts no other
// once the exception has been caught (other threads may start pieces while
// it unwinds); the first exception caught is rethrown here after all threads
// have stopped. Extra threads that cannot be started leave their share to
// the others.
void forEachInParallel(std::size_t count, const std::function<void(std::size_t)>& piece);

} // namespace meterTracker
