/*
 * Holds one audio track's placements of audio segments, with its volume, pan and mute, and serves
 * them to the mixer and to sample readers. A private walk over the placements, in list order,
 * works out what each one gives a sample window: the offset in the segment, the offset in the
 * window, and the count. mix() and getSamples() both read through that walk, while
 * getSampleSpans() does its own walk in seconds. Mutators change state under the current mix lock
 * and mark the project or the track changed. addSegment also rebuilds the salience store outside
 * that lock. Loading checks every value in locals and applies them only when the whole record is
 * good.
 */
#include "model/AudioDataTrack.h"

#include "model/AudioSegment.h"
#include "model/MixLock.h"
#include "model/SalienceStore.h"
#include "model/Project.h"
#include "model/SampleRate.h"
#include "model/Serialize.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace {


// trunc(seconds x rate) as a start sample, kept inside 0 .. 2^32 - 1.
std::uint32_t sampleAt(double seconds, double rate)
{
    // For example, 1.5 s at 44100 Hz gives 66150. The negated test sends NaN to 0, along with zero
    // and negative products.
    const double exact = std::trunc(seconds * rate);
    if (!(exact > 0.0))
        return 0;
    if (exact >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(exact);
}

// The part of one placement that the window [s, s + n) reads: where in the
// segment it starts, where in the window it lands and how many samples.
struct Overlap {
    std::uint32_t segmentOffset;
    std::uint32_t windowOffset;
    std::uint32_t count;
};

// The placement walk shared by the readers: calls read(entry, overlap) for
// every placement that meets the window, in list order, and stops at the
// first placement that begins after it.
template <typename Read>
void walkPlacements(const std::vector<AudioSegmentEntry>& placements, std::uint32_t s, std::uint32_t n, Read read)
{
    // The ends are 64-bit, so s + n and p + length cannot wrap. Example: p 100, length 50, s 120,
    // n 100 gives segmentOffset 20, windowOffset 0 and count min(100, 30) = 30.
    const std::uint64_t windowEnd = std::uint64_t(s) + n;
    for (const AudioSegmentEntry& entry : placements) {
        const std::uint64_t p = entry.startSample;
        const std::uint64_t e = p + entry.segment->getLength();
        // A placement that ends exactly at s passes this test and gets a call with count 0, as
        // does one that starts exactly at the window end.
        if (e < s)
            continue;
        // This stops the walk rather than skipping the placement, so placements after the first
        // one that starts past the window are never looked at.
        if (windowEnd < p)
            break;
        Overlap overlap;
        if (p <= s) {
            overlap.segmentOffset = static_cast<std::uint32_t>(s - p);
            overlap.windowOffset = 0;
            overlap.count = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, e - s));
        } else {
            overlap.segmentOffset = 0;
            // Example: p 150, length 200, s 120, n 100 gives windowOffset 30 and count min(350,
            // 220) - 150 = 70.
            overlap.windowOffset = static_cast<std::uint32_t>(p - s);
            overlap.count = static_cast<std::uint32_t>(std::min(e, windowEnd) - p);
        }
        read(entry, overlap);
    }
}

} // namespace

AudioDataTrack::AudioDataTrack(float pan, float volume)
    : volume(volume)
    , pan(pan)
{
}

// The store's destructor stops and joins its worker before the samples and
// placements it was made from go.
AudioDataTrack::~AudioDataTrack() = default;

Serializable* AudioDataTrack::create(std::istream& in)
{
    return Serialize::enterCreated(new AudioDataTrack(0.0f, 0.0f), in);
}

void AudioDataTrack::serialize(std::ostream& out) const
{
    // The lambda writes each placement's segment through beginRecord; when beginRecord returns
    // false, this call writes nothing further.
    const bool writing = Serialize::beginRecord(this, "AudioDataTrack", out, [&] {
        for (const AudioSegmentEntry& entry : placements)
            entry.segment->serialize(out);
    });
    if (!writing)
        return;
    // The fields are written in the order serialize(std::istream&) reads them: the count, then per
    // placement the reference, start seconds and start sample, then volume, pan and mute.
    Serialize::writeInt(static_cast<int>(placements.size()), out);
    for (const AudioSegmentEntry& entry : placements) {
        Serialize::writeRef(entry.segment, out);
        Serialize::writeDouble(entry.start, out);
        Serialize::writeInt(static_cast<int>(entry.startSample), out);
    }
    Serialize::writeFloat(volume, out);
    Serialize::writeFloat(pan, out);
    Serialize::writeBool(muted, out);
    out << '\n';
}

