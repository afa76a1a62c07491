/*
 * Exercises the in-memory MIDI file model through its C interface. Each test builds a file with
 * newFile, adds tracks and events, and checks the order of the per-track and whole-file event
 * chains, track numbering, packed message encoding, tempo bytes, note matching and event visiting.
 * The two helpers walk a chain from its first event and collect note-on note numbers, so chains
 * are compared as plain lists of notes. Each file is held in a MidiFilePtr for the length of its
 * test.
 */
#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using FilePtr = MidiFilePtr;

// Format 1 file with PPQ division and a resolution of 480.
FilePtr newFile() { return FilePtr(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480)); }

// Follows the track's own chain via getNextEvent, so only this track's events appear, in tick
// order.
std::vector<int> trackNotes(MidiFileTrack* track)
{
    std::vector<int> notes;
    for (MidiFileEvent* e = MidiFileTrack_getFirstEvent(track); e; e = MidiFileEvent_getNextEvent(e))
        notes.push_back(MidiFileEvent_getNoteOnNote(e));
    return notes;
}

// Follows the file-wide chain that interleaves the events of all tracks by tick.
std::vector<int> fileNotes(MidiFile* file)
{
    std::vector<int> notes;
    for (MidiFileEvent* e = MidiFile_getFirstEvent(file); e; e = MidiFileEvent_getNextEventInFile(e))
        notes.push_back(MidiFileEvent_getNoteOnNote(e));
    return notes;
}

} // namespace

// Ties at one tick are ordered by when each event was entered, not by track, in both the track
// chain and the file chain.
TEST(MidiFileModel, EqualTicksKeepTheirOrderOfEntryInBothChains)
{
    FilePtr file = newFile();
    MidiFileTrack* a = MidiFile_createTrack(file.get());
    MidiFileTrack* b = MidiFile_createTrack(file.get());
    MidiFileTrack_createNoteOnEvent(a, 10, 0, 1, 100);
    MidiFileTrack_createNoteOnEvent(a, 5, 0, 2, 100);
    MidiFileTrack_createNoteOnEvent(a, 10, 0, 3, 100);
    // Note 2 at tick 5 goes before both tick-10 notes, and note 3 stays after note 1 because it
    // was added later.
    EXPECT_EQ(trackNotes(a), (std::vector<int>{2, 1, 3}));
    // Track b arrives after a: equal ticks stand after a's events.
    MidiFileTrack_createNoteOnEvent(b, 0, 0, 4, 100);
    MidiFileTrack_createNoteOnEvent(b, 10, 0, 5, 100);
    MidiFileTrack_createNoteOnEvent(b, 20, 0, 6, 100);
    // Merged by tick: 4 at 0, 2 at 5, then 1, 3 and 5 at 10 in order of entry, then 6 at 20.
    EXPECT_EQ(fileNotes(file.get()), (std::vector<int>{4, 2, 1, 3, 5, 6}));
    // Further entries after the merge keep the rule.
    MidiFileTrack_createNoteOnEvent(a, 10, 0, 7, 100);
    // Note 7 is entered after note 5, so at tick 10 it follows 5 even though track a comes before
    // track b.
    EXPECT_EQ(fileNotes(file.get()), (std::vector<int>{4, 2, 1, 3, 5, 7, 6}));
    // Walking backwards from the last event must give the same sequence, so the previous links
    // must agree with the next links.
    std::vector<int> backwards;
    for (MidiFileEvent* e = MidiFile_getLastEvent(file.get()); e; e = MidiFileEvent_getPreviousEventInFile(e))
        backwards.insert(backwards.begin(), MidiFileEvent_getNoteOnNote(e));
    EXPECT_EQ(backwards, fileNotes(file.get()));
    // Moving an event re-enters it after the events already at its new tick.
    MidiFileEvent_setTick(MidiFileTrack_getFirstEvent(b), 10);
    // Note 4 moves from tick 0 to 10 and lands after 1, 3, 5 and 7, the events already at tick 10.
    EXPECT_EQ(fileNotes(file.get()), (std::vector<int>{2, 1, 3, 5, 7, 4, 6}));
}

