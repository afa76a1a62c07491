// MidiDataTrack: note editing in project time, selection, copy and paste,
// transcribed notes and the live pitch recorder.

#include "model/MidiDataTrack.h"

#include "model/MidiSegment.h"
#include "model/Project.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Appends the value's in-memory bytes, so two equal values of these padding-free types (ints,
// doubles, bools, pointers, sizes) give equal bytes.
template <typename Value> void appendBytes(std::string& bytes, const Value& value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

} // namespace

std::string MidiDataTrack::editableContent() const
{
    std::string bytes;
    // The next id belongs to the content: adding a placement and deleting it again leaves the list
    // as it was but has moved the next id.
    appendBytes(bytes, nextPlacementId_);
    for (const SegmentRef& ref : placements_) {
        // Which segment, for linked placements share one.
        appendBytes(bytes, ref.segment);
        appendBytes(bytes, ref.start);
        appendBytes(bytes, ref.id);
        appendBytes(bytes, ref.selected);
        appendBytes(bytes, ref.segment->getBegin());
        appendBytes(bytes, ref.segment->getEnd());
        // The note count goes before the notes so that notes moving from one placement to the next
        // cannot produce the same bytes.
        appendBytes(bytes, ref.segment->getNotes().size());
        for (const Note& note : ref.segment->getNotes()) {
            appendBytes(bytes, note.start);
            appendBytes(bytes, note.end);
            appendBytes(bytes, note.pitch);
            appendBytes(bytes, note.velocity);
            appendBytes(bytes, note.channel);
            appendBytes(bytes, note.selected);
        }
    }
    return bytes;
}

int MidiDataTrack::addNote(int placementId, double start, double length, std::int8_t pitch, std::int8_t velocity,
                           bool selected)
{
    SegmentRef* ref = placement(placementId);
    if (!ref)
        return -1;
    // Project time becomes segment time by subtracting the placement start: with the placement at
    // 4 s, a note at 5.5 s goes into the segment at 1.5 s. The note gets the track's channel.
    return ref->segment->addNote(start - ref->start, length, pitch, velocity, static_cast<std::int8_t>(channel_),
                                 selected);
}

double MidiDataTrack::getNoteStart(int placementId, int noteId) const
{
    const SegmentRef* ref = findPlacement(placementId);
    return ref ? ref->start + ref->segment->getNote(noteId).start : 0.0;
}

double MidiDataTrack::getNoteLength(int placementId, int noteId) const
{
    const SegmentRef* ref = findPlacement(placementId);
    if (!ref)
        return 0.0;
    const Note note = ref->segment->getNote(noteId);
    return note.end - note.start;
}

void MidiDataTrack::setNotePitch(int placementId, int noteId, std::int8_t pitch)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->setNotePitch(noteId, pitch);
}

void MidiDataTrack::setNoteEnd(int placementId, int noteId, double time)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->setNoteEnd(noteId, time - ref->start);
}

void MidiDataTrack::moveNote(int placementId, int noteId, double time)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->moveNote(noteId, time - ref->start);
}

// A relative shift is the same in project and segment time, so unlike moveNote it needs no
// conversion.
void MidiDataTrack::shiftNote(int placementId, int noteId, double dt)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->shiftNote(noteId, dt);
}

bool MidiDataTrack::isNoteSelected(int placementId, int noteId) const
{
    const SegmentRef* ref = findPlacement(placementId);
    return ref && ref->segment->isNoteSelected(noteId);
}

void MidiDataTrack::setNoteSelected(int placementId, int noteId, bool selected)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->setNoteSelected(noteId, selected);
}

void MidiDataTrack::findNote(double time, int pitch, int& placementId, int& noteId) const
{
    // getSegmentIdAt gives -1 when no placement covers the time; findNoteIn then finds no
    // placement and answers -1 too.
    placementId = getSegmentIdAt(time);
    noteId = findNoteIn(placementId, time, pitch);
}

int MidiDataTrack::findNoteIn(int placementId, double time, int pitch) const
{
    const SegmentRef* ref = findPlacement(placementId);
    return ref ? ref->segment->findNoteAt(time - ref->start, pitch) : -1;
}

void MidiDataTrack::selectNotes(int placementId, double t0, double t1, int pitchA, int pitchB)
{
    SegmentRef* ref = placement(placementId);
    if (!ref)
        return;
    // The corners are ordered so a drag in any direction selects the same rectangle: from 3 s back
    // to 1 s over a placement at 0.5 s selects segment times 0.5 to 2.5.
    ref->segment->selectNotes(std::min(t0, t1) - ref->start, std::max(t0, t1) - ref->start,
                              std::min(pitchA, pitchB), std::max(pitchA, pitchB));
}

