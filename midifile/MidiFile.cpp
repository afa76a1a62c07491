// Files, tracks and events of the in-memory MIDI file model: chains, creation,
// deletion, visiting walks and the kind-specific accessors.

#include "midifile/MidiFileRecords.h"

#include <cstdlib>
#include <cstring>
#include <queue>
#include <tuple>

namespace {

// The range test relies on the channel kinds being consecutive values. getMessage and setMessage
// map them to status nibbles 8 to 14 as kind + 8.
bool isChannelKind(int kind) { return kind >= MIDI_FILE_EVENT_NOTE_OFF && kind <= MIDI_FILE_EVENT_PITCH_WHEEL; }

// The copy comes from malloc and belongs to the event, which releases it with std::free. Returns
// null for a length of zero or less, or for null bytes.
unsigned char* copyBytes(int length, const unsigned char* bytes)
{
    if (length <= 0 || !bytes)
        return nullptr;
    auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    return copy;
}

// Bytes come from malloc (see copyBytes) and the event from new, so each is released its own way.
void freeEvent(MidiFileEvent* event)
{
    std::free(event->bytes);
    delete event;
}

// The track chain: after the last event whose tick is at most the event's.
void linkIntoTrack(MidiFileTrack* track, MidiFileEvent* event)
{
    // Walks back from the tail, so appending in tick order costs one step. Equal ticks stay in
    // insertion order. For example, with ticks 0, 10, 10, 20, a new event at 10 lands after the
    // second 10 and before 20.
    MidiFileEvent* after = track->lastEvent;
    while (after && event->tick < after->tick)
        after = after->previous;
    event->previous = after;
    event->next = after ? after->next : track->firstEvent;
    if (event->next)
        event->next->previous = event;
    else
        track->lastEvent = event;
    if (after)
        after->next = event;
    else
        track->firstEvent = event;
}

void unlinkFromTrack(MidiFileTrack* track, MidiFileEvent* event)
{
    (event->previous ? event->previous->next : track->firstEvent) = event->next;
    (event->next ? event->next->previous : track->lastEvent) = event->previous;
    // Cleared so a later linkIntoTrack starts from a detached event.
    event->previous = event->next = nullptr;
}

void linkIntoFile(MidiFile* file, MidiFileEvent* event)
{
    // Once invalid, the chain is not maintained at all until rebuildFileChain merges the tracks
    // again.
    if (!file->fileChainValid)
        return;
    // An event earlier than the current last would need a search, so the chain is marked stale
    // instead and rebuilt lazily.
    if (file->lastEvent && event->tick < file->lastEvent->tick) {
        file->fileChainValid = false;
        return;
    }
    event->previousInFile = file->lastEvent;
    event->nextInFile = nullptr;
    (file->lastEvent ? file->lastEvent->nextInFile : file->firstEvent) = event;
    file->lastEvent = event;
}

void unlinkFromFile(MidiFile* file, MidiFileEvent* event)
{
    // While the chain is stale its pointers are not trusted, so only the event's own links are
    // cleared.
    if (file->fileChainValid) {
        (event->previousInFile ? event->previousInFile->nextInFile : file->firstEvent) = event->nextInFile;
        (event->nextInFile ? event->nextInFile->previousInFile : file->lastEvent) = event->previousInFile;
    }
    event->previousInFile = event->nextInFile = nullptr;
}

// Both chains are ordered by (tick, entry), so merging the track chains by
// that key gives the chain the insertion walk would have built.
void rebuildFileChain(MidiFile* file)
{
    if (file->fileChainValid)
        return;
    using Head = std::tuple<int, std::uint64_t, MidiFileEvent*>;
    // A min-heap on (tick, entry, pointer). Entries are unique per insert, so the pointer never
    // decides the order. For example, track A has tick 0 (entry 0) and 10 (entry 2), and track B
    // has 5 (entry 1) and 10 (entry 3). They merge as 0, 5, 10 (entry 2), 10 (entry 3).
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    for (MidiFileTrack* track = file->firstTrack; track; track = track->next)
        if (track->firstEvent)
            heads.emplace(track->firstEvent->tick, track->firstEvent->entry, track->firstEvent);
    MidiFileEvent* last = nullptr;
    file->firstEvent = nullptr;
    while (!heads.empty()) {
        MidiFileEvent* event = std::get<2>(heads.top());
        heads.pop();
        event->previousInFile = last;
        event->nextInFile = nullptr;
        (last ? last->nextInFile : file->firstEvent) = event;
        last = event;
        // Only the popped event's successor is pushed, so the heap holds at most one head per
        // track.
        if (event->next)
            heads.emplace(event->next->tick, event->next->entry, event->next);
    }
    file->lastEvent = last;
    file->fileChainValid = true;
}

void insert(MidiFileEvent* event)
{
    MidiFileTrack* track = event->track;
    MidiFile* file = track->file;
    // Each insert takes a fresh, larger entry. Since linkIntoTrack places the event after any
    // equal ticks, track chains stay ordered by (tick, entry).
    event->entry = file->nextEntry++;
    linkIntoTrack(track, event);
    linkIntoFile(file, event);
    // endTick only grows here. Moving or deleting the last event never lowers it.
    if (track->endTick < event->tick)
        track->endTick = event->tick;
    // The version bump invalidates the cached tempo points.
    ++file->version;
}

void removeFromChains(MidiFileEvent* event)
{
    MidiFileTrack* track = event->track;
    unlinkFromTrack(track, event);
    unlinkFromFile(track->file, event);
    ++track->file->version;
}

// Out of both chains; freed now, or when the visiting walk in progress ends,
// so the walk never reads a released event.
void destroy(MidiFileEvent* event)
{
    MidiFile* file = event->track->file;
    // During a walk the struct stays allocated, with deleted set, so the walk's snapshot can still
    // read the flag. Its bytes are freed now, and the struct itself is deleted when the outermost
    // walk ends.
    if (file->visitDepth > 0) {
        event->deleted = true;
        std::free(event->bytes);
        event->bytes = nullptr;
        file->deletedDuringVisit.push_back(event);
    } else {
        freeEvent(event);
    }
}

MidiFileEvent* create(MidiFileTrack* track, int tick, int kind, int value1, int value2, int value3)
{
    // Returns null for a null track, with nothing allocated.
    if (!track)
        return nullptr;
    auto* event = new MidiFileEvent;
    event->track = track;
    event->tick = tick;
    event->kind = kind;
    event->value1 = value1;
    event->value2 = value2;
    event->value3 = value3;
    insert(event);
    return event;
}

void renumber(MidiFileTrack* track, int number)
{
    // Gives the track and every track after it consecutive numbers starting at number.
    for (; track; track = track->next)
        track->number = number++;
}

int visit(MidiFile* file, MidiFileEvent* first, bool fileChain, MidiFileEventVisitor visitor, void* userData)
{
    // The chain is copied first, so the visitor may add, move or delete events. Events created
    // during the walk are not in the copy and are not visited.
    std::vector<MidiFileEvent*> events;
    for (MidiFileEvent* event = first; event; event = fileChain ? event->nextInFile : event->next) {
        event->visitMark = 1;
        events.push_back(event);
    }
    ++file->visitDepth;
    for (MidiFileEvent* event : events) {
        // A nested walk over the same events clears their marks as it visits them, so the outer
        // walk skips any event already visited inside.
        if (event->deleted || !event->visitMark)
            continue;
        event->visitMark = 0;
        visitor(event, userData);
    }
    // Only the outermost walk frees the deferred events, because inner walks share
    // deletedDuringVisit.
    if (--file->visitDepth == 0) {
        for (MidiFileEvent* event : file->deletedDuringVisit)
            delete event;
        file->deletedDuringVisit.clear();
    }
    return 0;
}

std::uint32_t tempoCount(const MidiFileEvent* event)
{
    // Three big-endian bytes form a 24-bit count. The caller has already checked that there are at
    // least three bytes.
    return static_cast<std::uint32_t>(event->bytes[0]) << 16 | static_cast<std::uint32_t>(event->bytes[1]) << 8 |
           event->bytes[2];
}

// trunc(60000000 / bpm) in single precision; 0 when it is no 24-bit count.
std::uint32_t microsecondsPerQuarter(float bpm)
{
    // The negated test also turns NaN away. For example, 120 bpm gives 500000, while 3 bpm gives
    // 20000000, which is above 16777215 and so returns 0.
    if (!(bpm > 0.0f))
        return 0;
    const float count = 60000000.0f / bpm;
    if (!(count >= 1.0f && count <= 16777215.0f))
        return 0;
    return static_cast<std::uint32_t>(count);
}

int getValue(MidiFileEvent* event, int kind, int MidiFileEvent::*field)
{
    // A stored -1 cannot be told apart from a null event or a kind mismatch.
    return event && event->kind == kind ? event->*field : -1;
}

int setValue(MidiFileEvent* event, int kind, int MidiFileEvent::*field, int value)
{
    if (!event || event->kind != kind)
        return -1;
    event->*field = value;
    return 0;
}

bool isNoteStart(const MidiFileEvent* event)
{
    // A note-on with velocity 0 counts as a note end instead (see isNoteEnd).
    return event->kind == MIDI_FILE_EVENT_NOTE_ON && event->value3 >= 1;
}

bool isNoteEnd(const MidiFileEvent* event)
{
    return event->kind == MIDI_FILE_EVENT_NOTE_OFF || (event->kind == MIDI_FILE_EVENT_NOTE_ON && event->value3 == 0);
}

} // namespace