TEST(MidiFileModel, EndTickRisesAndIsNeverLowered)
{
    FilePtr file = newFile();
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    MidiFileTrack_createNoteOnEvent(track, 0, 0, 60, 100);
    MidiFileEvent* last = MidiFileTrack_createNoteOffEvent(track, 480, 0, 60, 0);
    // The end tick starts at the last event's tick, 480.
    EXPECT_EQ(MidiFileTrack_getEndTick(track), 480);
    // A value below the last event's tick is refused with -1.
    EXPECT_EQ(MidiFileTrack_setEndTick(track, 100), -1);
    EXPECT_EQ(MidiFileTrack_setEndTick(track, 600), 0);
    // Deleting the event at 480 leaves the end tick at 600; it is not lowered.
    MidiFileEvent_delete(last);
    EXPECT_EQ(MidiFileTrack_getEndTick(track), 600);
}

TEST(MidiFileModel, TracksAreNumberedAlongTheChain)
{
    FilePtr file = newFile();
    MidiFile_createTrack(file.get());
    MidiFile_createTrack(file.get());
    // With the create flag 0, asking for track 3 of a two-track file gives null; a negative number
    // gives null even with the flag set.
    EXPECT_EQ(MidiFile_getTrackByNumber(file.get(), 3, 0), nullptr);
    EXPECT_EQ(MidiFile_getTrackByNumber(file.get(), -1, 1), nullptr);
    // With the flag 1, tracks 2 and 3 are created so that track 3 exists, making four tracks.
    MidiFileTrack* third = MidiFile_getTrackByNumber(file.get(), 3, 1);
    EXPECT_EQ(MidiFileTrack_getNumber(third), 3);
    EXPECT_EQ(MidiFile_getNumberOfTracks(file.get()), 4);

    MidiFileTrack* first = MidiFile_getFirstTrack(file.get());
    // Inserting before the first track makes the new track number 0 and shifts every later track
    // up by one.
    MidiFileTrack* inserted = MidiFileTrack_createTrackBefore(first);
    EXPECT_EQ(MidiFile_getFirstTrack(file.get()), inserted);
    EXPECT_EQ(MidiFileTrack_getNumber(inserted), 0);
    EXPECT_EQ(MidiFileTrack_getNumber(first), 1);
    EXPECT_EQ(MidiFile_getNumberOfTracks(file.get()), 5);
    MidiFileTrack_createNoteOnEvent(first, 0, 0, 60, 1);
    // Deleting a track also removes its events from the file chain and shifts the later tracks
    // down again, so third is back at 3.
    MidiFileTrack_delete(first);
    EXPECT_EQ(MidiFileTrack_getNumber(third), 3);
    EXPECT_EQ(MidiFile_getNumberOfTracks(file.get()), 4);
    EXPECT_EQ(MidiFile_getFirstEvent(file.get()), nullptr);
}

TEST(MidiFileModel, PackedMessages)
{
    FilePtr file = newFile();
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    // The status byte sits in the low byte with the data bytes above it: 0x7F3C90 gives status
    // 0x90 on channel 0, note 0x3C = 60 and velocity 0x7F = 127.
    MidiFileEvent* on = MidiFileTrack_createEventFromMessage(track, 0, 0x7F3C90);
    EXPECT_EQ(MidiFileEvent_getType(on), MIDI_FILE_EVENT_NOTE_ON);
    EXPECT_EQ(MidiFileEvent_getNoteOnChannel(on), 0);
    EXPECT_EQ(MidiFileEvent_getNoteOnNote(on), 60);
    EXPECT_EQ(MidiFileEvent_getNoteOnVelocity(on), 127);
    EXPECT_EQ(MidiFileEvent_getMessage(on), 0x7F3C90u);
    // A message of 0xF8 is expected to give no event.
    EXPECT_EQ(MidiFileTrack_createEventFromMessage(track, 0, 0xF8), nullptr);

    // The two data bytes join as 14 bits with the second byte high: 0x40 << 7 | 0x00 = 8192, on
    // channel 0xE2 & 0x0F = 2.
    MidiFileEvent* wheel = MidiFileTrack_createEventFromMessage(track, 0, 0x4000E2);
    EXPECT_EQ(MidiFileEvent_getPitchWheelChannel(wheel), 2);
    EXPECT_EQ(MidiFileEvent_getPitchWheelValue(wheel), 8192);
    EXPECT_EQ(MidiFileEvent_getMessage(wheel), 0x4000E2u);
    // Program change packs one data byte: channel 9 and program 33 give 0x21 << 8 | 0xC9 = 0x21C9.
    MidiFileEvent* program = MidiFileTrack_createProgramChangeEvent(track, 0, 9, 33);
    EXPECT_EQ(MidiFileEvent_getMessage(program), 0x21C9u);
    // Accessors of another kind fail without effect.
    EXPECT_EQ(MidiFileEvent_getNoteOffNote(on), -1);
    EXPECT_EQ(MidiFileEvent_setPitchWheelValue(on, 5), -1);
    EXPECT_EQ(MidiFileEvent_getMetaData(on), nullptr);
    // A null event gives 0 for the message and -1 for the tick.
    EXPECT_EQ(MidiFileEvent_getMessage(nullptr), 0u);
    EXPECT_EQ(MidiFileEvent_getTick(nullptr), -1);
}

