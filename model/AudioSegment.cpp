/*
 * Implements a segment that shows a sample range [begin, end) of an AudioLibObject it does not
 * own. Saving writes the store reference and both bounds, and loading checks them and tells the
 * store the end it must reach. Reads hand out pointers straight into the store's memory. Start and
 * end moves turn seconds into samples at the store's rate. Every method copes with a null store,
 * which a segment from the load factory has until its record is read.
 */
#include "model/AudioSegment.h"

#include "model/AudioLibObject.h"
#include "model/SampleRate.h"
#include "model/Serialize.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>

namespace {

// Samples for dt seconds at the store's rate, truncated toward zero; false
// when that is no usable number.
bool samplesFor(const AudioLibObject* store, double dt, std::int64_t& samples)
{
    // Example: at 44100 Hz, dt 0.5 gives 22050, while dt -0.00001 gives trunc(-0.441) = 0, so the
    // move does nothing. The 4294967295 bound keeps the result small enough that adding it to a
    // uint32 bound in int64 cannot overflow.
    const double exact = std::trunc(double(store->getSampleRate()) * dt);
    if (!std::isfinite(exact) || std::fabs(exact) > 4294967295.0)
        return false;
    samples = static_cast<std::int64_t>(exact);
    return true;
}

} // namespace

AudioSegment::AudioSegment(AudioLibObject* store, std::uint32_t begin, std::uint32_t end)
    : Segment(_("Audio").utf8_str().data())
    , store(store)
    , begin(begin)
    , end(end)
{
}

AudioSegment::~AudioSegment() = default;

Serializable* AudioSegment::create(std::istream& in)
{
    return Serialize::enterCreated(new AudioSegment(nullptr, 0, 0), in);
}

void AudioSegment::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "AudioSegment", out, [&] { Serialize::saveEach(out, store); }))
        return;
    Serialize::writeRef(store, out);
    Serialize::writeInt(static_cast<int>(begin), out);
    Serialize::writeInt(static_cast<int>(end), out);
    out << '\n';
}

void AudioSegment::serialize(std::istream& in)
{
    store = dynamic_cast<AudioLibObject*>(Serialize::readRef(in));
    // Both bounds are read before any check, so the rest of the record is consumed even when the
    // record is rejected.
    const int first = Serialize::readInt(in);
    const int last = Serialize::readInt(in);
    if (!store) {
        Serialize::reportDamage("AudioSegment: its audio channel is missing");
        return;
    }
    // A rejected range leaves begin and end at the 0..0 the load factory gave them.
    if (!in || first < 0 || last < first) {
        Serialize::reportDamage("AudioSegment: bad sample range");
        return;
    }
    begin = static_cast<std::uint32_t>(first);
    end = static_cast<std::uint32_t>(last);
    // The store keeps the largest end any of its segments asks for, so it can report a side file
    // shorter than that.
    store->requireLength(end);
}

const std::int16_t* AudioSegment::getSamples(std::uint32_t offset, std::uint32_t& count) const
{
    if (!store) {
        count = 0;
        return nullptr;
    }
    // Widened to 64 bits so begin + offset cannot wrap around. An index past UINT32_MAX yields no
    // samples.
    const std::uint64_t index = std::uint64_t(begin) + offset;
    if (index > UINT32_MAX) {
        count = 0;
        return nullptr;
    }
    return store->getSamples(static_cast<std::uint32_t>(index), count);
}

const std::int16_t* AudioSegment::getAllSamples(std::uint32_t& sampleRate) const
{
    if (!store) {
        sampleRate = projectSampleRate;
        return nullptr;
    }
    sampleRate = store->getSampleRate();
    // The store lowers count, but the lowered value is dropped here; callers learn the readable
    // count from getReadableLength().
    std::uint32_t count = getLength();
    return store->getSamples(begin, count);
}

std::uint32_t AudioSegment::getReadableLength() const
{
    std::uint32_t count = getLength();
    // Example: begin 100, end 300 on a store of 250 samples gives 150.
    getSamples(0, count);
    return count;
}

void AudioSegment::normalize()
{
    if (store)
        store->normalize();
}

void AudioSegment::moveStart(double dt)
{
    std::int64_t d = 0;
    if (!store || !samplesFor(store, dt, d))
        return;
    const std::int64_t moved = std::int64_t(begin) + d;
    // Example: begin 1000, end 1500 and d 600 gives 1600, which is refused. begin may reach end,
    // which leaves an empty segment.
    if (moved < 0 || moved > std::int64_t(end))
        return;
    begin = static_cast<std::uint32_t>(moved);
}

void AudioSegment::moveEnd(double dt)
{
    std::int64_t d = 0;
    if (!store || !samplesFor(store, dt, d))
        return;
    // The end is clamped to the store's length before it is checked against begin. Example: end
    // 900, store 1000, d 300 gives 1000.
    const std::int64_t moved = std::min<std::int64_t>(std::int64_t(end) + d, store->getLength());
    if (moved < std::int64_t(begin))
        return;
    end = static_cast<std::uint32_t>(moved);
}
