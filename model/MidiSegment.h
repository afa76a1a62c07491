#pragma once
// A segment of notes. Times of the notes count from the segment's start.
//
// A MidiSegment can be placed several times, on one or several MIDI data
// tracks, so it is reference-counted: every placement holds one reference
// (retain), and the last release() destroys the segment. Holders never delete
// a segment directly. GUI thread only.

#include "model/MidiEvent.h"
#include "model/Note.h"
#include "model/Segment.h"
#include "model/Serializable.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class MidiSegment : public Segment, public Serializable {
public:
    // An empty segment of that length (seconds), named "MIDI <serial>".
    explicit MidiSegment(double length);
    // A deep copy named "Copy of <name>", with a serial number of its own.
    MidiSegment(const MidiSegment& other);
    // A segment holding copies of the notes, deselected, with ids 0, 1, 2, ...;
    // its end is the latest note end (0 at least).
    explicit MidiSegment(const std::vector<Note>& notes);
    MidiSegment& operator=(const MidiSegment&) = delete;

    // Load factory: MidiSegment(0.0), filled by the load operation.
    static Serializable* create(std::istream& in);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    // A refused load frees the segment whatever its count: the placements
    // that held it are discarded by the same load.
    void discardAfterFailedLoad() override;

    void retain() { ++referenceCount; }
    // Drops one reference; the last one destroys the segment.
    void release();
    int getReferenceCount() const { return referenceCount; }

    double getBegin() const { return begin; }
    double getEnd() const { return end; }
    double getLength() const { return end - begin; }
    void setEnd(double value);
    int getSerial() const { return serial; }
    int getNextNoteId() const { return nextNoteId; }
    const std::vector<Note>& getNotes() const { return notes; }

    // Renewed by every operation that changes what a save writes of the
    // segment (begin, end, notes and their selection) with a number above
    // every one handed out before, and left alone by one that changes none
    // of it: comparing two readings tells an edit without copying the notes.
    std::uint64_t getChangeStamp() const { return changeStamp; }
    // The next number of the sequence that the stamps of segments and MIDI
    // data tracks share.
    static std::uint64_t newChangeStamp();

    // Note operations; times relative to the segment. Ids address single
    // notes, the selection operations act on every selected note.
    int addNote(double start, double length, std::int8_t pitch, std::int8_t velocity,
                std::int8_t channel, bool selected);
    // An id that no note has logs an error and gives a fallback note, whose id
    // is used up.
    Note getNote(int id);
    // The first note of that pitch with start <= time < end; -1 when none.
    int findNoteAt(double time, int pitch) const;
    bool isNoteSelected(int id) const;
    void setNoteSelected(int id, bool selected);
    // Selects every note meeting [t0, t1] whose pitch lies in [low, high].
    void selectNotes(double t0, double t1, int lowPitch, int highPitch);
    void deselectAllNotes();
    std::vector<Note> getSelectedNotes() const;
    void eraseSelectedNotes();
    // Velocity + delta for each selected note, kept within 0..127.
    void changeVelocity(std::int8_t delta);
    // All selected pitches move, or none when one would leave 0..127.
    void transpose(int semitones);
    void moveSelectedNotes(double dt);
    // Each selected end + dt, keeping the notes at least 0.02 s long.
    void resizeSelectedNotes(double dt);
    void setNotePitch(int id, std::int8_t pitch);
    // Nothing when the note's start lies after its end; otherwise the end,
    // kept at least 0.02 s after the start.
    void setNoteEnd(int id, double endTime);
    void moveNote(int id, double start);
    void shiftNote(int id, double dt);
    // -1 without notes.
    int getHighestPitch() const;
    int getLowestPitch() const;
    // Without overlapping: notes starting in [start, start + length); with it:
    // notes ending at or after start, starting before start + length and not
    // before 0.
    std::vector<Note> getNotesInWindow(double start, double length, bool overlapping) const;

    // Appends note on / note off events of the window [start, start + length)
    // in note-list order; channel 255 keeps each note's own channel.
    void getEvents(double start, double length, std::vector<MidiEvent>& events,
                   std::uint8_t channel) const;
    // The same for the window [from, to): successive windows that share their
    // bounds give every event exactly once.
    void getEventsBetween(double from, double to, std::vector<MidiEvent>& events, std::uint8_t channel) const;

    // Shifts every note and the end back by dt (the placement moves forward by
    // dt, so notes keep their project times).
    void moveStart(double dt) override;
    // MIDI placements change their end through setEnd.
    void moveEnd(double dt) override;

    // Shortest note that shortening operations leave, seconds.
    static constexpr double minimumNoteLength = 0.02;

private:
    ~MidiSegment() override;   // only release() destroys a segment

    Note* findNote(int id);
    const Note* findNote(int id) const;
    void changed() { changeStamp = newChangeStamp(); }

    int referenceCount = 1;
    double begin = 0.0;     // seconds
    double end = 0.0;       // seconds
    int serial;
    int nextNoteId = 0;
    std::vector<Note> notes;
    std::uint64_t changeStamp = 0;
};