// Files.

MidiFile* MidiFile_new(int format, int divisionType, int resolution)
{
    auto* file = new MidiFile;
    file->format = format;
    file->divisionType = divisionType;
    file->resolution = resolution;
    return file;
}

int MidiFile_free(MidiFile* file)
{
    if (!file)
        return -1;
    MidiFileTrack* track = file->firstTrack;
    while (track) {
        MidiFileTrack* next = track->next;
        for (MidiFileEvent* event = track->firstEvent; event;) {
            MidiFileEvent* following = event->next;
            freeEvent(event);
            event = following;
        }
        delete track;
        track = next;
    }
    // These events have already had their bytes freed by destroy, so only the structs remain.
    for (MidiFileEvent* event : file->deletedDuringVisit)
        delete event;
    delete file;
    return 0;
}

int MidiFile_getFormat(MidiFile* file) { return file ? file->format : -1; }
int MidiFile_getDivisionType(MidiFile* file) { return file ? file->divisionType : -1; }
int MidiFile_getResolution(MidiFile* file) { return file ? file->resolution : -1; }
int MidiFile_getNumberOfTracks(MidiFile* file) { return file ? file->numberOfTracks : -1; }
MidiFileTrack* MidiFile_getFirstTrack(MidiFile* file) { return file ? file->firstTrack : nullptr; }
MidiFileTrack* MidiFile_getLastTrack(MidiFile* file) { return file ? file->lastTrack : nullptr; }

