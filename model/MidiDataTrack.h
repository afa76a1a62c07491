#pragma once
// The data behind a MIDI track row: name, channel, program, volume, mute and
// the placements of MidiSegments on the project's time axis, with the note
// editing the MIDI editor does in project time, the events playback asks for,
// the live pitch recorder and the import of one track of a MIDI file.
//
// A placement holds one reference to its segment; one segment may be placed
// several times (linked placements), and edits of a segment show in all of
// them. Placement ids are unique within the track and never reused.
// Operations addressed by a placement id that no placement has do nothing
// and answer 0 (-1 for ids). GUI thread only (the scheduler's timer runs
// there too).

#include "model/MidiEvent.h"
#include "model/Note.h"
#include "model/SegmentSpan.h"
#include "model/Serializable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MidiSegment;
struct MidiFile;
struct MidiFileEvent;

class MidiDataTrack : public Serializable {
public:
    // One placement of a segment.
    struct SegmentRef {
        MidiSegment* segment = nullptr;   // one reference held
        double start = 0.0;               // seconds
        int id = 0;
        bool selected = false;
    };

    // Empty name, program 0, volume 1.0, not muted. Unless noDefaultSegment,
    // an empty segment as long as the current project is placed at 0 s with
    // id 0 (the pitch recorder's placement). Then the channel becomes
    // Project::allocateMidiChannel() of the current project (0 when none).
    explicit MidiDataTrack(bool noDefaultSegment = false);
    // Releases the channel (0..15 only, while a project is current) and every
    // placement's segment.
    ~MidiDataTrack() override;

    MidiDataTrack(const MidiDataTrack&) = delete;
    MidiDataTrack& operator=(const MidiDataTrack&) = delete;

    void setName(const std::string& name) { name_ = name; }
    std::string getName() const { return name_; }
    // Keeps the low 8 bits as a signed value.
    void setChannel(int channel);
    int getChannel() const { return channel_; }
    // Values above 127 log an error and change nothing; otherwise the program
    // change is sent again with the next events.
    void setProgram(unsigned program);
    int getProgram() const { return program_; }
    // The program change is sent again with the next events: a MIDI port
    // opened since it was sent has not heard it.
    void markProgramUnsent() { programSent_ = false; }
    void mute() { muted_ = true; }
    void unmute() { muted_ = false; }
    bool isMuted() const { return muted_; }
    void setVolume(float volume) { volume_ = volume; }
    float getVolume() const { return volume_; }
    // The segment's name, or "Unnamed" when no placement has the id.
    std::string getSegmentName(int id) const;

    // Placing segments; each new placement takes the next id. Times in seconds.
    int addEmptySegment(double start, double length);
    int addNamedSegment(double start, double end, const std::string& name);
    // notes in project time: one new segment from the earliest start to the
    // latest end, placed at the earliest start + offset.
    void createSegment(const std::vector<Note>& notes, double offset);
    void linkSegment(int id, double start);
    // A deep copy at the source's start, selected; returns its id.
    int copySegment(int id);

    // Moving and trimming; these change the segment, so linked placements follow.
    void moveSegment(int id, double dt);
    // Keeps notes at their project times; nothing when less than 0.1 s would remain.
    void setSegmentStart(int id, double time);
    // Nothing when less than 0.1 s would remain; notes are not cut.
    void setSegmentEnd(int id, double time);
    void setSegmentSpan(int id, double start, double end);

    // Lookups. A placement covers the times from its start to its end, both
    // included; getSegmentIdAt and findPlacementAt give the first in list
    // order, getSegmentIdsAt all of them in list order.
    int getSegmentIdAt(double time) const;
    const SegmentRef* findPlacementAt(double time) const;
    std::vector<int> getSegmentIdsAt(double time) const;
    const SegmentRef* findPlacement(int id) const;
    const std::vector<SegmentRef>& getPlacements() const { return placements_; }
    int getNextPlacementId() const { return nextPlacementId_; }
    double getSegmentStart(int id) const;
    double getSegmentEnd(int id) const;
    // The latest placement end, 0 without placements.
    double getLength() const;
    // Copies in project time of the notes the window [start, start + length)
    // shows of one placement, or of all placements in list order.
    std::vector<Note> getNotes(int id, double start, double length) const;
    std::vector<Note> getAllNotes(double start, double length) const;
    std::vector<SegmentSpan> getSegmentSpans(double start, double length) const;
    // Playback events of the window: nothing when muted; a program change
    // first when the program has not been sent; then each placement's note
    // ons and offs on the track's channel, velocities scaled by the volume.
    std::vector<MidiEvent> getEvents(double start, double length);

