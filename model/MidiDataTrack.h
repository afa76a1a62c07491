#pragma once
// The data behind a MIDI track row: name, channel, program, volume, mute and
// the placed MIDI segments.
//
// This is the track's core (fields, channel from the project, record); the
// placements of MidiSegments, note editing and playback events come with the
// MIDI data track work, behind the operations marked "placements" below, which
// until then hold nothing.

#include "model/Serializable.h"

#include <string>
#include <vector>

class MidiDataTrack : public Serializable {
public:
    // Empty name, channel from Project::allocateMidiChannel of the current
    // project (0 when none is free or there is no project), program 0, volume
    // 1.0, not muted. Without noDefaultSegment the track will hold one empty
    // segment at 0 s as long as the project (placements).
    explicit MidiDataTrack(bool noDefaultSegment = false);
    // Releases the track's channel in the current project.
    ~MidiDataTrack() override;

    MidiDataTrack(const MidiDataTrack&) = delete;
    MidiDataTrack& operator=(const MidiDataTrack&) = delete;

    void setName(const std::string& name) { name_ = name; }
    std::string getName() const { return name_; }

    // Keeps the low 8 bits as a signed value; no range test.
    void setChannel(int channel);
    int getChannel() const { return channel_; }
    // 0..127 is stored and marked not yet sent; larger values log an error.
    void setProgram(unsigned program);
    int getProgram() const { return program_; }
    void mute() { muted_ = true; }
    void unmute() { muted_ = false; }
    bool isMuted() const { return muted_; }
    void setVolume(float volume) { volume_ = volume; }
    float getVolume() const { return volume_; }

    // Placements: the latest placement end in seconds, 0 without placements.
    double getLength() const;
    // Placements: lowest and highest note pitch over all placed segments, -1
    // when there is no note.
    int getLowestPitch() const;
    int getHighestPitch() const;
    // Placements: a new empty segment from start to end (seconds) named name;
    // returns the placement id.
    int addNamedSegment(double start, double end, const std::string& name);
    // Placements: a note into the placement's segment (times absolute); returns
    // the note id.
    int addNote(int placementId, double start, double length, signed char pitch,
                unsigned char velocity, bool selected);
    // Placements: triples (pitch, start s, end s) as one new segment.
    void addTranscribedNotes(const std::vector<float>& notes);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

private:
    int nextPlacementId_ = 0;
    std::string name_;
    int channel_ = 0;
    int program_ = 0;
    bool programSent_ = false;
    float volume_ = 1.0f;
    bool muted_ = false;
};