TEST(MidiFileModel, TempoIsThreeBytesOfMicroseconds)
{
    FilePtr file = newFile();
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    // At 120 beats per minute a quarter note lasts 60,000,000 / 120 = 500,000 microseconds, stored
    // big-endian as 0x07 0xA1 0x20.
    MidiFileEvent* tempo = MidiFileTrack_createTempoEvent(track, 0, 120.0f);
    ASSERT_NE(tempo, nullptr);
    const unsigned char* bytes = MidiFileEvent_getMetaData(tempo);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2]}), (std::vector<int>{0x07, 0xA1, 0x20}));
    EXPECT_FLOAT_EQ(MidiFileEvent_getTempo(tempo), 120.0f);
    EXPECT_TRUE(MidiFileEvent_isTempoEvent(tempo));
    // A tempo that gives no 24-bit count is refused, and a zero count is no tempo.
    EXPECT_EQ(MidiFileTrack_createTempoEvent(track, 0, 0.0f), nullptr);
    EXPECT_EQ(MidiFileTrack_createTempoEvent(track, 0, -5.0f), nullptr);
    // One beat per minute would need 60,000,000 microseconds, above the 24-bit maximum of
    // 16,777,215, so it is refused like zero and negative tempos.
    EXPECT_EQ(MidiFileTrack_createTempoEvent(track, 0, 1.0f), nullptr);
    EXPECT_EQ(MidiFileEvent_setTempo(tempo, 0.0f), -1);
    const unsigned char zero[3] = {0, 0, 0};
    // Built directly as meta type 0x51 with three zero bytes, the event bypasses the tempo check,
    // and getTempo then reports -1.
    MidiFileEvent* zeroTempo = MidiFileTrack_createMetaEvent(track, 0, 0x51, 3, zero);
    EXPECT_EQ(MidiFileEvent_getTempo(zeroTempo), -1.0f);
}

TEST(MidiFileModel, NoteMatching)
{
    FilePtr file = newFile();
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    // Both note-ons at ticks 0 and 10 share channel 0 and note 60, and the later one does not end
    // the earlier one.
    MidiFileEvent* first = MidiFileTrack_createNoteOnEvent(track, 0, 0, 60, 100);
    MidiFileEvent* second = MidiFileTrack_createNoteOnEvent(track, 10, 0, 60, 100);
    MidiFileTrack_createNoteOffEvent(track, 15, 1, 60, 0);   // other channel
    MidiFileEvent* end = MidiFileTrack_createNoteOnEvent(track, 20, 0, 60, 0);
    MidiFileTrack_createNoteOffEvent(track, 30, 0, 60, 0);
    // The velocity-0 note-on at 20 is the end found for both starts, the note off on channel 1 is
    // ignored, and searching back from the end finds the nearest start, second.
    EXPECT_EQ(MidiFileEvent_findNoteEnd(first), end);
    EXPECT_EQ(MidiFileEvent_findNoteEnd(second), end);
    EXPECT_EQ(MidiFileEvent_findNoteStart(end), second);
    // An end event has no end of its own.
    EXPECT_EQ(MidiFileEvent_findNoteEnd(end), nullptr);
    EXPECT_EQ(MidiFileEvent_getNoteEndVelocity(end), 0);

    // A velocity-0 note on is replaced by a note off at the same tick.
    ASSERT_EQ(MidiFileEvent_setNoteEndVelocity(end, 64), 0);
    MidiFileEvent* replaced = MidiFileEvent_findNoteEnd(first);
    EXPECT_EQ(MidiFileEvent_getType(replaced), MIDI_FILE_EVENT_NOTE_OFF);
    EXPECT_EQ(MidiFileEvent_getTick(replaced), 20);
    EXPECT_EQ(MidiFileEvent_getNoteEndVelocity(replaced), 64);
    // Five events remain, so the note off took the note-on's place rather than being added beside
    // it.
    int count = 0;
    for (MidiFileEvent* e = MidiFile_getFirstEvent(file.get()); e; e = MidiFileEvent_getNextEventInFile(e))
        ++count;
    EXPECT_EQ(count, 5);
}

