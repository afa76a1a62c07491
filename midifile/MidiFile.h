#pragma once
// The contents of a Standard MIDI File in memory: a file record, a chain of
// track records and, per track, a tick-ordered chain of event records; every
// event is also on one file-wide chain in tick order. Free functions over
// opaque records, named after the record they work on.
//
// Conventions: every operation accepts a null handle and then fails without
// effect. Numbers come back as -1 on failure (setters give 0 on success, the
// yes-or-no tests 0, the message packer 0); handles and byte pointers come
// back null. A kind-specific accessor fails on an event of another kind.
// Values are stored as passed: nothing range-tests channels, notes or data
// (the writer masks them). Nothing logs; nothing uses a toolkit.
//
// Chain order: an event entering a chain at tick t stands after every event
// of that chain with a tick at most t, so equal ticks keep their order of
// entry (in the file-wide chain across tracks too).
//
// Not thread-safe: one thread works on one file at a time.

#include <cstddef>
#include <cstdint>

struct MidiFile;
struct MidiFileTrack;
struct MidiFileEvent;

// Event kinds, following the status nibbles 8..14, then sysex and meta.
enum MidiFileEventKind {
    MIDI_FILE_EVENT_NOTE_OFF = 0,
    MIDI_FILE_EVENT_NOTE_ON = 1,
    MIDI_FILE_EVENT_KEY_PRESSURE = 2,
    MIDI_FILE_EVENT_CONTROL_CHANGE = 3,
    MIDI_FILE_EVENT_PROGRAM_CHANGE = 4,
    MIDI_FILE_EVENT_CHANNEL_PRESSURE = 5,
    MIDI_FILE_EVENT_PITCH_WHEEL = 6,
    MIDI_FILE_EVENT_SYSEX = 7,
    MIDI_FILE_EVENT_META = 8
};

// Division types: ticks per quarter note, then SMPTE at 24, 25, 29.97 and 30
// frames per second (resolution = ticks per frame).
enum MidiFileDivisionType {
    MIDI_FILE_DIVISION_PPQ = 0,
    MIDI_FILE_DIVISION_SMPTE24 = 1,
    MIDI_FILE_DIVISION_SMPTE25 = 2,
    MIDI_FILE_DIVISION_SMPTE30DROP = 3,
    MIDI_FILE_DIVISION_SMPTE30 = 4
};

using MidiFileEventVisitor = void (*)(MidiFileEvent* event, void* userData);

// Files.
MidiFile* MidiFile_new(int format, int divisionType, int resolution);
int MidiFile_free(MidiFile* file);
int MidiFile_getFormat(MidiFile* file);
int MidiFile_setFormat(MidiFile* file, int format);
int MidiFile_getDivisionType(MidiFile* file);
int MidiFile_setDivisionType(MidiFile* file, int divisionType);
int MidiFile_getResolution(MidiFile* file);
int MidiFile_setResolution(MidiFile* file, int resolution);
int MidiFile_getNumberOfTracks(MidiFile* file);
MidiFileTrack* MidiFile_createTrack(MidiFile* file);
MidiFileTrack* MidiFile_getTrackByNumber(MidiFile* file, int number, int create);
MidiFileTrack* MidiFile_getFirstTrack(MidiFile* file);
MidiFileTrack* MidiFile_getLastTrack(MidiFile* file);
MidiFileEvent* MidiFile_getFirstEvent(MidiFile* file);
MidiFileEvent* MidiFile_getLastEvent(MidiFile* file);
// Calls back for every event of the file-wide chain that exists when the walk
// starts, in chain order. The callback may create, move and delete events
// (any of them): created events are not visited, deleted ones are skipped.
int MidiFile_visitEvents(MidiFile* file, MidiFileEventVisitor visitor, void* userData);

// Reading and writing (MidiFileReadWrite.cpp). load gives null for a file
// that is missing, is no Standard MIDI File (bare or in a RIFF "RMID"
// wrapper), or is damaged: truncated, a length past its chunk, resolution 0.
// save gives 0, or -1 when the file could not be written completely. Data
// bytes after a meta or system-exclusive event are read under the track's
// last channel status.
MidiFile* MidiFile_load(const char* path);
MidiFile* MidiFile_loadFromMemory(const unsigned char* bytes, std::size_t size);
int MidiFile_save(MidiFile* file, const char* path);
// The bytes MidiFile_save writes; false for a null file or when the memory
// for them cannot be had.
bool MidiFile_saveToMemory(MidiFile* file, unsigned char** bytes, std::size_t* size);
void MidiFile_freeMemory(unsigned char* bytes);