int MidiFile_setFormat(MidiFile* file, int format)
{
    if (!file)
        return -1;
    // Unlike the division type and resolution setters, this one leaves version alone. The tempo
    // points read resolution but not format.
    file->format = format;
    return 0;
}

int MidiFile_setDivisionType(MidiFile* file, int divisionType)
{
    if (!file)
        return -1;
    file->divisionType = divisionType;
    ++file->version;
    return 0;
}

int MidiFile_setResolution(MidiFile* file, int resolution)
{
    if (!file)
        return -1;
    file->resolution = resolution;
    ++file->version;
    return 0;
}

MidiFileEvent* MidiFile_getFirstEvent(MidiFile* file)
{
    if (!file)
        return nullptr;
    // The file chain may be stale after out-of-order inserts, so it is merged again before being
    // read.
    rebuildFileChain(file);
    return file->firstEvent;
}

MidiFileEvent* MidiFile_getLastEvent(MidiFile* file)
{
    if (!file)
        return nullptr;
    rebuildFileChain(file);
    return file->lastEvent;
}

MidiFileTrack* MidiFile_createTrack(MidiFile* file)
{
    if (!file)
        return nullptr;
    auto* track = new MidiFileTrack;
    track->file = file;
    // The new track is appended and numbered with the old count.
    track->number = file->numberOfTracks++;
    track->previous = file->lastTrack;
    (file->lastTrack ? file->lastTrack->next : file->firstTrack) = track;
    file->lastTrack = track;
    ++file->version;
    return track;
}

MidiFileTrack* MidiFile_getTrackByNumber(MidiFile* file, int number, int create)
{
    if (!file || number < 0)
        return nullptr;
    if (number >= file->numberOfTracks) {
        if (!create)
            return nullptr;
        // With create set, tracks are appended until the number exists. With 2 tracks and number
        // 4, tracks 2, 3 and 4 are created and track 4 is returned.
        while (file->numberOfTracks <= number)
            MidiFile_createTrack(file);
        return file->lastTrack;
    }
    MidiFileTrack* track = file->firstTrack;
    // A linear search, which relies on renumber keeping numbers consecutive from 0.
    while (track && track->number != number)
        track = track->next;
    return track;
}

int MidiFile_visitEvents(MidiFile* file, MidiFileEventVisitor visitor, void* userData)
{
    if (!file || !visitor)
        return -1;
    rebuildFileChain(file);
    return visit(file, file->firstEvent, true, visitor, userData);
}

