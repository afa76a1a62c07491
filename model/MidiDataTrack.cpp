// MidiDataTrack: fields, placements, lookups, playback events and the record.
// Note editing and the pitch recorder are in MidiDataTrackEditing.cpp.

#include "model/MidiDataTrack.h"

#include "model/MidiSegment.h"
#include "model/Project.h"
#include "model/Serialize.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <set>

namespace {

// Both ends count as covered, so a time exactly where one placement ends and the next starts lies
// in both. findPlacementAt then returns whichever comes first in the list.
bool placementCovers(const MidiDataTrack::SegmentRef& ref, double time)
{
    return ref.start <= time && time <= ref.start + ref.segment->getLength();
}

} // namespace

MidiDataTrack::MidiDataTrack(bool noDefaultSegment)
{
    // The default segment spans the current project's length, or 0 when there is no project. A
    // channel of -1 from the project means none was free, and channel_ then keeps its initial
    // value.
    Project* project = Project::getCurrent();
    if (!noDefaultSegment)
        place(new MidiSegment(project ? project->getLength() : 0.0), 0.0, false);
    if (project) {
        const int channel = project->allocateMidiChannel();
        if (channel != -1)
            channel_ = channel;
    }
}

MidiDataTrack::~MidiDataTrack()
{
    // A channel outside 0..15 was never allocated (and releasing it would throw
    // out of a destructor).
    if (Project* project = Project::getCurrent())
        if (channel_ >= 0 && channel_ < 16)
            project->releaseMidiChannel(channel_);
    // Each placement holds one reference to its segment (taken in place's callers and in loading),
    // and each of those references is released here.
    for (SegmentRef& ref : placements_)
        ref.segment->release();
}

void MidiDataTrack::discardAfterFailedLoad()
{
    // The placements are cleared before the delete, so the destructor releases none of their
    // segments. The track must have come from new and must not be touched after this call.
    placements_.clear();
    delete this;
}

void MidiDataTrack::setChannel(int channel)
{
    // Only the low byte is kept, as a signed char. Example: 0x110 becomes 16, and 200 becomes -56;
    // neither is released by the destructor.
    channel_ = static_cast<signed char>(channel & 0xff);
}

void MidiDataTrack::setProgram(unsigned program)
{
    if (program > 127) {
        wxLogError(_("Invalid program set, must be 0-127."));
        return;
    }
    program_ = static_cast<int>(program);
    // Clearing programSent_ makes the next getEvents start with a program change for the new
    // program.
    programSent_ = false;
}

std::string MidiDataTrack::getSegmentName(int id) const
{
    if (const SegmentRef* ref = findPlacement(id))
        return ref->segment->getName();
    return _("Unnamed").utf8_str().data();
}

MidiDataTrack::SegmentRef* MidiDataTrack::placement(int id)
{
    const std::size_t index = indexOf(id);
    return index == notPlaced ? nullptr : &placements_[index];
}

const MidiDataTrack::SegmentRef* MidiDataTrack::findPlacement(int id) const
{
    const std::size_t index = indexOf(id);
    return index == notPlaced ? nullptr : &placements_[index];
}

std::size_t MidiDataTrack::indexOf(int id) const
{
    // While ids have been appended in ascending order, placements_ itself is searched by binary
    // search. Otherwise a sorted (id, index) table is built the first time it is needed and reused
    // until append clears it.
    if (idsAscending_) {
        const auto found = std::lower_bound(placements_.begin(), placements_.end(), id,
                                            [](const SegmentRef& ref, int wanted) { return ref.id < wanted; });
        return found != placements_.end() && found->id == id ? static_cast<std::size_t>(found - placements_.begin())
                                                              : notPlaced;
    }
    if (idIndex_.empty()) {
        idIndex_.reserve(placements_.size());
        for (std::size_t i = 0; i < placements_.size(); ++i)
            idIndex_.emplace_back(placements_[i].id, i);
        // Of placements sharing an id (a damaged file), the first in the list
        // is found, as a walk along the list would find it.
        std::sort(idIndex_.begin(), idIndex_.end());
    }
    // Searching for (id, 0) lands on the smallest list index that has this id.
    const auto found = std::lower_bound(idIndex_.begin(), idIndex_.end(), std::make_pair(id, std::size_t{0}));
    return found != idIndex_.end() && found->first == id ? found->second : notPlaced;
}