namespace {

// Passed to the callback through the void* argument: the ticks visited so far and the track to add
// events to.
struct VisitLog {
    std::vector<int> ticks;
    MidiFileTrack* track = nullptr;
};

// Callback for MidiFile_visitEvents. It records the tick and adds a note at tick+1, which sorts
// right after the visited event because the original events are 10 ticks apart. It then deletes
// that new event and the visited one.
void addAndDeleteNeighbour(MidiFileEvent* event, void* data)
{
    auto* log = static_cast<VisitLog*>(data);
    log->ticks.push_back(MidiFileEvent_getTick(event));
    MidiFileTrack_createNoteOnEvent(log->track, MidiFileEvent_getTick(event) + 1, 0, 1, 1);
    MidiFileEvent_delete(MidiFileEvent_getNextEventInFile(event));
    MidiFileEvent_delete(event);
}

} // namespace

TEST(MidiFileModel, VisitSkipsAddedAndDeletedEvents)
{
    FilePtr file = newFile();
    VisitLog log;
    log.track = MidiFile_createTrack(file.get());
    for (int tick = 0; tick < 100; tick += 10)
        MidiFileTrack_createNoteOnEvent(log.track, tick, 0, 60, 100);
    // Each call adds an event at tick+1, which is then its successor and is
    // deleted with the event itself: only the original events are visited.
    ASSERT_EQ(MidiFile_visitEvents(file.get(), addAndDeleteNeighbour, &log), 0);
    EXPECT_EQ(log.ticks, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(MidiFile_getFirstEvent(file.get()), nullptr);
    // A null callback is refused with -1.
    EXPECT_EQ(MidiFile_visitEvents(file.get(), nullptr, nullptr), -1);
}

TEST(MidiFileModel, MetaAndSysexBytesAreCopies)
{
    FilePtr file = newFile();
    MidiFileTrack* track = MidiFile_createTrack(file.get());
    unsigned char name[] = {'P', 'i', 'a', 'n', 'o'};
    MidiFileEvent* meta = MidiFileTrack_createMetaEvent(track, 0, 3, 5, name);
    // Changing the caller's array after creation does not reach the event, so the bytes were
    // copied.
    name[0] = 'X';
    EXPECT_EQ(MidiFileEvent_getMetaData(meta)[0], 'P');
    // Setting zero-length meta data is refused, although creation accepts length 0.
    EXPECT_EQ(MidiFileEvent_setMetaData(meta, 0, name), -1);
    // An empty meta event is allowed at creation.
    MidiFileEvent* empty = MidiFileTrack_createMetaEvent(track, 0, 3, 0, nullptr);
    EXPECT_EQ(MidiFileEvent_getMetaLength(empty), 0);
    const unsigned char sysex[] = {0xF0, 0x7E, 0xF7};
    MidiFileEvent* event = MidiFileTrack_createSysexEvent(track, 0, 3, sysex);
    EXPECT_EQ(MidiFileEvent_getSysexLength(event), 3);
    // Null sysex data with a nonzero length is refused.
    EXPECT_EQ(MidiFileEvent_setSysexData(event, 1, nullptr), -1);
}