const std::vector<MidiFileTempoPoint>& MidiFile_tempoPoints(MidiFile* file)
{
    // Cached until the file's version changes. Any insert, removal or resolution change bumps it.
    if (file->tempoVersion == file->version)
        return file->tempoPoints;
    file->tempoPoints.clear();
    // The sums run in the order and precision of a walk from the track's start,
    // so a conversion through the cache gives the walk's result bit for bit.
    float seconds = 0.0f;
    int lastTick = 0;
    float bpm = 120.0f;
    const float resolution = static_cast<float>(file->resolution);
    // Only the first track's tempo events are read.
    if (file->firstTrack) {
        for (MidiFileEvent* event = file->firstTrack->firstEvent; event; event = event->next) {
            const float value = MidiFileEvent_getTempo(event);
            // getTempo returns -1 for anything that is not a usable tempo event, so those events
            // are skipped.
            if (value <= 0.0f)
                continue;
            // Elapsed time runs at the previous tempo, starting from 120 bpm. For example, at
            // resolution 480 a first tempo event at tick 960 lies 960 / 480 / 2 = 1.0 s in. The
            // int64 subtraction keeps the tick difference from overflowing int.
            seconds += static_cast<float>(static_cast<std::int64_t>(event->tick) - lastTick) / resolution /
                       (bpm / 60.0f);
            lastTick = event->tick;
            bpm = value;
            // Each point records a tempo event's tick, the seconds elapsed at that tick and the
            // bpm from then on.
            file->tempoPoints.push_back({lastTick, seconds, bpm});
        }
    }
    file->tempoVersion = file->version;
    return file->tempoPoints;
}

// Tracks.

MidiFile* MidiFileTrack_getMidiFile(MidiFileTrack* track) { return track ? track->file : nullptr; }
int MidiFileTrack_getNumber(MidiFileTrack* track) { return track ? track->number : -1; }
int MidiFileTrack_getEndTick(MidiFileTrack* track) { return track ? track->endTick : -1; }
MidiFileTrack* MidiFileTrack_getPreviousTrack(MidiFileTrack* track) { return track ? track->previous : nullptr; }
MidiFileTrack* MidiFileTrack_getNextTrack(MidiFileTrack* track) { return track ? track->next : nullptr; }
MidiFileEvent* MidiFileTrack_getFirstEvent(MidiFileTrack* track) { return track ? track->firstEvent : nullptr; }
MidiFileEvent* MidiFileTrack_getLastEvent(MidiFileTrack* track) { return track ? track->lastEvent : nullptr; }

int MidiFileTrack_setEndTick(MidiFileTrack* track, int tick)
{
    // The end tick may not fall before the last event. A track with no events accepts any value.
    if (!track || (track->lastEvent && tick < track->lastEvent->tick))
        return -1;
    track->endTick = tick;
    return 0;
}

MidiFileTrack* MidiFileTrack_createTrackBefore(MidiFileTrack* track)
{
    if (!track)
        return nullptr;
    MidiFile* file = track->file;
    auto* created = new MidiFileTrack;
    created->file = file;
    created->next = track;
    created->previous = track->previous;
    (track->previous ? track->previous->next : file->firstTrack) = created;
    track->previous = created;
    ++file->numberOfTracks;
    // The new track takes the old track's number, and every track from the old one on moves up by
    // one.
    renumber(created, track->number);
    ++file->version;
    return created;
}

int MidiFileTrack_delete(MidiFileTrack* track)
{
    if (!track)
        return -1;
    MidiFile* file = track->file;
    for (MidiFileEvent* event = track->firstEvent; event;) {
        // The successor is saved first because destroy may free the event. Track links are not
        // unlinked one by one, since the whole track is discarded.
        MidiFileEvent* next = event->next;
        unlinkFromFile(file, event);
        destroy(event);
        event = next;
    }
    (track->previous ? track->previous->next : file->firstTrack) = track->next;
    (track->next ? track->next->previous : file->lastTrack) = track->previous;
    // Following tracks move down by one to close the gap.
    renumber(track->next, track->number);
    --file->numberOfTracks;
    ++file->version;
    delete track;
    return 0;
}

int MidiFileTrack_visitEvents(MidiFileTrack* track, MidiFileEventVisitor visitor, void* userData)
{
    if (!track || !visitor)
        return -1;
    // Walks the track chain, which is always kept ordered, so no rebuild is needed.
    return visit(track->file, track->firstEvent, false, visitor, userData);
}

MidiFileEvent* MidiFileTrack_createNoteOffEvent(MidiFileTrack* track, int tick, int channel, int note, int velocity)
{
    return create(track, tick, MIDI_FILE_EVENT_NOTE_OFF, channel, note, velocity);
}

MidiFileEvent* MidiFileTrack_createNoteOnEvent(MidiFileTrack* track, int tick, int channel, int note, int velocity)
{
    return create(track, tick, MIDI_FILE_EVENT_NOTE_ON, channel, note, velocity);
}

