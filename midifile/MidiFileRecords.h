#pragma once
// The records behind the handles of MidiFile.h, shared by the library's own
// sources only.

#include "midifile/MidiFile.h"

#include <cstdint>
#include <vector>

struct MidiFileEvent {
    MidiFileTrack* track = nullptr;
    MidiFileEvent* previous = nullptr;
    MidiFileEvent* next = nullptr;
    MidiFileEvent* previousInFile = nullptr;
    MidiFileEvent* nextInFile = nullptr;
    int tick = 0;
    int kind = 0;
    // Channel events: channel, then the data values. Sysex: length. Meta:
    // type, length.
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    unsigned char* bytes = nullptr;   // sysex and meta data, owned
    int visitMark = 0;
    // Order of entry into the chains: both chains are ordered by (tick, entry).
    std::uint64_t entry = 0;
    // Deleted during a visiting walk: out of every chain, freed when the walk ends.
    bool deleted = false;
};

struct MidiFileTrack {
    MidiFile* file = nullptr;
    int number = 0;
    int endTick = 0;
    MidiFileTrack* previous = nullptr;
    MidiFileTrack* next = nullptr;
    MidiFileEvent* firstEvent = nullptr;
    MidiFileEvent* lastEvent = nullptr;
};

// One tempo event of the first track, with the seconds summed up to it.
struct MidiFileTempoPoint {
    int tick;
    float seconds;   // time of the tempo event
    float bpm;       // tempo from here on
};

struct MidiFile {
    int format = 0;
    int divisionType = 0;
    int resolution = 0;
    int numberOfTracks = 0;
    MidiFileTrack* firstTrack = nullptr;
    MidiFileTrack* lastTrack = nullptr;
    MidiFileEvent* firstEvent = nullptr;
    MidiFileEvent* lastEvent = nullptr;

    // The file-wide chain is kept while events arrive in tick order; an event
    // entering before the file's last tick (every track after the first, when
    // a file is read) leaves it to be rebuilt by one merge of the track chains
    // when it is next walked. Walking back from the file's end instead costs
    // the product of the track lengths.
    bool fileChainValid = true;
    std::uint64_t nextEntry = 0;

    // Bumped by every change that can move a tempo event of the first track.
    std::uint64_t version = 1;
    std::uint64_t tempoVersion = 0;
    std::vector<MidiFileTempoPoint> tempoPoints;

    int visitDepth = 0;
    std::vector<MidiFileEvent*> deletedDuringVisit;
};

// The first track's tempo points, rebuilt when the file changed.
const std::vector<MidiFileTempoPoint>& MidiFile_tempoPoints(MidiFile* file);