void MidiDataTrack::append(const SegmentRef& ref)
{
    // Ids from place() come from an increasing counter, so mostly loaded ids break the order.
    // Nothing in this file sets idsAscending_ back to true.
    if (!placements_.empty() && placements_.back().id >= ref.id)
        idsAscending_ = false;
    placements_.push_back(ref);
    forgetIdIndex();
}

void MidiDataTrack::forgetIdIndex()
{
    idIndex_.clear();
}

void MidiDataTrack::changed()
{
    // The stamp comes from MidiSegment's counter, so track and segment stamps can be compared in
    // getChangeStamp.
    changeStamp_ = MidiSegment::newChangeStamp();
}

std::uint64_t MidiDataTrack::getChangeStamp() const
{
    // Every renewal is above all earlier stamps, so a change of the
    // placements or of any placed segment raises the largest; a placement
    // taken away renews the track's own.
    std::uint64_t stamp = changeStamp_;
    for (const SegmentRef& ref : placements_)
        stamp = std::max(stamp, ref.segment->getChangeStamp());
    return stamp;
}

int MidiDataTrack::place(MidiSegment* segment, double start, bool selected)
{
    SegmentRef ref;
    ref.segment = segment;
    ref.start = start;
    // Ids come from nextPlacementId_. Loading checks that every id is below it, so a new placement
    // cannot reuse a loaded id.
    ref.id = nextPlacementId_++;
    ref.selected = selected;
    append(ref);
    changed();
    return ref.id;
}

int MidiDataTrack::addEmptySegment(double start, double length)
{
    return place(new MidiSegment(length), start, false);
}

int MidiDataTrack::addNamedSegment(double start, double end, const std::string& name)
{
    auto* segment = new MidiSegment(end - start);
    segment->setName(name);
    return place(segment, start, false);
}

void MidiDataTrack::createSegment(const std::vector<Note>& notes, double offset)
{
    if (notes.empty()) {
        wxLogError(_("MidiDataTrack::createSegment was given 0 notes. Can't create segment."));
        return;
    }
    // Example: notes 2.0–3.0 and 2.5–4.0 with offset 1 give a segment of length 2.0 placed at 3.0,
    // holding the notes at 0.0 and 0.5.
    double first = notes.front().start;
    double last = notes.front().end;
    for (const Note& note : notes) {
        first = std::min(first, note.start);
        last = std::max(last, note.end);
    }
    auto* segment = new MidiSegment(last - first);
    for (const Note& note : notes)
        segment->addNote(note.start - first, note.end - note.start, note.pitch, note.velocity, note.channel, false);
    place(segment, first + offset, false);
}

void MidiDataTrack::linkSegment(int id, double start)
{
    const SegmentRef* ref = findPlacement(id);
    if (!ref)
        return;
    MidiSegment* segment = ref->segment;
    // Both placements now share one segment, each holding its own reference, so an edit to the
    // segment shows in both.
    segment->retain();
    place(segment, start, false);
}

int MidiDataTrack::copySegment(int id)
{
    const SegmentRef* ref = findPlacement(id);
    if (!ref)
        return -1;
    // start is copied before place(), because place appends to placements_, which can reallocate
    // and leave ref dangling.
    const double start = ref->start;
    return place(new MidiSegment(*ref->segment), start, true);
}

void MidiDataTrack::moveSegment(int id, double dt)
{
    SegmentRef* ref = placement(id);
    if (!ref)
        return;
    // A move is clamped at time 0, and changed() is called only when the start actually moves.
    const double start = std::max(ref->start + dt, 0.0);
    if (start != ref->start) {
        ref->start = start;
        changed();
    }
}

void MidiDataTrack::setSegmentStart(int id, double time)
{
    SegmentRef* ref = placement(id);
    if (!ref)
        return;
    const double d = time - ref->start;
    // A new start that leaves less than 0.1 s is refused. Example: length 2.0, start 1.0 and time
    // 2.95 give d 1.95, which leaves 0.05, so nothing changes.
    if (ref->segment->getLength() - d < 0.1)
        return;
    ref->segment->moveStart(d);
    if (time != ref->start) {
        ref->start = time;
        changed();
    }
}

void MidiDataTrack::setSegmentEnd(int id, double time)
{
    SegmentRef* ref = placement(id);
    if (!ref)
        return;
    const double e = time - ref->start;
    // The new end is relative to the placement's start. An end less than 0.1 s after that start is
    // refused.
    if (e < 0.1)
        return;
    ref->segment->setEnd(e);
}