MidiFileEvent* MidiFileTrack_createKeyPressureEvent(MidiFileTrack* track, int tick, int channel, int note, int amount)
{
    return create(track, tick, MIDI_FILE_EVENT_KEY_PRESSURE, channel, note, amount);
}

MidiFileEvent* MidiFileTrack_createControlChangeEvent(MidiFileTrack* track, int tick, int channel, int number,
                                                      int value)
{
    return create(track, tick, MIDI_FILE_EVENT_CONTROL_CHANGE, channel, number, value);
}

MidiFileEvent* MidiFileTrack_createProgramChangeEvent(MidiFileTrack* track, int tick, int channel, int number)
{
    // The program number goes in value2, and value3 stays 0 because the message has one data byte.
    return create(track, tick, MIDI_FILE_EVENT_PROGRAM_CHANGE, channel, number, 0);
}

MidiFileEvent* MidiFileTrack_createChannelPressureEvent(MidiFileTrack* track, int tick, int channel, int amount)
{
    return create(track, tick, MIDI_FILE_EVENT_CHANNEL_PRESSURE, channel, amount, 0);
}

MidiFileEvent* MidiFileTrack_createPitchWheelEvent(MidiFileTrack* track, int tick, int channel, int value)
{
    // value2 holds the full 14-bit value, which getMessage splits into two 7-bit data bytes.
    return create(track, tick, MIDI_FILE_EVENT_PITCH_WHEEL, channel, value, 0);
}

MidiFileEvent* MidiFileTrack_createSysexEvent(MidiFileTrack* track, int tick, int length, const unsigned char* bytes)
{
    // Invalid data gives an event with length 0 and no bytes, instead of no event.
    if (length < 1 || !bytes)
        length = 0;
    MidiFileEvent* event = create(track, tick, MIDI_FILE_EVENT_SYSEX, length, 0, 0);
    if (event)
        event->bytes = copyBytes(length, bytes);
    return event;
}

MidiFileEvent* MidiFileTrack_createMetaEvent(MidiFileTrack* track, int tick, int type, int length,
                                             const unsigned char* bytes)
{
    // Length 0 is allowed here (an empty track name), unlike in the setter.
    if (length < 1 || !bytes)
        length = 0;
    // The meta type is stored in value1 and the length in value2.
    MidiFileEvent* event = create(track, tick, MIDI_FILE_EVENT_META, type, length, 0);
    if (event)
        event->bytes = copyBytes(length, bytes);
    return event;
}

MidiFileEvent* MidiFileTrack_createTempoEvent(MidiFileTrack* track, int tick, float bpm)
{
    const std::uint32_t count = microsecondsPerQuarter(bpm);
    if (!track || count == 0)
        return nullptr;
    // The count becomes three big-endian bytes under meta type 0x51, the MIDI set-tempo type. For
    // example, 500000 is stored as 0x07 0xA1 0x20.
    const unsigned char bytes[3] = {static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count)};
    return MidiFileTrack_createMetaEvent(track, tick, 0x51, 3, bytes);
}

MidiFileEvent* MidiFileTrack_createEventFromMessage(MidiFileTrack* track, int tick, unsigned long message)
{
    // The status byte is the message's low byte. Nibbles 8 to 14 map to kind nibble - 8, the
    // inverse of getMessage's 0x80 + 16 * kind, and system messages (nibble 15) are turned away.
    const int nibble = static_cast<int>(message >> 4 & 0x0F);
    if (!track || nibble < 8 || nibble > 14)
        return nullptr;
    MidiFileEvent* event = create(track, tick, nibble - 8, 0, 0, 0);
    MidiFileEvent_setMessage(event, message);
    return event;
}

MidiFileEvent* MidiFileTrack_createNote(MidiFileTrack* track, int startTick, int endTick, int channel, int note,
                                        int velocity, int endVelocity)
{
    if (!track)
        return nullptr;
    MidiFileEvent* start = MidiFileTrack_createNoteOnEvent(track, startTick, channel, note, velocity);
    // The note-off result is not checked. An endTick before startTick is accepted, which leaves
    // the end chained before the start.
    MidiFileTrack_createNoteOffEvent(track, endTick, channel, note, endVelocity);
    return start;
}

// Events.

MidiFileTrack* MidiFileEvent_getTrack(MidiFileEvent* event) { return event ? event->track : nullptr; }
MidiFileEvent* MidiFileEvent_getPreviousEvent(MidiFileEvent* event) { return event ? event->previous : nullptr; }
MidiFileEvent* MidiFileEvent_getNextEvent(MidiFileEvent* event) { return event ? event->next : nullptr; }
int MidiFileEvent_getTick(MidiFileEvent* event) { return event ? event->tick : -1; }
int MidiFileEvent_getType(MidiFileEvent* event) { return event ? event->kind : -1; }