    // Notes addressed by placement id and note id; times in project time.
    int addNote(int placementId, double start, double length, std::int8_t pitch, std::int8_t velocity,
                bool selected);
    double getNoteStart(int placementId, int noteId) const;
    double getNoteLength(int placementId, int noteId) const;
    void setNotePitch(int placementId, int noteId, std::int8_t pitch);
    void setNoteEnd(int placementId, int noteId, double time);
    void moveNote(int placementId, int noteId, double time);
    void shiftNote(int placementId, int noteId, double dt);
    bool isNoteSelected(int placementId, int noteId) const;
    void setNoteSelected(int placementId, int noteId, bool selected);
    // placementId -1 (and noteId -1) when no placement covers the time.
    void findNote(double time, int pitch, int& placementId, int& noteId) const;
    // The note of that placement sounding the pitch at the time; -1 when none.
    int findNoteIn(int placementId, double time, int pitch) const;

    // Selection.
    void selectNotes(int placementId, double t0, double t1, int pitchA, int pitchB);
    void deselectAllNotes();
    void setSegmentSelected(int placementId, bool selected);
    void deselectAllSegments();
    void selectSegments();   // not provided: logs an error

    // Operations on the selection.
    void deleteSelectedNotes();
    void deleteSelectedSegments();
    void changeVelocity(int placementId, std::int8_t delta);
    void transpose(int placementId, int semitones);
    void transposeSelectedTo(int placementId, int pitch);
    void shiftSelectedNotes(int placementId, double dt);
    void moveSelectedNotes(int placementId, double time);
    void resizeSelectedNotes(int placementId, int noteId, double time);
    // The selected notes of all placements, shifted so the earliest starts at 0.
    std::vector<Note> copySelectedNotes() const;
    void duplicateSelectedNotes(int placementId);

    // What a save writes of the placements and the segments they place
    // (notes and selection included), as bytes: equal before and after an
    // operation exactly when it changed none of it. The editor compares it
    // across a mouse gesture, which may change something and change it back,
    // so that a gesture which changes nothing is not counted as an edit.
    std::string editableContent() const;
    // Differs after an operation exactly when the operation changed some of
    // that content (the stamps of the track and of its placed segments, see
    // MidiSegment::getChangeStamp): the editor's key commands, each one
    // operation, tell an edit by it without copying the track. Reads every
    // placement, not every note.
    std::uint64_t getChangeStamp() const;

    // Queries; 0 without a selection, -1 without notes.
    double getSelectionStart() const;
    int getHighestSelectedPitch() const;
    int getHighestPitch() const;
    int getLowestPitch() const;

    // (pitch, start s, end s) triples as one new segment.
    void addTranscribedNotes(const std::vector<float>& notes);
    void setRecording(bool on) { recording_ = on; }
    bool isRecording() const { return recording_; }
    // One pitch estimate at a playback time (seconds). A frequency that is not
    // a positive finite number, or gives no note 0..127, is no pitch.
    void recordPitch(double time, double frequency);

    // Fills the track from one track of a Standard MIDI File (MidiDataTrackImport.cpp).
    void importMidi(const std::string& path, int trackNumber);
    static double getEventTime(MidiFile* file, MidiFileEvent* event);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // The placed segments were built by the same load and are discarded on
    // their own, so they are forgotten, not released.
    void discardAfterFailedLoad() override;

private:
    SegmentRef* placement(int id);
    static constexpr std::size_t notPlaced = static_cast<std::size_t>(-1);
    // The list position of the placement with that id, or notPlaced.
    std::size_t indexOf(int id) const;
    int place(MidiSegment* segment, double start, bool selected);
    void append(const SegmentRef& ref);
    void forgetIdIndex();
    std::vector<Note> notesOf(const SegmentRef& ref, double start, double length) const;
    void appendEvents(const SegmentRef& ref, double start, double length, std::vector<MidiEvent>& events) const;
    // The placements changed (list, starts, ids, selection or the next id).
    void changed();

    int nextPlacementId_ = 0;
    std::string name_;
    int channel_ = 0;
    int program_ = 0;
    bool programSent_ = false;
    float volume_ = 1.0f;
    bool muted_ = false;
    std::vector<SegmentRef> placements_;
    // Lookups by id are searches, not walks, so that a walk over many
    // placements that looks each one up stays linear. Placing hands out
    // rising ids and removals keep the order, so the list is sorted by id
    // unless a file listed its placements otherwise; then idIndex_ (id, list
    // position), sorted and built on first need, is searched instead. It is
    // empty while out of date.
    bool idsAscending_ = true;
    mutable std::vector<std::pair<int, std::size_t>> idIndex_;
    // Renewed by every change of the placements; the segments keep their own.
    std::uint64_t changeStamp_ = 0;

    // The pitch recorder.
    int lastNote_ = 0;
    double lastTime_ = 0.0;
    bool noteOpen_ = false;
    double candidateStart_ = 0.0;
    int openNoteId_ = 0;
    int recordPlacementId_ = 0;
    bool recording_ = false;
};