// Conversions over the first track's tempo map (120 bpm until its first tempo
// event), in single precision; -1 for a null file, a division type outside
// 0..4 or a resolution below 1. Ticks are truncated toward zero.
float MidiFile_getTimeFromTick(MidiFile* file, int tick);
int MidiFile_getTickFromTime(MidiFile* file, float seconds);
float MidiFile_getBeatFromTick(MidiFile* file, int tick);
int MidiFile_getTickFromBeat(MidiFile* file, float beats);

// Tracks.
MidiFile* MidiFileTrack_getMidiFile(MidiFileTrack* track);
int MidiFileTrack_getNumber(MidiFileTrack* track);
int MidiFileTrack_getEndTick(MidiFileTrack* track);
// Fails (-1) when the tick lies below the track's last event.
int MidiFileTrack_setEndTick(MidiFileTrack* track, int tick);
MidiFileTrack* MidiFileTrack_createTrackBefore(MidiFileTrack* track);
int MidiFileTrack_delete(MidiFileTrack* track);
MidiFileTrack* MidiFileTrack_getPreviousTrack(MidiFileTrack* track);
MidiFileTrack* MidiFileTrack_getNextTrack(MidiFileTrack* track);
MidiFileEvent* MidiFileTrack_getFirstEvent(MidiFileTrack* track);
MidiFileEvent* MidiFileTrack_getLastEvent(MidiFileTrack* track);
int MidiFileTrack_visitEvents(MidiFileTrack* track, MidiFileEventVisitor visitor, void* userData);

MidiFileEvent* MidiFileTrack_createNoteOffEvent(MidiFileTrack* track, int tick, int channel, int note, int velocity);
MidiFileEvent* MidiFileTrack_createNoteOnEvent(MidiFileTrack* track, int tick, int channel, int note, int velocity);
MidiFileEvent* MidiFileTrack_createKeyPressureEvent(MidiFileTrack* track, int tick, int channel, int note, int amount);
MidiFileEvent* MidiFileTrack_createControlChangeEvent(MidiFileTrack* track, int tick, int channel, int number,
                                                      int value);
MidiFileEvent* MidiFileTrack_createProgramChangeEvent(MidiFileTrack* track, int tick, int channel, int number);
MidiFileEvent* MidiFileTrack_createChannelPressureEvent(MidiFileTrack* track, int tick, int channel, int amount);
MidiFileEvent* MidiFileTrack_createPitchWheelEvent(MidiFileTrack* track, int tick, int channel, int value);
// bytes begin with the status 0xF0 or 0xF7, which length counts.
MidiFileEvent* MidiFileTrack_createSysexEvent(MidiFileTrack* track, int tick, int length,
                                              const unsigned char* bytes);
MidiFileEvent* MidiFileTrack_createMetaEvent(MidiFileTrack* track, int tick, int type, int length,
                                             const unsigned char* bytes);
// Null for a tempo that does not give 1..0xFFFFFF microseconds per quarter.
MidiFileEvent* MidiFileTrack_createTempoEvent(MidiFileTrack* track, int tick, float bpm);
// message: status | data1 << 8 | data2 << 16; null for a status that is no
// channel message.
MidiFileEvent* MidiFileTrack_createEventFromMessage(MidiFileTrack* track, int tick, unsigned long message);
// A note on at startTick and a note off at endTick; returns the note on.
MidiFileEvent* MidiFileTrack_createNote(MidiFileTrack* track, int startTick, int endTick, int channel, int note,
                                        int velocity, int endVelocity);

// Events: navigation and common fields.
MidiFileTrack* MidiFileEvent_getTrack(MidiFileEvent* event);
MidiFileEvent* MidiFileEvent_getPreviousEvent(MidiFileEvent* event);
MidiFileEvent* MidiFileEvent_getNextEvent(MidiFileEvent* event);
MidiFileEvent* MidiFileEvent_getPreviousEventInFile(MidiFileEvent* event);
MidiFileEvent* MidiFileEvent_getNextEventInFile(MidiFileEvent* event);
int MidiFileEvent_getTick(MidiFileEvent* event);
int MidiFileEvent_setTick(MidiFileEvent* event, int tick);
int MidiFileEvent_getType(MidiFileEvent* event);
int MidiFileEvent_delete(MidiFileEvent* event);
int MidiFileEvent_isChannelEvent(MidiFileEvent* event);
int MidiFileEvent_isNoteStart(MidiFileEvent* event);
int MidiFileEvent_isNoteEnd(MidiFileEvent* event);
int MidiFileEvent_isTempoEvent(MidiFileEvent* event);
unsigned long MidiFileEvent_getMessage(MidiFileEvent* event);
int MidiFileEvent_setMessage(MidiFileEvent* event, unsigned long message);
float MidiFileEvent_getTempo(MidiFileEvent* event);
int MidiFileEvent_setTempo(MidiFileEvent* event, float bpm);