MidiFileEvent* MidiFileEvent_getPreviousEventInFile(MidiFileEvent* event)
{
    if (!event)
        return nullptr;
    // Neighbours in the file chain are only valid after a rebuild.
    rebuildFileChain(event->track->file);
    return event->previousInFile;
}

MidiFileEvent* MidiFileEvent_getNextEventInFile(MidiFileEvent* event)
{
    if (!event)
        return nullptr;
    rebuildFileChain(event->track->file);
    return event->nextInFile;
}

int MidiFileEvent_setTick(MidiFileEvent* event, int tick)
{
    if (!event)
        return -1;
    // Reinserting gives a new entry, so the event sorts after others with the same tick. Unless it
    // lands at or beyond the file's last tick, the file chain becomes stale.
    removeFromChains(event);
    event->tick = tick;
    insert(event);
    return 0;
}

int MidiFileEvent_delete(MidiFileEvent* event)
{
    if (!event)
        return -1;
    removeFromChains(event);
    destroy(event);
    return 0;
}

int MidiFileEvent_isChannelEvent(MidiFileEvent* event) { return event && isChannelKind(event->kind) ? 1 : 0; }
int MidiFileEvent_isNoteStart(MidiFileEvent* event) { return event && isNoteStart(event) ? 1 : 0; }
int MidiFileEvent_isNoteEnd(MidiFileEvent* event) { return event && isNoteEnd(event) ? 1 : 0; }

int MidiFileEvent_isTempoEvent(MidiFileEvent* event)
{
    return event && event->kind == MIDI_FILE_EVENT_META && event->value1 == 0x51 ? 1 : 0;
}

unsigned long MidiFileEvent_getMessage(MidiFileEvent* event)
{
    if (!event || !isChannelKind(event->kind))
        return 0;
    // The status, data1 and data2 fill bytes 0, 1 and 2 in that order. Only the low four bits of
    // value1 become the channel.
    const unsigned long status = (0x80ul + 16ul * static_cast<unsigned long>(event->kind)) |
                                 (static_cast<unsigned long>(event->value1) & 0x0F);
    unsigned long data1 = 0;
    unsigned long data2 = 0;
    if (event->kind == MIDI_FILE_EVENT_PITCH_WHEEL) {
        data1 = static_cast<unsigned long>(event->value2) & 0x7F;
        // A 14-bit value is split low 7 bits first. For example, 8192 gives data1 0 and data2 64.
        data2 = static_cast<unsigned long>(event->value2) >> 7 & 0x7F;
    } else {
        data1 = static_cast<unsigned long>(event->value2) & 0xFF;
        // Kinds after control change have one data byte, so data2 stays 0. This relies on the
        // kinds' order.
        if (event->kind <= MIDI_FILE_EVENT_CONTROL_CHANGE)
            data2 = static_cast<unsigned long>(event->value3) & 0xFF;
    }
    return status | data1 << 8 | data2 << 16;
}

int MidiFileEvent_setMessage(MidiFileEvent* event, unsigned long message)
{
    const int nibble = static_cast<int>(message >> 4 & 0x0F);
    if (!event || nibble < 8 || nibble > 14)
        return -1;
    const int data1 = static_cast<int>(message >> 8 & 0xFF);
    const int data2 = static_cast<int>(message >> 16 & 0xFF);
    // A channel message carries no byte payload, so any sysex or meta bytes are released.
    std::free(event->bytes);
    event->bytes = nullptr;
    event->kind = nibble - 8;
    event->value1 = static_cast<int>(message & 0x0F);
    event->value3 = 0;
    if (event->kind == MIDI_FILE_EVENT_PITCH_WHEEL) {
        // The inverse of getMessage's split: data2 gives the high 7 bits and data1 the low 7.
        event->value2 = (data2 & 0x7F) << 7 | (data1 & 0x7F);
    } else {
        event->value2 = data1;
        if (event->kind <= MIDI_FILE_EVENT_CONTROL_CHANGE)
            event->value3 = data2;
    }
    ++event->track->file->version;
    return 0;
}

float MidiFileEvent_getTempo(MidiFileEvent* event)
{
    // value2 is the meta length. Fewer than three bytes, or a zero count, give -1.
    if (!MidiFileEvent_isTempoEvent(event) || event->value2 < 3 || !event->bytes)
        return -1.0f;
    const std::uint32_t count = tempoCount(event);
    if (count == 0)
        return -1.0f;
    return 60000000.0f / static_cast<float>(count);
}

