/*
 * Serves a 16-bit buffer as doubles behind a run of zeros that is never stored. read fills any
 * window with zeros for that leading part and scaled samples for the rest.
 */
#include "lib/meter_noncausal/Pcm16Samples.h"

#include <algorithm>

#include "lib/meter_noncausal/MeterCheck.h"

namespace meterTracker {

Pcm16Samples::Pcm16Samples(std::vector<std::int16_t> samples_, std::size_t leadingZeros_)
    : samples(std::move(samples_)), leadingZeros(leadingZeros_)
{
}

void Pcm16Samples::read(std::size_t first, std::size_t count, double* out) const
{
    METER_CHECK("../lib/meter_noncausal/Pcm16Samples.cpp", first <= size() && count <= size() - first);
    // With leadingZeros 100, first 90 and count 20, this gives 10 zeros, followed by
    // samples[0..9].
    const std::size_t zeros = first < leadingZeros ? std::min(count, leadingZeros - first) : 0;
    std::fill(out, out + zeros, 0.0);
    if (zeros == count)
        return;
    const std::int16_t* from = samples.data() + (first + zeros - leadingZeros);
    for (std::size_t i = zeros; i < count; ++i)
        out[i] = *from++ / 32767.0;
}

} // namespace meterTracker