// Notes: a start is a note on with velocity >= 1, an end a note off or a
// note on with velocity 0. findNoteEnd walks the track forward to the first
// end of the same channel and note; findNoteStart walks back.
MidiFileEvent* MidiFileEvent_findNoteEnd(MidiFileEvent* start);
MidiFileEvent* MidiFileEvent_findNoteStart(MidiFileEvent* end);
int MidiFileEvent_getNoteStartChannel(MidiFileEvent* event);
int MidiFileEvent_setNoteStartChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getNoteStartNote(MidiFileEvent* event);
int MidiFileEvent_setNoteStartNote(MidiFileEvent* event, int note);
int MidiFileEvent_getNoteStartVelocity(MidiFileEvent* event);
int MidiFileEvent_setNoteStartVelocity(MidiFileEvent* event, int velocity);
int MidiFileEvent_getNoteEndChannel(MidiFileEvent* event);
int MidiFileEvent_setNoteEndChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getNoteEndNote(MidiFileEvent* event);
int MidiFileEvent_setNoteEndNote(MidiFileEvent* event, int note);
int MidiFileEvent_getNoteEndVelocity(MidiFileEvent* event);
// A note on with velocity 0 is replaced by a note off: the handle passed in
// is then no longer valid.
int MidiFileEvent_setNoteEndVelocity(MidiFileEvent* event, int velocity);

// Kind-specific accessors.
int MidiFileEvent_getNoteOffChannel(MidiFileEvent* event);
int MidiFileEvent_setNoteOffChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getNoteOffNote(MidiFileEvent* event);
int MidiFileEvent_setNoteOffNote(MidiFileEvent* event, int note);
int MidiFileEvent_getNoteOffVelocity(MidiFileEvent* event);
int MidiFileEvent_setNoteOffVelocity(MidiFileEvent* event, int velocity);
int MidiFileEvent_getNoteOnChannel(MidiFileEvent* event);
int MidiFileEvent_setNoteOnChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getNoteOnNote(MidiFileEvent* event);
int MidiFileEvent_setNoteOnNote(MidiFileEvent* event, int note);
int MidiFileEvent_getNoteOnVelocity(MidiFileEvent* event);
int MidiFileEvent_setNoteOnVelocity(MidiFileEvent* event, int velocity);
int MidiFileEvent_getKeyPressureChannel(MidiFileEvent* event);
int MidiFileEvent_setKeyPressureChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getKeyPressureNote(MidiFileEvent* event);
int MidiFileEvent_setKeyPressureNote(MidiFileEvent* event, int note);
int MidiFileEvent_getKeyPressureAmount(MidiFileEvent* event);
int MidiFileEvent_setKeyPressureAmount(MidiFileEvent* event, int amount);
int MidiFileEvent_getControlChangeChannel(MidiFileEvent* event);
int MidiFileEvent_setControlChangeChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getControlChangeNumber(MidiFileEvent* event);
int MidiFileEvent_setControlChangeNumber(MidiFileEvent* event, int number);
int MidiFileEvent_getControlChangeValue(MidiFileEvent* event);
int MidiFileEvent_setControlChangeValue(MidiFileEvent* event, int value);
int MidiFileEvent_getProgramChangeChannel(MidiFileEvent* event);
int MidiFileEvent_setProgramChangeChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getProgramChangeNumber(MidiFileEvent* event);
int MidiFileEvent_setProgramChangeNumber(MidiFileEvent* event, int number);
int MidiFileEvent_getChannelPressureChannel(MidiFileEvent* event);
int MidiFileEvent_setChannelPressureChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getChannelPressureAmount(MidiFileEvent* event);
int MidiFileEvent_setChannelPressureAmount(MidiFileEvent* event, int amount);
int MidiFileEvent_getPitchWheelChannel(MidiFileEvent* event);
int MidiFileEvent_setPitchWheelChannel(MidiFileEvent* event, int channel);
int MidiFileEvent_getPitchWheelValue(MidiFileEvent* event);
int MidiFileEvent_setPitchWheelValue(MidiFileEvent* event, int value);
int MidiFileEvent_getSysexLength(MidiFileEvent* event);
unsigned char* MidiFileEvent_getSysexData(MidiFileEvent* event);
// length >= 1 and bytes non-null, else -1; the bytes are copied.
int MidiFileEvent_setSysexData(MidiFileEvent* event, int length, const unsigned char* bytes);
int MidiFileEvent_getMetaType(MidiFileEvent* event);
int MidiFileEvent_setMetaType(MidiFileEvent* event, int type);
int MidiFileEvent_getMetaLength(MidiFileEvent* event);
unsigned char* MidiFileEvent_getMetaData(MidiFileEvent* event);
int MidiFileEvent_setMetaData(MidiFileEvent* event, int length, const unsigned char* bytes);
