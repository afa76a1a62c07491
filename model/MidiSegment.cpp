/*
 * Implements a reference-counted list of notes that carries an end time, a serial number used for
 * its default name, and a change stamp. Every mutator assigns through update(), which reports
 * whether the value really changed. changed() is called only in that case, so the stamp moves only
 * on real edits. Notes are addressed by ids drawn from nextNoteId, which only counts up, so an
 * erased note's id is not handed out again. Saving writes begin, end and each note's fields, and
 * loading reads them back in the same order, checking each value before it is stored.
 */
#include "model/MidiSegment.h"

#include "model/Serialize.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>

namespace {

// Process-wide: the first segment built in a run gets 1.
int takeSerial()
{
    // A function-local static that only counts up, so no two segments of a run share a serial. The
    // copy constructor draws a fresh one too.
    static int nextSerial = 1;
    return nextSerial++;
}

// Gives field the value; true when that changed it. A NaN never equals
// itself, so it counts as a change: at worst an edit too many.
template <typename Value> bool update(Value& field, Value value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

std::string numberedName(int serial)
{
    // The format is translated first: in English, serial 3 gives "MIDI 3".
    return wxString::Format(_("MIDI %d"), serial).utf8_str().data();
}

// A note meets the closed range when its start or its end lies inside it, or when it spans the
// whole range. For example, a note 1..5 and the range 2..3: neither end is inside, but covers is
// true.
bool meetsRange(const Note& note, double t0, double t1)
{
    const bool startIn = t0 <= note.start && note.start <= t1;
    const bool endIn = t0 <= note.end && note.end <= t1;
    const bool covers = note.start <= t0 && t1 <= note.end;
    return startIn || endIn || covers;
}

} // namespace

// begin stays 0, so getLength() returns length.
MidiSegment::MidiSegment(double length)
    : end(length)
    , serial(takeSerial())
{
    name = numberedName(serial);
}

// The note ids and nextNoteId are copied together, so notes added to the copy cannot collide with
// the copied ones. referenceCount and changeStamp are not copied; they take their defaults of 1
// and 0.
MidiSegment::MidiSegment(const MidiSegment& other)
    : Segment(std::string(_("Copy of ").utf8_str().data()) + other.name)
    , Serializable()
    , begin(other.begin)
    , end(other.end)
    , serial(takeSerial())
    , nextNoteId(other.nextNoteId)
    , notes(other.notes)
{
}

// Ids are given in source order. end grows only through std::max, so notes that all end before 0
// leave it at 0.
MidiSegment::MidiSegment(const std::vector<Note>& source)
    : serial(takeSerial())
{
    name = numberedName(serial);
    notes.reserve(source.size());
    for (const Note& note : source) {
        Note copy = note;
        copy.selected = false;
        copy.id = nextNoteId++;
        notes.push_back(copy);
        end = std::max(end, note.end);
    }
}

MidiSegment::~MidiSegment() = default;

std::uint64_t MidiSegment::newChangeStamp()
{
    // GUI thread only, as every segment and data track.
    static std::uint64_t last = 0;
    // Pre-increment makes the first stamp 1, above the 0 of an unedited segment. An edited segment
    // therefore always reads differently from a fresh one.
    return ++last;
}

void MidiSegment::setEnd(double value)
{
    if (update(end, value))
        changed();
}

Serializable* MidiSegment::create(std::istream& in)
{
    // A zero-length segment whose fields serialize(std::istream&) fills in.
    return Serialize::enterCreated(new MidiSegment(0.0), in);
}

void MidiSegment::serialize(std::ostream& out) const
{
    // When beginRecord returns false, nothing of the segment is written here. The callback is
    // empty because a segment writes nothing besides its own fields. The order below must match
    // serialize(std::istream&).
    if (!Serialize::beginRecord(this, "MidiSegment", out, [] {}))
        return;
    Serialize::writeDouble(begin, out);
    Serialize::writeDouble(end, out);
    Serialize::writeInt(static_cast<int>(notes.size()), out);
    for (const Note& note : notes) {
        Serialize::writeDouble(note.start, out);
        Serialize::writeDouble(note.end, out);
        Serialize::writeInt(note.pitch, out);
        Serialize::writeInt(note.velocity, out);
        Serialize::writeInt(note.channel, out);
        Serialize::writeBool(note.selected, out);
    }
    // The newline ends the segment's record.
    out << '\n';
}

// Note ids are not saved. Loaded notes are numbered afresh from nextNoteId, while their selection
// is kept. When damage is reported, the notes read before it stay in the list.
void MidiSegment::serialize(std::istream& in)
{
    begin = Serialize::readDouble(in);
    end = Serialize::readDouble(in);
    const int count = Serialize::readInt(in);
    // One check of the stream covers all three reads above.
    if (!in || !std::isfinite(begin) || !std::isfinite(end) || count < 0) {
        Serialize::reportDamage("MidiSegment: bad range or note count");
        return;
    }
    // Pitches and velocities are signed 8-bit values, all of which the program
    // writes itself (their users mask or clamp them); channels are 0..15.
    // Anything else is damage.
    for (int i = 0; i < count; ++i) {
        const double start = Serialize::readDouble(in);
        const double noteEnd = Serialize::readDouble(in);
        const int pitch = Serialize::readInt(in);
        const int velocity = Serialize::readInt(in);
        const int channel = Serialize::readInt(in);
        const bool selected = Serialize::readBool(in);
        if (!in || !std::isfinite(start) || !std::isfinite(noteEnd)) {
            Serialize::reportDamage("MidiSegment: bad note");
            return;
        }
        // Ranges are checked before the narrowing casts below, so each cast keeps its value
        // exactly.
        if (pitch < -128 || pitch > 127 || velocity < -128 || velocity > 127 || channel < 0 || channel > 15) {
            Serialize::reportDamage("MidiSegment: a note's pitch, velocity or channel is out of range");
            return;
        }
        Note note;
        note.start = start;
        note.end = noteEnd;
        note.pitch = static_cast<std::int8_t>(pitch);
        note.velocity = static_cast<std::int8_t>(velocity);
        note.channel = static_cast<std::int8_t>(channel);
        note.id = nextNoteId++;
        note.selected = selected;
        notes.push_back(note);
    }
}

void MidiSegment::discardAfterFailedLoad()
{
    // This ignores referenceCount, as the header explains.
    delete this;
}

void MidiSegment::release()
{
    // The count starts at 1, so a segment that nobody retained is destroyed by its first
    // release().
    if (--referenceCount == 0)
        delete this;
}

Note* MidiSegment::findNote(int id)
{
    // A linear search returning the first match; unique ids make it the only one.
    for (Note& note : notes)
        if (note.id == id)
            return &note;
    return nullptr;
}

const Note* MidiSegment::findNote(int id) const
{
    for (const Note& note : notes)
        if (note.id == id)
            return &note;
    return nullptr;
}

int MidiSegment::addNote(double start, double length, std::int8_t pitch, std::int8_t velocity,
                         std::int8_t channel, bool selected)
{
    Note note;
    note.start = start;
    // length is not checked, so a negative length gives an end before the start.
    note.end = start + length;
    note.pitch = pitch;
    note.velocity = velocity;
    note.channel = channel;
    note.id = nextNoteId++;
    note.selected = selected;
    notes.push_back(note);
    changed();
    return note.id;
}

Note MidiSegment::getNote(int id)
{
    if (const Note* note = findNote(id))
        return *note;
    // The fallback is not in notes, so findNote on its id gives null.
    wxLogError("MidiSegment::getNote was requested an invalid noteId: returning dummy note to maybe prevent crash.");
    Note fallback;
    fallback.start = 0.0;
    fallback.end = 1.0;
    fallback.pitch = 60;
    fallback.velocity = 127;
    fallback.channel = 0;
    fallback.id = nextNoteId++;
    fallback.selected = false;
    return fallback;
}

int MidiSegment::findNoteAt(double time, int pitch) const
{
    for (const Note& note : notes)
        if (note.pitch == pitch && note.start <= time && time < note.end)
            return note.id;
    return -1;
}

bool MidiSegment::isNoteSelected(int id) const
{
    const Note* note = findNote(id);
    return note && note->selected;
}

void MidiSegment::setNoteSelected(int id, bool selected)
{
    Note* note = findNote(id);
    if (note && update(note->selected, selected))
        changed();
}

void MidiSegment::selectNotes(double t0, double t1, int lowPitch, int highPitch)
{
    bool any = false;
    for (Note& note : notes)
        if (lowPitch <= note.pitch && note.pitch <= highPitch && meetsRange(note, t0, t1))
            any = update(note.selected, true) || any;
    if (any)
        changed();
}

void MidiSegment::deselectAllNotes()
{
    bool any = false;
    for (Note& note : notes)
        any = update(note.selected, false) || any;
    if (any)
        changed();
}

std::vector<Note> MidiSegment::getSelectedNotes() const
{
    std::vector<Note> selected;
    for (const Note& note : notes)
        if (note.selected)
            selected.push_back(note);
    return selected;
}

void MidiSegment::eraseSelectedNotes()
{
    // remove_if keeps the remaining notes in their order. kept == end means nothing was selected,
    // so the stamp stays unchanged.
    const auto kept = std::remove_if(notes.begin(), notes.end(), [](const Note& n) { return n.selected; });
    if (kept == notes.end())
        return;
    notes.erase(kept, notes.end());
    changed();
}

void MidiSegment::changeVelocity(std::int8_t delta)
{
    // Computed in 8 bits: a sum past 127 wraps negative, and any result outside
    // 0..127 becomes 0 (not 127).
    bool any = false;
    for (Note& note : notes)
        if (note.selected) {
            // For example, velocity 120 with delta +10 sums to 130, which wraps to -126 in 8 bits
            // and is stored as 0.
            const auto sum = static_cast<std::int8_t>(note.velocity + delta);
            any = update(note.velocity, sum < 0 ? std::int8_t(0) : sum) || any;
        }
    if (any)
        changed();
}

void MidiSegment::transpose(int semitones)
{
    // The first pass only checks the selected notes. For example, selected pitches 60 and 125 with
    // +5: 125 would become 130, so the method returns before any pitch moves.
    for (const Note& note : notes) {
        if (!note.selected)
            continue;
        const int moved = note.pitch + semitones;
        if (moved < 0 || moved > 127)
            return;
    }
    bool any = false;
    for (Note& note : notes)
        if (note.selected)
            any = update(note.pitch, static_cast<std::int8_t>(note.pitch + semitones)) || any;
    if (any)
        changed();
}

void MidiSegment::moveSelectedNotes(double dt)
{
    bool any = false;
    for (Note& note : notes)
        if (note.selected) {
            // There is no clamping here: a note can move to a negative start.
            any = update(note.start, note.start + dt) || any;
            any = update(note.end, note.end + dt) || any;
        }
    if (any)
        changed();
}

void MidiSegment::resizeSelectedNotes(double dt)
{
    bool any = false;
    for (Note& note : notes)
        if (note.selected) {
            double resized = note.end + dt;
            // For example, a note 1.0..1.5 with dt -0.6 gets end 0.9, a length of -0.1, so its end
            // is set to 1.02 instead.
            if (resized - note.start < minimumNoteLength)
                resized = note.start + minimumNoteLength;
            any = update(note.end, resized) || any;
        }
    if (any)
        changed();
}

void MidiSegment::setNotePitch(int id, std::int8_t pitch)
{
    Note* note = findNote(id);
    if (note && update(note->pitch, pitch))
        changed();
}

void MidiSegment::setNoteEnd(int id, double endTime)
{
    Note* note = findNote(id);
    // With start 2.0: endTime 1.9 changes nothing, while endTime 2.01 becomes 2.02.
    if (!note || note->start > endTime)
        return;
    if (endTime - note->start < minimumNoteLength)
        endTime = note->start + minimumNoteLength;
    if (update(note->end, endTime))
        changed();
}

void MidiSegment::moveNote(int id, double start)
{
    if (Note* note = findNote(id)) {
        // The length is taken before start changes, so the note keeps its duration. moved is
        // stored first so that both updates run, and a single changed() covers both.
        const double length = note->end - note->start;
        const bool moved = update(note->start, start);
        if (update(note->end, start + length) || moved)
            changed();
    }
}

void MidiSegment::shiftNote(int id, double dt)
{
    if (Note* note = findNote(id)) {
        // Both updates run before the test, as in moveNote.
        const bool moved = update(note->start, note->start + dt);
        if (update(note->end, note->end + dt) || moved)
            changed();
    }
}

int MidiSegment::getHighestPitch() const
{
    if (notes.empty())
        return -1;
    int highest = 0;
    for (const Note& note : notes)
        highest = std::max<int>(highest, note.pitch);
    return highest;
}

int MidiSegment::getLowestPitch() const
{
    if (notes.empty())
        return -1;
    int lowest = 999999;
    for (const Note& note : notes)
        lowest = std::min<int>(lowest, note.pitch);
    return lowest;
}

std::vector<Note> MidiSegment::getNotesInWindow(double start, double length, bool overlapping) const
{
    const double windowEnd = start + length;
    std::vector<Note> found;
    for (const Note& note : notes) {
        // With overlapping, a note ending exactly at start is included. For the window 2..4, a
        // note 1..2 is returned only when overlapping is true.
        const bool inside = overlapping
            ? note.end >= start && note.start < windowEnd && note.start >= 0.0
            : start <= note.start && note.start < windowEnd;
        if (inside)
            found.push_back(note);
    }
    return found;
}

void MidiSegment::getEvents(double start, double length, std::vector<MidiEvent>& events,
                            std::uint8_t channel) const
{
    getEventsBetween(start, start + length, events, channel);
}

void MidiSegment::getEventsBetween(double start, double windowEnd, std::vector<MidiEvent>& events,
                                   std::uint8_t channel) const
{
    // Events follow the order of the note list and are not sorted by time. One event object is
    // reused, and only its kind is set before each push.
    for (const Note& note : notes) {
        MidiEvent event;
        event.pitch = static_cast<std::uint8_t>(note.pitch);
        event.velocity = static_cast<std::uint8_t>(note.velocity);
        // 255 means no channel override.
        event.channel = channel == 255 ? static_cast<std::uint8_t>(note.channel) : channel;
        if (start <= note.start && note.start < windowEnd) {
            event.kind = MidiEvent::NoteOn;
            events.push_back(event);
        }
        // The window is half-open on both tests, so a note ending exactly at windowEnd gets its
        // note-off from the next window.
        if (start <= note.end && note.end < windowEnd) {
            event.kind = MidiEvent::NoteOff;
            events.push_back(event);
        }
    }
}

// begin is left unchanged, so the length shrinks by dt. With dt 1, a note starting at 3 moves to 2
// and an end of 10 becomes 9.
void MidiSegment::moveStart(double dt)
{
    bool any = false;
    for (Note& note : notes) {
        any = update(note.start, note.start - dt) || any;
        any = update(note.end, note.end - dt) || any;
    }
    any = update(end, end - dt) || any;
    if (any)
        changed();
}

void MidiSegment::moveEnd(double /*dt*/)
{
}