void MidiDataTrack::setSegmentSpan(int id, double start, double end)
{
    if (SegmentRef* ref = placement(id)) {
        if (start != ref->start) {
            ref->start = start;
            changed();
        }
        // Unlike setSegmentStart and setSegmentEnd, no 0.1 s minimum is applied here.
        ref->segment->setEnd(end - start);
    }
}

int MidiDataTrack::getSegmentIdAt(double time) const
{
    const SegmentRef* ref = findPlacementAt(time);
    return ref ? ref->id : -1;
}

const MidiDataTrack::SegmentRef* MidiDataTrack::findPlacementAt(double time) const
{
    // A linear scan that returns the first covering placement in list order.
    for (const SegmentRef& ref : placements_)
        if (placementCovers(ref, time))
            return &ref;
    return nullptr;
}

std::vector<int> MidiDataTrack::getSegmentIdsAt(double time) const
{
    std::vector<int> ids;
    for (const SegmentRef& ref : placements_)
        if (placementCovers(ref, time))
            ids.push_back(ref.id);
    return ids;
}

double MidiDataTrack::getSegmentStart(int id) const
{
    const SegmentRef* ref = findPlacement(id);
    return ref ? ref->start : 0.0;
}

double MidiDataTrack::getSegmentEnd(int id) const
{
    const SegmentRef* ref = findPlacement(id);
    return ref ? ref->start + ref->segment->getLength() : 0.0;
}

double MidiDataTrack::getLength() const
{
    double length = 0.0;
    for (const SegmentRef& ref : placements_)
        length = std::max(length, ref.start + ref.segment->getLength());
    return length;
}

std::vector<Note> MidiDataTrack::getNotes(int id, double t0, double d) const
{
    const SegmentRef* ref = findPlacement(id);
    return ref ? notesOf(*ref, t0, d) : std::vector<Note>();
}

std::vector<Note> MidiDataTrack::notesOf(const SegmentRef& ref, double t0, double d) const
{
    const double s = ref.start;
    const double e = s + ref.segment->getLength();
    // The window [t0, t0 + d] meets the placement in one of three ways: it starts inside it, it
    // starts before and ends inside, or it covers it whole. Each case asks the segment for its own
    // time range. Example: s 10, length 4, t0 8, d 3 takes the middle case and asks for 0..1 in
    // segment time.
    if (t0 > e || s > t0 + d)
        return {};
    std::vector<Note> notes;
    if (t0 >= s) {
        const double w = std::min(d, e - t0);
        // w is 0 when t0 lies exactly at the placement's end.
        if (w <= 0.0)
            return {};
        notes = ref.segment->getNotesInWindow(t0 - s, w, true);
    } else if (t0 + d <= e) {
        notes = ref.segment->getNotesInWindow(0.0, d - (s - t0), false);
    } else {
        notes = ref.segment->getNotesInWindow(0.0, ref.segment->getLength(), false);
    }
    for (Note& note : notes) {
        // Notes come back in segment time and are shifted by the placement start into track time.
        note.start += s;
        note.end += s;
    }
    return notes;
}

std::vector<Note> MidiDataTrack::getAllNotes(double start, double length) const
{
    std::vector<Note> all;
    for (const SegmentRef& ref : placements_) {
        const std::vector<Note> notes = notesOf(ref, start, length);
        all.insert(all.end(), notes.begin(), notes.end());
    }
    return all;
}

std::vector<SegmentSpan> MidiDataTrack::getSegmentSpans(double start, double length) const
{
    std::vector<SegmentSpan> spans;
    for (const SegmentRef& ref : placements_) {
        const double end = ref.start + ref.segment->getLength();
        if (ref.start < start + length && start < end)
            spans.push_back({ref.id, ref.start, end, ref.selected});
    }
    return spans;
}

void MidiDataTrack::appendEvents(const SegmentRef& ref, double t0, double d, std::vector<MidiEvent>& events) const
{
    const double s = ref.start;
    const double e = s + ref.segment->getLength();
    if (t0 > e || s > t0 + d)
        return;
    // The window's end is taken as (t0 + d) - s, the start of the next
    // window in the same terms, so successive windows tile the segment
    // without a rounding gap or overlap.
    const auto channel = static_cast<std::uint8_t>(channel_ & 0x0F);
    ref.segment->getEventsBetween(t0 >= s ? t0 - s : 0.0, (t0 + d) - s, events, channel);
}

