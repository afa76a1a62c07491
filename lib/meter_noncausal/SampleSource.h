// Samples the accent analysis reads where they are, instead of from a copy
// of its own as doubles. The analysis reads them twice (once for the level
// statistics, then frame by frame), from several threads at once, and
// releases the source when its pass is done.
#pragma once

#include <cstddef>

namespace meterTracker {

class SampleSource
{
public:
    virtual ~SampleSource() = default;
    virtual std::size_t size() const = 0;
    // Samples [first, first + count) into out; first + count <= size().
    // Must be safe to call from several threads at once.
    virtual void read(std::size_t first, std::size_t count, double* out) const = 0;
};

} // namespace meterTracker
