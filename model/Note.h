#pragma once
// One note, passed around by value. Inside a MidiSegment the times count from
// the segment's start; copies handed out by a data track carry project times.

#include <cstdint>

struct Note {
    double start = 0.0;        // seconds
    double end = 0.0;          // seconds
    std::int8_t pitch = 0;     // MIDI note number
    std::int8_t velocity = 0;
    std::int8_t channel = 0;   // 0-15
    std::int32_t id = 0;       // unique within the segment that holds the note
    bool selected = false;
};