std::vector<MidiEvent> MidiDataTrack::getEvents(double start, double length)
{
    std::vector<MidiEvent> events;
    if (muted_)
        return events;
    // A program change leads the first batch after construction, after setProgram, and after
    // loading.
    if (!programSent_) {
        MidiEvent change;
        change.kind = MidiEvent::ProgramChange;
        change.channel = static_cast<std::uint8_t>(channel_ & 0x0F);
        change.program = static_cast<std::uint8_t>(program_);
        events.push_back(change);
        programSent_ = true;
    }
    for (const SegmentRef& ref : placements_)
        appendEvents(ref, start, length, events);
    for (MidiEvent& event : events) {
        // Stored pitches and velocities are signed 8-bit values; what goes out
        // must be MIDI data bytes, so the scaled velocity is kept in 0..127 and
        // the pitch masked as the MIDI file writer masks it.
        const float scaled = static_cast<float>(static_cast<std::int8_t>(event.velocity)) * volume_;
        // Example: a stored 100 at volume 1.5 gives 150 and goes out as 127. A stored byte 0xC8
        // reads as -56 and goes out as 0.
        event.velocity = std::isnan(scaled) ? 0 : static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 127.0f));
        event.pitch &= 0x7F;
    }
    return events;
}

void MidiDataTrack::serialize(std::ostream& out) const
{
    // The placed segments are saved with the track: a segment that no record
    // reaches is freed after loading.
    const bool writing = Serialize::beginRecord(this, "MidiDataTrack", out, [&] {
        for (const SegmentRef& ref : placements_)
            ref.segment->serialize(out);
    });
    if (!writing)
        return;
    Serialize::writeInt(nextPlacementId_, out);
    Serialize::writeInt(channel_, out);
    Serialize::writeInt(program_, out);
    Serialize::writeFloat(volume_, out);
    Serialize::writeBool(muted_, out);
    // The placement count precedes the entries; loading reads them in this same order.
    Serialize::writeInt(static_cast<int>(placements_.size()), out);
    for (const SegmentRef& ref : placements_) {
        Serialize::writeRef(ref.segment, out);
        Serialize::writeDouble(ref.start, out);
        Serialize::writeInt(ref.id, out);
        Serialize::writeBool(ref.selected, out);
    }
    out.put('\n');
}

void MidiDataTrack::serialize(std::istream& in)
{
    // Fields are read in the order serialize(out) writes them. nextPlacementId_ and muted_ are set
    // at once, but channel, program and volume are applied only after every placement has passed
    // its checks.
    nextPlacementId_ = Serialize::readInt(in);
    const int channel = Serialize::readInt(in);
    const int program = Serialize::readInt(in);
    const float volume = Serialize::readFloat(in);
    muted_ = Serialize::readBool(in);
    const int count = Serialize::readInt(in);
    std::set<int> ids;
    // Reading stops as soon as the stream fails.
    for (int i = 0; i < count && !in.fail(); ++i) {
        MidiSegment* segment = dynamic_cast<MidiSegment*>(Serialize::readRef(in));
        SegmentRef ref;
        ref.start = Serialize::readDouble(in);
        ref.id = Serialize::readInt(in);
        ref.selected = Serialize::readBool(in);
        // No reference has been taken for this entry yet, so returning here leaves no count
        // behind.
        if (in.fail())
            return;
        if (!segment) {
            Serialize::reportDamage("a MIDI data track places something that is not a MIDI segment");
            return;
        }
        // Edits and deletions name a placement by its id: of two with one id
        // the second could never be reached, and an id not given out yet
        // would be given again to a new placement.
        if (!ids.insert(ref.id).second) {
            Serialize::reportDamage("a MIDI data track with two placements of one id");
            return;
        }
        if (ref.id < 0 || ref.id >= nextPlacementId_) {
            Serialize::reportDamage("a MIDI data track with a placement id it has not given out");
            return;
        }
        // Each placement holds its own reference; the load factory's is
        // given up once the whole file is read (readProject).
        segment->retain();
        ref.segment = segment;
        append(ref);
    }
    if (in.fail())
        return;
    // Rejecting the values here keeps channel_ inside 0..15, the range the destructor releases.
    if (channel < 0 || channel > 15 || program < 0 || program > 127) {
        Serialize::reportDamage("a MIDI data track has a channel or program out of range");
        return;
    }
    channel_ = channel;
    program_ = program;
    programSent_ = false;
    volume_ = volume;
    changed();
}

Serializable* MidiDataTrack::create(std::istream& in)
{
    // The flag is true, so the placements read from the record are the track's only ones; no
    // default segment is added.
    return Serialize::enterCreated(new MidiDataTrack(true), in);
}