void MidiDataTrack::deselectAllNotes()
{
    // No changed() here: note selection lives in the segments, which keep their own stamps.
    for (SegmentRef& ref : placements_)
        ref.segment->deselectAllNotes();
}

void MidiDataTrack::setSegmentSelected(int placementId, bool selected)
{
    SegmentRef* ref = placement(placementId);
    // changed() runs only on a real change, so the stamp moves only when the content does.
    if (ref && ref->selected != selected) {
        ref->selected = selected;
        changed();
    }
}

void MidiDataTrack::deselectAllSegments()
{
    bool any = false;
    for (SegmentRef& ref : placements_) {
        any = any || ref.selected;
        ref.selected = false;
    }
    if (any)
        changed();
}

void MidiDataTrack::selectSegments()
{
    wxLogError(_("selectSegments not implemented"));
}

void MidiDataTrack::deleteSelectedNotes()
{
    for (SegmentRef& ref : placements_)
        ref.segment->eraseSelectedNotes();
}

void MidiDataTrack::deleteSelectedSegments()
{
    // Kept placements stay in their order, which keeps the list sorted by id; each removed
    // placement gives back the one reference it held.
    std::vector<SegmentRef> kept;
    for (SegmentRef& ref : placements_) {
        if (ref.selected)
            ref.segment->release();
        else
            kept.push_back(ref);
    }
    // With nothing selected the list and the stamp stay untouched.
    if (kept.size() == placements_.size())
        return;
    placements_.swap(kept);
    // List positions have shifted, so the id index is out of date.
    forgetIdIndex();
    changed();
}

void MidiDataTrack::changeVelocity(int placementId, std::int8_t delta)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->changeVelocity(delta);
}

void MidiDataTrack::transpose(int placementId, int semitones)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->transpose(semitones);
}

void MidiDataTrack::transposeSelectedTo(int placementId, int pitch)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->transpose(pitch - getHighestSelectedPitch());
}

void MidiDataTrack::shiftSelectedNotes(int placementId, double dt)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->moveSelectedNotes(dt);
}

void MidiDataTrack::moveSelectedNotes(int placementId, double time)
{
    if (SegmentRef* ref = placement(placementId))
        ref->segment->moveSelectedNotes(time - getSelectionStart());
}

void MidiDataTrack::resizeSelectedNotes(int placementId, int noteId, double time)
{
    SegmentRef* ref = placement(placementId);
    if (!ref)
        return;
    // The distance runs from the grabbed note's end in project time to the pointer: a placement at
    // 1 s holding a note ending at 2 s, dragged to 3.25 s, lengthens every selected note by 0.25
    // s.
    const double dt = time - (ref->start + ref->segment->getNote(noteId).end);
    ref->segment->resizeSelectedNotes(dt);
}

std::vector<Note> MidiDataTrack::copySelectedNotes() const
{
    std::vector<Note> copies;
    // A selected note in a segment placed several times is copied once per placement, each at that
    // placement's time.
    for (const SegmentRef& ref : placements_)
        for (Note note : ref.segment->getSelectedNotes()) {
            note.start += ref.start;
            note.end += ref.start;
            copies.push_back(note);
        }
    if (copies.empty())
        return copies;
    // Selected starts at 5 s and 7 s become 0 s and 2 s.
    double first = copies.front().start;
    for (const Note& note : copies)
        first = std::min(first, note.start);
    for (Note& note : copies) {
        note.start -= first;
        note.end -= first;
    }
    return copies;
}

void MidiDataTrack::duplicateSelectedNotes(int placementId)
{
    SegmentRef* ref = placement(placementId);
    if (!ref)
        return;
    // The copies and the selection start are read before deselectAllNotes empties the selection.
    const std::vector<Note> copies = copySelectedNotes();
    const double t = getSelectionStart();
    deselectAllNotes();
    for (const Note& copy : copies)
        ref->segment->addNote(copy.start + t - ref->start, copy.end - copy.start, copy.pitch, copy.velocity,
                              copy.channel, true);
}

double MidiDataTrack::getSelectionStart() const
{
    bool any = false;
    double first = 0.0;
    for (const SegmentRef& ref : placements_)
        for (const Note& note : ref.segment->getSelectedNotes()) {
            const double start = ref.start + note.start;
            // The flag makes the first start found the minimum, instead of comparing it with the
            // initial 0.
            first = any ? std::min(first, start) : start;
            any = true;
        }
    return first;
}

