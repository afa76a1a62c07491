#pragma once
// A range [begin, end) of the samples of one AudioLibObject. The segment
// does not own its store. Its name is always "Audio" (translated).

#include "model/SampleRate.h"
#include "model/Segment.h"
#include "model/Serializable.h"

#include <cstdint>
#include <iosfwd>

class AudioLibObject;

class AudioSegment : public Segment, public Serializable {
public:
    AudioSegment(AudioLibObject* store, std::uint32_t begin, std::uint32_t end);
    ~AudioSegment() override;

    // Load factory: a segment without store, range 0..0.
    static Serializable* create(std::istream& in);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;

    // Samples: end - begin, as recorded (a store shorter than that after a
    // failed side-file load is read only as far as it goes).
    std::uint32_t getLength() const { return end - begin; }
    // Seconds at the project's rate, whatever the store's rate.
    double getLengthSeconds() const { return (end - begin) / static_cast<float>(projectSampleRate); }
    // The store's samples from begin + offset; count lowered to what the
    // segment's store holds from there.
    const std::int16_t* getSamples(std::uint32_t offset, std::uint32_t& count) const;
    // The segment's first sample and the store's sample rate; the number of
    // samples that can be read from there is getReadableLength().
    const std::int16_t* getAllSamples(std::uint32_t& sampleRate) const;
    // Samples of the range the store actually holds (getLength() unless the
    // store is short).
    std::uint32_t getReadableLength() const;
    // Normalizes the whole store, not only this range.
    void normalize();

    // Moves begin by the store's rate x dt samples. A move that would put
    // begin past end or before 0 is refused.
    void moveStart(double dt) override;
    // Moves end by the store's rate x dt samples, stopping at the store's
    // end. A move that would put end before begin is refused.
    void moveEnd(double dt) override;

    AudioLibObject* getStore() const { return store; }
    std::uint32_t getBegin() const { return begin; }
    std::uint32_t getEnd() const { return end; }

private:
    AudioLibObject* store;
    std::uint32_t begin;
    std::uint32_t end;
};