void AudioDataTrack::serialize(std::istream& in)
{
    // Every value is read into a local and checked first. Any damage returns before placements,
    // volume, pan or mute change, so a bad record leaves the track's state as it was.
    const int count = Serialize::readInt(in);
    if (!in || count < 0) {
        Serialize::reportDamage("AudioDataTrack: bad placement count");
        return;
    }
    // No reserve(count): a damaged count must not allocate; the reads fail
    // at the end of the line's data instead.
    std::vector<AudioSegmentEntry> loaded;
    for (int i = 0; i < count; ++i) {
        AudioSegmentEntry entry;
        entry.segment = dynamic_cast<AudioSegment*>(Serialize::readRef(in));
        entry.start = Serialize::readDouble(in);
        const int startSample = Serialize::readInt(in);
        // The segment is checked before the stream state: a reference to something that is not an
        // AudioSegment comes back null from dynamic_cast and gets its own message.
        if (!entry.segment) {
            Serialize::reportDamage("AudioDataTrack: a placement names no audio segment");
            return;
        }
        if (!in || !std::isfinite(entry.start) || entry.start < 0.0 || startSample < 0) {
            Serialize::reportDamage("AudioDataTrack: bad placement");
            return;
        }
        entry.startSample = static_cast<std::uint32_t>(startSample);
        loaded.push_back(entry);
    }
    const float loadedVolume = Serialize::readFloat(in);
    const float loadedPan = Serialize::readFloat(in);
    const bool loadedMute = Serialize::readBool(in);
    if (!in || !std::isfinite(loadedVolume) || !std::isfinite(loadedPan)) {
        Serialize::reportDamage("AudioDataTrack: bad volume, pan or mute");
        return;
    }
    // The panel sets both from 0 to 1; anything else is damage (a huge volume
    // makes the mix overflow, a negative one plays inverted and louder).
    if (loadedVolume < 0.0f || loadedVolume > 1.0f || loadedPan < 0.0f || loadedPan > 1.0f) {
        Serialize::reportDamage("AudioDataTrack: volume or pan outside 0 to 1");
        return;
    }
    // The salience store is not rebuilt here.
    placements.swap(loaded);
    volume = loadedVolume;
    pan = loadedPan;
    muted = loadedMute;
    markChanged();
}

void AudioDataTrack::setPan(float value, bool counted)
{
    // The project is marked changed before the lock is taken. The guard lives to the end of the
    // function, so only the assignment runs under it.
    if (counted && value != pan)
        Project::markCurrentChanged();
    auto lock = lockCurrentMix();
    pan = value;
}

void AudioDataTrack::setVolume(float value, bool counted)
{
    if (counted && value != volume)
        Project::markCurrentChanged();
    auto lock = lockCurrentMix();
    volume = value;
}

void AudioDataTrack::toggleMute()
{
    // Unlike the setters, every toggle counts as an edit.
    Project::markCurrentChanged();
    auto lock = lockCurrentMix();
    muted = !muted;
}

void AudioDataTrack::addSegment(AudioSegment* segment, double start, int sampleRate)
{
    // The new list is built outside the lock, so the audio thread never waits
    // on an allocation; under the lock the lists are only swapped.
    std::vector<AudioSegmentEntry> next = placements;
    next.push_back({segment, start, sampleAt(start, sampleRate)});
    {
        auto lock = lockCurrentMix();
        placements.swap(next);
    }
    markChanged();
    // This runs after the lock's scope has closed, because rebuildStorage must not run under the
    // mix lock.
    rebuildStorage();
}

void AudioDataTrack::rebuildStorage()
{
    // The old store goes first: its worker is stopped and its matrix freed
    // before the new one is made.
    storage.reset();
    // Without placements the store stays null.
    if (!placements.empty())
        storage = SalienceStore::make(*this);
}

void AudioDataTrack::mix(std::uint32_t startSample, int frames, float* left, float* right) const
{
    // A frames value of zero or less returns before the cast, so a negative count never turns into
    // a huge unsigned window.
    if (muted || frames <= 0)
        return;
    const double gainPan = pan;
    const double gainVolume = volume;
    walkPlacements(placements, startSample, static_cast<std::uint32_t>(frames),
                   [&](const AudioSegmentEntry& entry, const Overlap& overlap) {
                       std::uint32_t count = overlap.count;
                       // count is passed by reference so the segment can hand back fewer samples
                       // than asked for; the loop uses whatever comes back.
                       const std::int16_t* samples = entry.segment->getSamples(overlap.segmentOffset, count);
                       float* l = left + overlap.windowOffset;
                       float* r = right + overlap.windowOffset;
                       for (std::uint32_t i = 0; i < count; ++i) {
                           const double x = samples[i];
                           // Left gets (1 - pan) and right gets pan, both times volume and divided
                           // by 32767. With pan 0.25, volume 0.8 and sample 32767, this adds 0.6
                           // on the left and 0.2 on the right.
                           l[i] = static_cast<float>(l[i] + (1.0 - gainPan) * x * gainVolume / 32767.0);
                           r[i] = static_cast<float>(r[i] + x * gainPan * gainVolume / 32767.0);
                       }
                   });
}

void AudioDataTrack::getSamples(std::uint32_t& start, std::uint32_t& count, double* out) const
{
    std::uint32_t delivered = 0;
    std::uint32_t newStart = start;
    // Each overlapping placement writes its samples from out[0] on. start becomes the start sample
    // of a placement that begins inside the window, and count becomes the number read from the
    // last placement met. When no placement overlaps, start is kept and count becomes 0.
    walkPlacements(placements, start, count, [&](const AudioSegmentEntry& entry, const Overlap& overlap) {
        std::uint32_t k = overlap.count;
        const std::int16_t* samples = entry.segment->getSamples(overlap.segmentOffset, k);
        for (std::uint32_t i = 0; i < k; ++i)
            out[i] = samples[i] / 32767.0;
        if (overlap.windowOffset > 0)
            newStart = entry.startSample;
        delivered = k;
    });
    start = newStart;
    count = delivered;
}