int MidiDataTrack::getHighestSelectedPitch() const
{
    int highest = 0;
    for (const SegmentRef& ref : placements_)
        for (const Note& note : ref.segment->getSelectedNotes())
            highest = std::max<int>(highest, note.pitch);
    return highest;
}

int MidiDataTrack::getHighestPitch() const
{
    bool any = false;
    int highest = -1;
    for (const SegmentRef& ref : placements_)
        if (!ref.segment->getNotes().empty()) {
            // Only segments with notes are asked for their highest pitch.
            highest = any ? std::max(highest, ref.segment->getHighestPitch()) : ref.segment->getHighestPitch();
            any = true;
        }
    return highest;
}

int MidiDataTrack::getLowestPitch() const
{
    bool any = false;
    int lowest = -1;
    for (const SegmentRef& ref : placements_)
        if (!ref.segment->getNotes().empty()) {
            lowest = any ? std::min(lowest, ref.segment->getLowestPitch()) : ref.segment->getLowestPitch();
            any = true;
        }
    return lowest;
}

void MidiDataTrack::addTranscribedNotes(const std::vector<float>& values)
{
    if (values.size() % 3 != 0) {
        wxLogError(_("Invalid note vector (size) from transcriber."));
        return;
    }
    std::vector<Note> notes;
    for (std::size_t i = 0; i + 2 < values.size(); i += 3) {
        Note note;
        // Truncated toward zero, then kept in 8 bits; a value no int holds
        // (NaN, infinities) gives 0 rather than an undefined conversion.
        const float pitch = values[i];
        // The bounds are int limits rounded to float; the largest becomes 2^31, so the strict
        // comparisons let through only values an int holds, and NaN fails both. 60.7 gives 60.
        const bool representable = pitch > static_cast<float>(std::numeric_limits<int>::min()) &&
                                   pitch < static_cast<float>(std::numeric_limits<int>::max());
        note.pitch = static_cast<std::int8_t>(representable ? static_cast<int>(pitch) & 0xff : 0);
        note.start = values[i + 1];
        note.end = values[i + 2];
        note.velocity = 100;
        note.channel = static_cast<std::int8_t>(channel_);
        notes.push_back(note);
    }
    // The triples are already in project time, so the new segment is placed with no offset.
    createSegment(notes, 0.0);
}

void MidiDataTrack::recordPitch(double t, double f)
{
    if (!recording_)
        return;
    // Time running backwards (a new playback start) leaves the open note as it was and stops
    // extending it.
    if (lastTime_ > t)
        noteOpen_ = false;
    // Only a positive finite frequency that lands on a MIDI note is a pitch:
    // anything else would reach an undefined integer conversion.
    int note = -1;
    if (f > 0.0 && std::isfinite(f)) {
        // 440 Hz maps to 57 and each octave adds 12, so 220 Hz gives 45 and 880 Hz gives 69.
        const double value = std::nearbyint(12.0 * std::log2(f / 440.0) + 57.0);
        if (value >= 0.0 && value <= 127.0)
            note = static_cast<int>(value);
    }
    // Notes go into the placement with recordPlacementId_; when no placement has that id, nothing
    // is written, but the state below is still updated.
    SegmentRef* ref = placement(recordPlacementId_);
    // A recorded note is an edit like a drawn one: the project then has
    // something unsaved.
    if (note == lastNote_) {
        if (noteOpen_) {
            if (ref) {
                ref->segment->setNoteEnd(openNoteId_, t - ref->start);
                Project::markCurrentChanged();
            }
        } else if (t - candidateStart_ > 0.02 && note != -1 && ref) {
            openNoteId_ = ref->segment->addNote(candidateStart_ - ref->start, t - candidateStart_,
                                                static_cast<std::int8_t>(note), 100,
                                                static_cast<std::int8_t>(channel_), false);
            noteOpen_ = true;
            Project::markCurrentChanged();
        }
    } else {
        if (noteOpen_ && ref) {
            ref->segment->setNoteEnd(openNoteId_, t - ref->start);
            Project::markCurrentChanged();
        }
        noteOpen_ = false;
        // The new value, even "no pitch", starts a fresh candidate at this time.
        candidateStart_ = t;
    }
    // A gap with no pitch is stored as -1, so the same pitch heard on both sides of it becomes two
    // notes.
    lastNote_ = note;
    lastTime_ = t;
}