int MidiFileEvent_setTempo(MidiFileEvent* event, float bpm)
{
    const std::uint32_t count = microsecondsPerQuarter(bpm);
    if (!MidiFileEvent_isTempoEvent(event) || count == 0)
        return -1;
    const unsigned char bytes[3] = {static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 8),
                                    static_cast<unsigned char>(count)};
    // The bytes go through setMetaData, which bumps the version so the tempo cache is rebuilt.
    return MidiFileEvent_setMetaData(event, 3, bytes);
}

MidiFileEvent* MidiFileEvent_findNoteEnd(MidiFileEvent* start)
{
    if (!start || !isNoteStart(start))
        return nullptr;
    // Searches forward in the same track for the first end on the same channel and note.
    // Overlapping notes of one pitch therefore pair first start with first end.
    for (MidiFileEvent* event = start->next; event; event = event->next)
        if (isNoteEnd(event) && event->value1 == start->value1 && event->value2 == start->value2)
            return event;
    return nullptr;
}

MidiFileEvent* MidiFileEvent_findNoteStart(MidiFileEvent* end)
{
    if (!end || !isNoteEnd(end))
        return nullptr;
    // The mirror of findNoteEnd, walking backwards to the nearest matching start.
    for (MidiFileEvent* event = end->previous; event; event = event->previous)
        if (isNoteStart(event) && event->value1 == end->value1 && event->value2 == end->value2)
            return event;
    return nullptr;
}

#define MIDI_FILE_NOTE_START_ACCESSOR(Name, field)                                                   \
    int MidiFileEvent_getNoteStart##Name(MidiFileEvent* event)                                       \
    {                                                                                                \
        return event && isNoteStart(event) ? event->field : -1;                                      \
    }                                                                                                \
    int MidiFileEvent_setNoteStart##Name(MidiFileEvent* event, int value)                            \
    {                                                                                                \
        if (!event || !isNoteStart(event))                                                           \
            return -1;                                                                               \
        event->field = value;                                                                        \
        return 0;                                                                                    \
    }
// Setting the velocity to 0 through this setter turns the event into a note end, and after that
// these accessors return -1 for it.
MIDI_FILE_NOTE_START_ACCESSOR(Channel, value1)
MIDI_FILE_NOTE_START_ACCESSOR(Note, value2)
MIDI_FILE_NOTE_START_ACCESSOR(Velocity, value3)
#undef MIDI_FILE_NOTE_START_ACCESSOR

int MidiFileEvent_getNoteEndChannel(MidiFileEvent* event) { return event && isNoteEnd(event) ? event->value1 : -1; }
int MidiFileEvent_getNoteEndNote(MidiFileEvent* event) { return event && isNoteEnd(event) ? event->value2 : -1; }

int MidiFileEvent_setNoteEndChannel(MidiFileEvent* event, int channel)
{
    if (!event || !isNoteEnd(event))
        return -1;
    event->value1 = channel;
    return 0;
}

int MidiFileEvent_setNoteEndNote(MidiFileEvent* event, int note)
{
    if (!event || !isNoteEnd(event))
        return -1;
    event->value2 = note;
    return 0;
}

int MidiFileEvent_getNoteEndVelocity(MidiFileEvent* event)
{
    if (!event || !isNoteEnd(event))
        return -1;
    // A note-on used as an end has no separate release velocity and reports 0.
    return event->kind == MIDI_FILE_EVENT_NOTE_OFF ? event->value3 : 0;
}

int MidiFileEvent_setNoteEndVelocity(MidiFileEvent* event, int velocity)
{
    if (!event || !isNoteEnd(event))
        return -1;
    if (event->kind == MIDI_FILE_EVENT_NOTE_OFF) {
        event->value3 = velocity;
        return 0;
    }
    // A note-on end cannot hold a release velocity, so a note-off with the same tick, channel and
    // note replaces it. The old event is deleted, so the caller's pointer must not be used again.
    // The new event sorts after others at that tick.
    MidiFileTrack_createNoteOffEvent(event->track, event->tick, event->value1, event->value2, velocity);
    return MidiFileEvent_delete(event);
}

#define MIDI_FILE_KIND_ACCESSOR(Name, kind, field)                                                    \
    int MidiFileEvent_get##Name(MidiFileEvent* event) { return getValue(event, kind, &MidiFileEvent::field); } \
    int MidiFileEvent_set##Name(MidiFileEvent* event, int value)                                      \
    {                                                                                                 \
        return setValue(event, kind, &MidiFileEvent::field, value);                                   \
    }