void AudioDataTrack::getSamples(std::uint32_t& start, std::uint32_t& count, double* out, int& sampleRate) const
{
    // The passed rate is overwritten, not used; it always comes back as projectSampleRate.
    sampleRate = projectSampleRate;
    getSamples(start, count, out);
}

std::vector<std::uint32_t> AudioDataTrack::getSampleSpans(double t0, double d,
                                                          std::vector<const std::int16_t*>& pointers,
                                                          std::vector<std::uint32_t>& counts, int sampleRate) const
{
    std::vector<std::uint32_t> positions;
    // Both window bounds are truncated sample positions. A placement is taken when it starts
    // before windowEnd and ends after windowStart.
    const double windowStart = std::trunc(t0 * sampleRate);
    const double windowEnd = std::trunc((t0 + d) * sampleRate);
    for (const AudioSegmentEntry& entry : placements) {
        const std::uint64_t p = entry.startSample;
        const std::uint64_t length = entry.segment->getLength();
        const std::uint64_t e = p + length;
        if (windowEnd <= double(p))
            break;
        if (windowStart >= double(e))
            continue;
        double h = 0.0;
        // Only a placement that starts at or before the window start is entered part-way. Example:
        // start 2.0 s, t0 2.5 s at 44100 Hz gives h = 22050, which is clamped to 0 .. length;
        // available is then length minus that offset.
        if (!(double(p) > t0 * sampleRate))
            h = std::trunc(sampleRate * (t0 - entry.start));
        const std::uint32_t offset = h <= 0.0 ? 0 : static_cast<std::uint32_t>(std::min<double>(h, double(length)));
        positions.push_back(static_cast<std::uint32_t>(p));
        // The end position is capped at UINT32_MAX because p + length can exceed 32 bits.
        positions.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(e, UINT32_MAX)));
        std::uint32_t available = static_cast<std::uint32_t>(length - offset);
        pointers.push_back(entry.segment->getSamples(offset, available));
        counts.push_back(available);
    }
    return positions;
}

void AudioDataTrack::normalize()
{
    // The loop runs over placements, not segments, so a segment placed twice is normalized twice.
    for (const AudioSegmentEntry& entry : placements)
        entry.segment->normalize();
    markChanged();
}

double AudioDataTrack::getLength() const
{
    // The result starts at 0 and keeps the largest start + segment length, so a track without
    // placements reports 0.
    double length = 0.0;
    for (const AudioSegmentEntry& entry : placements)
        length = std::max(length, entry.start + entry.segment->getLengthSeconds());
    return length;
}

double AudioDataTrack::getSegmentBegin(int index) const
{
    // An out-of-range index logs an error and returns 0.0, the same value as a placement at 0 s.
    if (index < 0 || index >= getSegmentCount()) {
        wxLogError("AudioDataTrack::getSegmentBegin invalid segment id %i requested", index);
        return 0.0;
    }
    return placements[index].start;
}

double AudioDataTrack::getSegmentEnd(int index) const
{
    if (index < 0 || index >= getSegmentCount()) {
        wxLogError("AudioDataTrack::getSegmentEnd invalid segment id requested");
        return 0.0;
    }
    return placements[index].start + placements[index].segment->getLengthSeconds();
}

int AudioDataTrack::getSegmentAt(double time) const
{
    // This is a linear search in list order with both ends inclusive, so at a time shared by two
    // placements the earlier one in the list is returned.
    for (int i = 0; i < getSegmentCount(); ++i) {
        const AudioSegmentEntry& entry = placements[i];
        if (entry.start <= time && time <= entry.start + entry.segment->getLengthSeconds())
            return i;
    }
    return -1;
}

void AudioDataTrack::moveSegment(int index, double dt)
{
    if (index < 0 || index >= getSegmentCount()) {
        wxLogError("AudioDataTrack::moveSegment got invalid segment id");
        return;
    }
    // A non-finite dt is dropped silently, before the lock is taken, and start and startSample
    // stay unchanged.
    if (!std::isfinite(dt))
        return;
    {
        // start and startSample change together under the mix lock, so the audio thread never sees
        // one without the other. A move below 0 s clamps both to 0.
        auto lock = lockCurrentMix();
        AudioSegmentEntry& entry = placements[index];
        entry.start += dt;
        if (entry.start < 0.0) {
            entry.start = 0.0;
            entry.startSample = 0;
        } else {
            entry.startSample = sampleAt(entry.start, projectSampleRate);
        }
    }
    markChanged();
}

AudioSegment* AudioDataTrack::getSegment(int index) const
{
    if (index < 0 || index >= getSegmentCount())
        return nullptr;
    return placements[index].segment;
}
