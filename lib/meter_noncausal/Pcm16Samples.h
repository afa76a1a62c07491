// A recording held as signed 16-bit samples (a quarter of its size as
// doubles), read as value / 32767 after a run of leading zero samples. The
// division is the one the program's audio tracks use to hand out doubles, so
// the analysis sees exactly the values it would see in a copy of them.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/meter_noncausal/SampleSource.h"

namespace meterTracker {

class Pcm16Samples : public SampleSource
{
public:
    Pcm16Samples(std::vector<std::int16_t> samples, std::size_t leadingZeros);

    std::size_t size() const override { return leadingZeros + samples.size(); }
    void read(std::size_t first, std::size_t count, double* out) const override;

private:
    std::vector<std::int16_t> samples;
    std::size_t leadingZeros;
};

} // namespace meterTracker