// These setters leave version alone. Only events that can change tempo points bump it.
MIDI_FILE_KIND_ACCESSOR(NoteOffChannel, MIDI_FILE_EVENT_NOTE_OFF, value1)
MIDI_FILE_KIND_ACCESSOR(NoteOffNote, MIDI_FILE_EVENT_NOTE_OFF, value2)
MIDI_FILE_KIND_ACCESSOR(NoteOffVelocity, MIDI_FILE_EVENT_NOTE_OFF, value3)
MIDI_FILE_KIND_ACCESSOR(NoteOnChannel, MIDI_FILE_EVENT_NOTE_ON, value1)
MIDI_FILE_KIND_ACCESSOR(NoteOnNote, MIDI_FILE_EVENT_NOTE_ON, value2)
MIDI_FILE_KIND_ACCESSOR(NoteOnVelocity, MIDI_FILE_EVENT_NOTE_ON, value3)
MIDI_FILE_KIND_ACCESSOR(KeyPressureChannel, MIDI_FILE_EVENT_KEY_PRESSURE, value1)
MIDI_FILE_KIND_ACCESSOR(KeyPressureNote, MIDI_FILE_EVENT_KEY_PRESSURE, value2)
MIDI_FILE_KIND_ACCESSOR(KeyPressureAmount, MIDI_FILE_EVENT_KEY_PRESSURE, value3)
MIDI_FILE_KIND_ACCESSOR(ControlChangeChannel, MIDI_FILE_EVENT_CONTROL_CHANGE, value1)
MIDI_FILE_KIND_ACCESSOR(ControlChangeNumber, MIDI_FILE_EVENT_CONTROL_CHANGE, value2)
MIDI_FILE_KIND_ACCESSOR(ControlChangeValue, MIDI_FILE_EVENT_CONTROL_CHANGE, value3)
MIDI_FILE_KIND_ACCESSOR(ProgramChangeChannel, MIDI_FILE_EVENT_PROGRAM_CHANGE, value1)
MIDI_FILE_KIND_ACCESSOR(ProgramChangeNumber, MIDI_FILE_EVENT_PROGRAM_CHANGE, value2)
MIDI_FILE_KIND_ACCESSOR(ChannelPressureChannel, MIDI_FILE_EVENT_CHANNEL_PRESSURE, value1)
MIDI_FILE_KIND_ACCESSOR(ChannelPressureAmount, MIDI_FILE_EVENT_CHANNEL_PRESSURE, value2)
MIDI_FILE_KIND_ACCESSOR(PitchWheelChannel, MIDI_FILE_EVENT_PITCH_WHEEL, value1)
MIDI_FILE_KIND_ACCESSOR(PitchWheelValue, MIDI_FILE_EVENT_PITCH_WHEEL, value2)
#undef MIDI_FILE_KIND_ACCESSOR

int MidiFileEvent_getSysexLength(MidiFileEvent* event) { return getValue(event, MIDI_FILE_EVENT_SYSEX, &MidiFileEvent::value1); }

unsigned char* MidiFileEvent_getSysexData(MidiFileEvent* event)
{
    return event && event->kind == MIDI_FILE_EVENT_SYSEX ? event->bytes : nullptr;
}

int MidiFileEvent_setSysexData(MidiFileEvent* event, int length, const unsigned char* bytes)
{
    // Unlike createSysexEvent, empty or missing data is refused here and the old bytes are kept.
    if (!event || event->kind != MIDI_FILE_EVENT_SYSEX || length < 1 || !bytes)
        return -1;
    std::free(event->bytes);
    event->bytes = copyBytes(length, bytes);
    event->value1 = length;
    return 0;
}

int MidiFileEvent_getMetaType(MidiFileEvent* event) { return getValue(event, MIDI_FILE_EVENT_META, &MidiFileEvent::value1); }
int MidiFileEvent_getMetaLength(MidiFileEvent* event) { return getValue(event, MIDI_FILE_EVENT_META, &MidiFileEvent::value2); }

int MidiFileEvent_setMetaType(MidiFileEvent* event, int type)
{
    // The version is bumped because the type decides whether the event counts as a tempo event.
    if (setValue(event, MIDI_FILE_EVENT_META, &MidiFileEvent::value1, type) != 0)
        return -1;
    ++event->track->file->version;
    return 0;
}

unsigned char* MidiFileEvent_getMetaData(MidiFileEvent* event)
{
    return event && event->kind == MIDI_FILE_EVENT_META ? event->bytes : nullptr;
}

int MidiFileEvent_setMetaData(MidiFileEvent* event, int length, const unsigned char* bytes)
{
    if (!event || event->kind != MIDI_FILE_EVENT_META || length < 1 || !bytes)
        return -1;
    std::free(event->bytes);
    event->bytes = copyBytes(length, bytes);
    event->value2 = length;
    // The bytes may be a tempo count, so the tempo cache is invalidated.
    ++event->track->file->version;
    return 0;
}
