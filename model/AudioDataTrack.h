#pragma once
// The data behind one audio track row: where its audio segments lie on the
// project's time axis, its volume, pan and mute, and its salience store.
//
// Threads: mix() runs on the audio thread, inside Project::mixAudio, which
// holds Project::mixLock around it; it allocates nothing, logs nothing and
// takes no lock of its own. Everything else runs on the GUI thread. The
// mutators the views call (setVolume, setPan, toggleMute, moveSegment,
// addSegment, normalize) take Project::mixLock of the current project for the
// change itself, so call them without holding it.
//
// Ownership: the track owns its placement list and its salience store, not
// its segments; the project keeps the segments (Project::collectAudio) and
// frees them when it is deleted.

#include "model/Serializable.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

class AudioSegment;
class SalienceStore;

// One placement of a segment on the time axis.
struct AudioSegmentEntry {
    AudioSegment* segment = nullptr;   // not owned
    double start = 0.0;                // seconds on the project's time axis
    std::uint32_t startSample = 0;     // first sample on the 44100 Hz axis of the audio callback
};

class AudioDataTrack : public Serializable {
public:
    AudioDataTrack(float pan, float volume);
    ~AudioDataTrack() override;

    AudioDataTrack(const AudioDataTrack&) = delete;
    AudioDataTrack& operator=(const AudioDataTrack&) = delete;

    // Load factory: AudioDataTrack(0, 0), filled by the load operation.
    static Serializable* create(std::istream& in);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;

    // A new value counts as an edit unless counted is false: a panel slider
    // still moving plays each value at once and counts the gesture as a whole
    // (AudioTrackLabel).
    float getPan() const { return pan; }           // 0 left only, 0.5 centre, 1 right only
    void setPan(float value, bool counted = true);
    float getVolume() const { return volume; }     // gain factor
    void setVolume(float value, bool counted = true);
    bool isMuted() const { return muted; }
    void toggleMute();

    // Appends the placement {segment, start, trunc(start x sampleRate)}, then
    // makes the track's salience store anew (outside the mix lock).
    void addSegment(AudioSegment* segment, double start, int sampleRate);
    // Replaces the salience store by a new one for the current placements
    // (the old one stops its worker first); none without placements or
    // without an installed factory (SalienceStore). Never call it while
    // holding Project::mixLock.
    void rebuildStorage();

    // Adds the track's samples for [startSample, startSample + frames) into
    // left and right with its volume and pan. Audio thread: no allocation,
    // no lock, no log. A muted track adds nothing.
    void mix(std::uint32_t startSample, int frames, float* left, float* right) const;

    // Reads samples as value / 32767 into out (room for count values). start
    // and count come back describing the samples read (see the placement
    // walk); count 0 when the window meets no placement.
    void getSamples(std::uint32_t& start, std::uint32_t& count, double* out) const;
    // The same, with the sample rate in and out (44100, kept).
    void getSamples(std::uint32_t& start, std::uint32_t& count, double* out, int& sampleRate) const;
    // For the window [t0, t0 + d) seconds on the axis of rate: two sample
    // positions (start, end) per overlapping placement; pointers and counts
    // receive where each placement's samples in the window begin and how many
    // follow up to its end.
    std::vector<std::uint32_t> getSampleSpans(double t0, double d,
                                              std::vector<const std::int16_t*>& pointers,
                                              std::vector<std::uint32_t>& counts, int sampleRate) const;

    // Normalizes the store of each placement in order (under the mix lock).
    void normalize();

    // Seconds: the latest placement end, 0 without placements.
    double getLength() const;
    double getSegmentBegin(int index) const;
    double getSegmentEnd(int index) const;
    // The first placement with start <= time <= end, -1 when none.
    int getSegmentAt(double time) const;
    // Moves a placement by dt seconds, not before 0 s.
    void moveSegment(int index, double dt);

    int getSegmentCount() const { return static_cast<int>(placements.size()); }
    // The segment of a placement; null for an index that is not a placement.
    AudioSegment* getSegment(int index) const;
    const std::vector<AudioSegmentEntry>& getPlacements() const { return placements; }

    // The track's salience store; null before the first placement, after a
    // load until Project::afterLoad, and when no factory is installed.
    SalienceStore* getStorage() const { return storage.get(); }

    // Grows whenever samples or placements change in a way a view that
    // summarises them must notice (import finished, normalize, moves).
    unsigned getChangeCount() const { return changeCount; }
    void markChanged() { ++changeCount; }

private:
    std::unique_ptr<SalienceStore> storage;
    std::vector<AudioSegmentEntry> placements;
    float volume;
    float pan;
    bool muted = false;
    unsigned changeCount = 0;
};
